// Loads a settings file whose section holds "k0=1", "k1=1", ... (keys the settings do not have) up to a size,
// and reports the time and the process's peak memory. Each size runs in a process of its own, so that the peak
// belongs to it: bench-settings [MB...] (default: 4 and 64).
#include "Settings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes the file in the parent, so that the measuring process never held its text.
void WriteFixture(const std::string& path, std::size_t megabytes)
{
    std::ofstream file(path, std::ios::binary);
    file << "[Quorvel]\r\nStartpointX=50\r\n";
    std::string chunk;
    std::size_t written = 0;
    for (std::size_t i = 0; written < (megabytes << 20); ++i) {
        chunk += "k" + std::to_string(i) + "=1\r\n";
        if (chunk.size() > 65536) {
            file << chunk;
            written += chunk.size();
            chunk.clear();
        }
    }
    file << chunk;
}

int Measure(const std::string& path, std::size_t megabytes)
{
    rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const cylgen::TGCodeInputs in = cylgen::LoadSettings(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    std::printf("%4zu MB section of unknown keys: %7.3f s, peak RSS %6ld MB (%ld MB before the load)%s\n", megabytes,
                seconds, after.ru_maxrss / 1024, before.ru_maxrss / 1024, in.StartpointX == "50" ? "" : " WRONG");
    std::fflush(stdout);
    return in.StartpointX == "50" ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {4, 64};
    int status = 0;
    std::string tmpl = (std::filesystem::temp_directory_path() / "cylgen-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr)
        return 1;
    const std::string path = tmpl + "/Data.ini";
    for (const std::size_t mb : sizes) {
        WriteFixture(path, mb);
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(Measure(path, mb));
        int s = 0;
        ::waitpid(child, &s, 0);
        if (!WIFEXITED(s) || WEXITSTATUS(s) != 0)
            status = 1;
    }
    std::filesystem::remove_all(tmpl);
    return status;
}
