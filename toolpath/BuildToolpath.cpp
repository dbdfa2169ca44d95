// The toolpath's entry point: a program text read into moves and judged by every check there is. The checks
// themselves are in SafetyCheck.cpp, ControllerCheck.cpp and Plausibility.cpp.
#include "toolpath/Toolpath.h"

namespace cylgen {

TToolpath BuildToolpath(std::string_view text, const TGCodeInputs& inputs, DecimalSeparator sep, TLineEnds ends,
                        TController controller)
{
    TToolpath path = ReadToolpath(text, sep, controller);
    CheckToolpath(path, StockFromInputs(inputs, sep));
    path.Controller = CheckForController(text, ends, controller);
    path.ControllerChecked = true;
    path.Plausibility = CheckPlausibility(path);
    return path;
}

}  // namespace cylgen
