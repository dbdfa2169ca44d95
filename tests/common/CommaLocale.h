// A German locale, whose decimal symbol is ",", compiled with localedef into a private folder, so that tests
// of the decimal comma of a real locale do not depend on the locales the machine has installed. Pass the
// folder as LOCPATH (to a child process, or to setlocale in this one).
#pragma once

#include "tests/common/TempDir.h"

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace cylgen::test {

class TCommaLocale {
public:
    static constexpr const char* Name = "de_DE.UTF-8";
    static constexpr const char* Source = "/usr/share/i18n/locales/de_DE";
    static constexpr const char* Compiler = "/usr/bin/localedef";

    // Compiles the locale; Available() says whether that worked.
    TCommaLocale()
    {
        if (!std::filesystem::exists(Source) || !std::filesystem::exists(Compiler))
            return;
        const std::string target = folder_ / Name;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {Compiler, "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, Compiler, &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    bool Available() const { return std::filesystem::exists(folder_ / Name); }
    // Why a test that needs the locale is skipped when it is not available.
    static std::string Missing() { return std::string("no ") + Source + " or " + Compiler + " to build " + Name; }
    const std::filesystem::path& Folder() const { return folder_.path(); }

private:
    TempDir folder_;
};

}  // namespace cylgen::test
