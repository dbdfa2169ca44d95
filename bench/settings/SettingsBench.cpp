// Loads a settings file whose section holds "k0=1", "k1=1", ... (keys the settings do not have) up to a size,
// and reports the time and the process's peak memory. Each size runs in a process of its own, so that the peak
// belongs to it: bench-settings [MB...] (default: 4 and 64). Then the same for the reader of the program's
// other sections: the toolpath preview's section holding 25 000 and 100 000 keys, read as the preview reads
// it when it opens.
#include "settings/Settings.h"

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
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const cylgen::TGCodeInputs in = cylgen::LoadSettings(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    std::printf("%4zu MB section of unknown keys: %7.3f s, peak RSS %6ld MB (%ld MB before the load)%s\n", megabytes,
                seconds, after.ru_maxrss / 1024, before.ru_maxrss / 1024, in.StartpointX == "50" ? "" : " WRONG");
    std::fflush(stdout);
    return in.StartpointX == "50" ? 0 : 1;
}

// The preview's section: its four keys after `keys` others, each named once.
void WriteSectionFixture(const std::string& path, std::size_t keys)
{
    std::ofstream file(path, std::ios::binary);
    file << "[Quorvel]\r\nStartpointX=50\r\n[Toolpath Preview]\r\n";
    std::string chunk;
    for (std::size_t i = 0; i < keys; ++i)
        chunk += "k" + std::to_string(i) + "=1\r\n";
    chunk += "Left=10\r\nTop=20\r\nWidth=700\r\nHeight=500\r\n";
    file << chunk;
}

int MeasureSection(const std::string& path, std::size_t keys)
{
    const auto start = std::chrono::steady_clock::now();
    const cylgen::TSectionKeys read = cylgen::LoadSection(path, "Toolpath Preview");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const bool right = read.size() == keys + 4 && read.back() == std::pair<std::string, std::string>("Height", "500");
    std::printf("%7zu keys in the toolpath preview's section: %7.3f s, peak RSS %6ld MB%s\n", keys, seconds,
                after.ru_maxrss / 1024, right ? "" : " WRONG");
    std::fflush(stdout);
    return right ? 0 : 1;
}

// Runs one measurement in a process of its own; false when it failed.
template <typename Measurement>
bool InChild(Measurement&& measure)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(measure());
    int s = 0;
    ::waitpid(child, &s, 0);
    return WIFEXITED(s) && WEXITSTATUS(s) == 0;
}

}  // namespace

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
        if (!InChild([&] { return Measure(path, mb); }))
            status = 1;
    }
    for (const std::size_t keys : {std::size_t(25000), std::size_t(100000)}) {
        WriteSectionFixture(path, keys);
        if (!InChild([&] { return MeasureSection(path, keys); }))
            status = 1;
    }
    std::filesystem::remove_all(tmpl);
    return status;
}
