#include "ui/CylinderForm.h"

#include "generator/TextLines.h"
#include "preview/SetupSheet.h"
#include "settings/Job.h"
#include "settings/Settings.h"
#include "toolpath/Toolpath.h"
#include "ui/Application.h"
#include "ui/ControllerMenu.h"
#include "ui/FormLayout.h"
#include "ui/SaveFile.h"
#include "ui/TextBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeySequence>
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
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace cylgen {

namespace {

// Qt keeps line breaks inside a document as paragraph (U+2029) or line (U+2028) separators.
QString WithLineFeeds(QString text)
{
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

std::string ExecutablePath()
{
    return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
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
    : QMainWindow(parent), hooks_(std::move(hooks)),
      settings_(hooks_.SettingsPath.empty() ? SettingsFileFor(ExecutablePath(), std::getenv) : hooks_.SettingsPath),
      session_([this] { return BoxText(Memo1); })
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
    TFormControls& controls = *this;
    for (const TControlRow& row : FormLayout()) {
        const QString text = Latin1(row.Text);
        // A control of a group stands in it, the group having been made before it.
        QWidget* parent = client;
        if (!row.Parent.empty())
            for (const auto& [made, control] : controls_)
                if (made->Name == row.Parent)
                    parent = control;
        QWidget* control = nullptr;
        switch (row.Kind) {
        case TControlKind::Output:
        case TControlKind::Lines: {
            QPlainTextEdit* box = row.Kind == TControlKind::Output ? new TOutputBox(parent) : new TTextBox(parent);
            box->setLineWrapMode(row.Kind == TControlKind::Lines ? QPlainTextEdit::WidgetWidth
                                                                 : QPlainTextEdit::NoWrap);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            box->setTabChangesFocus(true);
            if (row.Kind == TControlKind::Output) {
                box->setFrameStyle(QFrame::Panel | QFrame::Plain);
                box->setLineWidth(1);
            }
            control = box;
            break;
        }
        case TControlKind::Edit: {
            auto* edit = new QLineEdit(text, parent);
            edit->setMaxLength(INT_MAX);  // any length
            control = edit;
            break;
        }
        case TControlKind::Label: control = new QLabel(text, parent); break;
        case TControlKind::Check: control = new QCheckBox(text, parent); break;
        case TControlKind::Options: {
            auto* group = new TRadioGroup(text, {Latin1(row.Items[0]), Latin1(row.Items[1])}, parent);
            group->SetItemIndex(0);
            control = group;
            break;
        }
        case TControlKind::Group: control = new QGroupBox(text, parent); break;
        case TControlKind::List: {
            auto* list = new QComboBox(parent);
            if (row.Setup)
                for (const std::string_view item : row.Setup->Items)
                    list->addItem(Latin1(item));
            list->setCurrentIndex(0);
            control = list;
            break;
        }
        }
        if (row.Setup)
            control->setToolTip(
                QString::fromUtf8(row.Setup->ToolTip.data(), static_cast<qsizetype>(row.Setup->ToolTip.size())));
        control->setObjectName(Latin1(row.Name));
        const TPlace& p = row.Place;
        // Labels size themselves to their caption; with the window font the caption fits the layout's size.
        const int width = row.Kind == TControlKind::Label ? std::max(p.Width, control->sizeHint().width()) : p.Width;
        control->setGeometry(p.Left, p.Top, width, p.Height);
        control->setEnabled(row.Enabled);
        std::visit(
            [&controls, control](auto member) {
                if constexpr (!std::is_same_v<decltype(member), std::monostate>)
                    controls.*member = static_cast<std::remove_reference_t<decltype(controls.*member)>>(control);
            },
            row.Member);
        controls_.push_back({&row, control});
    }

    // The boxes stand where they were created; the output box is drawn last so nothing overlaps it.
    Memo1->raise();
    UpdateToolTips();
}

void TCylinderForm::UpdateToolTips()
{
    const TToolTipChoices choices{Units->ItemIndex() != 0, MeasurementMode->ItemIndex() == 0,
                                  FeedRateMode->ItemIndex() != 0};
    if (toolTipsFor_ == choices)
        return;
    for (const auto& [row, control] : controls_)
        if (row->ToolTip)
            control->setToolTip(row->ToolTip(choices));
    toolTipsFor_ = choices;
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

    // Alt and the underlined letter open a menu; the commands people use most have the platform's keys.
    File = MainMenu1->addMenu(QStringLiteral("&File"));
    OpenJob1 = item(File, -1, "&Open Job...", &TCylinderForm::OpenJob1Click);
    OpenJob1->setShortcut(QKeySequence::Open);
    SaveJob1 = item(File, -1, "&Save Job", &TCylinderForm::SaveJob1Click);
    SaveJob1->setShortcut(QKeySequence::Save);
    SaveJobAs1 = item(File, -1, "Save Job &As...", &TCylinderForm::SaveJobAs1Click);
    N3 = File->addSeparator();
    SaveAs1 = item(File, TImageList::SaveAs, "Sa&ve As", &TCylinderForm::SaveAs1Click);
    SaveAs1->setShortcut(QKeySequence::SaveAs);
    SetupSheet1 = item(File, -1, "Se&t-up Sheet...", &TCylinderForm::SetupSheet1Click);
    N1 = File->addSeparator();
    Exit1 = item(File, TImageList::Exit, "E&xit", &TCylinderForm::Exit1Click);
    Exit1->setShortcut(QKeySequence::Quit);

    Edit1 = MainMenu1->addMenu(QStringLiteral("&Edit"));
    Copy1 = item(Edit1, TImageList::Copy, "&Copy", &TCylinderForm::Copy1Click);
    Copy1->setShortcut(QKeySequence::Copy);
    Paste1 = item(Edit1, TImageList::Paste, "&Paste", &TCylinderForm::Paste1Click);
    N2 = Edit1->addSeparator();
    SelectAll1 = item(Edit1, -1, "Select &All", &TCylinderForm::SelectAll1Click);
    SelectAll1->setShortcut(QKeySequence::SelectAll);
    N4 = Edit1->addSeparator();
    const auto convert = [this](const char* caption, TConversion conversion) {
        QAction* action = Edit1->addAction(QString::fromLatin1(caption));
        connect(action, &QAction::triggered, this, [this, conversion] { Guarded([&] { ConvertInputs(conversion); }); });
        return action;
    };
    ConvertToInches1 = convert("Convert Inputs to &Inches", TConversion::ToInches);
    ConvertToMillimetres1 = convert("Convert Inputs to &Millimetres", TConversion::ToMillimetres);
    ConvertToRadius1 = convert("Convert Inputs to &Radius", TConversion::ToRadius);
    ConvertToDiameter1 = convert("Convert Inputs to &Diameter", TConversion::ToDiameter);
    connect(Edit1, &QMenu::aboutToShow, this, [this] { Guarded([this] { Edit1Click(Edit1); }); });

    Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
    Help2 = item(Help1, TImageList::Help, "&Help", &TCylinderForm::Help2Click);
    Help2->setShortcut(QKeySequence::HelpContents);
}

QMenu* TCylinderForm::AddMenuBeforeHelp(const QString& caption)
{
    auto* menu = new QMenu(caption, MainMenu1);
    MainMenu1->insertMenu(Help1->menuAction(), menu);
    return menu;
}

void TCylinderForm::SetTabOrder()
{
    // The layout's order, every control but the labels. In an option group only the chosen button takes the Tab
    // focus (Qt's rule, as the platform's).
    std::vector<QWidget*> order;
    for (const auto& [row, control] : controls_) {
        if (row->Kind == TControlKind::Label)
            continue;
        if (row->Kind != TControlKind::Options) {
            order.push_back(control);
            continue;
        }
        const auto* group = static_cast<const TRadioGroup*>(control);
        for (int i = 0; i < group->ItemCount(); ++i)
            order.push_back(group->Button(i));
    }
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
    for (const TSetupRow& row : SetupRows) {
        const QString name = QString::fromLatin1(row.Name.data(), static_cast<qsizetype>(row.Name.size()));
        QWidget* control = GroupBox1->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        bool fits = false;
        switch (row.Kind) {
        case TInputKind::Check: fits = qobject_cast<QCheckBox*>(control) != nullptr; break;
        case TInputKind::Choice: fits = qobject_cast<QComboBox*>(control) != nullptr; break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: fits = qobject_cast<QLineEdit*>(control) != nullptr; break;
        case TInputKind::Lines: break;
        }
        if (!fits)
            qFatal("The machine set-up has no control of the field's kind named %s", qPrintable(name));
        setupControls_.push_back({&row, control});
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

TMachineSetup TCylinderForm::SetupSnapshot() const
{
    TMachineSetup setup;
    for (const auto& [row, control] : setupControls_) {
        switch (row->Kind) {
        case TInputKind::Check: setup.*row->Check = static_cast<const QCheckBox*>(control)->isChecked(); break;
        case TInputKind::Choice:
            setup.*row->Choice = std::max(0, static_cast<const QComboBox*>(control)->currentIndex());
            break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: setup.*row->Text = Text(static_cast<const QLineEdit*>(control)); break;
        case TInputKind::Lines: break;
        }
    }
    return setup;
}

void TCylinderForm::PutSetup(const TMachineSetup& setup)
{
    for (const auto& [row, control] : setupControls_) {
        switch (row->Kind) {
        case TInputKind::Check: static_cast<QCheckBox*>(control)->setChecked(setup.*row->Check); break;
        case TInputKind::Choice: {
            auto* list = static_cast<QComboBox*>(control);
            const int index = setup.*row->Choice;
            list->setCurrentIndex(index >= 0 && index < list->count() ? index : 0);
            break;
        }
        case TInputKind::WholeNumber:
        case TInputKind::Number:
            static_cast<QLineEdit*>(control)->setText(QString::fromStdString(setup.*row->Text));
            break;
        case TInputKind::Lines: break;
        }
    }
}

void TCylinderForm::FormCreate(QObject*)
{
    // The first start in the user's configuration folder begins from the file beside the executable; that
    // file is read instead while the folder cannot hold one.
    const std::string path =
        hooks_.SettingsPath.empty() ? SettingsFileForStart(ExecutablePath(), std::getenv) : hooks_.SettingsPath;
    settings_ = TSettingsFile(settings_.Path(), path);
    // A file that cannot be read gives every input and set-up field its fallback, as a missing one does.
    std::string text;
    try {
        text = ReadSettingsFile(path);
    } catch (const EFileError&) {
    }
    TJobRead read = ReadJobText(text);
    loaded_ = read.Job.Inputs;
    // A value the reading cut (a line longer than its box holds, written by hand) is told where a start from
    // a terminal shows it; the window itself has no place for it before it is shown.
    for (const std::string& note : read.Notes)
        WriteStandardErrorLine("warning: " + note);
    PutInputs(loaded_);
    PutSetup(read.Job.Setup);
    // The controller and the way the roughing is written, as the settings file keeps them (View menu); a name
    // that names no controller leaves LinuxCNC, and the menu tells it.
    if (read.Job.Controller) {
        if (const TControllerProfile* profile = FindControllerProfile(*read.Job.Controller))
            session_.SetController(profile->Id);
        else
            unknownController_ = *read.Job.Controller;
    }
    session_.SetRoughingCycle(read.Job.RoughingCycle.value_or(false));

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
    const std::string& path = settings_.Path();
    // The first save of a user whose configuration folder holds no settings yet makes the folder.
    MakeSettingsFolder(path);
    SaveSettings(path, Snapshot(), loaded_, SetupSnapshot());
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
    // Every set-up field only regenerates.
    const auto regenerate = call(&TCylinderForm::UnitsClick, GroupBox1);
    for (const auto& [row, control] : setupControls_) {
        switch (row->Kind) {
        case TInputKind::Check:
            wiring_.push_back(connect(static_cast<QCheckBox*>(control), &QCheckBox::toggled, this, regenerate));
            break;
        case TInputKind::Choice:
            wiring_.push_back(
                connect(static_cast<QComboBox*>(control), &QComboBox::currentIndexChanged, this, regenerate));
            break;
        case TInputKind::WholeNumber:
        case TInputKind::Number:
            wiring_.push_back(connect(static_cast<QLineEdit*>(control), &QLineEdit::textChanged, this, regenerate));
            break;
        case TInputKind::Lines: break;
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
    UpdateToolTips();  // they name the units and modes chosen now, and change only with them
    TGCodeInputs inputs = Snapshot();
    TMachineSetup setup = SetupSnapshot();
    std::exception_ptr failure;
    regenerating_ = true;
    try {
        GenerateGCode(inputs, setup, *sink_, session_.Separator(), session_.Dialect());
    } catch (...) {
        failure = std::current_exception();
        // The lines written before the error stay in the box.
        try {
            sink_->Flush();
        } catch (...) {
        }
    }
    regenerating_ = false;
    session_.Generated(sink_->TakeText(), std::move(inputs), failure ? ExceptionMessage(failure) : std::string(),
                       std::move(setup));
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
    ConvertToInches1->setEnabled(!ConvertedAlready(TConversion::ToInches));
    ConvertToMillimetres1->setEnabled(!ConvertedAlready(TConversion::ToMillimetres));
    ConvertToRadius1->setEnabled(!ConvertedAlready(TConversion::ToRadius));
    ConvertToDiameter1->setEnabled(!ConvertedAlready(TConversion::ToDiameter));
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

bool TCylinderForm::ConvertedAlready(TConversion conversion) const
{
    // As the conversion reads the options: anything but millimetres is inches, anything but diameter radius.
    const bool inches = Units->ItemIndex() != 0, diameter = MeasurementMode->ItemIndex() == 0;
    switch (conversion) {
    case TConversion::ToInches: return inches;
    case TConversion::ToMillimetres: return !inches;
    case TConversion::ToRadius: return !diameter;
    case TConversion::ToDiameter: return diameter;
    }
    return false;
}

void TCylinderForm::ConvertInputs(TConversion conversion)
{
    if (ConvertedAlready(conversion))
        return;
    const TConvertedJob job = ConvertJob(Snapshot(), SetupSnapshot(), conversion, Separator());
    std::exception_ptr failure;
    try {
        PutJob(job.Inputs, job.Setup);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!job.Notes.empty()) {
        QStringList lines;
        for (const std::string& note : job.Notes)
            lines << QString::fromStdString(note);
        const QString text = lines.join(QLatin1Char('\n'));
        const QString title = QStringLiteral("Convert Inputs");
        if (hooks_.ShowNotes)
            hooks_.ShowNotes(text, title);
        else
            ShowMessageBox(QMessageBox::Information, title, text);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TCylinderForm::PutJob(const TGCodeInputs& inputs, const TMachineSetup& setup)
{
    // One regeneration for the whole job, not one for every control it changes (nor ClearanceX's mirroring).
    DetachHandlers();
    PutInputs(inputs);
    PutSetup(setup);
    AttachHandlers();
    // Both rules are applied even when the program cannot be written; the failure is told once.
    std::exception_ptr failure;
    for (void (TCylinderForm::*rule)(QObject*) : {&TCylinderForm::NumberLinesClick, &TCylinderForm::WaypointClick}) {
        try {
            (this->*rule)(this);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TCylinderForm::OpenJob(const std::string& path)
{
    // A file that cannot be read leaves here, before anything of the window has changed.
    const TJobRead read = LoadJob(path);
    // Another settings file, or no settings file at all, would put every input's fallback over the job shown.
    if (!read.HasInputs)
        throw Exception(path + " holds no job: it has no [" + std::string(SettingsSection) + "] section");
    const std::optional<std::string>& name = read.Job.Controller;
    const TControllerProfile* profile = name ? FindControllerProfile(*name) : nullptr;
    if (name && !profile)
        WriteStandardErrorLine("warning: " + UnknownControllerNote(path, *name, ControllerNameList(),
                                                                   ProfileOf(session_.Controller()).Name));
    for (const std::string& note : read.Notes)
        WriteStandardErrorLine("warning: " + note);
    jobPath_ = path;
    ShowJobInTitle();
    std::exception_ptr failure;
    if (profile)
        session_.SetController(profile->Id);
    // How the job has its roughing written goes with it; the View menu's item shows it once the controller is chosen.
    if (read.Job.RoughingCycle)
        session_.SetRoughingCycle(*read.Job.RoughingCycle);
    try {
        PutJob(read.Job.Inputs, read.Job.Setup);
    } catch (...) {
        failure = std::current_exception();
    }
    // The View menu follows, and the window keeps the job's controller between runs.
    if (profile) {
        try {
            ChooseController(*this, profile->Id);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TCylinderForm::SaveJobTo(const std::string& path)
{
    SaveJob(path, TJob{Snapshot(), SetupSnapshot(), std::string(ProfileOf(session_.Controller()).Name),
                       session_.RoughingCycle()});
    jobPath_ = path;
    ShowJobInTitle();
}

void TCylinderForm::ShowJobInTitle()
{
    setWindowTitle(QStringLiteral("cylgen \u2014 ") + QFileInfo(QString::fromStdString(jobPath_)).fileName());
}

QString TCylinderForm::ChooseFile(const QString& title, const QString& suggested, const QString& filter, bool save)
{
    if (hooks_.ChooseFile)
        return hooks_.ChooseFile(this, title, suggested, filter, save);
    return save ? QFileDialog::getSaveFileName(this, title, suggested, filter)
                : QFileDialog::getOpenFileName(this, title, suggested, filter);
}

namespace {

const QString JobFilter = QStringLiteral("Jobs (*.ini);;All Files (*)");

// A name typed without an extension gets the file type's.
QString WithSuffix(QString name, const QString& suffix)
{
    if (QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

// Paths are UTF-8 in cylgen's own files' functions, whatever the system's.
std::string LocalPath(const QString& name)
{
    return name.toUtf8().toStdString();
}

}  // namespace

void TCylinderForm::OpenJob1Click(QObject*)
{
    const QString name = ChooseFile(QStringLiteral("Open Job"),
                                    jobPath_.empty() ? QString() : QString::fromStdString(jobPath_), JobFilter, false);
    if (!name.isEmpty())
        OpenJob(LocalPath(name));
}

void TCylinderForm::SaveJob1Click(QObject* Sender)
{
    if (jobPath_.empty())
        SaveJobAs1Click(Sender);
    else
        SaveJobTo(jobPath_);
}

void TCylinderForm::SaveJobAs1Click(QObject*)
{
    const QString suggested = jobPath_.empty() ? QStringLiteral("job.ini") : QString::fromStdString(jobPath_);
    const QString name = ChooseFile(QStringLiteral("Save Job As"), suggested, JobFilter, true);
    if (!name.isEmpty())
        SaveJobTo(LocalPath(WithSuffix(name, QStringLiteral("ini"))));
}

void TCylinderForm::SetupSheet1Click(QObject*)
{
    QString suggested = lastSheet_;
    if (suggested.isEmpty())
        suggested = jobPath_.empty()
                        ? QStringLiteral("setup-sheet.pdf")
                        : QFileInfo(QString::fromStdString(jobPath_)).completeBaseName() + QStringLiteral("-setup.pdf");
    const QString name =
        ChooseFile(QStringLiteral("Set-up Sheet"), suggested, QStringLiteral("PDF (*.pdf);;All Files (*)"), true);
    if (name.isEmpty())
        return;
    lastSheet_ = WithSuffix(name, QStringLiteral("pdf"));
    WriteSetupSheetTo(LocalPath(lastSheet_));
}

void TCylinderForm::WriteSetupSheetTo(const std::string& path)
{
    const TGCodeInputs& inputs = session_.Inputs();
    const DecimalSeparator sep = session_.Separator();
    const TControllerProfile& controller = ProfileOf(session_.Controller());
    TCheckRequest request = RequestForInputs(inputs, sep, controller.Id);
    request.GenerationError = session_.GenerationError();
    request.InputNotes = InputReadingNotes(inputs, session_.Setup(), sep, controller.Dialect);
    TSetupSheet sheet;
    sheet.Path = BuildToolpath(session_.Text(), request);
    sheet.Title = QStringLiteral("Set-up Sheet");
    if (!jobPath_.empty())
        sheet.Title += QStringLiteral(" \u2014 ") + QFileInfo(QString::fromStdString(jobPath_)).fileName();

    // The job and the set-up as the window shows them: each caption with its control's text.
    const auto shown = [](const QWidget* control) -> QString {
        if (const auto* edit = qobject_cast<const QLineEdit*>(control))
            return edit->text();
        if (const auto* check = qobject_cast<const QCheckBox*>(control))
            return check->isChecked() ? QStringLiteral("yes") : QStringLiteral("no");
        if (const auto* list = qobject_cast<const QComboBox*>(control))
            return list->currentText();
        if (const auto* group = qobject_cast<const TRadioGroup*>(control))
            return group->ItemIndex() >= 0 ? group->Button(group->ItemIndex())->text() : QString();
        return {};
    };
    const QString unit = inputs.Units != 0 ? QStringLiteral("in") : QStringLiteral("mm");
    const bool diameter = inputs.MeasurementMode == 0;
    TSheetSection job{QStringLiteral("Job"), {}};
    job.Rows.push_back({QStringLiteral("Controller"), QString::fromUtf8(controller.DisplayName)});
    job.Rows.push_back({diameter ? QStringLiteral("Stock diameter") : QStringLiteral("Stock radius"),
                        QString::fromStdString(inputs.StartpointX) + QLatin1Char(' ') + unit});
    job.Rows.push_back({diameter ? QStringLiteral("Finished diameter") : QStringLiteral("Finished radius"),
                        QString::fromStdString(inputs.EndpointX) + QLatin1Char(' ') + unit});
    job.Rows.push_back({QStringLiteral("Cut along Z"), QStringLiteral("from %1 to %2 %3")
                                                           .arg(QString::fromStdString(inputs.StartpointZ),
                                                                QString::fromStdString(inputs.EndpointZ), unit)});
    // The inputs in the window's words (its captions name X and Z once for a pair).
    static constexpr std::pair<std::string_view, std::string_view> inputCaptions[] = {
        {"NumberLines", "Number code blocks"},
        {"LineNumberIncrement", "Line number increment"},
        {"Units", "Units"},
        {"MeasurementMode", "Diameter/radius mode"},
        {"FeedRateMode", "Feed rate mode"},
        {"Waypoint", "Use way-point"},
        {"WaypointX", "Way point X"},
        {"WaypointZ", "Way point Z"},
        {"StartpointX", "Start point X"},
        {"StartpointZ", "Start point Z"},
        {"EndpointX", "End point X"},
        {"EndpointZ", "End point Z"},
        {"ClearanceX", "Clearance X"},
        {"ClearanceZ", "Clearance Z"},
        {"Feedrate", "Feedrate"},
        {"RoughingDOC", "Roughing depth of cut"},
        {"FinishDOC", "Finish depth of cut"},
    };
    for (const TInputControl& c : inputControls_) {
        if (c.Row->Kind == TInputKind::Lines)
            continue;
        QString name = Latin1(c.Row->Name);
        for (const auto& [key, words] : inputCaptions)
            if (key == c.Row->Name)
                name = Latin1(words);
        job.Rows.push_back({name, shown(c.Control)});
    }
    // The header and footer lines, which hold the machine's own words when the set-up does not.
    for (const auto& [caption, lines] : {std::pair{"Header lines", &inputs.Header}, {"Footer lines", &inputs.Footer}})
        if (!lines->empty())
            job.Rows.push_back({QString::fromLatin1(caption), QString::fromStdString(JoinBoxLines(*lines))
                                                                  .trimmed()
                                                                  .replace(QLatin1Char('\n'), QStringLiteral(" / "))});
    TSheetSection setup{QStringLiteral("Machine Set-up"), {}};
    QString caption;
    for (const auto& [row, control] : controls_) {
        if (row->Parent.empty())
            continue;
        if (row->Kind == TControlKind::Label) {
            caption = static_cast<const QLabel*>(control)->text();
            continue;
        }
        if (row->Kind == TControlKind::Check)
            caption = static_cast<const QCheckBox*>(control)->text();
        const QString value = shown(control);
        setup.Rows.push_back(
            {caption, row->Kind == TControlKind::Edit && value.isEmpty() ? QStringLiteral("-") : value});
    }
    TSheetSection figures{QStringLiteral("Passes and Cycle Time"), {}};
    for (const std::string& line : FigureLines(sheet.Path)) {
        const QString text = QString::fromStdString(line);
        const qsizetype colon = text.indexOf(QStringLiteral(": "));
        if (colon < 0)
            figures.Rows.push_back({text, QString()});
        else
            figures.Rows.push_back({text.left(colon), text.mid(colon + 2)});
    }
    sheet.Sections = {job, setup, figures};
    SaveSetupSheet(path, sheet);
}

}  // namespace cylgen
