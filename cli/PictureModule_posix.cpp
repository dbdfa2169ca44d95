// cylgen-cli's picture module on POSIX systems: a shared object loaded with dlopen when a picture is asked for.
#include "cli/PictureModule.h"

#include "cli/CliPicture.h"

#include <filesystem>

#include <dlfcn.h>

#ifndef CYLGEN_CLI_MODULE_DIR
// Relative to the executable's folder: an executable in /opt/x/bin gives /opt/x/bin/../lib/cylgen,
// which lexically_normal() turns into /opt/x/lib/cylgen.
#define CYLGEN_CLI_MODULE_DIR "../lib/cylgen"
#endif

namespace cylgen {

std::vector<std::string> PictureModuleCandidates(const std::string& executablePath)
{
    const std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
    return {(folder / CliPictureModule).string(),
            (folder / CYLGEN_CLI_MODULE_DIR / CliPictureModule).lexically_normal().string()};
}

namespace {

// The first candidate that loads and has the entry point wins; each one that fails adds its
// reason, joined by "; ", for the exception thrown when none is left.
CliPictureWriter OpenPictureModule(const std::string& executablePath)
{
    std::string reasons;
    for (const std::string& candidate : PictureModuleCandidates(executablePath)) {
        if (!std::filesystem::exists(candidate)) {
            reasons += (reasons.empty() ? "" : "; ") + candidate + ": not found";
            continue;
        }
        // The module stays loaded to the end of the process: Qt does not support being unloaded.
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        // dlerror() clears its message as it returns it, so it is read once, straight after the
        // call that failed.
        const char* failure = module ? nullptr : ::dlerror();
        if (module) {
            if (void* entry = ::dlsym(module, CliPictureSymbol))
                return reinterpret_cast<CliPictureWriter>(entry);
            failure = ::dlerror();
        }
        reasons += (reasons.empty() ? "" : "; ") + std::string(failure ? failure : candidate + ": cannot be used");
    }
    throw Exception("--svg cannot be used: the picture module is missing (" + reasons + ")");
}

}  // namespace

SvgWriter PictureModuleWriter(const std::string& executablePath)
{
    return [executablePath](const std::string& path, std::string_view program, const TGCodeInputs& inputs,
                            DecimalSeparator sep, TController controller) {
        // Set up on the first picture and shared by every writer in the process. If opening
        // throws, the static stays unset and the next call tries again.
        static const CliPictureWriter write = OpenPictureModule(executablePath);
        // Borrows the program text and the inputs, so it is good only during this call.
        const TCliPicture picture{path, program, &inputs, sep, controller};
        std::string error;
        if (!write(&picture, &error))
            throw Exception(error);
    };
}

}  // namespace cylgen
