/*
 * Builds the menu icons as placeholders that find their picture only when they are painted or
 * measured. The constructor wraps each index in a lazy engine, and the engine's first request for
 * a pixmap or a size goes to Picture. That takes the desktop theme's icon if it yields a pixmap
 * and otherwise calls Drawn, which paints a picture on a transparent pixmap. The engine keeps the
 * result and passes later requests straight to it.
 */
#include "ui/ImageList.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace cylgen {

namespace {

constexpr int Side = 16;

void DrawDisk(QPainter& p)
{
    p.setPen(QColor(20, 40, 90));
    p.setBrush(QColor(50, 90, 170));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 9, 5));  // label
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));  // shutter
    p.fillRect(QRectF(9, 10, 2, 4), QColor(20, 40, 90));
}

void DrawExit(QPainter& p)
{
    p.setPen(QColor(90, 60, 30));
    p.setBrush(QColor(170, 120, 70));
    p.drawRect(QRectF(1.5, 1.5, 7, 13));  // door
    // The arrow comes after the door because it starts at x = 6, inside the door's right edge at
    // 8.5, and has to cover it.
    QPainterPath arrow;
    arrow.moveTo(6, 6.5);
    arrow.lineTo(11, 6.5);
    arrow.lineTo(11, 3.5);
    arrow.lineTo(15, 8);
    arrow.lineTo(11, 12.5);
    arrow.lineTo(11, 9.5);
    arrow.lineTo(6, 9.5);
    arrow.closeSubpath();
    p.setPen(QColor(130, 0, 0));
    p.setBrush(QColor(220, 30, 30));
    p.drawPath(arrow);
}

void DrawPage(QPainter& p, QRectF r)
{
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QColor(120, 140, 190));
    // The number of lines follows the page's height: a page 10 high from 1.5 gets them at 4, 6, 8
    // and 10, one 8 high from 6.5 at 9, 11 and 13.
    for (qreal y = r.top() + 2.5; y < r.bottom() - 1; y += 2)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void DrawCopy(QPainter& p)
{
    DrawPage(p, QRectF(1.5, 1.5, 8, 10));
    // Drawn second, so that its white fill hides the corner of the page behind it.
    DrawPage(p, QRectF(6.5, 4.5, 8, 10));
}

void DrawPaste(QPainter& p)
{
    p.setPen(QColor(90, 60, 20));
    p.setBrush(QColor(190, 140, 60));
    p.drawRect(QRectF(1.5, 2.5, 10, 12));  // board
    p.setBrush(QColor(160, 160, 160));
    p.drawRect(QRectF(4.5, 1.5, 4, 2));  // clip
    DrawPage(p, QRectF(7.5, 6.5, 7, 8));
}

void DrawHelp(QPainter& p)
{
    p.setPen(QColor(10, 50, 130));
    p.setBrush(QColor(40, 110, 210));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    // In pixels, not points, so that the glyph fits the circle whatever the screen's resolution.
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
}

}  // namespace

const char* TImageList::ThemeName(int index)
{
    switch (index) {
    case SaveAs: return "document-save-as";
    case Exit: return "application-exit";
    case Copy: return "edit-copy";
    case Paste: return "edit-paste";
    case Help: return "help-contents";
    default: return "";
    }
}

QIcon TImageList::Drawn(int index)
{
    QPixmap pixmap(Side, Side);
    // A new pixmap's contents are undefined, so it is cleared before painting; an index without a
    // drawing leaves it transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case SaveAs: DrawDisk(p); break;
    case Exit: DrawExit(p); break;
    case Copy: DrawCopy(p); break;
    case Paste: DrawPaste(p); break;
    case Help: DrawHelp(p); break;
    default: break;
    }
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    return QIcon(pixmap);
}

QIcon TImageList::Picture(int index)
{
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(ThemeName(index)));
    // A theme entry that cannot be drawn at menu size would leave a hole just as a missing one would.
    if (icon.isNull() || icon.pixmap(Side, Side).isNull())
        icon = Drawn(index);
    return icon;
}

namespace {

// A picture that is looked up or drawn the first time it is painted or asked for a size; until then it
// costs nothing (no theme lookup, no image plugins, no font for the drawn ones).
class TLazyIcon : public QIconEngine {
public:
    explicit TLazyIcon(int index) : index_(index) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Real().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Real().availableSizes(mode, state);
    }
    bool isNull() override { return false; }  // every picture has at least its drawing
    QString key() const override { return QStringLiteral("cylgen-lazy"); }
    // The copy takes real_ along, so a picture already found is not looked up again.
    QIconEngine* clone() const override { return new TLazyIcon(*this); }

private:
    const QIcon& Real()
    {
        // Picture falls back to a drawing and so gives an icon that is not null; the lookup
        // therefore runs once for an engine.
        if (real_.isNull())
            real_ = TImageList::Picture(index_);
        return real_;
    }

    int index_;
    QIcon real_;
};

}  // namespace

TImageList::TImageList()
{
    // The position in the list has to equal the enum's value, since Icon looks up by it. QIcon
    // takes ownership of the engine.
    for (int i = 0; i < Count; ++i)
        icons_.append(QIcon(new TLazyIcon(i)));
}

}  // namespace cylgen
