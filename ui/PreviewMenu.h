// Where the main window and its toolpath preview meet: the View menu that opens the preview.
#pragma once

#include "ui/PreviewWindow.h"

class QAction;

namespace cylgen {

class TCylinderForm;

// Adds the menu "View" with the item "Toolpath Preview" just before Help; the item opens the preview (made
// on first use) or raises it. Returns the item.
QAction* AddPreviewMenu(TCylinderForm& form, TPreviewHooks hooks = {});

// The form's preview window; nullptr until it is first opened.
TPreviewWindow* PreviewOf(const TCylinderForm& form);

}  // namespace cylgen
