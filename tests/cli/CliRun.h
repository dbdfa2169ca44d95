// cylgen-cli run as a user runs it, for the tests that read what it writes: the real executable, HOME in a
// fresh folder, standard input empty; a cross build's emulator (CYLGEN_EMULATOR) starts it as it starts every
// program of the tests.
#pragma once

#include "tests/common/ChildOutput.h"
#include "tests/common/TempDir.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cylgen::test {

struct CliRun {
    int exit = -1;
    std::string out;
    std::string err;
};

// Runs a program, its words first (the program's path), in `cwd` and with `home` as HOME when they are given
// (else a fresh folder).
inline CliRun RunProgram(std::vector<std::string> words, const std::string& cwd = {}, const std::string& home = {})
{
    const TempDir dir;
    std::filesystem::create_directory(dir / "home");
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + (home.empty() ? dir / "home" : home)};
    std::vector<char*> argv, envp;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = dir / "out", err = dir / "err";
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&files, cwd.c_str());
    pid_t pid = 0;
    CliRun run;
    if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&files);
    run.out = ReadBytes(out);
    run.err = ReadBytes(err);
    return run;
}

// Runs cylgen-cli with the arguments.
inline CliRun Cli(const std::vector<std::string>& args)
{
    std::vector<std::string> words = Emulator();
    const char* chosen = std::getenv("CYLGEN_CLI");
    words.push_back(chosen && *chosen ? chosen : CYLGEN_CLI_PATH);
    words.insert(words.end(), args.begin(), args.end());
    return RunProgram(std::move(words));
}

// The worked example's section in UTF-8, with `extra` lines ("Key=Value\r\n") after it.
inline std::string WorkedExampleSection(const std::string& extra = "")
{
    return "[Quorvel]\r\nNumberLines=1\r\nLineNumberIncrement=10\r\nStartpointX=50\r\nStartpointZ=0\r\n"
           "EndpointX=48\r\nEndpointZ=-30\r\nClearanceX=1\r\nClearanceZ=1\r\nFeedrate=1\r\nRoughingDOC=0.5\r\n"
           "FinishDOC=0.05\r\n" +
           extra;
}

}  // namespace cylgen::test
