// Where the settings live on Windows: Data.ini beside the executable when its folder can be written, else in
// the folder "cylgen" of the user's application data; and saves there that work with any name.
#include "base/FileIO.h"
#include "settings/Settings.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace cylgen;

namespace {

EnvLookup LookupIn(const std::map<std::string, std::string>& values)
{
    return [values](const char* name) -> const char* {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

}  // namespace

TEST(WindowsSettingsLocation, BesideTheExecutableWhenItsFolderCanBeWritten)
{
    TempDir dir;
    const std::string exe = dir / "cylgen.exe";
    const std::string appData = dir / "AppData";
    EXPECT_EQ(SettingsFileFor(exe, LookupIn({{"APPDATA", appData}})), dir / "Data.ini");
    // Looking made nothing: no probe file is left behind.
    EXPECT_TRUE(FolderEntries(dir).empty());
}

TEST(WindowsSettingsLocation, ElseInTheUsersApplicationData)
{
    TempDir dir;
    // A folder that cannot take a file: it is not there (a running executable's folder always is, but the rule
    // is the same for one that may not be written, as under Program Files).
    const std::string exe = dir / "Programs\\cylgen\\cylgen.exe";
    const std::string appData = dir / "Roaming Zoë";
    EXPECT_EQ(SettingsFileFor(exe, LookupIn({{"APPDATA", appData}})), appData + "\\cylgen\\Data.ini");
    // A relative or empty APPDATA is not taken: the shell's own folder is.
    for (const char* value : {"", "relative\\AppData"}) {
        const std::string path = SettingsFileFor(exe, LookupIn({{"APPDATA", value}}));
        EXPECT_TRUE(PathFromUtf8(path).is_absolute()) << path;
        EXPECT_TRUE(path.ends_with("\\cylgen\\Data.ini")) << path;
        EXPECT_EQ(path.find("relative"), std::string::npos) << path;
    }
}

TEST(WindowsSettingsLocation, TheFirstSaveMakesTheFolderUnderAnyName)
{
    TempDir dir;
    const std::string exe = dir / "Programs\\cylgen\\cylgen.exe";
    const std::string path = SettingsFileForStart(exe, LookupIn({{"APPDATA", dir / "Zoë Ø"}}));
    EXPECT_EQ(path, (dir / "Zoë Ø") + "\\cylgen\\Data.ini");
    MakeSettingsFolder(path);
    ReplaceFileAtomically(path, "[Parameter]\r\n");
    EXPECT_EQ(ReadSettingsFile(path), "[Parameter]\r\n");
}

TEST(WindowsSettingsLocation, TheRunningExecutableAndTheFileBesideIt)
{
    EXPECT_EQ(SettingsPathFor("C:\\Tools\\cylgen\\cylgen.exe"), "C:\\Tools\\cylgen\\Data.ini");
    EXPECT_EQ(SettingsPathFor("D:\\Späne\\cylgen-cli.exe"), "D:\\Späne\\Data.ini");
    const std::string exe = RunningExecutablePath();
    EXPECT_TRUE(PathFromUtf8(exe).is_absolute()) << exe;
    EXPECT_TRUE(exe.ends_with("\\test-settings.exe")) << exe;
}
