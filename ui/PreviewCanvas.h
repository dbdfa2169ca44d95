// The toolpath preview's drawing: the picture of a toolpath in a widget, with zoom, pan and the coordinates
// under the mouse pointer.
#pragma once

#include "preview/ToolpathPicture.h"
#include "toolpath/Toolpath.h"

#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

namespace cylgen {

// The drawing: zoomed to fit at every new toolpath; the wheel zooms about the mouse pointer, dragging with
// the left button pans, a double click fits again. Keys: + and - zoom, the arrows pan, 0 or Home fits.
class TPreviewCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewCanvas(const TToolpath& path, QWidget* parent = nullptr);

    const TPreviewOptions& Options() const { return options_; }
    // Where the drawing is now, for the widget's size and font.
    TPreviewLayout Layout() const;

    void FitView();
    // Zooms by `factor` keeping the point under `position` (widget pixels) where it is.
    void ZoomAt(QPointF position, double factor);
    void PanBy(QPointF delta);

    // The coordinates at a point of the widget in the program's units, X as the program gives it:
    // "Z -12.3456  X 48.1234"; empty outside the drawing or without a toolpath.
    QString CoordinatesAt(QPointF position) const;

signals:
    // The pointer's coordinates (CoordinatesAt), each time it moves; empty when it leaves the drawing.
    void PointerMoved(const QString& coordinates);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const TToolpath& path_;
    TPreviewOptions options_;
    std::optional<QPoint> dragFrom_;
};

}  // namespace cylgen
