#include "ToolpathPicture.h"

#include "FileIO.h"
#include "LineSet.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace cylgen {

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
// Coordinates beyond this are left out of the fit (they are still drawn, clipped, when in view).
constexpr double MaxFittedCoordinate = 1.0e15;

const QColor kBackground(255, 255, 255);
const QColor kPart(214, 214, 214);         // material that stays
const QColor kRemoval(255, 214, 153);      // stock to be removed
const QColor kRemovalHatch(230, 150, 60);
const QColor kShoulder(170, 170, 170);
const QColor kSurface(20, 60, 140);        // finished surface and shoulder face
const QColor kAxis(120, 120, 120);
const QColor kRapid(110, 110, 110);
const QColor kFeed(30, 130, 50);
const QColor kFinish(0, 90, 255);
const QColor kFlagged(220, 0, 0);         // flagged moves, and findings in the lists
const QColor kMarker(0, 0, 0);
const QColor kNoteText(90, 90, 90);
const QColor kFineText(20, 120, 40);
const QColor kWarningText(180, 100, 0);

bool HaveFonts() { return qGuiApp != nullptr; }

struct Bounds {
    double Z0 = Inf, Z1 = -Inf, R0 = Inf, R1 = -Inf;
    void Add(double z, double r)
    {
        if (!(std::fabs(z) < MaxFittedCoordinate) || !(std::fabs(r) < MaxFittedCoordinate))
            return;
        Z0 = std::min(Z0, z);
        Z1 = std::max(Z1, z);
        R0 = std::min(R0, r);
        R1 = std::max(R1, r);
    }
    bool Empty() const { return Z0 > Z1; }
};

// The stock as regions of the (Z, radius) plane.
struct StockShape {
    double Zlo, Zhi;           // the part zone
    double StubFrom, StubTo;   // the piece of shoulder drawn beyond the end Z (From < To)
    double Outer;              // boring: how far out the wall is drawn
};

StockShape ShapeOf(const TStock& s)
{
    StockShape g;
    g.Zlo = std::min(s.StartZ, s.EndZ);
    g.Zhi = std::max(s.StartZ, s.EndZ);
    const double size = std::max({g.Zhi - g.Zlo, s.StartR, s.EndR, 1e-3});
    const double stub = 0.15 * size;
    if (s.TowardsTailstock) {
        g.StubFrom = s.EndZ;
        g.StubTo = s.EndZ + stub;
    } else {
        g.StubFrom = s.EndZ - stub;
        g.StubTo = s.EndZ;
    }
    g.Outer = std::max(s.StartR, s.EndR) + std::max(0.25 * std::max(s.StartR, s.EndR), 2 * std::fabs(s.EndR - s.StartR));
    if (!(g.Outer > 0))
        g.Outer = 1;
    return g;
}

Bounds WorldBounds(const TToolpath& p)
{
    Bounds b;
    for (const TMove& m : p.Moves) {
        b.Add(m.From.Z, m.From.X);
        b.Add(m.To.Z, m.To.X);
    }
    if (p.Stock) {
        const TStock& s = *p.Stock;
        const StockShape g = ShapeOf(s);
        b.Add(g.Zlo, 0);
        b.Add(g.Zhi, 0);
        b.Add(g.StubFrom, s.Boring ? g.Outer : s.StartR);
        b.Add(g.StubTo, s.EndR);
    } else if (!b.Empty()) {
        b.Add(b.Z0, 0);  // the centre line stays in view
    }
    return b;
}

std::size_t MaxListRows(const TPreviewOptions& o)
{
    return static_cast<std::size_t>(std::max(1, o.MaxListRows));
}

int ListRows(const TToolpath& p, const TPreviewOptions& o)
{
    const int left = static_cast<int>(FindingRows(p, MaxListRows(o)).size());
    const int right = static_cast<int>(FigureLines(p).size());
    return std::max(left, right);
}

QPen Pen(const QColor& c, double width, Qt::PenStyle style = Qt::SolidLine)
{
    // Flat ends: a program's many short lines stroke several times faster than with round ones.
    return QPen(c, width, style, Qt::FlatCap, Qt::MiterJoin);
}

void FillWorldRect(QPainter& p, const QTransform& t, const QRectF& clip, double z0, double z1, double r0, double r1,
                   const QBrush& brush)
{
    if (!(z0 < z1) || !(r0 < r1))
        return;
    const QRectF device = QRectF(t.map(QPointF(z0, r1)), t.map(QPointF(z1, r0))).normalized().intersected(clip);
    if (device.isEmpty())
        return;
    p.fillRect(device, brush);
}

// Diagonal hatching over a world rectangle, as plain lines so that every output (SVG included) shows it.
void HatchWorldRect(QPainter& p, const QTransform& t, const QRectF& clip, double z0, double z1, double r0,
                    double r1)
{
    if (!(z0 < z1) || !(r0 < r1))
        return;
    const QRectF box = QRectF(t.map(QPointF(z0, r1)), t.map(QPointF(z1, r0))).normalized().intersected(clip);
    if (box.isEmpty())
        return;
    constexpr double step = 8;
    std::vector<QLineF> lines;
    for (double k = box.left() - box.height(); k < box.right(); k += step) {
        double x0 = k, y0 = box.bottom(), x1 = k + box.height(), y1 = box.top();
        if (ClipToRect(box, x0, y0, x1, y1))
            lines.emplace_back(x0, y0, x1, y1);
    }
    p.setPen(Pen(kRemovalHatch, 0.8));
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void WorldLine(QPainter& p, const QTransform& t, const QRectF& clip, double z0, double r0, double z1, double r1)
{
    const QPointF a = t.map(QPointF(z0, r0)), b = t.map(QPointF(z1, r1));
    double x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
    if (ClipToRect(clip, x0, y0, x1, y1))
        p.drawLine(QLineF(x0, y0, x1, y1));
}

void PaintStock(QPainter& p, const TPreviewLayout& l, const TStock& s)
{
    const QTransform& t = l.WorldToDevice;
    const QRectF& clip = l.Drawing;
    const StockShape g = ShapeOf(s);
    const double lowR = std::min(s.StartR, s.EndR), highR = std::max(s.StartR, s.EndR);
    if (!s.Boring) {
        FillWorldRect(p, t, clip, g.Zlo, g.Zhi, 0, s.EndR, kPart);
        FillWorldRect(p, t, clip, g.Zlo, g.Zhi, s.EndR, s.StartR, kRemoval);
        HatchWorldRect(p, t, clip, g.Zlo, g.Zhi, s.EndR, s.StartR);
        FillWorldRect(p, t, clip, g.StubFrom, g.StubTo, 0, s.StartR, kShoulder);
    } else {
        FillWorldRect(p, t, clip, g.Zlo, g.Zhi, s.EndR, g.Outer, kPart);
        FillWorldRect(p, t, clip, g.Zlo, g.Zhi, s.StartR, s.EndR, kRemoval);
        HatchWorldRect(p, t, clip, g.Zlo, g.Zhi, s.StartR, s.EndR);
        FillWorldRect(p, t, clip, g.StubFrom, g.StubTo, s.StartR, g.Outer, kShoulder);
    }
    // The finished surface and the shoulder face the finishing cut leaves.
    p.setPen(Pen(kSurface, 2.0));
    if (g.Zlo < g.Zhi)
        WorldLine(p, t, clip, g.Zlo, s.EndR, g.Zhi, s.EndR);
    if (lowR < highR)
        WorldLine(p, t, clip, s.EndZ, lowR, s.EndZ, highR);
}

// The styles of the moves, in the order they are drawn and listed in the legend.
enum { Rapid, Feed, Finish, Flagged, Styles };

QPen MovePen(int style)
{
    switch (style) {
    case Rapid: return Pen(kRapid, 1.0, Qt::DashLine);
    case Feed: return Pen(kFeed, 1.0);
    case Finish: return Pen(kFinish, 2.5);
    default: return Pen(kFlagged, 2.5);
    }
}

void PaintMoves(QPainter& p, const TPreviewLayout& l, const TToolpath& path)
{
    const QTransform& t = l.WorldToDevice;
    const QRectF clip = l.Drawing.adjusted(-2, -2, 2, 2);
    const double sx = t.m11(), sy = t.m22(), dx = t.dx(), dy = t.dy();
    TLineSet sets[Styles];
    // Few of the moves survive as distinct lines; the sets grow when they need to.
    for (auto& s : sets)
        s.Reserve(512);
    for (const TMove& m : path.Moves) {
        double x0 = sx * m.From.Z + dx, y0 = sy * m.From.X + dy;
        double x1 = sx * m.To.Z + dx, y1 = sy * m.To.X + dy;
        if (!ClipToRect(clip, x0, y0, x1, y1))
            continue;
        int style = m.Kind == TMoveKind::Rapid ? Rapid : Feed;
        if (m.Kind == TMoveKind::Feed && m.Section == TMoveSection::Finishing)
            style = Finish;
        if (m.Flagged())
            style = Flagged;
        sets[style].Add(x0, y0, x1, y1);
    }
    for (int s = 0; s < Styles; ++s) {
        const std::vector<QLineF> lines = sets[s].Merged();
        if (lines.empty())
            continue;
        p.setPen(MovePen(s));
        // Dashes are drawn without antialiasing: with thousands of rapid moves that saves a fifth of the
        // painting time, and a thin dashed line looks the same.
        p.setRenderHint(QPainter::Antialiasing, s != Rapid);
        p.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    p.setRenderHint(QPainter::Antialiasing, true);
}

void Marker(QPainter& p, const TPreviewLayout& l, double z, double r, const QString& label)
{
    const QPointF c = l.WorldToDevice.map(QPointF(z, r));
    if (!l.Drawing.contains(c))
        return;
    p.setPen(Pen(kMarker, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(c, 4.0, 4.0);
    p.setBrush(Qt::NoBrush);
    if (HaveFonts())
        p.drawText(c + QPointF(6, -6), label);
}

void PaintLegend(QPainter& p, const QRectF& area)
{
    if (!HaveFonts())
        return;
    const QFontMetricsF fm(p.font());
    const char* const names[Styles] = {"rapid", "feed", "finishing cut", "flagged"};
    double x = area.left() + 8;
    const double y = area.top() + 6 + fm.ascent() / 2;
    for (int s = 0; s < Styles; ++s) {
        const QString name = QString::fromUtf8(names[s]);
        p.setPen(MovePen(s));
        p.drawLine(QLineF(x, y, x + 22, y));
        p.setPen(kMarker);
        p.drawText(QPointF(x + 26, y + fm.ascent() / 2 - 1), name);
        x += 26 + fm.horizontalAdvance(name) + 14;
    }
}

void PaintLists(QPainter& p, const TPreviewLayout& l, const TToolpath& path, const TPreviewOptions& o)
{
    if (l.Lists.isEmpty() || !HaveFonts())
        return;
    const QFontMetricsF fm(p.font());
    const double pad = 6, h = fm.lineSpacing();
    p.setPen(Pen(kAxis, 1.0));
    p.drawLine(QLineF(l.Lists.left(), l.Lists.top(), l.Lists.right(), l.Lists.top()));

    const double colW = (l.Lists.width() - 3 * pad) / 2;
    const double leftX = l.Lists.left() + pad, rightX = leftX + colW + pad;
    double y = l.Lists.top() + pad + fm.ascent();
    auto row = [&](double x, const QColor& c, const std::string& text) {
        p.setPen(c);
        p.drawText(QPointF(x, y), fm.elidedText(QString::fromStdString(text), Qt::ElideRight, colW));
    };

    const double top = y;
    for (const TListRow& r : FindingRows(path, MaxListRows(o))) {
        row(leftX, ListRowColour(r.Kind), r.Text);
        y += h;
    }

    y = top;
    for (const std::string& line : FigureLines(path)) {
        row(rightX, kMarker, line);
        y += h;
    }
}

} // namespace

TPreviewLayout LayoutPreview(const QRectF& target, const TToolpath& path, const TPreviewOptions& options,
                             const QFont& font)
{
    TPreviewLayout l;
    double listsH = 0;
    if (options.ShowLists && HaveFonts()) {
        const QFontMetricsF fm(font);
        listsH = ListRows(path, options) * fm.lineSpacing() + 12;
        listsH = std::min(listsH, target.height() / 2);
    }
    l.Drawing = QRectF(target.left(), target.top(), target.width(), std::max(0.0, target.height() - listsH));
    if (listsH > 0)
        l.Lists = QRectF(target.left(), l.Drawing.bottom(), target.width(), listsH);

    Bounds b = WorldBounds(path);
    if (b.Empty())
        b = Bounds{-1, 1, 0, 1};
    double bw = b.Z1 - b.Z0, bh = b.R1 - b.R0;
    const double floor = 1e-6 * std::max({1.0, std::fabs(b.Z0), std::fabs(b.Z1), std::fabs(b.R0), std::fabs(b.R1)});
    bw = std::max(bw, floor);
    bh = std::max(bh, floor);
    // A margin of 5% around what is fitted, and room for the legend above it.
    const QRectF inner = l.Drawing.adjusted(8, 26, -8, -8);
    const double fit = std::max(1e-300, std::min(std::max(1.0, inner.width()) / (bw * 1.1),
                                                 std::max(1.0, inner.height()) / (bh * 1.1)));
    const double zoom = options.Zoom > 0 && std::isfinite(options.Zoom) ? options.Zoom : 1.0;
    const double s = fit * zoom;
    const double zc = (b.Z0 + b.Z1) / 2, rc = (b.R0 + b.R1) / 2;
    const QPointF c = inner.center() + options.Pan;
    l.WorldToDevice = QTransform(s, 0, 0, -s, c.x() - s * zc, c.y() + s * rc);
    return l;
}

void PaintToolpath(QPainter& painter, const QRectF& target, const TToolpath& path, const TPreviewOptions& options)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(target, kBackground);
    const TPreviewLayout l = LayoutPreview(target, path, options, painter.font());

    if (path.Stock)
        PaintStock(painter, l, *path.Stock);
    // The centre line.
    painter.setPen(Pen(kAxis, 1.0, Qt::DashDotLine));
    const double y0 = l.WorldToDevice.map(QPointF(0, 0)).y();
    if (y0 >= l.Drawing.top() && y0 <= l.Drawing.bottom())
        painter.drawLine(QLineF(l.Drawing.left(), y0, l.Drawing.right(), y0));

    PaintMoves(painter, l, path);

    if (path.Stock)
        Marker(painter, l, path.Stock->StartZ, path.Stock->StartR, QStringLiteral("S"));
    for (const TMove& m : path.Moves)
        if (m.Section == TMoveSection::Waypoint) {
            Marker(painter, l, m.To.Z, m.To.X, QStringLiteral("W"));
            break;
        }
    PaintLegend(painter, l.Drawing);
    PaintLists(painter, l, path, options);
    painter.restore();
}

QColor ListRowColour(TListRowKind kind)
{
    switch (kind) {
    case TListRowKind::Unsafe:
        return kFlagged;
    case TListRowKind::Fine:
        return kFineText;
    case TListRowKind::Finding:
        return kMarker;
    case TListRowKind::Warning:
        return kWarningText;
    case TListRowKind::Heading:
    case TListRowKind::Note:
        break;
    }
    return kNoteText;
}

QImage RenderToolpath(const TToolpath& path, QSize size, const TPreviewOptions& options)
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter p(&image);
    PaintToolpath(p, QRectF(QPointF(0, 0), QSizeF(image.size())), path, options);
    p.end();
    return image;
}

QByteArray PicturePng(const TToolpath& path, QSize size, const TPreviewOptions& options)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    RenderToolpath(path, size, options).save(&buffer, "PNG");
    return bytes;
}

QByteArray PictureSvg(const TToolpath& path, QSize size, const TPreviewOptions& options)
{
    size = size.expandedTo(QSize(1, 1));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // The resolution of an image, so that the texts, and with them the layout, measure as in the PNG.
    svg.setResolution(QImage(1, 1, QImage::Format_ARGB32_Premultiplied).logicalDpiX());
    svg.setTitle(QStringLiteral("Toolpath"));
    svg.setDescription(QStringLiteral("Half-section of the toolpath: Z across, radius up"));
    QPainter p(&svg);
    PaintToolpath(p, QRectF(QPointF(0, 0), QSizeF(size)), path, options);
    p.end();
    return bytes;
}

namespace {

void Save(const std::string& path, const QByteArray& bytes)
{
    try {
        ReplaceFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const EFileError& e) {
        throw Exception(CannotCreateFileMessage(path, e.what()));
    }
}

} // namespace

void SavePicturePng(const std::string& path, const TToolpath& toolpath, QSize size, const TPreviewOptions& options)
{
    Save(path, PicturePng(toolpath, size, options));
}

void SavePictureSvg(const std::string& path, const TToolpath& toolpath, QSize size, const TPreviewOptions& options)
{
    Save(path, PictureSvg(toolpath, size, options));
}

} // namespace cylgen
