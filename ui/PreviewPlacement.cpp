#include "ui/PreviewPlacement.h"

#include <QPoint>

#include <algorithm>
#include <initializer_list>

namespace cylgen {

QRect PlacePreview(const QRect& available, const QRect& mainFrame, const QRect& inputs, QSize preferred, QSize minimum)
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
    const auto rightOf = [&](const QRect& r) {
        return beside(r.right() + 1, std::min(preferred.width(), available.right() - r.right()));
    };
    const auto leftOf = [&](const QRect& r) {
        const int width = std::min(preferred.width(), r.left() - available.left());
        return beside(r.left() - width, width);
    };
    const auto under = [&](const QRect& r) {
        return below(r.bottom(), std::min(preferred.height(), available.bottom() - r.bottom()));
    };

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

}  // namespace cylgen
