// The saved file's bytes and its all-or-nothing writing.
#include "ui/SaveFile.h"

#ifndef _WIN32
#include "tests/common/FileSizeLimit.h"
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace cylgen::test {
namespace {

// Checks the line ends of the bytes to be saved, and that a save that fails leaves the folder as
// it was. Write prepares the old contents, WriteFileAtomically is made to fail, and Read and
// Entries then show whether data was lost or an extra file stayed behind. Read gives "<missing>"
// for a file it cannot open, so a vanished file is not mistaken for an empty one.
std::string Read(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}

void Write(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Hidden and system entries are listed too, so a leftover file with a leading dot would also show.
QStringList Entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(ProgramFileBytes, EndsEveryLineWithCrLf)
{
    // CR LF, a lone CR and a lone LF each end one line, and a last line without an end gets one.
    // So "\r\r\n" is two empty lines, a lone CR followed by a CR LF, while empty text stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"\n", "\r\n"},
        {"G00", "G00\r\n"},
        {"G00\n", "G00\r\n"},
        {"a\r\nb\rc\n\nd", "a\r\nb\r\nc\r\n\r\nd\r\n"},
        {"a\n\n", "a\r\n\r\n"},
        {"\r\r\n", "\r\n\r\n"},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(ProgramFileBytes(text), bytes) << text;
    const std::string longLine(10000, 'x');
    EXPECT_EQ(ProgramFileBytes(longLine + "\n"), longLine + "\r\n");
}

#ifndef _WIN32
// The file size limit is a POSIX resource limit; a write that fails on Windows is tested with the file code.
TEST(WriteFileAtomically, WriteThatStopsShortLeavesTheOldFileAsItWas)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("p.nc")).toStdString();
    Write(path, "the old program\r\n");
    bool threw = false;
    {
        // The limit lives only in this block, so the old file is read back after it is gone.
        const test::TFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Set());
        try {
            WriteFileAtomically(path, std::string(100000, 'G'));
        } catch (const EWriteError& e) {
            threw = true;
            EXPECT_STREQ(e.what(), "Stream write error");
        }
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(Read(path), "the old program\r\n");
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("p.nc")});
}
#endif

TEST(WriteFileAtomically, FolderInPlaceOfTheFileIsNotTouched)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("p.nc"));
    ASSERT_TRUE(QDir().mkdir(folder));
    Write(folder.toStdString() + "/inside", "kept");
    EXPECT_THROW(WriteFileAtomically(folder.toStdString(), "x"), EFCreateError);
    EXPECT_EQ(Read(folder.toStdString() + "/inside"), "kept");
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("p.nc")});
}

}  // namespace
}  // namespace cylgen::test
