// Whole-file reads and the atomic writer itself: content, permissions, links, and failures that change nothing.
#include "base/FileIO.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/SmallDisk.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace cylgen;

namespace {

unsigned Mode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The errno of the writer's failure, 0 when it succeeds; `writing` receives EFileError::Writing.
int WriteErrno(const std::string& path, std::string_view content, bool* writing = nullptr)
{
    try {
        ReplaceFileAtomically(path, content);
        return 0;
    } catch (const EFileError& e) {
        if (writing)
            *writing = e.Writing;
        return e.Errno;
    }
}

TEST(ReplaceFileAtomically, ReplacesTheContentAndKeepsThePermissionBits)
{
    TempDir dir;
    for (const unsigned mode : {0640u, 0600u, 0755u}) {
        WriteBytes(dir / "p.nc", "old\r\n");
        ASSERT_EQ(::chmod((dir / "p.nc").c_str(), mode), 0);
        ReplaceFileAtomically(dir / "p.nc", "new\r\n");
        EXPECT_EQ(ReadBytes(dir / "p.nc"), "new\r\n");
        EXPECT_EQ(Mode(dir / "p.nc"), mode);
        EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"p.nc"});  // no temporary file left
    }
}

TEST(ReplaceFileAtomically, ANewFileGets0666LessTheUmask)
{
    TempDir dir;
    const std::pair<mode_t, unsigned> cases[] = {{022, 0644u}, {077, 0600u}, {002, 0664u}};
    for (const auto& [mask, mode] : cases) {
        const std::string path = dir / ("new" + std::to_string(mode));
        const mode_t old = ::umask(mask);
        ReplaceFileAtomically(path, "x");
        ::umask(old);
        EXPECT_EQ(Mode(path), mode) << std::oct << mask;
    }
}

TEST(ReplaceFileAtomically, FollowsSymbolicLinksToTheFileTheyName)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    WriteBytes(dir / "real/p.nc", "old");
    ASSERT_EQ(::chmod((dir / "real/p.nc").c_str(), 0640), 0);
    // A chain: an absolute link to a relative one.
    std::filesystem::create_symlink("real/p.nc", dir / "relative.nc");
    std::filesystem::create_symlink(dir / "relative.nc", dir / "absolute.nc");
    ReplaceFileAtomically(dir / "absolute.nc", "new");
    EXPECT_EQ(ReadBytes(dir / "real/p.nc"), "new");
    EXPECT_EQ(Mode(dir / "real/p.nc"), 0640u);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "absolute.nc"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "relative.nc"));
    // A link to a file not there yet creates it where the link points.
    std::filesystem::create_symlink("real/later.nc", dir / "dangling.nc");
    ReplaceFileAtomically(dir / "dangling.nc", "made");
    EXPECT_EQ(ReadBytes(dir / "real/later.nc"), "made");
    // A loop of links is refused.
    std::filesystem::create_symlink("loop-b", dir / "loop-a");
    std::filesystem::create_symlink("loop-a", dir / "loop-b");
    EXPECT_EQ(WriteErrno(dir / "loop-a", "x"), ELOOP);
}

TEST(ReplaceFileAtomically, AFailureToPutTheFileInPlaceChangesNothing)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.nc");
    WriteBytes(dir / "folder.nc/inside", "kept");
    WriteBytes(dir / "plain", "x");
    const std::pair<std::string, int> cases[] = {
        {dir / "missing/p.nc", ENOENT},
        {dir / "folder.nc", EISDIR},
        {dir / "plain/p.nc", ENOTDIR},
        {"", ENOENT},
    };
    for (const auto& [path, err] : cases) {
        bool writing = true;
        EXPECT_EQ(WriteErrno(path, "new", &writing), err) << path;
        EXPECT_FALSE(writing) << path;
    }
    EXPECT_EQ(ReadBytes(dir / "folder.nc/inside"), "kept");
    EXPECT_EQ(ReadBytes(dir / "plain"), "x");
    EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"folder.nc", "plain"}));
}

TEST(ReplaceFileAtomically, AReadOnlyFileOrFolderIsLeftAsItWas)
{
    TempDir dir;
    WriteBytes(dir / "p.nc", "old");
    ASSERT_EQ(::chmod((dir / "p.nc").c_str(), 0444), 0);
    std::filesystem::create_directory(dir / "locked");
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    // Root may write anything, so the writer runs as an ordinary user in a child process.
    const auto errnoAs = [](const std::string& path) {
        if (::geteuid() != 0)
            return WriteErrno(path, "new");
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(255);
            ::_exit(WriteErrno(path, "new"));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(errnoAs(dir / "p.nc"), EACCES);
    EXPECT_EQ(errnoAs(dir / "locked/p.nc"), EACCES);
    EXPECT_EQ(ReadBytes(dir / "p.nc"), "old");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
}

TEST(ReplaceFileAtomically, AWriteThatStopsShortIsAWritingFailureAndLeavesTheOldFile)
{
    TempDir dir;
    WriteBytes(dir / "p.nc", "the old program\r\n");
    bool writing = false;
    int err = 0;
    {
        const test::TFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Set());
        err = WriteErrno(dir / "p.nc", std::string(100000, 'G'), &writing);
    }
    EXPECT_EQ(err, EFBIG);
    EXPECT_TRUE(writing);
    EXPECT_EQ(ReadBytes(dir / "p.nc"), "the old program\r\n");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"p.nc"});
}

TEST(ReplaceFileAtomically, ADeviceIsWrittenDirectly)
{
    EXPECT_EQ(WriteErrno("/dev/null", "x"), 0);
    bool writing = false;
    EXPECT_EQ(WriteErrno("/dev/full", "x", &writing), ENOSPC);
    EXPECT_TRUE(writing);
}

TEST(ReadFileText, ReadsUpToTheLimitAndRefusesWhatIsNoFile)
{
    TempDir dir;
    WriteBytes(dir / "f", "0123456789");
    EXPECT_EQ(ReadFileText(dir / "f"), "0123456789");
    EXPECT_EQ(ReadFileText(dir / "f", 4), "0123");
    EXPECT_EQ(ReadFileText("/dev/zero", 5), std::string(5, '\0'));
    for (const auto& [path, err] : {std::pair{dir / "missing", ENOENT}, std::pair{dir.path().string(), EISDIR}}) {
        try {
            ReadFileText(path);
            ADD_FAILURE() << path;
        } catch (const EFileError& e) {
            EXPECT_EQ(e.Errno, err) << path;
        }
    }
}

// A text of use only whole (a program to check) refuses what lies beyond the limit instead of cutting it off:
// a regular file by its size, a stream once more than the limit has come.
TEST(ReadFileText, BeyondTheLimitIsIgnoredOrRefused)
{
    TempDir dir;
    WriteBytes(dir / "f", "0123456789");
    const struct {
        std::string path;
        std::size_t limit;
        BeyondTheLimit beyond;
        std::optional<std::string> text;  // nothing: refused
    } cases[] = {
        {dir / "f", 10, BeyondTheLimit::Refuse, "0123456789"},
        {dir / "f", 9, BeyondTheLimit::Refuse, std::nullopt},
        {dir / "f", 9, BeyondTheLimit::Ignore, "012345678"},
        {"/dev/zero", 5, BeyondTheLimit::Refuse, std::nullopt},
        {"/dev/zero", 5, BeyondTheLimit::Ignore, std::string(5, '\0')},
        {"/dev/null", 0, BeyondTheLimit::Refuse, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.limit));
        try {
            EXPECT_EQ(ReadFileText(c.path, c.limit, c.beyond), c.text);
        } catch (const EFileTooLarge& e) {
            EXPECT_EQ(c.text, std::nullopt) << e.what();
            EXPECT_EQ(std::string(e.what()), "File is larger than " + std::to_string(c.limit) + " bytes");
        }
    }
    // A regular file beyond the limit is refused by its size, however large it is.
    const std::string huge = dir / "huge";
    WriteBytes(huge, "x");
    ASSERT_EQ(::truncate(huge.c_str(), off_t(1) << 40), 0);
    EXPECT_THROW(ReadFileText(huge, MaxReadBytes, BeyondTheLimit::Refuse), EFileTooLarge);
}

// What makes two names one file: one file by any name, a file to be made by where it would be made, and
// nothing for a device, which may be named twice.
TEST(FileIdentity, OneFileByAnyNameAndAFileToBeMadeByWhereItWouldBe)
{
    TempDir dir;
    WriteBytes(dir / "f", "x");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(dir / "f", dir / "link");
    std::filesystem::create_symlink(dir / "sub/new.nc", dir / "dangling");
    const std::string file = FileIdentity(dir / "f");
    EXPECT_EQ(file.rfind("inode ", 0), 0u) << file;
    EXPECT_EQ(FileIdentity(dir / "link"), file);
    EXPECT_EQ(FileIdentity(dir / "sub/../f"), file);
    EXPECT_NE(FileIdentity(dir / "sub/new.nc"), file);
    EXPECT_EQ(FileIdentity(dir / "dangling"), FileIdentity(dir / "sub/./new.nc"));
    EXPECT_EQ(FileIdentity(dir / "sub/new.nc"), "path " + (dir / "sub/new.nc"));
    EXPECT_EQ(FileIdentity("/dev/null"), "");
    EXPECT_EQ(FileIdentity(dir / "sub"), "");
}

TEST(CannotCreateFileMessage, NamesTheFullNormalisedPath)
{
    TempDir dir;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string relative = CannotCreateFileMessage("./no/../no/p.nc", "No such file or directory");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(relative, "Cannot create file \"" + (dir / "no/p.nc") + "\". No such file or directory");
    EXPECT_EQ(CannotCreateFileMessage("/x/p.svg", "Is a directory"), "Cannot create file \"/x/p.svg\". Is a directory");
}

// A full disk leaves the old file byte for byte: replaced through a temporary in a folder the user may write,
// and overwritten in place in one he may not (root's folder, the file his). The writer runs as nobody.
TEST(ReplaceFileAtomically, AFullDiskLeavesTheOldFileByteForByte)
{
    TSmallDisk disk(64 * 1024, 0755);
    if (!disk.Mounted())
        GTEST_SKIP() << "a small disk cannot be mounted here (" << disk.Why() << "), so a full disk is not tried";
    constexpr uid_t nobody = 65534;
    std::string old = "[Other]\r\nkey=value\r\n[Quorvel]\r\n";
    while (old.size() < 3000)
        old += "HeaderLine" + std::to_string(old.size()) + "=G00 X1\r\n";
    std::string longer = old;
    while (longer.size() < 20000)
        longer += "FooterLine" + std::to_string(longer.size()) + "=M30\r\n";
    const auto errnoAsNobody = [&](const std::string& path, const std::string& content) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(255);
            bool writing = false;
            int err = 0;
            try {
                ReplaceFileAtomically(path, content, WhenFolderIsReadOnly::WriteInPlace);
            } catch (const EFileError& e) {
                err = e.Errno;
                writing = e.Writing;
            }
            ::_exit(err == 0 ? 0 : writing ? err : 254);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    for (const unsigned folderMode : {0777u, 0755u}) {
        const std::string folder = disk / ("folder" + std::to_string(folderMode));
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), folderMode), 0);
        const std::string path = folder + "/Data.ini";
        WriteBytes(path, old);
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
        ASSERT_TRUE(disk.Fill());

        EXPECT_EQ(errnoAsNobody(path, longer), ENOSPC) << std::oct << folderMode;
        const std::string kept = ReadBytes(path);
        EXPECT_TRUE(kept == old) << std::oct << folderMode << ": " << kept.size() << " bytes, "
                                 << std::mismatch(kept.begin(), kept.end(), old.begin(), old.end()).first - kept.begin()
                                 << " of them as they were";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

        // With room again the same save succeeds, and a shorter content then leaves no trace of the longer.
        std::filesystem::remove(disk / "filler");
        EXPECT_EQ(errnoAsNobody(path, longer), 0);
        EXPECT_EQ(ReadBytes(path), longer);
        EXPECT_EQ(errnoAsNobody(path, "[Quorvel]\r\n"), 0);
        EXPECT_EQ(ReadBytes(path), "[Quorvel]\r\n");
        std::filesystem::remove(path);
    }
}

// A path that names one of the process's open descriptors (/dev/fd/N, /proc/self/fd/N, a link to either) is
// written through that descriptor as it stands, never replaced: a file opened to append is appended to, one
// being written is continued, a pipe takes the content. A descriptor that is closed or only for reading fails.
TEST(ReplaceFileAtomically, AnOpenDescriptorIsWrittenAsItStandsNeverReplaced)
{
    TempDir dir;
    WriteBytes(dir / "log", "log\n");
    const int appending = ::open((dir / "log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const int writing = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int pipeEnds[2];
    ASSERT_GE(appending, 0);
    ASSERT_GE(writing, 0);
    ASSERT_EQ(::pipe(pipeEnds), 0);
    struct stat before {};
    ASSERT_EQ(::stat((dir / "log").c_str(), &before), 0);
    const auto fd = [](int n) { return std::to_string(n); };

    ReplaceFileAtomically("/dev/fd/" + fd(appending), "one\n");
    std::filesystem::create_symlink("/proc/self/fd/" + fd(appending), dir / "link");
    ReplaceFileAtomically(dir / "link", "two\n");
    EXPECT_EQ(ReadBytes(dir / "log"), "log\none\ntwo\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "log").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before.st_ino);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));

    ASSERT_EQ(::write(writing, "%\n", 2), 2);
    ReplaceFileAtomically("/proc/self/fd/" + fd(writing), "program\n");
    ASSERT_EQ(::write(writing, "%\n", 2), 2);
    EXPECT_EQ(ReadBytes(dir / "out"), "%\nprogram\n%\n");

    ReplaceFileAtomically("/dev/fd/" + fd(pipeEnds[1]), "through");
    char got[16] = {};
    EXPECT_EQ(::read(pipeEnds[0], got, sizeof got), 7);
    EXPECT_EQ(std::string(got), "through");

    for (const std::string& path : {"/dev/fd/" + fd(pipeEnds[0]), std::string("/proc/self/fd/987654")}) {
        bool failedWriting = true;
        EXPECT_EQ(WriteErrno(path, "x", &failedWriting), EBADF) << path;
        EXPECT_FALSE(failedWriting) << path;
    }
    EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"link", "log", "out"}));
    for (const int f : {appending, writing, pipeEnds[0], pipeEnds[1]})
        ::close(f);
}

TEST(NamesAStream, OpenDescriptorsPipesAndDevicesButNoFileOrFolder)
{
    TempDir dir;
    WriteBytes(dir / "file", "x");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink(dir / "file", dir / "to-file");
    std::filesystem::create_symlink("/dev/stdout", dir / "to-stdout");
    const int open = ::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(open, 0);
    const std::pair<std::string, bool> cases[] = {
        {"/dev/stdout", true},
        {"/dev/fd/" + std::to_string(open), true},  // a regular file, but as an open descriptor
        {"/proc/self/fd/" + std::to_string(open), true},
        {dir / "to-stdout", true},
        {"/dev/null", true},
        {dir / "fifo", true},
        {dir / "file", false},
        {dir / "to-file", false},
        {dir / "missing", false},
        {dir.path().string(), false},
        {"", false},
    };
    for (const auto& [path, stream] : cases)
        EXPECT_EQ(NamesAStream(path), stream) << path;
    ::close(open);
}

}  // namespace
