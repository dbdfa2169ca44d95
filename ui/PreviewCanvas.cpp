/*
 * Shows a toolpath and turns the wheel, the mouse and the keys into changes of zoom and pan. The
 * handlers go through ZoomAt, PanBy and FitView, which change options_ and ask for a repaint;
 * paintEvent then draws with those options. Layout works out the transform from the same
 * rectangle, path and options, and both zooming about a point and reading coordinates map through
 * it. The path is held by reference: it has to outlive the widget, and whoever changes it has to
 * ask for the repaint.
 */
#include "ui/PreviewCanvas.h"

#include "generator/NumberText.h"
#include "ui/Application.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace cylgen {

namespace {

// Each notch of the wheel zooms by a quarter.
constexpr double WheelStep = 1.25;
constexpr double MinZoom = 0.05;
constexpr double MaxZoom = 1.0e6;

}  // namespace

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
    // The drawing's vertical axis holds the radius, so a program in diameters shows it doubled:
    // 24.0617 reads as X 48.1234.
    return QStringLiteral("Z %1   X %2").arg(number(world.x()), number(path_.Diameter ? 2 * world.y() : world.y()));
}

void TPreviewCanvas::keyPressEvent(QKeyEvent* event)
{
    // A key has no pointer position to hold still, so it zooms about the middle of the plot.
    const QPointF centre = Layout().Plot.center();
    const double stepX = width() / 10.0, stepY = height() / 10.0;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomAt(centre, WheelStep); break;
    case Qt::Key_Minus: ZoomAt(centre, 1 / WheelStep); break;
    // An arrow moves the view that way over the drawing.
    case Qt::Key_Left: PanBy(QPointF(stepX, 0)); break;
    case Qt::Key_Right: PanBy(QPointF(-stepX, 0)); break;
    case Qt::Key_Up: PanBy(QPointF(0, stepY)); break;
    case Qt::Key_Down: PanBy(QPointF(0, -stepY)); break;
    case Qt::Key_0:
    case Qt::Key_Home: FitView(); break;
    // Returning before accept() leaves the key to the base class, which ignores it, so that Escape
    // still reaches the preview window and closes it.
    default: QWidget::keyPressEvent(event); return;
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
    // At a limit the clamped zoom equals the present one, so a further notch changes neither zoom
    // nor pan. The finite test stops a factor that is not a number, which clamp lets through.
    const double zoom = std::clamp(options_.Zoom * factor, MinZoom, MaxZoom);
    if (!std::isfinite(zoom) || zoom == options_.Zoom)
        return;
    bool invertible = false;
    // The point is taken with the old zoom and mapped again with the new one, so Layout has to be
    // called on both sides of the assignment. If the point has moved from x = 100 to 110, the pan
    // changes by -10 to bring it back.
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
    // Qt reports 120 units for a usual notch and finer wheels send less, so the exponent may be a
    // fraction: 240 zooms by 1.5625, -120 by 0.8. A purely sideways turn is left to the parent.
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
        // Moving the start along makes each event pan by the step since the last one; left at the
        // press, it would add the whole distance again each time.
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
    // Qt sends this in place of the second press, so no drag begins and the release that follows
    // goes to the base class.
    if (event->button() == Qt::LeftButton)
        FitView();
}

}  // namespace cylgen
