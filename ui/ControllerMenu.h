// View › Controller: the controller the program is written and checked for, one radio item a profile. The choice
// is kept in a section of its own of the settings file, apart from the inputs.
#pragma once

#include "toolpath/ControllerProfile.h"

class QMenu;

namespace cylgen {

class TCylinderForm;

// Adds the submenu to the View menu (made before Help when there is none yet), checks the controller saved in
// the settings file's section ControllerSection (LinuxCNC when none is) and regenerates for it. A saved name
// that names no controller is told at the top of the submenu and on standard error, and LinuxCNC is used.
// Choosing an item regenerates the program for that controller at once and saves the choice.
QMenu* AddControllerMenu(TCylinderForm& form);

// Makes `controller` the form's: the program box, the preview and its findings follow, and the choice is saved.
void ChooseController(TCylinderForm& form, TController controller);

}  // namespace cylgen
