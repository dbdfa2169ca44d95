// The picture of a toolpath: one painting routine for the screen, PNG and SVG.
//
// The drawing is a half-section: Z across (the tailstock to the right), the radius up from the centre line.
// The stock to be removed is shaded over the part that stays; the finished surface and the shoulder face
// are drawn bold; rapid moves dashed, feed moves solid, the finishing cut highlighted, flagged moves red;
// the start point (S) and the way point (W) are marked. Below the drawing the findings and the reader's
// notes are listed on the left and the figures on the right.
//
// The view always fits the toolpath and the stock into the drawing area; a zoom factor and a pan in pixels
// (the preview window's wheel and drag) apply on top of that fit. Moves that fall on the same pixels are
// drawn once, so that a program of 100 000 passes draws as fast as the picture needs, not as its moves.
//
// Text needs a QGuiApplication (a headless one with QT_QPA_PLATFORM=offscreen serves); without one the
// picture is drawn without its texts.
#pragma once

#include "generator/Errors.h"
#include "toolpath/Toolpath.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <string>

class QPainter;

namespace cylgen {

struct TPreviewOptions {
    double Zoom = 1.0;      // on top of the fit, about the centre of the drawing area
    QPointF Pan;            // in device pixels, after the zoom
    bool ShowLists = true;  // the findings, notes and figures below the drawing
    int MaxListRows = 7;    // rows of the findings and notes; what does not fit is counted
};

struct TPreviewLayout {
    QRectF Drawing;            // the legend, the axes and the half-section
    QRectF Plot;               // the half-section, inside the axes
    QRectF Lists;              // below the drawing; empty without lists
    QTransform WorldToDevice;  // (Z, radius) to device pixels; Z and radius are fitted each on its own
};

// Where PaintToolpath draws what, for the same target, toolpath, options and font.
TPreviewLayout LayoutPreview(const QRectF& target, const TToolpath& path, const TPreviewOptions& options,
                             const QFont& font);

// Paints the whole picture into target, background included, with the painter's font.
void PaintToolpath(QPainter& painter, const QRectF& target, const TToolpath& path, const TPreviewOptions& options = {});

// The picture as an image of the given size, and as the bytes of a PNG or SVG file.
QImage RenderToolpath(const TToolpath& path, QSize size, const TPreviewOptions& options = {});
QByteArray PicturePng(const TToolpath& path, QSize size, const TPreviewOptions& options = {});
#if CYLGEN_SVG
QByteArray PictureSvg(const TToolpath& path, QSize size, const TPreviewOptions& options = {});
#endif

inline constexpr QSize DefaultPictureSize{1200, 800};

// The colour of a row of the findings list on a white ground: red for what is unsafe or refused, like the
// flagged moves; amber for a controller's warnings; black for the rest of the findings; grey for the reader's
// notes; green for "No findings".
QColor ListRowColour(TListRowKind kind);

// Write the picture to a file atomically (a temporary file in the same folder, renamed over the file; an
// existing file keeps its permissions). On failure the old file is left as it was and Exception is thrown
// with the text "Cannot create file "<full path>". <the system's description>".
void SavePicturePng(const std::string& path, const TToolpath& toolpath, QSize size = DefaultPictureSize,
                    const TPreviewOptions& options = {});
#if CYLGEN_SVG
void SavePictureSvg(const std::string& path, const TToolpath& toolpath, QSize size = DefaultPictureSize,
                    const TPreviewOptions& options = {});
#endif

}  // namespace cylgen
