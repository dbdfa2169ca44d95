// cylgen-cli's picture module on Windows: there is none. It draws with Qt Svg, which the Windows build does not
// have: --svg says that this cylgen-cli was built without pictures.
#include "cli/PictureModule.h"

namespace cylgen {

std::vector<std::string> PictureModuleCandidates(const std::string&)
{
    return {};
}

SvgWriter PictureModuleWriter(const std::string&)
{
    return {};
}

}  // namespace cylgen
