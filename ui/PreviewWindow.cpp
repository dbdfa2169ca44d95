#include "ui/PreviewWindow.h"

#include "generator/NumberText.h"
#include "settings/Settings.h"
#include "ui/Application.h"
#include "ui/PreviewPlacement.h"

#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace cylgen {

namespace {

const QString PngFilter = QStringLiteral("PNG Image (*.png)");
const QString SvgFilter = QStringLiteral("SVG Drawing (*.svg)");

// The findings list keeps at least this width beside the figures; in a narrower window the figures go below it.
constexpr int ListWidthBesideFigures = 260;

// Draws a row of the findings list wrapped at the list's width, and makes the row as high as its wrapped
// text. The width is the list's less its frame and a vertical scroll bar, whether or not one is shown, so a
// row is as high when the bar comes and goes.
class TWrappingRows : public QStyledItemDelegate {
public:
    explicit TWrappingRows(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem wrapped(option);
        // The style wraps only within a valid rectangle; the height is what comes out.
        wrapped.rect = QRect(0, 0, std::max(1, TextWidth()), 1);
        wrapped.features |= QStyleOptionViewItem::WrapText;
        const QSize size = QStyledItemDelegate::sizeHint(wrapped, index);
        return QSize(std::min(size.width(), TextWidth()), size.height());
    }

    int TextWidth() const
    {
        return list_->width() - 2 * list_->frameWidth() -
               list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_->verticalScrollBar());
    }

private:
    QListWidget* list_;
};

QString ChooseWithDialog(QWidget* parent, const QString& title, const QString& suggestedPath, const QString& filters,
                         QString* selectedFilter)
{
    return QFileDialog::getSaveFileName(parent, title, suggestedPath, filters, selectedFilter);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The window

TPreviewWindow::TPreviewWindow(TPreviewOwner owner, TPreviewHooks hooks)
    : QWidget(owner.Window, Qt::Window), owner_(std::move(owner)), hooks_(std::move(hooks))
{
    setWindowTitle(Title());
    // Closing the main window ends the program whether or not the preview is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    Canvas = new TPreviewCanvas(path_, this);
    Pointer = new QLabel(this);
    Pointer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Pointer->setMinimumHeight(Pointer->fontMetrics().height());
    Findings = new QListWidget(this);
    Findings->setSelectionMode(QAbstractItemView::SingleSelection);
    Findings->setFocusPolicy(Qt::NoFocus);
    // Each finding wrapped to the list's width and shown whole; the list scrolls only down.
    Findings->setItemDelegate(new TWrappingRows(Findings));
    Findings->setWordWrap(true);
    Findings->setTextElideMode(Qt::ElideNone);
    Findings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Findings->setResizeMode(QListView::Adjust);
    Findings->installEventFilter(this);
    Findings->setToolTip(QStringLiteral("Safety check findings and notes on the program's lines; "
                                        "click one to select its line in the program"));
    Figures = new QLabel(this);
    Figures->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SavePictureButton = new QPushButton(QStringLiteral("Save Picture"), this);

    auto* side = new QVBoxLayout;
    side->addWidget(Figures, 1);
    side->addWidget(SavePictureButton, 0, Qt::AlignRight);
    // The findings take the width the figures leave; below them in a narrow window.
    lists_ = new QBoxLayout(QBoxLayout::LeftToRight);
    lists_->addWidget(Findings, 1);
    lists_->addLayout(side, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Canvas, 1);
    layout->addWidget(Pointer, 0);
    layout->addLayout(lists_, 0);
    FitFindings();

    connect(SavePictureButton, &QPushButton::clicked, this, [this] { Guarded([this] { SavePicture(); }); });
    connect(Canvas, &TPreviewCanvas::PointerMoved, Pointer, &QLabel::setText);
    // A click on a row selects its line; so does activating it (a double click, or Enter where the platform
    // says so).
    const auto selectLineOf = [this](QListWidgetItem* item) {
        const QVariant line = item->data(LineRole);
        if (line.isValid())
            Guarded([&] { owner_.SelectProgramLine(line.toInt()); });
    };
    connect(Findings, &QListWidget::itemClicked, this, selectLineOf);
    connect(Findings, &QListWidget::itemActivated, this, selectLineOf);
    owner_.Window->installEventFilter(this);
    FillLists();
}

TPreviewWindow::~TPreviewWindow() = default;

void TPreviewWindow::Open()
{
    if (!placed_) {
        if (!PlaceAsRemembered())
            PlaceBesideOwner();
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

void TPreviewWindow::PlaceBesideOwner()
{
    const QWidget& main = *owner_.Window;
    const QRect outer = main.frameGeometry();
    const QRect inner = main.geometry();
    // The preview gets a frame like the main window's.
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    const QScreen* screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : outer.adjusted(0, 0, 2000, 0);
    const QRect inputs = owner_.InputsFrame();

    const QSize grow(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize preferred = QSize(720, std::max(480, inner.height())) + grow;
    const QSize minimum = minimumSizeHint().expandedTo(QSize(360, 360)) + grow;
    const QRect place = PlacePreview(free, outer, inputs, preferred, minimum);
    resize(place.size() - grow);
    move(place.topLeft());
}

bool TPreviewWindow::PlaceAsRemembered()
{
    if (!owner_.Settings)
        return false;
    const TSectionKeys keys = owner_.Settings->Section(PreviewPlaceSection);
    const auto number = [&keys](std::string_view key) {
        const std::optional<std::string> value = KeyValue(keys, key);
        return value ? StrToIntDef(*value, INT_MIN) : INT_MIN;
    };
    const int left = number("Left"), top = number("Top"), width = number("Width"), height = number("Height");
    if (left == INT_MIN || top == INT_MIN || width <= 0 || height <= 0)
        return false;
    // Only where its title bar can still be reached (a screen may have gone since), and no larger than that
    // screen's free area.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(left + 40, top + 10));
    if (!screen || !screen->availableGeometry().contains(QPoint(left + 40, top + 10)))
        return false;
    resize(QSize(width, height).boundedTo(screen->availableGeometry().size()).expandedTo(minimumSizeHint()));
    move(left, top);
    return true;
}

void TPreviewWindow::RememberPlace()
{
    if (!owner_.Settings)
        return;
    const auto number = [](int v) {
        std::string text;
        AppendInt(text, v);
        return text;
    };
    owner_.Settings->SaveSection(PreviewPlaceSection, {{"Left", number(pos().x())},
                                                       {"Top", number(pos().y())},
                                                       {"Width", number(width())},
                                                       {"Height", number(height())}});
}

void TPreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TPreviewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;  // a window coming back from the task bar has followed every change all along
    TProgramSession& session = *owner_.Session;
    if (!following_)
        following_ = connect(&session, &TProgramSession::Changed, this,
                             [this](const std::string& program, const TGCodeInputs& inputs, DecimalSeparator separator,
                                    const std::string& generationError) {
                                 Guarded([&] { Rebuild(program, inputs, separator, generationError); });
                             });
    Guarded([&] { Rebuild(session.Text(), session.Inputs(), session.Separator(), session.GenerationError()); });
}

void TPreviewWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    RememberPlace();
    // Closed, the preview costs nothing: it follows no change, and the model is given back.
    disconnect(following_);
    following_ = {};
    path_ = TToolpath{};
    FillLists();
    Canvas->update();
}

void TPreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeLists();
}

void TPreviewWindow::ArrangeLists()
{
    if (!lists_)
        return;  // not yet built
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right();
    const int figures = std::max(Figures->sizeHint().width(), SavePictureButton->sizeHint().width());
    const bool beside = room - figures - lists_->spacing() >= ListWidthBesideFigures;
    const QBoxLayout::Direction direction = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (lists_->direction() != direction)
        lists_->setDirection(direction);
    FitFindings();
}

void TPreviewWindow::FitFindings()
{
    // As high as its rows, from four lines up to two fifths of the window; beyond that the list scrolls.
    const int frame = 2 * Findings->frameWidth();
    const int least = 4 * Findings->fontMetrics().lineSpacing() + frame + 4;
    const int most = std::max(least, height() * 2 / 5);
    int rows = frame;
    for (int i = 0; i < Findings->count() && rows < most; ++i)
        rows += Findings->sizeHintForRow(i);
    const int fitted = std::clamp(rows, least, most);
    if (Findings->minimumHeight() != fitted || Findings->maximumHeight() != fitted)
        Findings->setFixedHeight(fitted);
    Findings->doItemsLayout();
}

bool TPreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A new width of the list wraps its rows anew.
    if (watched == Findings && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width())
            FitFindings();
    }
    // The preview belongs to the main window: when that is closed (or hidden), so is the preview.
    if (watched == owner_.Window && event->type() == QEvent::Hide && !event->spontaneous() && isVisible())
        close();
    return QWidget::eventFilter(watched, event);
}

void TPreviewWindow::Rebuild(const std::string& program, const TGCodeInputs& inputs, DecimalSeparator separator,
                             const std::string& generationError)
{
    const TController controller = owner_.Session->Controller();
    TCheckRequest request = RequestForInputs(inputs, separator, controller);
    request.GenerationError = generationError;
    request.InputNotes = InputReadingNotes(inputs, owner_.Session->Setup(), separator, ProfileOf(controller).Dialect);
    path_ = BuildToolpath(program, request);
    // The program is read and checked for the controller chosen; the preview names any but the default.
    setWindowTitle(controller == TController::LinuxCnc
                       ? Title()
                       : Title() + QStringLiteral(" \u2014 ") + QString::fromUtf8(ProfileOf(controller).DisplayName));
    Canvas->FitView();
    FillLists();
}

void TPreviewWindow::FillLists()
{
    Findings->setUpdatesEnabled(false);
    Findings->clear();
    if (isVisible())
        for (const TListRow& row : FindingRows(path_, MaxListed)) {
            auto* item = new QListWidgetItem(QString::fromStdString(row.Text), Findings);
            // The usual text colour for findings that are not unsafe, so that the red ones stand out; the
            // reader's notes quieter, under their heading in italics.
            if (row.Kind != TListRowKind::Finding)
                item->setForeground(ListRowColour(row.Kind));
            if (row.Kind == TListRowKind::Heading) {
                QFont font = item->font();
                font.setItalic(true);
                item->setFont(font);
                item->setFlags(Qt::ItemIsEnabled);
            }
            if (row.Line != NoLine)
                item->setData(LineRole, row.Line);
        }
    Findings->setUpdatesEnabled(true);

    QStringList figures;
    if (isVisible())
        for (const std::string& line : FigureLines(path_))
            figures << QString::fromStdString(line);
    Figures->setText(figures.join(QLatin1Char('\n')));
    ArrangeLists();
}

void TPreviewWindow::SavePicture()
{
    QString filter = lastFilter_.isEmpty() ? PngFilter : lastFilter_;
    const QString suggested = lastPicture_.isEmpty() ? QStringLiteral("toolpath.png") : lastPicture_;
    const PictureFileChooser choose = hooks_.ChoosePictureFile ? hooks_.ChoosePictureFile : ChooseWithDialog;
#if CYLGEN_SVG
    const QString filters = PngFilter + QStringLiteral(";;") + SvgFilter;
#else
    const QString filters = PngFilter;  // a build without Qt Svg writes PNG only
#endif
    QString name = choose(this, QStringLiteral("Save Picture"), suggested, filters, &filter);
    if (name.isEmpty())
        return;
    // The name's own extension decides the format; a name without one gets the chosen type's.
    const QString suffix = QFileInfo(name).suffix().toLower();
    bool svg = CYLGEN_SVG && filter == SvgFilter;
    if (suffix == QLatin1String("svg") && CYLGEN_SVG)
        svg = true;
    else if (suffix == QLatin1String("png"))
        svg = false;
    else
        name += svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    lastPicture_ = name;
    lastFilter_ = svg ? SvgFilter : PngFilter;

    // The whole picture, fitted, with its lists: a file stands on its own.
    const std::string file = QFile::encodeName(name).toStdString();
#if CYLGEN_SVG
    if (svg) {
        SavePictureSvg(file, path_);
        return;
    }
#endif
    SavePicturePng(file, path_);
}

}  // namespace cylgen
