// A fresh folder under the system's temporary folder, removed with everything in it at the end of a test.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <random>
#else
#include <stdlib.h>
#endif

class TempDir {
public:
    TempDir()
    {
#ifdef _WIN32
        // No mkdtemp: a fresh name until one is not taken yet.
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / ("cylgen-test-" + std::to_string(random() % 1000000000));
            if (std::filesystem::create_directory(candidate))
                path_ = candidate;
        }
        if (path_.empty())
            throw std::runtime_error("no fresh temporary folder");
#else
        std::string tmpl = (std::filesystem::temp_directory_path() / "cylgen-test-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
#endif
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Names and paths are UTF-8, as everywhere in cylgen, with the system's own separators (Windows: "\").
    std::string operator/(const std::string& name) const
    {
        const std::u8string path = (path_ / std::u8string(name.begin(), name.end())).make_preferred().u8string();
        return std::string(path.begin(), path.end());
    }
    const std::filesystem::path& path() const
    {
        return path_;
    }

private:
    std::filesystem::path path_;
};

// The names of the entries of the folder, sorted.
inline std::vector<std::string> FolderEntries(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::u8string name = e.path().filename().u8string();
        names.push_back(std::string(name.begin(), name.end()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary | std::ios::trunc);
    f << bytes;
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream f(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
