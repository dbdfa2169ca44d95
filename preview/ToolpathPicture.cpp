#include "preview/ToolpathPicture.h"

#include "base/FileIO.h"
#include "preview/LineSet.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#if CYLGEN_SVG
#include <QSvgGenerator>
#endif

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
const QColor kPart(214, 214, 214);     // material that stays
const QColor kRemoval(255, 214, 153);  // stock to be removed
const QColor kRemovalHatch(230, 150, 60);
const QColor kShoulder(170, 170, 170);
const QColor kSurface(20, 60, 140);  // finished surface and shoulder face
const QColor kAxis(120, 120, 120);
const QColor kRapid(110, 110, 110);
const QColor kFeed(30, 130, 50);
const QColor kFinish(0, 90, 255);
const QColor kFlagged(220, 0, 0);  // flagged moves, and findings in the lists
const QColor kMarker(0, 0, 0);
const QColor kNoteText(90, 90, 90);
const QColor kFineText(20, 120, 40);
const QColor kWarningText(180, 100, 0);
const QColor kDimension(40, 40, 40);  // axes, ticks, dimension lines and their texts

bool HaveFonts()
{
    return qGuiApp != nullptr;
}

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
    double Zlo, Zhi;          // the part zone
    double StubFrom, StubTo;  // the piece of shoulder drawn beyond the end Z (From < To)
    double Outer;             // boring: how far out the wall is drawn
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
    g.Outer =
        std::max(s.StartR, s.EndR) + std::max(0.25 * std::max(s.StartR, s.EndR), 2 * std::fabs(s.EndR - s.StartR));
    if (!(g.Outer > 0))
        g.Outer = 1;
    return g;
}

// What the view fits: with a stock, the stock being removed and every move of the cut itself (the approach,
// the passes and the finishing cut, which reach the clearances), and any flagged move, wherever it goes; the
// centre line, a way point or a far-off move of free lines may fall outside. Without a stock, every move and
// the centre line.
Bounds WorldBounds(const TToolpath& p)
{
    Bounds b;
    if (p.Stock) {
        const TStock& s = *p.Stock;
        b.Add(s.StartZ, s.StartR);
        b.Add(s.EndZ, s.EndR);
        for (const TMove& m : p.Moves) {
            const bool cut = m.Section == TMoveSection::Approach || m.Section == TMoveSection::Roughing ||
                             m.Section == TMoveSection::Finishing;
            if (m.Flagged())
                b.Add(m.From.Z, m.From.X);
            if (cut || m.Flagged())
                b.Add(m.To.Z, m.To.X);
        }
        return b;
    }
    for (const TMove& m : p.Moves) {
        b.Add(m.From.Z, m.From.X);
        b.Add(m.To.Z, m.To.X);
    }
    if (!b.Empty())
        b.Add(b.Z0, 0);  // the centre line stays in view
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
void HatchWorldRect(QPainter& p, const QTransform& t, const QRectF& clip, double z0, double z1, double r0, double r1)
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
    const QRectF& clip = l.Plot;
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

// The styles of the moves, in the order they are drawn; the legend lists all but the cycle's passes, which
// the figures explain.
enum { Rapid, Feed, Finish, CyclePass, Flagged = CyclePass + 6, Styles };

// The colours of a cycle's roughing passes, one after the other.
const QColor kCyclePasses[Flagged - CyclePass] = {{30, 130, 50}, {150, 60, 170}, {0, 140, 150},
                                                  {190, 120, 0}, {90, 90, 200},  {160, 40, 90}};

QPen MovePen(int style)
{
    if (style >= CyclePass && style < Flagged)
        return Pen(kCyclePasses[style - CyclePass], 1.5);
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
    const QRectF clip = l.Plot.adjusted(-2, -2, 2, 2);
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
        else if (m.Kind == TMoveKind::Feed && m.Cycle && m.Section == TMoveSection::Roughing)
            style = CyclePass + (m.Pass > 0 ? (m.Pass - 1) % (Flagged - CyclePass) : 0);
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

// ---------------------------------------------------------------------------------------------------------
// Legend, axes, dimensions and points

// X as the program gives it: the model's radius, doubled for a program in diameter mode.
double ShownX(const TToolpath& path, double r)
{
    return path.Diameter ? 2 * r : r;
}

QString Num(const TToolpath& path, double v)
{
    return QString::fromStdString(FormatFloat(FloatPattern::Upto4, Extended(v), path.Separator));
}

QString PointText(const TToolpath& path, double z, double r)
{
    return QStringLiteral("X") + Num(path, ShownX(path, r)) + QStringLiteral(" Z") + Num(path, z);
}

// A text on a white ground, so that it reads over the drawing. `at` is the text's top-left corner.
void Caption(QPainter& p, QPointF at, const QString& text, const QColor& colour = kDimension)
{
    const QFontMetricsF fm(p.font());
    const QRectF box(at, QSizeF(fm.horizontalAdvance(text) + 4, fm.height()));
    p.fillRect(box, QColor(255, 255, 255, 215));
    p.setPen(colour);
    p.drawText(box.translated(2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void Marker(QPainter& p, const TPreviewLayout& l, double z, double r, const QString& label, bool below)
{
    const QPointF c = l.WorldToDevice.map(QPointF(z, r));
    if (!l.Plot.contains(c))
        return;
    p.setPen(Pen(kMarker, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(c, 4.0, 4.0);
    p.setBrush(Qt::NoBrush);
    if (!HaveFonts())
        return;
    const QFontMetricsF fm(p.font());
    QPointF at = c + QPointF(6, below ? 4 : -4 - fm.height());
    // Kept inside the plot, on the other side of the point when it would stand out on the right.
    const double width = fm.horizontalAdvance(label) + 4;
    if (at.x() + width > l.Plot.right())
        at.setX(c.x() - 6 - width);
    at.setY(std::clamp(at.y(), l.Plot.top(), std::max(l.Plot.top(), l.Plot.bottom() - fm.height())));
    Caption(p, at, label, kMarker);
}

// The legend explains every line style and fill of the drawing.
struct LegendItem {
    enum Sample { Line, Fill, Hatched } Kind;
    QPen Stroke;
    QColor Colour;
    const char* Text;
};

std::vector<LegendItem> LegendItems()
{
    return {
        {LegendItem::Line, MovePen(Rapid), {}, "rapid"},
        {LegendItem::Line, MovePen(Feed), {}, "feed"},
        {LegendItem::Line, MovePen(Finish), {}, "finishing cut"},
        {LegendItem::Line, MovePen(Flagged), {}, "flagged move"},
        {LegendItem::Line, Pen(kSurface, 2.0), {}, "finished surface"},
        {LegendItem::Line, Pen(kAxis, 1.0, Qt::DashDotLine), {}, "centre line"},
        {LegendItem::Hatched, {}, kRemoval, "stock to remove"},
        {LegendItem::Fill, {}, kPart, "part"},
        {LegendItem::Fill, {}, kShoulder, "shoulder beyond end Z"},
    };
}

constexpr double LegendSample = 20, LegendGap = 10, LegendPad = 4;

// Where each legend item stands: left to right, in as many rows as the width needs.
std::vector<QPointF> LegendPlaces(const QFontMetricsF& fm, const QRectF& area, double* height)
{
    std::vector<QPointF> places;
    double x = area.left() + 8, y = area.top() + LegendPad;
    for (const LegendItem& item : LegendItems()) {
        const double w = LegendSample + 4 + fm.horizontalAdvance(QString::fromUtf8(item.Text));
        if (x + w > area.right() - 8 && x > area.left() + 8) {
            x = area.left() + 8;
            y += fm.lineSpacing() + 2;
        }
        places.emplace_back(x, y);
        x += w + LegendGap;
    }
    if (height)
        *height = y + fm.lineSpacing() + LegendPad - area.top();
    return places;
}

void PaintLegend(QPainter& p, const TPreviewLayout& l)
{
    if (!HaveFonts())
        return;
    const QFontMetricsF fm(p.font());
    const std::vector<LegendItem> items = LegendItems();
    const std::vector<QPointF> places = LegendPlaces(fm, l.Drawing, nullptr);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const LegendItem& it = items[i];
        const QPointF at = places[i];
        const double mid = at.y() + fm.height() / 2;
        if (it.Kind == LegendItem::Line) {
            p.setPen(it.Stroke);
            p.drawLine(QLineF(at.x(), mid, at.x() + LegendSample, mid));
        } else {
            const QRectF sample(at.x(), mid - 5, LegendSample, 10);
            p.fillRect(sample, it.Colour);
            if (it.Kind == LegendItem::Hatched) {
                p.setPen(Pen(kRemovalHatch, 0.8));
                for (double k = 0; k < LegendSample + 10; k += 8) {
                    double x0 = sample.left() + k - 10, y0 = sample.bottom(), x1 = x0 + 10, y1 = sample.top();
                    if (ClipToRect(sample, x0, y0, x1, y1))
                        p.drawLine(QLineF(x0, y0, x1, y1));
                }
            }
        }
        p.setPen(kMarker);
        p.drawText(QPointF(at.x() + LegendSample + 4, at.y() + fm.ascent()), QString::fromUtf8(it.Text));
    }
}

// A round step for about `raw` units between ticks: 1, 2 or 5 times a power of ten; 0 when there is none.
double NiceStep(double raw)
{
    if (!(raw > 0) || !std::isfinite(raw))
        return 0;
    const double unit = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / unit;
    const double step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * unit;
    return std::isfinite(step) && step > 0 ? step : 0;
}

// The multiples of `step` from a to b (a < b); none when there would be too many to draw.
std::vector<double> Ticks(double a, double b, double step)
{
    std::vector<double> ticks;
    if (!(step > 0) || !std::isfinite(a) || !std::isfinite(b) || !((b - a) / step < 500))
        return ticks;
    for (double k = std::ceil(a / step); k * step <= b; ++k) {
        const double v = k * step;
        ticks.push_back(std::fabs(v) < step * 1e-6 ? 0.0 : v);
    }
    return ticks;
}

// Z along the bottom of the plot and X up its left side, with ticks and numbers in the program's units, X as
// the program gives it (diameter or radius, said in its label).
void PaintAxes(QPainter& p, const TPreviewLayout& l, const TToolpath& path)
{
    const QRectF& a = l.Plot;
    p.setPen(Pen(kDimension, 1.0));
    p.drawLine(QLineF(a.bottomLeft(), a.bottomRight()));
    p.drawLine(QLineF(a.bottomLeft(), a.topLeft()));
    bool invertible = false;
    const QTransform toWorld = l.WorldToDevice.inverted(&invertible);
    if (!HaveFonts() || !invertible || a.width() < 1 || a.height() < 1)
        return;
    const QFontMetricsF fm(p.font());
    const QTransform& t = l.WorldToDevice;

    // The axes' names: X's above its numbers, Z's at the right end of its numbers.
    const QString unit = path.Inches ? QStringLiteral("in") : QStringLiteral("mm");
    const QString xName =
        QStringLiteral("X (%1, %2)").arg(path.Diameter ? QStringLiteral("diameter") : QStringLiteral("radius"), unit);
    const QString zName = QStringLiteral("Z (%1)").arg(unit);
    const double zNameLeft = l.Drawing.right() - 4 - fm.horizontalAdvance(zName);
    p.setPen(kDimension);
    p.drawText(QPointF(l.Drawing.left() + 4, a.top() - 6 - fm.descent()), xName);
    p.drawText(QPointF(zNameLeft, a.bottom() + 5 + fm.ascent()), zName);

    const double z0 = toWorld.map(a.bottomLeft()).x(), z1 = toWorld.map(a.bottomRight()).x();
    double lastRight = -Inf;
    for (const double z : Ticks(z0, z1, NiceStep((z1 - z0) * 90 / a.width()))) {
        const double x = t.map(QPointF(z, 0)).x();
        p.setPen(Pen(kDimension, 1.0));
        p.drawLine(QLineF(x, a.bottom(), x, a.bottom() + 4));
        const QString text = Num(path, z);
        const double w = fm.horizontalAdvance(text);
        if (x - w / 2 > lastRight + 4 && x + w / 2 < zNameLeft - 4) {
            p.drawText(QPointF(x - w / 2, a.bottom() + 5 + fm.ascent()), text);
            lastRight = x + w / 2;
        }
    }

    const double r0 = toWorld.map(a.bottomLeft()).y(), r1 = toWorld.map(a.topLeft()).y();
    const double factor = path.Diameter ? 2.0 : 1.0;
    const double x0 = r0 * factor, x1 = r1 * factor;
    for (const double x : Ticks(x0, x1, NiceStep((x1 - x0) * 45 / a.height()))) {
        const double y = t.map(QPointF(0, x / factor)).y();
        p.setPen(Pen(kDimension, 1.0));
        p.drawLine(QLineF(a.left() - 4, y, a.left(), y));
        const QString text = Num(path, x);
        p.drawText(QPointF(a.left() - 6 - fm.horizontalAdvance(text), y + fm.ascent() / 2 - 1), text);
    }
}

void Arrowhead(QPainter& p, QPointF tip, QPointF from)
{
    const QLineF back(tip, from);
    if (back.length() < 1)
        return;
    const QPointF u = (from - tip) / back.length(), n(-u.y(), u.x());
    const QPointF pts[3] = {tip, tip + 7 * u + 3 * n, tip + 7 * u - 3 * n};
    p.setBrush(kDimension);
    p.setPen(Qt::NoPen);
    p.drawPolygon(pts, 3);
    p.setBrush(Qt::NoBrush);
}

// The cut's length above the plot, between the start Z and the end Z, and the finished diameter (or radius)
// from the centre line up to the finished surface.
void PaintDimensions(QPainter& p, const TPreviewLayout& l, const TToolpath& path)
{
    if (!path.Stock || !HaveFonts())
        return;
    const TStock& s = *path.Stock;
    const QTransform& t = l.WorldToDevice;
    const QRectF& a = l.Plot;
    const QFontMetricsF fm(p.font());
    p.setRenderHint(QPainter::Antialiasing, true);

    // Length.
    const double xs = t.map(QPointF(s.StartZ, 0)).x(), xe = t.map(QPointF(s.EndZ, 0)).x();
    const double left = std::max(std::min(xs, xe), a.left()), right = std::min(std::max(xs, xe), a.right());
    if (left < right && std::isfinite(left) && std::isfinite(right)) {
        const double y = a.top() - 5;
        const double surface = std::clamp(t.map(QPointF(0, s.StartR)).y(), a.top(), a.bottom());
        p.setPen(Pen(kDimension, 0.8, Qt::DotLine));
        for (const double x : {xs, xe})
            if (x >= a.left() && x <= a.right())
                p.drawLine(QLineF(x, y - 3, x, surface));
        p.setPen(Pen(kDimension, 1.0));
        p.drawLine(QLineF(left, y, right, y));
        for (const double x : {xs, xe})
            if (x >= a.left() && x <= a.right())
                Arrowhead(p, QPointF(x, y), QPointF((left + right) / 2, y));
        const QString text = QStringLiteral("L ") + Num(path, std::fabs(s.EndZ - s.StartZ));
        const double w = fm.horizontalAdvance(text) + 4;
        Caption(p, QPointF((left + right - w) / 2, y - fm.height() + 1), text);
    }

    // Finished diameter or radius, a quarter of the length from the end Z: away from the middle of the
    // passes, and clear of the shoulder.
    const double zDim = s.EndZ + (s.StartZ - s.EndZ) / 4;
    const double x = t.map(QPointF(zDim, 0)).x();
    const double ySurface = t.map(QPointF(0, s.EndR)).y(), yAxis = t.map(QPointF(0, 0)).y();
    if (x > a.left() && x < a.right() && ySurface >= a.top() && ySurface <= a.bottom() && std::isfinite(yAxis)) {
        const double yEnd = std::clamp(yAxis, a.top(), a.bottom());
        if (std::fabs(yEnd - ySurface) >= 2) {
            p.setPen(Pen(kDimension, 1.0));
            p.drawLine(QLineF(x, ySurface, x, yEnd));
            Arrowhead(p, QPointF(x, ySurface), QPointF(x, yEnd));
            if (yAxis >= a.top() && yAxis <= a.bottom())
                Arrowhead(p, QPointF(x, yAxis), QPointF(x, ySurface));
        }
        const QString text =
            (path.Diameter ? QStringLiteral("\u00D8") : QStringLiteral("R")) + Num(path, ShownX(path, s.EndR));
        // Beside the line on the centre line's side of the surface where there is room, else on the other.
        const bool roomTowardsAxis = std::fabs(yEnd - ySurface) >= fm.height() + 6;
        const bool axisBelow = yEnd >= ySurface;
        const double y = roomTowardsAxis == axisBelow ? ySurface + 4 : ySurface - 4 - fm.height();
        Caption(p, QPointF(x + 4, std::clamp(y, a.top(), std::max(a.top(), a.bottom() - fm.height()))), text);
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

}  // namespace

TPreviewLayout LayoutPreview(const QRectF& target, const TToolpath& path, const TPreviewOptions& options,
                             const QFont& font)
{
    TPreviewLayout l;
    double listsH = 0;
    const QFontMetricsF fm(font);
    if (options.ShowLists && HaveFonts()) {
        listsH = ListRows(path, options) * fm.lineSpacing() + 12;
        listsH = std::min(listsH, target.height() / 2);
    }
    l.Drawing = QRectF(target.left(), target.top(), target.width(), std::max(0.0, target.height() - listsH));
    if (listsH > 0)
        l.Lists = QRectF(target.left(), l.Drawing.bottom(), target.width(), listsH);

    // Room for the legend, X's name and the length's dimension line above the plot, the X numbers left of it
    // and the Z numbers and Z's name below it.
    double top = 8, left = 8, bottom = 8;
    if (HaveFonts()) {
        LegendPlaces(fm, l.Drawing, &top);
        top += fm.height() + 6;
        left = fm.horizontalAdvance(QStringLiteral("-0000.0000")) + 10;
        bottom = 5 + fm.lineSpacing() + 4;
    }
    l.Plot = l.Drawing.adjusted(left, top, -12, -bottom);
    if (l.Plot.width() < 1 || l.Plot.height() < 1)
        l.Plot = QRectF(l.Drawing.center(), QSizeF(1, 1));

    Bounds b = WorldBounds(path);
    if (b.Empty())
        b = Bounds{-1, 1, 0, 1};
    double bw = b.Z1 - b.Z0, bh = b.R1 - b.R0;
    // Each direction is fitted on its own, so a shallow cut fills the height; neither may shrink to nothing.
    const double floor =
        std::max(1e-6 * std::max({1.0, std::fabs(b.Z0), std::fabs(b.Z1), std::fabs(b.R0), std::fabs(b.R1)}),
                 0.02 * std::max(bw, bh));
    bw = std::max(bw, floor);
    bh = std::max(bh, floor);
    // A margin of 4% on every side of what is fitted.
    const double fitZ = std::max(1e-300, l.Plot.width() / (bw * 1.08));
    const double fitR = std::max(1e-300, l.Plot.height() / (bh * 1.08));
    const double zoom = options.Zoom > 0 && std::isfinite(options.Zoom) ? options.Zoom : 1.0;
    const double sz = fitZ * zoom, sr = fitR * zoom;
    const double zc = (b.Z0 + b.Z1) / 2, rc = (b.R0 + b.R1) / 2;
    const QPointF c = l.Plot.center() + options.Pan;
    l.WorldToDevice = QTransform(sz, 0, 0, -sr, c.x() - sz * zc, c.y() + sr * rc);
    return l;
}

namespace {

void PaintAll(QPainter& painter, const TPreviewLayout& l, const TToolpath& path, const TPreviewOptions& options)
{
    if (!path.GenerationError.empty()) {
        // A failed generation: the message in the drawing's place, and no picture of a partial program.
        if (HaveFonts()) {
            painter.setPen(kFlagged);
            painter.drawText(l.Drawing.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                             QString::fromStdString(IncompleteProgramText(path)));
        }
        PaintLists(painter, l, path, options);
        return;
    }

    painter.save();
    painter.setClipRect(l.Plot.adjusted(-1, -1, 1, 1));
    if (path.Stock)
        PaintStock(painter, l, *path.Stock);
    // The centre line.
    painter.setPen(Pen(kAxis, 1.0, Qt::DashDotLine));
    const double y0 = l.WorldToDevice.map(QPointF(0, 0)).y();
    if (y0 >= l.Plot.top() && y0 <= l.Plot.bottom())
        painter.drawLine(QLineF(l.Plot.left(), y0, l.Plot.right(), y0));
    PaintMoves(painter, l, path);
    painter.restore();

    PaintAxes(painter, l, path);
    PaintDimensions(painter, l, path);
    for (const TMove& m : path.Moves)
        if (m.Section == TMoveSection::Waypoint) {
            Marker(painter, l, m.To.Z, m.To.X, QStringLiteral("W ") + PointText(path, m.To.Z, m.To.X), false);
            break;
        }
    if (path.Stock) {
        const TStock& s = *path.Stock;
        Marker(painter, l, s.StartZ, s.StartR, QStringLiteral("Start ") + PointText(path, s.StartZ, s.StartR), false);
        Marker(painter, l, s.EndZ, s.EndR, QStringLiteral("End ") + PointText(path, s.EndZ, s.EndR), true);
    }
    PaintLegend(painter, l);
    PaintLists(painter, l, path, options);
}

}  // namespace

void PaintToolpath(QPainter& painter, const QRectF& target, const TToolpath& path, const TPreviewOptions& options)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(target, kBackground);
    PaintAll(painter, LayoutPreview(target, path, options, painter.font()), path, options);
    painter.restore();
}

QColor ListRowColour(TListRowKind kind)
{
    switch (kind) {
    case TListRowKind::Unsafe: return kFlagged;
    case TListRowKind::Fine: return kFineText;
    case TListRowKind::Finding: return kMarker;
    case TListRowKind::Warning: return kWarningText;
    case TListRowKind::Heading:
    case TListRowKind::Note: break;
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

#if CYLGEN_SVG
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
#endif

namespace {

void Save(const std::string& path, const QByteArray& bytes)
{
    try {
        ReplaceFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const EFileError& e) {
        throw Exception(CannotCreateFileMessage(path, e.what()));
    }
}

}  // namespace

void SavePicturePng(const std::string& path, const TToolpath& toolpath, QSize size, const TPreviewOptions& options)
{
    Save(path, PicturePng(toolpath, size, options));
}

#if CYLGEN_SVG
void SavePictureSvg(const std::string& path, const TToolpath& toolpath, QSize size, const TPreviewOptions& options)
{
    Save(path, PictureSvg(toolpath, size, options));
}
#endif

}  // namespace cylgen
