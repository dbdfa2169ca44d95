#include "PreviewWindow.h"

#include "Application.h"
#include "CylinderForm.h"
#include "NumberText.h"
#include "Settings.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace cylgen {

namespace {

// Each notch of the wheel zooms by a quarter.
constexpr double WheelStep = 1.25;
constexpr double MinZoom = 0.05;
constexpr double MaxZoom = 1.0e6;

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

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Where the window goes

QRect PlacePreview(const QRect& available, const QRect& mainFrame, const QRect& inputs, QSize preferred,
                   QSize minimum)
{
    minimum = minimum.boundedTo(available.size());
    preferred = preferred.expandedTo(minimum);
    const auto fits = [&](const QRect& r) {
        return r.width() >= minimum.width() && r.height() >= minimum.height() && available.contains(r);
    };
    // Beside a rectangle: as high as preferred and as the free area allows, level with the main window's top.
    const auto beside = [&](int x, int width) {
        const int height = std::min(preferred.height(), available.height());
        const int y = std::clamp(mainFrame.top(), available.top(), available.bottom() + 1 - height);
        return QRect(x, y, width, height);
    };
    // Below a rectangle's bottom edge, level with the main window's left edge.
    const auto below = [&](int bottom, int height) {
        const int width = std::min(preferred.width(), available.width());
        const int x = std::clamp(mainFrame.left(), available.left(), available.right() + 1 - width);
        return QRect(x, bottom + 1, width, height);
    };
    const auto rightOf = [&](const QRect& r) { return beside(r.right() + 1, std::min(preferred.width(), available.right() - r.right())); };
    const auto leftOf = [&](const QRect& r) {
        const int width = std::min(preferred.width(), r.left() - available.left());
        return beside(r.left() - width, width);
    };
    const auto under = [&](const QRect& r) { return below(r.bottom(), std::min(preferred.height(), available.bottom() - r.bottom())); };

    // At the preferred size: right, left, below.
    for (const QRect& r : {beside(mainFrame.right() + 1, preferred.width()),
                           beside(mainFrame.left() - preferred.width(), preferred.width()),
                           below(mainFrame.bottom(), preferred.height())})
        if (fits(r) && r.size() == preferred)
            return r;
    // Smaller, in the room left beside or below the main window, then beside or below its inputs.
    for (const QRect& r : {rightOf(mainFrame), leftOf(mainFrame), under(mainFrame), rightOf(inputs), under(inputs)})
        if (fits(r))
            return r;
    const QSize size = preferred.boundedTo(available.size());
    return QRect(QPoint(available.right() + 1 - size.width(), available.top()), size);
}

// ---------------------------------------------------------------------------------------------------------
// The drawing

TPreviewCanvas::TPreviewCanvas(const TToolpath& path, QWidget* parent) : QWidget(parent), path_(path)
{
    // The findings and figures stand in the window's own list and label.
    options_.ShowLists = false;
    setMinimumSize(320, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the picture paints its whole background
    setMouseTracking(true);                 // for the coordinates under the pointer
    setFocusPolicy(Qt::StrongFocus);        // for the keys that zoom, pan and fit
}

QString TPreviewCanvas::CoordinatesAt(QPointF position) const
{
    if (!path_.GenerationError.empty() || (path_.Moves.empty() && !path_.Stock))
        return {};
    const TPreviewLayout l = Layout();
    bool invertible = false;
    const QPointF world = l.WorldToDevice.inverted(&invertible).map(position);
    if (!invertible || !l.Plot.contains(position))
        return {};
    const auto number = [this](double v) {
        return QString::fromStdString(FormatFloat(FloatPattern::Fixed4, Extended(v), path_.Separator));
    };
    return QStringLiteral("Z %1   X %2").arg(number(world.x()), number(path_.Diameter ? 2 * world.y() : world.y()));
}

void TPreviewCanvas::keyPressEvent(QKeyEvent* event)
{
    const QPointF centre = Layout().Plot.center();
    const double stepX = width() / 10.0, stepY = height() / 10.0;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomAt(centre, WheelStep);
        break;
    case Qt::Key_Minus:
        ZoomAt(centre, 1 / WheelStep);
        break;
    // An arrow moves the view that way over the drawing.
    case Qt::Key_Left:
        PanBy(QPointF(stepX, 0));
        break;
    case Qt::Key_Right:
        PanBy(QPointF(-stepX, 0));
        break;
    case Qt::Key_Up:
        PanBy(QPointF(0, stepY));
        break;
    case Qt::Key_Down:
        PanBy(QPointF(0, -stepY));
        break;
    case Qt::Key_0:
    case Qt::Key_Home:
        FitView();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TPreviewCanvas::leaveEvent(QEvent* event)
{
    emit PointerMoved(QString());
    QWidget::leaveEvent(event);
}

TPreviewLayout TPreviewCanvas::Layout() const
{
    return LayoutPreview(QRectF(rect()), path_, options_, font());
}

void TPreviewCanvas::FitView()
{
    options_.Zoom = 1.0;
    options_.Pan = QPointF();
    update();
}

void TPreviewCanvas::ZoomAt(QPointF position, double factor)
{
    const double zoom = std::clamp(options_.Zoom * factor, MinZoom, MaxZoom);
    if (!std::isfinite(zoom) || zoom == options_.Zoom)
        return;
    bool invertible = false;
    const QPointF world = Layout().WorldToDevice.inverted(&invertible).map(position);
    options_.Zoom = zoom;
    if (invertible)
        options_.Pan += position - Layout().WorldToDevice.map(world);
    update();
}

void TPreviewCanvas::PanBy(QPointF delta)
{
    options_.Pan += delta;
    update();
}

void TPreviewCanvas::paintEvent(QPaintEvent*)
{
    Guarded([this] {
        QPainter painter(this);
        PaintToolpath(painter, QRectF(rect()), path_, options_);
    });
}

void TPreviewCanvas::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        event->ignore();
        return;
    }
    ZoomAt(event->position(), std::pow(WheelStep, notches));
    event->accept();
}

void TPreviewCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragFrom_ = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void TPreviewCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (dragFrom_) {
        const QPoint at = event->position().toPoint();
        PanBy(QPointF(at - *dragFrom_));
        dragFrom_ = at;
    }
    emit PointerMoved(CoordinatesAt(event->position()));
}

void TPreviewCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragFrom_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragFrom_.reset();
    unsetCursor();
}

void TPreviewCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FitView();
}

// ---------------------------------------------------------------------------------------------------------
// The window

TPreviewWindow::TPreviewWindow(TCylinderForm& form, TPreviewHooks hooks)
    : QWidget(&form, Qt::Window), form_(form), hooks_(std::move(hooks))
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
            Guarded([&] { SelectProgramLine(line.toInt()); });
    };
    connect(Findings, &QListWidget::itemClicked, this, selectLineOf);
    connect(Findings, &QListWidget::itemActivated, this, selectLineOf);
    form_.installEventFilter(this);
    FillLists();
}

TPreviewWindow::~TPreviewWindow() = default;

void TPreviewWindow::Open()
{
    if (!placed_) {
        if (!PlaceAsRemembered())
            PlaceBesideForm();
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

void TPreviewWindow::PlaceBesideForm()
{
    const QRect outer = form_.frameGeometry();
    const QRect inner = form_.geometry();
    // The preview gets a frame like the main window's.
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    const QScreen* screen = form_.screen() ? form_.screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : outer.adjusted(0, 0, 2000, 0);
    // The title bar, the menu and the inputs: everything above the output box.
    const int inputsBottom = form_.Memo1->mapToGlobal(QPoint(0, 0)).y() - 1;
    const QRect inputs(outer.topLeft(), QPoint(outer.right(), std::max(outer.top(), inputsBottom)));

    const QSize grow(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize preferred = QSize(720, std::max(480, inner.height())) + grow;
    const QSize minimum = minimumSizeHint().expandedTo(QSize(360, 360)) + grow;
    const QRect place = PlacePreview(free, outer, inputs, preferred, minimum);
    resize(place.size() - grow);
    move(place.topLeft());
}

bool TPreviewWindow::PlaceAsRemembered()
{
    int left = INT_MIN, top = INT_MIN, width = INT_MIN, height = INT_MIN;
    for (const auto& [key, value] : LoadSection(form_.SettingsPath(), SettingsSection)) {
        const std::int32_t v = StrToIntDef(value, INT_MIN);
        if (key == "Left")
            left = v;
        else if (key == "Top")
            top = v;
        else if (key == "Width")
            width = v;
        else if (key == "Height")
            height = v;
    }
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
    const auto number = [](int v) {
        std::string text;
        AppendInt(text, v);
        return text;
    };
    try {
        SaveSection(form_.SettingsPath(), SettingsSection,
                    {{"Left", number(pos().x())}, {"Top", number(pos().y())}, {"Width", number(width())},
                     {"Height", number(height())}});
    } catch (const std::exception&) {
        // Where the window stood is a convenience: a file that cannot be written is reported when the
        // inputs are saved into it, once, not again here.
    }
}

void TPreviewWindow::SelectProgramLine(int line)
{
    QPlainTextEdit* box = form_.Memo1;
    const QTextBlock block = box->document()->findBlockByNumber(line);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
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
    TProgramSession& session = form_.Session();
    if (!following_)
        following_ = connect(&session, &TProgramSession::Changed, this,
                             [this](const std::string& program, const TGCodeInputs& inputs, DecimalSeparator separator) {
                                 Guarded([&] { Rebuild(program, inputs, separator); });
                             });
    Guarded([&] { Rebuild(session.Text(), session.Inputs(), session.Separator()); });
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
    if (watched == &form_ && event->type() == QEvent::Hide && !event->spontaneous() && isVisible())
        close();
    return QWidget::eventFilter(watched, event);
}

void TPreviewWindow::Rebuild(const std::string& program, const TGCodeInputs& inputs, DecimalSeparator separator)
{
    const TController controller = form_.Session().Controller();
    path_ = BuildToolpath(program, inputs, separator, TLineEnds::CrLf, controller);
    // The program is read and checked for the controller chosen; the preview names any but the default.
    setWindowTitle(controller == TController::LinuxCnc
                       ? Title()
                       : Title() + QStringLiteral(" \u2014 ") + QString::fromUtf8(ProfileOf(controller).DisplayName));
    path_.GenerationError = form_.Session().GenerationError();
    path_.InputNotes = InputReadingNotes(inputs, separator);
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
    QString name = choose(this, QStringLiteral("Save Picture"), suggested, PngFilter + QStringLiteral(";;") + SvgFilter,
                          &filter);
    if (name.isEmpty())
        return;
    // The name's own extension decides the format; a name without one gets the chosen type's.
    const QString suffix = QFileInfo(name).suffix().toLower();
    bool svg = filter == SvgFilter;
    if (suffix == QLatin1String("svg"))
        svg = true;
    else if (suffix == QLatin1String("png"))
        svg = false;
    else
        name += svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    lastPicture_ = name;
    lastFilter_ = svg ? SvgFilter : PngFilter;

    // The whole picture, fitted, with its lists: a file stands on its own.
    const std::string file = QFile::encodeName(name).toStdString();
    if (svg)
        SavePictureSvg(file, path_);
    else
        SavePicturePng(file, path_);
}

// ---------------------------------------------------------------------------------------------------------
// The menu

QAction* AddPreviewMenu(TCylinderForm& form, TPreviewHooks hooks)
{
    QMenu* view = form.AddMenuBeforeHelp(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("View1"));
    QAction* item = view->addAction(TPreviewWindow::Title());
    item->setObjectName(QStringLiteral("ToolpathPreview1"));
    QObject::connect(item, &QAction::triggered, &form, [&form, hooks = std::move(hooks)] {
        Guarded([&] {
            TPreviewWindow* preview = PreviewOf(form);
            if (!preview)
                preview = new TPreviewWindow(form, hooks);
            preview->Open();
        });
    });
    return item;
}

TPreviewWindow* PreviewOf(const TCylinderForm& form)
{
    return form.findChild<TPreviewWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace cylgen
