// Where the toolpath preview's window goes on the screen, beside the main window.
#pragma once

#include <QRect>
#include <QSize>

namespace cylgen {

// Where the preview's outer frame goes, at most `preferred` large and at least `minimum`, on a screen whose
// free area is `available`, beside a main window whose outer frame is `mainFrame` and whose `inputs` (the
// title bar, the menu and the input controls) should stay in sight. In this order: beside the main window,
// right then left, or below it, at the preferred size; then beside or below it made smaller; then beside or
// below its inputs only, over the rest of it; else at the right edge of the free area.
QRect PlacePreview(const QRect& available, const QRect& mainFrame, const QRect& inputs, QSize preferred, QSize minimum);

}  // namespace cylgen
