// Windows' side of the file layer: atomic replacement through a temporary beside the file, failures that carry
// Windows' own reason and leave the old file as it was, the device names, and paths outside ASCII.
#include "base/FileIO.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

using namespace cylgen;

namespace {

// Holds a file open as a program does that shares it with nobody, until it goes out of scope.
class TLockedFile {
public:
    // The share mode of 0 makes other opens for reading, writing or deleting fail with a sharing
    // violation until the handle is closed. OPEN_EXISTING creates nothing, so the file must be
    // there first, and a failed open throws nothing: it shows only through Held().
    explicit TLockedFile(const std::string& path)
        : h_(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr))
    {
    }
    ~TLockedFile()
    {
        // CreateFileW reports failure with INVALID_HANDLE_VALUE and not with null, so that is the
        // value to test before closing.
        if (h_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(h_);
    }
    // A copy would hold the same handle, and the second destructor would close it again.
    TLockedFile(const TLockedFile&) = delete;
    TLockedFile& operator=(const TLockedFile&) = delete;
    bool Held() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

// Hands the caught exception back by value, so a test can check the reason, Errno and Writing of
// one single attempt. A replacement that succeeds is recorded as a test failure, and the caller
// then gets an error with Errno 0, which matches none of the codes expected here.
EFileError ReplaceFailure(const std::string& path, std::string_view content)
{
    try {
        ReplaceFileAtomically(path, content);
    } catch (const EFileError& e) {
        return e;
    }
    ADD_FAILURE() << "the replacement of " << path << " succeeded";
    return EFileError(0, "");
}

}  // namespace

TEST(WindowsFileIO, ReplacementWritesTheBytesAsTheyAreAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string path = dir / "Part.nc";
    // In text mode the C runtime would write the bare LF as CR LF and, on reading, take Ctrl-Z for
    // the end of the file, so either slip would change these bytes.
    const std::string first = "%\r\nO0001\r\nG0 X1\r\n\x1A tail\n";  // CR LF, a bare LF and Ctrl-Z: no text mode
    ReplaceFileAtomically(path, first);
    EXPECT_EQ(ReadBytes(path), first);
    // The first call had no file to replace, this one does. The new content is shorter, so bytes
    // left over from the old one would show in the reads below.
    ReplaceFileAtomically(path, "M30\r\n");
    EXPECT_EQ(ReadFileText(path), "M30\r\n");
    EXPECT_EQ(ReadRegularFileText(path), "M30\r\n");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"Part.nc"});
}

TEST(WindowsFileIO, AFileOpenElsewhereWithoutSharingKeepsItsBytesAndTheErrorIsWindowsReason)
{
    TempDir dir;
    const std::string path = dir / "Data.ini";
    WriteBytes(path, "[old]\r\nkept=1\r\n");
    {
        // The lock lives in its own block because it shuts out readers too: the old bytes can be
        // read back only after its destructor has closed the handle.
        const TLockedFile lock(path);
        ASSERT_TRUE(lock.Held());
        const EFileError e = ReplaceFailure(path, "[new]\r\n");
        EXPECT_EQ(std::string(e.what()), WindowsErrorText(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(e.Errno, EACCES);
        // The refusal concerns putting the file in place, not storing its content, so it must not
        // be reported as a writing failure.
        EXPECT_FALSE(e.Writing);
    }
    EXPECT_EQ(ReadBytes(path), "[old]\r\nkept=1\r\n");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"Data.ini"});
    EXPECT_EQ(CannotCreateFileMessage(path, WindowsErrorText(ERROR_SHARING_VIOLATION)),
              "Cannot create file \"" + FullPathForMessage(path) + "\". " + WindowsErrorText(ERROR_SHARING_VIOLATION));
}

TEST(WindowsFileIO, FailuresThatChangeNothing)
{
    TempDir dir;
    const std::string readOnly = dir / "read-only.nc";
    WriteBytes(readOnly, "old");
    ASSERT_TRUE(::SetFileAttributesW(WideFromUtf8(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    const EFileError denied = ReplaceFailure(readOnly, "new");
    EXPECT_EQ(std::string(denied.what()), WindowsErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(denied.Errno, EACCES);
    EXPECT_EQ(ReadBytes(readOnly), "old");
    ::SetFileAttributesW(WideFromUtf8(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);

    std::filesystem::create_directory(dir.path() / "folder");
    EXPECT_EQ(ReplaceFailure(dir / "folder", "x").Errno, EISDIR);
    // Here the folder is missing, which Windows reports as ERROR_PATH_NOT_FOUND. The read of
    // absent.ini below lacks only the file and gets ERROR_FILE_NOT_FOUND. Both must come out as
    // ENOENT, while what() keeps the two reasons apart.
    const EFileError missing = ReplaceFailure(dir / "missing\\Part.nc", "x");
    EXPECT_EQ(missing.Errno, ENOENT);
    EXPECT_EQ(std::string(missing.what()), WindowsErrorText(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ((std::vector<std::string>{"folder", "read-only.nc"}), FolderEntries(dir));

    try {
        ReadFileText(dir / "absent.ini");
        ADD_FAILURE() << "read a missing file";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Errno, ENOENT);
        EXPECT_EQ(std::string(e.what()), WindowsErrorText(ERROR_FILE_NOT_FOUND));
    }
    EXPECT_THROW(ReadRegularFileText(dir / "folder"), EFileError);
}

TEST(WindowsFileIO, TheTemporariesOfSavesWhoseProcessIsGoneAreRemoved)
{
    TempDir dir;
    // Process ids are multiples of four on Windows: 4294967295 is never one.
    const std::string gone = ".cylgen-4294967295-0.tmp";
    // This name carries the id of a process that is still running, the test itself, so the
    // clean-up must leave it alone.
    const std::string ours = ".cylgen-" + std::to_string(::GetCurrentProcessId()) + "-999.tmp";
    WriteBytes(dir / gone, "left by a killed save");
    WriteBytes(dir / ours, "a save of this process under way");
    // Shares the prefix and the ending but has no process id between them, so it must not be taken
    // for a temporary of a save.
    WriteBytes(dir / ".cylgen-notes.tmp", "not ours");
    // Saving a file of another name is enough to clear the folder of the abandoned temporary.
    ReplaceFileAtomically(dir / "Data.ini", "[x]\r\n");
    std::vector<std::string> kept = {".cylgen-notes.tmp", ours, "Data.ini"};
    // The lists are compared in order. Digits sort before letters, so the name with the process id
    // moves ahead of the notes file.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(FolderEntries(dir), kept);
}

TEST(WindowsFileIO, DeviceNamesAreStreamsNeverReplaced)
{
    for (const char* name : {"NUL", "nul", "NUL:", "\\\\.\\NUL"})
        EXPECT_TRUE(NamesTheNullDevice(name)) << name;
    // Neither an extension nor a folder in front turns a device name into a file name: nul.txt and
    // C:\any\CON still count as devices.
    for (const char* name : {"NUL", "nul.txt", "C:\\any\\CON", "CONOUT$", "COM1", "\\\\.\\pipe\\cylgen"})
        EXPECT_TRUE(NamesAStream(name)) << name;
    for (const char* name : {"", "Data.ini", "NULL", "CONSOLE.nc", "COM10", "\\\\?\\C:\\Data.ini"})
        EXPECT_FALSE(NamesAStream(name)) << name;
    EXPECT_TRUE(WriteToStream("NUL", "G0 X1\r\n"));
    ReplaceFileAtomically("NUL", "written to the device, no file made");
    // The two readers differ on a device: this one refuses it, while ReadFileText reads it and
    // meets the end at once, hence the empty text.
    EXPECT_THROW(ReadRegularFileText("NUL"), ENotRegularFile);
    EXPECT_EQ(ReadFileText("NUL"), "");
}

TEST(WindowsFileIO, PathsOutsideAsciiWork)
{
    TempDir dir;
    const std::string folder = dir / "Werkstück ø 車床";
    ASSERT_TRUE(std::filesystem::create_directory(PathFromUtf8(folder)));
    const std::string path = folder + "\\Welle-Ø20 ✓.nc";
    ReplaceFileAtomically(path, "(Ø20)\r\n");
    // The second save has an existing target, so both creating and replacing are tried with a name
    // outside ASCII.
    ReplaceFileAtomically(path, "(Ø25)\r\n");
    EXPECT_EQ(ReadFileText(path), "(Ø25)\r\n");
    EXPECT_EQ(ReadRegularFileText(path), "(Ø25)\r\n");
    EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(path)));
    EXPECT_EQ(Utf8FromPath(PathFromUtf8(path)), path);
    const std::string full = FullPathForMessage(path);
    // Only the tail is compared, which leaves open how the path of the temporary folder itself is
    // spelled.
    EXPECT_NE(full.find("Werkstück ø 車床\\Welle-Ø20 ✓.nc"), std::string::npos) << full;
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"Werkstück ø 車床"});
}
