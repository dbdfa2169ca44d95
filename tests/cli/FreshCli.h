// The executable under test, copied into a folder of the test's own with its picture module beside it: the
// built cylgen-cli, or the one CYLGEN_CLI names. A Data.ini that `make run` or the window left beside the built
// executable so plays no part, as on a user's first start.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Copies cylgen-cli and its picture module into `folder`; returns the copy's path.
inline std::string CopyCliInto(const std::filesystem::path& folder)
{
    const char* env = std::getenv("CYLGEN_CLI");
    const std::filesystem::path built = env && *env ? env : CYLGEN_CLI_PATH;
    std::filesystem::copy_file(built, folder / "cylgen-cli");
    std::filesystem::path module = built.parent_path() / "cylgen-cli-svg.so";
#ifdef CYLGEN_CLI_SVG_MODULE
    if (!std::filesystem::exists(module))
        module = CYLGEN_CLI_SVG_MODULE;
#endif
    if (std::filesystem::exists(module))
        std::filesystem::copy_file(module, folder / "cylgen-cli-svg.so");
    return (folder / "cylgen-cli").string();
}
