// The window's controls by their names, for the tests and the benchmarks: the window keeps them to itself, and
// these reach them as the user and the settings file know them (Controls(form).StartpointX).
#pragma once

#include "ui/CylinderForm.h"

namespace cylgen {

struct TFormControlsAccess {
    static TFormControls& Of(TCylinderForm& form) { return form; }
    static const TFormControls& Of(const TCylinderForm& form) { return form; }
};

namespace test {

inline TFormControls& Controls(TCylinderForm& form)
{
    return TFormControlsAccess::Of(form);
}

inline const TFormControls& Controls(const TCylinderForm& form)
{
    return TFormControlsAccess::Of(form);
}

}  // namespace test
}  // namespace cylgen
