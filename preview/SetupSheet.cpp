/*
 * Lays out a one-page PDF in memory and saves it to a file. SetupSheetPdf draws the title, passes
 * each section to DrawSection and hands the space below the longer column to PaintToolpath.
 * DrawSection returns where the next section may start, which is how the right column is stacked.
 * SaveSetupSheet builds the whole PDF before it touches the file.
 */
#include "preview/SetupSheet.h"

#include "base/FileIO.h"
#include "preview/ToolpathPicture.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <string_view>

namespace cylgen {

namespace {

// Points: the writer works at 72 dots an inch.
constexpr int Resolution = 72;
// At 72 dots an inch, 36 is half an inch and 18 a quarter.
constexpr double Margin = 36;
constexpr double Gap = 18;

// Draws a section from `top` in the column; returns where the next one begins. Nothing is drawn below `bottom`.
double DrawSection(QPainter& painter, const TSheetSection& section, double left, double width, double top,
                   double bottom, const QFont& body, const QFont& heading)
{
    painter.setFont(heading);
    const QFontMetricsF headingMetrics(heading, painter.device());
    // Text drawn at a point stands on its baseline, hence the ascent; after the heading, y is the
    // top edge of the next row instead.
    double y = top + headingMetrics.ascent();
    // Returning bottom makes the sections that follow in this column stop here too.
    if (y > bottom)
        return bottom;
    painter.drawText(QPointF(left, y), section.Caption);
    y += headingMetrics.descent() + 4;
    painter.setFont(body);
    const QFontMetricsF metrics(body, painter.device());
    const double captionWidth = width * 0.55;
    for (const auto& [caption, value] : section.Rows) {
        // Only whole rows are drawn; the rest of the section is dropped.
        if (y + metrics.height() > bottom)
            break;
        painter.drawText(QRectF(left, y, captionWidth - 4, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(caption, Qt::ElideRight, captionWidth - 4));
        painter.drawText(QRectF(left + captionWidth, y, width - captionWidth, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(value, Qt::ElideRight, width - captionWidth));
        y += metrics.height();
    }
    return y + Gap / 2;
}

}  // namespace

QByteArray SetupSheetPdf(const TSetupSheet& sheet)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The painter is declared after the writer and so is destroyed first; both are gone at the
        // end of this block, so the PDF is complete before bytes is returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(Resolution);
        // The page margins are zero so that the writer's width and height cover the full sheet;
        // Margin is taken off below.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setTitle(sheet.Title);
        writer.setCreator(QStringLiteral("cylgen"));
        QPainter painter(&writer);
        const QRectF page(0, 0, writer.width(), writer.height());
        const QRectF area = page.adjusted(Margin, Margin, -Margin, -Margin);

        QFont title(QStringLiteral("Sans Serif"));
        title.setPointSizeF(16);
        title.setBold(true);
        QFont heading(title);
        heading.setPointSizeF(10);
        QFont body(QStringLiteral("Sans Serif"));
        body.setPointSizeF(8);

        painter.setPen(Qt::black);
        painter.setFont(title);
        // Measured for the PDF device, not the screen, so that the sizes match the page's units.
        const QFontMetricsF titleMetrics(title, painter.device());
        painter.drawText(QPointF(area.left(), area.top() + titleMetrics.ascent()),
                         titleMetrics.elidedText(sheet.Title, Qt::ElideRight, area.width()));
        const double top = area.top() + titleMetrics.height() + Gap;

        // The sections take the upper half of the page, the picture the lower.
        const double textBottom = area.top() + area.height() * 0.5;
        const double columnWidth = (area.width() - Gap) / 2;
        // Both columns start level, and one without a section ends at top.
        double leftEnd = top, rightEnd = top;
        for (std::size_t i = 0; i < sheet.Sections.size(); ++i) {
            if (i == 0)
                leftEnd =
                    DrawSection(painter, sheet.Sections[i], area.left(), columnWidth, top, textBottom, body, heading);
            else
                rightEnd = DrawSection(painter, sheet.Sections[i], area.left() + columnWidth + Gap, columnWidth,
                                       rightEnd, textBottom, body, heading);
        }
        // The picture moves up when the sections are short. The cap is needed because DrawSection
        // adds its gap after the last row and can return a little more than textBottom.
        const double pictureTop = std::min(std::max(leftEnd, rightEnd), textBottom) + Gap / 2;
        const QRectF picture(area.left(), pictureTop, area.width(), area.bottom() - pictureTop);
        // PaintToolpath lays out its legend and axes with the painter's current font, so it is set
        // first.
        painter.setFont(body);
        TPreviewOptions options;
        options.ShowLists = false;
        PaintToolpath(painter, picture, sheet.Path, options);
        // The frame comes last because PaintToolpath fills the rectangle with its background. It
        // also restores the painter's state, so pen and brush are set here.
        painter.setPen(QPen(Qt::black, 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(picture);
    }
    return bytes;
}

void SaveSetupSheet(const std::string& path, const TSetupSheet& sheet)
{
    const QByteArray bytes = SetupSheetPdf(sheet);
    try {
        ReplaceFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const EFileError& e) {
        // Callers get an Exception whose message names the file, in place of the lower-level
        // EFileError.
        throw Exception(CannotCreateFileMessage(path, e.what()));
    }
}

}  // namespace cylgen
