// cylgen-cli's side of the picture module (see CliPicture.h).
#pragma once

#include "cli/Cli.h"

#include <string>
#include <vector>

namespace cylgen {

// Where the module is looked for, in this order: beside the executable (the build folder), then in the
// module folder of the installation the executable belongs to.
std::vector<std::string> PictureModuleCandidates(const std::string& executablePath);

// A writer that opens the module on its first use; when no candidate can be opened it throws Exception
// naming what went wrong. None (an empty writer) on Windows, where cylgen-cli has no picture module.
SvgWriter PictureModuleWriter(const std::string& executablePath);

}  // namespace cylgen
