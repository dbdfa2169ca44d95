// The boundary between cylgen-cli and its picture module, cylgen-cli-svg.so.
//
// Pictures need Qt's Gui and Svg libraries, whose loading alone would triple the start-up time of every
// run of the command. So they live in a module of their own that cylgen-cli opens only when --svg is
// given. Both sides are built from this tree with the same compiler; no exception crosses the boundary.
#pragma once

#include "generator/GCode.h"
#include "generator/NumberText.h"
#include "toolpath/ControllerProfile.h"

#include <string>
#include <string_view>

namespace cylgen {

struct TCliPicture {
    std::string Path;            // the SVG file to write
    std::string_view Program;    // the generated program's text
    const TGCodeInputs* Inputs;  // the stock comes from them
    DecimalSeparator Separator;
    TController Controller;  // whose words the program is in
};

// Writes the picture; on failure returns false with the message in *error.
using CliPictureWriter = bool (*)(const TCliPicture* picture, std::string* error);

// The module's one exported function, of type CliPictureWriter.
inline constexpr const char* CliPictureSymbol = "cylgen_cli_write_svg";
// The module's file name; cylgen-cli looks for it beside itself, then in the installed module folder.
inline constexpr const char* CliPictureModule = "cylgen-cli-svg.so";

}  // namespace cylgen
