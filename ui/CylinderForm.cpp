#include "ui/CylinderForm.h"

#include "generator/TextLines.h"
#include "settings/Settings.h"
#include "ui/Application.h"
#include "ui/SaveFile.h"
#include "ui/TextBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace cylgen {

namespace {

constexpr int ClientWidth = 659;
constexpr int ClientHeight = 682;
constexpr int MemoTop = 447;

// Qt keeps line breaks inside a document as paragraph (U+2029) or line (U+2028) separators.
QString WithLineFeeds(QString text)
{
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

std::string Text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

}  // namespace

DecimalSeparator DecimalSeparatorFrom(const QString& decimalPoint)
{
    const QList<uint> characters = decimalPoint.toUcs4();
    if (characters.size() == 1)
        return static_cast<DecimalSeparator>(characters.front());
    return U'.';
}

std::string BoxText(const QPlainTextEdit* box)
{
    // toPlainText() would also turn no-break spaces into blanks, changing what the user typed.
    return WithLineFeeds(box->document()->toRawText()).toStdString();
}

std::vector<std::string> ReadBoxLines(const QPlainTextEdit* box)
{
    return SplitBoxLines(BoxText(box));
}

namespace {

// The output box. What it puts on the clipboard is its selected text alone, every character as it is (no
// no-break space turned into a blank, no formatted copy beside it).
class TOutputBox : public TTextBox {
public:
    using TTextBox::TTextBox;

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        auto* mime = new QMimeData;
        mime->setText(WithLineFeeds(textCursor().selectedText()));
        return mime;
    }
};

}  // namespace

// The window's output: the lines are collected in one buffer and put into Memo1 in one step, when the run
// has written the whole program (the caret then goes to the top) or when it fails. Every line is followed by
// a line break, as a line added to a memo is, so the box's lines give back exactly the lines written, an
// empty last one included. The buffer then goes on to the session.
class TCylinderForm::TMemoSink : public TGCodeSink {
public:
    explicit TMemoSink(QPlainTextEdit* memo) : memo_(memo) {}

    void Clear() override
    {
        // Room for a program as long as the last one, so a long program is not copied over and over as the
        // buffer grows.
        buffer_.clear();
        buffer_.reserve(lastSize_);
    }
    void Add(std::string_view line) override
    {
        buffer_ += line;
        buffer_ += '\n';
    }
    // The whole program is written: it is shown from its first line.
    void Finished() override
    {
        Flush();
        // Setting the text leaves the caret at the start with nothing selected; make sure of it without
        // asking the box to lay out text, and show the first line by scrolling to the top left.
        QTextCursor caret = memo_->textCursor();
        if (caret.position() != 0 || caret.hasSelection()) {
            caret.setPosition(0);
            memo_->setTextCursor(caret);
        }
        memo_->verticalScrollBar()->setValue(0);
        memo_->horizontalScrollBar()->setValue(0);
    }
    void Flush()
    {
        memo_->setPlainText(QString::fromUtf8(buffer_.data(), static_cast<qsizetype>(buffer_.size())));
        lastSize_ = buffer_.size();
    }
    // The text written since Clear, each line followed by "\n"; the buffer is empty afterwards.
    std::string TakeText() { return std::exchange(buffer_, std::string()); }

private:
    QPlainTextEdit* memo_;
    std::string buffer_;
    std::size_t lastSize_ = 0;
};

TCylinderForm::TCylinderForm(TFormHooks hooks, QWidget* parent)
    : QMainWindow(parent), hooks_(std::move(hooks)), session_([this] { return BoxText(Memo1); })
{
    setWindowTitle(QStringLiteral("G Code Generator for Cylinders on a CNC Lathe"));
    const QFont font = WindowFont();
    setFont(font);
    {
        // A text box lays out its empty document in the application's font while it is built, before the
        // window's font reaches it. With the window's font standing in as the application's meanwhile, the
        // default font is not loaded at start-up (a font file and half a megabyte), only when a menu or a
        // message first shows text in it.
        const QFont applicationFont = QApplication::font();
        QApplication::setFont(font);
        client_ = new QWidget(this);
        setCentralWidget(client_);
        BuildControls(client_);
        BuildMenus();
        QApplication::setFont(applicationFont);
    }
    SetTabOrder();
    FindInputControls();
    client_->installEventFilter(this);

    sink_ = std::make_unique<TMemoSink>(Memo1);
    SaveDialog1.Title = QStringLiteral("Save G Code");
    SaveDialog1.Filter = QStringLiteral("G Code (*.nc)|*.nc|All Files (*.*)|*.*");
    SaveDialog1.FilterIndex = 0;
    SaveDialog1.DefaultExt = QStringLiteral("nc");
    SaveDialog1.Executing = hooks_.ExecuteSaveDialog;

    ReadDecimalSeparator();

    // The client area is 659 x 682 below the menu bar.
    resize(ClientWidth, ClientHeight + MainMenu1->sizeHint().height());
    Memo1->setFocus();

    memoEdits_ = connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!regenerating_)
            Guarded([this] { session_.Edited(); });
    });
}

TCylinderForm::~TCylinderForm()
{
    hide();
    Guarded([this] { FormDestroy(this); });
    DetachHandlers();
    disconnect(memoEdits_);
}

std::unique_ptr<TCylinderForm> TCylinderForm::Create(TFormHooks hooks)
{
    auto form = std::make_unique<TCylinderForm>(std::move(hooks));
    Guarded([&] { form->FormCreate(form.get()); });
    return form;
}

void TCylinderForm::BuildControls(QWidget* client)
{
    // Each input's control is named as its input (InputRows), which is how the window finds it.
    const auto edit = [client](const char* name, int left, int top, int width, int height, const char* text) {
        auto* box = new QLineEdit(QString::fromLatin1(text), client);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(left, top, width, height);
        box->setMaxLength(INT_MAX);  // any length
        return box;
    };
    const auto label = [client](int left, int top, int width, int height, const char* caption) {
        auto* l = new QLabel(QString::fromLatin1(caption), client);
        // Labels size themselves to their caption; with the window font the caption fits the layout's size.
        l->setGeometry(left, top, std::max(width, l->sizeHint().width()), height);
        return l;
    };
    const auto checkBox = [client](const char* name, int left, int top, int width, int height, const char* caption) {
        auto* c = new QCheckBox(QString::fromLatin1(caption), client);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(left, top, width, height);
        return c;
    };
    const auto group = [client](const char* name, int left, int top, int width, int height, const char* caption,
                                const char* item0, const char* item1) {
        auto* g = new TRadioGroup(QString::fromLatin1(caption),
                                  {QString::fromLatin1(item0), QString::fromLatin1(item1)}, client);
        g->setObjectName(QString::fromLatin1(name));
        g->setGeometry(left, top, width, height);
        g->SetItemIndex(0);
        return g;
    };
    const auto textBox = [](const char* name, bool wrap, QPlainTextEdit* box) {
        box->setObjectName(QString::fromLatin1(name));
        box->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setTabChangesFocus(true);
        return box;
    };

    Memo1 = textBox("Memo1", false, new TOutputBox(client));
    Memo1->setFrameStyle(QFrame::Panel | QFrame::Plain);
    Memo1->setLineWidth(1);
    Memo1->setGeometry(0, MemoTop, ClientWidth, ClientHeight - MemoTop);

    NumberLines = checkBox("NumberLines", 48, 32, 137, 17, "Number Code Blocks");
    Units = group("Units", 48, 96, 185, 65, " Units ", "Millimetres", "Inches");
    MeasurementMode = group("MeasurementMode", 48, 177, 185, 65, " Diameter/Radius Mode ", "Diameter", "Radius");
    Waypoint = checkBox("Waypoint", 321, 32, 97, 17, "Use Way-Point");
    Label1 = label(320, 68, 49, 13, "Way Point");
    Label1->setEnabled(false);
    WaypointX = edit("WaypointX", 392, 63, 121, 21, "0.0");
    WaypointX->setEnabled(false);
    X = label(424, 47, 6, 13, "X");
    Label2 = label(584, 47, 6, 13, "Z");
    WaypointZ = edit("WaypointZ", 528, 63, 121, 21, "0.0");
    WaypointZ->setEnabled(false);
    Label3 = label(320, 114, 51, 13, "Start Point");
    StartpointX = edit("StartpointX", 392, 111, 121, 21, "0.0");
    StartpointZ = edit("StartpointZ", 528, 111, 121, 21, "0.0");
    Label4 = label(320, 148, 45, 13, "End Point");
    EndpointX = edit("EndpointX", 392, 143, 121, 21, "0.0");
    EndpointZ = edit("EndpointZ", 528, 143, 121, 21, "0.0");
    FeedRateMode =
        group("FeedRateMode", 48, 248, 185, 65, " Feed Rate Mode ", "Units Per Minute", "Units Per Revolution");
    Label5 = label(48, 60, 111, 13, "Line Number Increment");
    Label5->setEnabled(false);
    LineNumberIncrement = edit("LineNumberIncrement", 184, 55, 65, 21, "1");
    LineNumberIncrement->setEnabled(false);
    Label6 = label(320, 211, 44, 13, "Feedrate");
    Feedrate = edit("Feedrate", 392, 208, 121, 21, "1");
    ClearanceX = edit("ClearanceX", 392, 176, 121, 21, "1");
    ClearanceZ = edit("ClearanceZ", 528, 176, 121, 21, "1");
    Label7 = label(321, 179, 48, 13, "Clearance");
    RoughingDOC = edit("RoughingDOC", 448, 240, 121, 21, "0.5");
    Label8 = label(320, 243, 112, 13, "Roughing Depth Of Cut");
    FinishDOC = edit("FinishDOC", 448, 272, 121, 21, "0.05");
    Label9 = label(320, 275, 92, 13, "Finish Depth of Cut");
    Label10 = label(8, 319, 137, 13, "Header (omit block numbers)");
    Header = textBox("Header", true, new TTextBox(client));
    Header->setGeometry(8, 338, 305, 103);
    Label11 = label(320, 320, 134, 13, "Footer (omit block numbers)");
    Footer = textBox("Footer", true, new TTextBox(client));
    Footer->setGeometry(320, 336, 331, 105);

    // The boxes stand where they were created; the output box is drawn last so nothing overlaps it.
    Memo1->raise();
    UpdateToolTips();
}

void TCylinderForm::UpdateToolTips()
{
    // The generator writes X as typed, under G7 (diameter) or G8 (radius): in diameter mode whatever is added
    // to or taken off X is on the diameter, half of it on each side. The Z allowance is the X one as typed.
    const bool inches = Units->ItemIndex() != 0;
    const bool diameter = MeasurementMode->ItemIndex() == 0;
    const bool perRevolution = FeedRateMode->ItemIndex() != 0;
    const QString unit = inches ? QStringLiteral("inches") : QStringLiteral("mm");
    const QString x = diameter ? QStringLiteral("diameter") : QStringLiteral("radius");
    const QString onX = diameter ? QStringLiteral("on the diameter") : QStringLiteral("per side (on the radius)");

    NumberLines->setToolTip(QStringLiteral("Puts a block number (N word) before every line of the program"));
    LineNumberIncrement->setToolTip(
        QStringLiteral("How much each block number is above the one before: 10 numbers the blocks N10, N20, N30..."));
    Units->setToolTip(QStringLiteral("The unit of every length and of the feed: millimetres (G21) or inches (G20)"));
    MeasurementMode->setToolTip(
        QStringLiteral("Whether X is a diameter (G7) or a radius (G8); in diameter mode the X clearance, the roughing "
                       "depth and the finishing allowance are on the diameter, half of each per side"));
    FeedRateMode->setToolTip(
        QStringLiteral("Whether the feed is per minute (G94) or per revolution of the spindle (G95)"));
    Waypoint->setToolTip(QStringLiteral("Goes to the way point first, with a rapid move, to keep clear of the work "
                                        "and the tooling"));
    WaypointX->setToolTip(QStringLiteral("Way point X: the %1 the tool goes to first, in %2").arg(x, unit));
    WaypointZ->setToolTip(QStringLiteral("Way point Z: where along the work the tool goes first, in %1").arg(unit));
    StartpointX->setToolTip(
        QStringLiteral("Start point X: the %1 of the stock where the cut begins (of the bore for a boring cut), in %2")
            .arg(x, unit));
    StartpointZ->setToolTip(QStringLiteral("Start point Z: where along the work the cut begins, in %1").arg(unit));
    EndpointX->setToolTip(QStringLiteral("End point X: the finished %1, in %2").arg(x, unit));
    EndpointZ->setToolTip(QStringLiteral("End point Z: where the cut ends, at the shoulder, in %1").arg(unit));
    ClearanceX->setToolTip(
        QStringLiteral("Clearance in X: how far off the work the tool comes back between passes, in %1 %2%3")
            .arg(unit, onX, diameter ? QStringLiteral(" (1 is 0.5 per side)") : QString()));
    ClearanceZ->setToolTip(
        QStringLiteral("Clearance in Z: how far before the start point each pass begins, and how far the tool "
                       "lifts off at its end, in %1")
            .arg(unit));
    Feedrate->setToolTip(QStringLiteral("Feed of the cutting moves (G01), in %1 per %2")
                             .arg(unit, perRevolution ? QStringLiteral("revolution of the spindle (G95)")
                                                      : QStringLiteral("minute (G94)")));
    RoughingDOC->setToolTip(
        diameter ? QStringLiteral("Roughing depth of cut: how much each roughing pass takes off, in %1 on the "
                                  "diameter (1.5 takes 0.75 off each side)")
                       .arg(unit)
                 : QStringLiteral("Roughing depth of cut: how much each roughing pass takes off, in %1 per side "
                                  "(on the radius)")
                       .arg(unit));
    FinishDOC->setToolTip(
        diameter ? QStringLiteral("Finishing allowance: what the roughing leaves for the finishing cut, in %1: on "
                                  "the diameter in X (0.05 leaves 0.025 on each side), and as given in Z at the "
                                  "shoulder")
                       .arg(unit)
                 : QStringLiteral("Finishing allowance: what the roughing leaves for the finishing cut, in %1: per "
                                  "side in X (on the radius), and the same in Z at the shoulder")
                       .arg(unit));
    Header->setToolTip(QStringLiteral("Lines put at the start of the program as they are, before the units and "
                                      "modes are set: a tool change and the spindle start, e.g. T1 M6 and S800 M3"));
    Footer->setToolTip(QStringLiteral("Lines put at the end of the program as they are: e.g. M5 to stop the spindle "
                                      "and M30 to end the program"));
}

void TCylinderForm::BuildMenus()
{
    MainMenu1 = menuBar();
    const auto item = [this](QMenu* menu, int picture, const char* caption, void (TCylinderForm::*handler)(QObject*)) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        if (picture >= 0)
            action->setIcon(ImageList1.Icon(picture));
        action->setIconVisibleInMenu(picture >= 0);
        connect(action, &QAction::triggered, this,
                [this, handler, action] { Guarded([&] { (this->*handler)(action); }); });
        return action;
    };

    File = MainMenu1->addMenu(QStringLiteral("File"));
    SaveAs1 = item(File, TImageList::SaveAs, "Save As", &TCylinderForm::SaveAs1Click);
    N1 = File->addSeparator();
    Exit1 = item(File, TImageList::Exit, "Exit", &TCylinderForm::Exit1Click);

    Edit1 = MainMenu1->addMenu(QStringLiteral("Edit"));
    Copy1 = item(Edit1, TImageList::Copy, "Copy", &TCylinderForm::Copy1Click);
    Paste1 = item(Edit1, TImageList::Paste, "Paste", &TCylinderForm::Paste1Click);
    N2 = Edit1->addSeparator();
    SelectAll1 = item(Edit1, -1, "Select All", &TCylinderForm::SelectAll1Click);
    connect(Edit1, &QMenu::aboutToShow, this, [this] { Guarded([this] { Edit1Click(Edit1); }); });

    Help1 = MainMenu1->addMenu(QStringLiteral("Help"));
    Help2 = item(Help1, TImageList::Help, "Help", &TCylinderForm::Help2Click);
}

QMenu* TCylinderForm::AddMenuBeforeHelp(const QString& caption)
{
    auto* menu = new QMenu(caption, MainMenu1);
    MainMenu1->insertMenu(Help1->menuAction(), menu);
    return menu;
}

void TCylinderForm::SetTabOrder()
{
    // Memo1 first; FeedRateMode follows the end point, and LineNumberIncrement, Feedrate, ClearanceX come
    // after it. In an option group only the chosen button takes the Tab focus (Qt's rule, as the platform's).
    std::vector<QWidget*> order{Memo1, NumberLines};
    const auto addGroup = [&order](TRadioGroup* g) {
        for (int i = 0; i < g->ItemCount(); ++i)
            order.push_back(g->Button(i));
    };
    addGroup(Units);
    addGroup(MeasurementMode);
    order.insert(order.end(), {Waypoint, WaypointX, WaypointZ, StartpointX, StartpointZ, EndpointX, EndpointZ});
    addGroup(FeedRateMode);
    order.insert(order.end(),
                 {LineNumberIncrement, Feedrate, ClearanceX, ClearanceZ, RoughingDOC, FinishDOC, Header, Footer});
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

bool TCylinderForm::eventFilter(QObject* watched, QEvent* event)
{
    // Memo1 is docked to the bottom and anchored on all four sides: only it follows the window's size.
    if (watched == client_ && event->type() == QEvent::Resize)
        Memo1->setGeometry(0, MemoTop, client_->width(), std::max(0, client_->height() - MemoTop));
    return QMainWindow::eventFilter(watched, event);
}

void TCylinderForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    QMainWindow::changeEvent(event);
}

void TCylinderForm::ReadDecimalSeparator()
{
    session_.SetSeparator(
        DecimalSeparatorFrom(hooks_.DecimalPoint ? hooks_.DecimalPoint() : QLocale::system().decimalPoint()));
}

QPoint CentredWindowPosition(const QRect& available, const QSize& outer)
{
    // Centred; where the window is larger than the area, from its top-left corner, so the title bar (and
    // with it the window's menu and close button) stays within reach.
    const int x = available.left() + std::max(0, (available.width() - outer.width()) / 2);
    const int y = available.top() + std::max(0, (available.height() - outer.height()) / 2);
    return {x, y};
}

void TCylinderForm::CentreOnScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Before the window is first shown the system has not told its frame yet; the title bar's height
    // stands in for it then.
    QSize outer = frameGeometry().size();
    if (outer == size())
        outer += QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    // move() places the outer frame, title bar included.
    move(CentredWindowPosition(screen->availableGeometry(), outer));
}

QRect TCylinderForm::InputsFrame() const
{
    const QRect outer = frameGeometry();
    const int inputsBottom = Memo1->mapToGlobal(QPoint(0, 0)).y() - 1;
    return QRect(outer.topLeft(), QPoint(outer.right(), std::max(outer.top(), inputsBottom)));
}

void TCylinderForm::SelectProgramLine(int line)
{
    const QTextBlock block = Memo1->document()->findBlockByNumber(line);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    Memo1->setTextCursor(cursor);
    Memo1->ensureCursorVisible();
}

std::string TCylinderForm::SettingsPath() const
{
    if (!hooks_.SettingsPath.empty())
        return hooks_.SettingsPath;
    return SettingsFileFor(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(), std::getenv);
}

void TCylinderForm::FindInputControls()
{
    for (const TInputRow& row : InputRows) {
        const QString name = QString::fromLatin1(row.Name.data(), static_cast<qsizetype>(row.Name.size()));
        QWidget* control = client_->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        bool fits = false;
        switch (row.Kind) {
        case TInputKind::Check: fits = qobject_cast<QCheckBox*>(control) != nullptr; break;
        case TInputKind::Choice: fits = qobject_cast<TRadioGroup*>(control) != nullptr; break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: fits = qobject_cast<QLineEdit*>(control) != nullptr; break;
        case TInputKind::Lines: fits = qobject_cast<QPlainTextEdit*>(control) != nullptr; break;
        }
        if (!fits)
            qFatal("The window has no control of the input's kind named %s", qPrintable(name));
        inputControls_.push_back({&row, control, {}});
    }
}

TGCodeInputs TCylinderForm::Snapshot() const
{
    TGCodeInputs in;
    for (const TInputControl& c : inputControls_) {
        const TInputRow& row = *c.Row;
        switch (row.Kind) {
        case TInputKind::Check: in.*row.Check = static_cast<const QCheckBox*>(c.Control)->isChecked(); break;
        case TInputKind::Choice: in.*row.Choice = static_cast<const TRadioGroup*>(c.Control)->ItemIndex(); break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: in.*row.Text = Text(static_cast<const QLineEdit*>(c.Control)); break;
        case TInputKind::Lines: in.*row.Lines = ReadBoxLines(static_cast<const QPlainTextEdit*>(c.Control)); break;
        }
    }
    return in;
}

void TCylinderForm::PutInputs(const TGCodeInputs& in)
{
    for (const TInputControl& c : inputControls_) {
        const TInputRow& row = *c.Row;
        switch (row.Kind) {
        case TInputKind::Check: static_cast<QCheckBox*>(c.Control)->setChecked(in.*row.Check); break;
        case TInputKind::Choice: static_cast<TRadioGroup*>(c.Control)->SetItemIndex(in.*row.Choice); break;
        case TInputKind::WholeNumber:
        case TInputKind::Number:
            static_cast<QLineEdit*>(c.Control)->setText(QString::fromStdString(in.*row.Text));
            break;
        case TInputKind::Lines:
            // Each line is added as a memo line is: the line followed by a line break.
            static_cast<QPlainTextEdit*>(c.Control)->setPlainText(QString::fromStdString(JoinBoxLines(in.*row.Lines)));
            break;
        }
    }
}

void TCylinderForm::FormCreate(QObject*)
{
    // The first start in the user's configuration folder begins from the file beside the executable.
    const std::string path =
        hooks_.SettingsPath.empty()
            ? SettingsFileForStart(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(),
                                   std::getenv)
            : hooks_.SettingsPath;
    std::vector<std::string> cut;
    loaded_ = LoadSettings(path, cut);
    // A value the reading cut (a line longer than its box holds, written by hand) is told where a start from
    // a terminal shows it; the window itself has no place for it before it is shown.
    for (const std::string& note : cut)
        WriteStandardErrorLine("warning: " + note);
    PutInputs(loaded_);

    // A failing generation does not end start-up: the rules are still applied and the handlers attached.
    // The three generations see the same inputs, so a failure is shown once, after the last step.
    std::exception_ptr failure;
    const auto step = [&failure](auto&& action) {
        try {
            action();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    step([this] { NumberLinesClick(this); });
    step([this] { WaypointClick(this); });
    step([this] { Regenerate(); });
    AttachHandlers();
    if (failure)
        ShowException(failure);
}

void TCylinderForm::FormDestroy(QObject*)
{
    const std::string path = SettingsPath();
    // The first save of a user whose configuration folder holds no settings yet makes the folder.
    MakeSettingsFolder(path);
    SaveSettings(path, Snapshot(), loaded_);
}

void TCylinderForm::AttachHandlers()
{
    DetachHandlers();

    using Handler = void (TCylinderForm::*)(QObject*);
    const auto call = [this](Handler handler, QObject* sender) {
        return [this, handler, sender] { Guarded([&] { (this->*handler)(sender); }); };
    };
    // The two check boxes apply their rules, ClearanceX mirrors itself into ClearanceZ, every other input
    // only regenerates (UnitsClick).
    const auto handlerOf = [this](const QWidget* control) -> Handler {
        if (control == NumberLines)
            return &TCylinderForm::NumberLinesClick;
        if (control == Waypoint)
            return &TCylinderForm::WaypointClick;
        if (control == ClearanceX)
            return &TCylinderForm::ClearanceXChange;
        return &TCylinderForm::UnitsClick;
    };

    for (TInputControl& c : inputControls_) {
        const auto handler = call(handlerOf(c.Control), c.Control);
        switch (c.Row->Kind) {
        case TInputKind::Check:
            wiring_.push_back(connect(static_cast<QCheckBox*>(c.Control), &QCheckBox::toggled, this, handler));
            break;
        case TInputKind::Choice:
            wiring_.push_back(connect(static_cast<TRadioGroup*>(c.Control), &TRadioGroup::Click, this, handler));
            break;
        case TInputKind::WholeNumber:
        case TInputKind::Number:
            wiring_.push_back(connect(static_cast<QLineEdit*>(c.Control), &QLineEdit::textChanged, this, handler));
            break;
        case TInputKind::Lines: {
            auto* box = static_cast<QPlainTextEdit*>(c.Control);
            c.LastText = box->document()->toRawText();
            wiring_.push_back(connect(box, &QPlainTextEdit::textChanged, this,
                                      [this, box, &c] { Guarded([&] { BoxChanged(box, c.LastText); }); }));
            break;
        }
        }
    }
}

void TCylinderForm::DetachHandlers()
{
    for (const auto& connection : wiring_)
        disconnect(connection);
    wiring_.clear();
}

void TCylinderForm::BoxChanged(const QPlainTextEdit* box, QString& lastText)
{
    // Qt reports format-only changes and the assignment of the same text too; only a new text is a change.
    QString text = box->document()->toRawText();
    if (text == lastText)
        return;
    lastText = std::move(text);
    UnitsClick(const_cast<QPlainTextEdit*>(box));
}

void TCylinderForm::SetColor(QLineEdit* edit, TColor color)
{
    const QPalette app = QApplication::palette(edit);
    const QColor background = color == TColor::clWindow ? app.color(QPalette::Active, QPalette::Base)
                                                        : app.color(QPalette::Active, QPalette::Window);
    QPalette palette = edit->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, background);
    edit->setPalette(palette);
}

void TCylinderForm::NumberLinesClick(QObject*)
{
    Label5->setEnabled(NumberLines->isChecked());
    LineNumberIncrement->setEnabled(NumberLines->isChecked());
    SetColor(LineNumberIncrement, LineNumberIncrement->isEnabled() ? TColor::clWindow : TColor::clBtnFace);
    Regenerate();
}

void TCylinderForm::UnitsClick(QObject*)
{
    Regenerate();
}

void TCylinderForm::WaypointClick(QObject*)
{
    Label1->setEnabled(Waypoint->isChecked());
    WaypointX->setEnabled(Waypoint->isChecked());
    WaypointZ->setEnabled(Waypoint->isChecked());
    const TColor color = WaypointX->isEnabled() ? TColor::clWindow : TColor::clBtnFace;
    SetColor(WaypointX, color);
    SetColor(WaypointZ, color);
    Regenerate();
}

void TCylinderForm::ClearanceXChange(QObject*)
{
    // A different text makes ClearanceZ's own change handler regenerate, nested here; the same text raises
    // no change, so the regeneration is done here. Either way: exactly one.
    const QString text = ClearanceX->text();
    if (ClearanceZ->text() != text) {
        ClearanceZ->setText(text);
        // With the handlers detached (never while wired) nothing would have regenerated.
        if (Wired())
            return;
    }
    Regenerate();
}

void TCylinderForm::Regenerate()
{
    UpdateToolTips();  // they name the units and modes chosen now
    TGCodeInputs inputs = Snapshot();
    std::exception_ptr failure;
    regenerating_ = true;
    try {
        GenerateGCode(inputs, *sink_, session_.Separator(), session_.Dialect());
    } catch (...) {
        failure = std::current_exception();
        // The lines written before the error stay in the box.
        try {
            sink_->Flush();
        } catch (...) {
        }
    }
    regenerating_ = false;
    session_.Generated(sink_->TakeText(), std::move(inputs), failure ? ExceptionMessage(failure) : std::string());
    emit Regenerated();
    if (failure)
        std::rethrow_exception(failure);
}

QString TCylinderForm::HelpTitle()
{
    return QStringLiteral("Help on G Code Quorvel Toolpath Generation Program");
}

QString TCylinderForm::HelpText()
{
    return QStringLiteral("This program generates G Code for a CNC lathe to cut a cylinder\n") + QStringLiteral("\n") +
           QStringLiteral("To operate, fill in all the data and copy/save the G Code\n");
}

void TCylinderForm::SaveAs1Click(QObject*)
{
    if (!SaveDialog1.Execute(this))
        return;
    const std::string path = QFile::encodeName(SaveDialog1.FileName).toStdString();
    WriteFileAtomically(path, ProgramFileBytes(BoxText(Memo1)));
}

void TCylinderForm::Exit1Click(QObject*)
{
    close();
}

void TCylinderForm::Edit1Click(QObject*)
{
    Copy1->setEnabled(Memo1->textCursor().hasSelection());
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    Paste1->setEnabled(clip && clip->hasText());
}

void TCylinderForm::Copy1Click(QObject*)
{
    Memo1->copy();
}

void TCylinderForm::Paste1Click(QObject*)
{
    Memo1->paste();
}

void TCylinderForm::SelectAll1Click(QObject*)
{
    // The caret goes to the start first, so the box shows its first line.
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->selectAll();
}

void TCylinderForm::Help2Click(QObject*)
{
    if (hooks_.ShowHelpBox)
        hooks_.ShowHelpBox(HelpText(), HelpTitle());
    else
        ShowHelpMessageBox(HelpText(), HelpTitle());
}

}  // namespace cylgen
