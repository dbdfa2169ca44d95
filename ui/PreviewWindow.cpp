#include "PreviewWindow.h"

#include "Application.h"
#include "CylinderForm.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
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

QString ChooseWithDialog(QWidget* parent, const QString& title, const QString& suggestedPath, const QString& filters,
                         QString* selectedFilter)
{
    return QFileDialog::getSaveFileName(parent, title, suggestedPath, filters, selectedFilter);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The drawing

TPreviewCanvas::TPreviewCanvas(const TToolpath& path, QWidget* parent) : QWidget(parent), path_(path)
{
    // The findings and figures stand in the window's own list and label.
    options_.ShowLists = false;
    setMinimumSize(320, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the picture paints its whole background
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
    if (!dragFrom_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    PanBy(QPointF(at - *dragFrom_));
    dragFrom_ = at;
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
    Findings = new QListWidget(this);
    Findings->setSelectionMode(QAbstractItemView::NoSelection);
    Findings->setFocusPolicy(Qt::NoFocus);
    Findings->setUniformItemSizes(true);
    Findings->setToolTip(QStringLiteral("Safety check findings and notes on the program's lines"));
    Figures = new QLabel(this);
    Figures->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SavePictureButton = new QPushButton(QStringLiteral("Save Picture"), this);

    auto* side = new QVBoxLayout;
    side->addWidget(Figures, 1);
    side->addWidget(SavePictureButton, 0, Qt::AlignRight);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Findings, 3);
    bottom->addLayout(side, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Canvas, 1);
    layout->addLayout(bottom, 0);
    Findings->setFixedHeight(7 * Findings->fontMetrics().height() + 2 * Findings->frameWidth() + 4);

    connect(SavePictureButton, &QPushButton::clicked, this, [this] { Guarded([this] { SavePicture(); }); });
    form_.installEventFilter(this);
    FillLists();
}

TPreviewWindow::~TPreviewWindow() = default;

void TPreviewWindow::Open()
{
    if (!placed_) {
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
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    const QScreen* screen = form_.screen() ? form_.screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : outer.adjusted(0, 0, 2000, 0);

    QSize client(720, std::max(480, inner.height()));
    client.setHeight(std::max(minimumSizeHint().height(),
                              std::min(client.height(), free.height() - frame.top() - frame.bottom())));
    const int outerWidth = client.width() + frame.left() + frame.right();
    const int outerHeight = client.height() + frame.top() + frame.bottom();
    // To the right of the main window; else to its left; else at the right edge of the screen.
    int x = outer.right() + 1;
    if (x + outerWidth - 1 > free.right()) {
        x = outer.left() - outerWidth;
        if (x < free.left())
            x = std::max(free.left(), free.right() + 1 - outerWidth);
    }
    const int y = std::clamp(outer.top(), free.top(), std::max(free.top(), free.bottom() + 1 - outerHeight));
    resize(client);
    move(x, y);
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
    // Closed, the preview costs nothing: it follows no change, and the model is given back.
    disconnect(following_);
    following_ = {};
    path_ = TToolpath{};
    FillLists();
    Canvas->update();
}

bool TPreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The preview belongs to the main window: when that is closed (or hidden), so is the preview.
    if (watched == &form_ && event->type() == QEvent::Hide && !event->spontaneous() && isVisible())
        close();
    return QWidget::eventFilter(watched, event);
}

void TPreviewWindow::Rebuild(const std::string& program, const TGCodeInputs& inputs, DecimalSeparator separator)
{
    path_ = BuildToolpath(program, inputs, separator);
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
            // The usual text colour for findings that are not unsafe, so the red ones stand out.
            if (row.Kind != TListRowKind::Finding)
                item->setForeground(ListRowColour(row.Kind));
        }
    Findings->setUpdatesEnabled(true);

    QStringList figures;
    if (isVisible())
        for (const std::string& line : FigureLines(path_))
            figures << QString::fromStdString(line);
    Figures->setText(figures.join(QLatin1Char('\n')));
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
