// The window's own sections of the settings file, through their one owner: read and saved by name, the file's
// line ends kept, a failure kept and not thrown, and the file a run started from read until a save succeeds.
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cylgen;

namespace {

// A section added to a file, or rewritten in it, takes the file's line ends: those of its first line beside the
// inputs' section, which is saved with CR LF ends whatever the file's are.
TEST(SettingsFile, ASectionTakesTheLineEndsOfTheFile)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"LF", "[Quorvel]\nStartpointX=50\n", "[Quorvel]\nStartpointX=50\n[Controller]\nName=fanuc\n"},
        {"LF, no end on the last line", "[Quorvel]\nStartpointX=50",
         "[Quorvel]\nStartpointX=50\n[Controller]\nName=fanuc\n"},
        {"CR", "[Quorvel]\rStartpointX=50\r", "[Quorvel]\rStartpointX=50\r[Controller]\rName=fanuc\r"},
        {"CR LF", "[Quorvel]\r\nStartpointX=50\r\n", "[Quorvel]\r\nStartpointX=50\r\n[Controller]\r\nName=fanuc\r\n"},
        {"the inputs' section, saved with CR LF, tells nothing", "[Quorvel]\r\nA=1\r\n[Controller]\nName=grbl\n",
         "[Quorvel]\r\nA=1\r\n[Controller]\nName=fanuc\n"},
        {"the first line beside the inputs' section decides", "[Other]\nk=v\r\n[Quorvel]\r\nA=1\r\n",
         "[Other]\nk=v\r\n[Quorvel]\r\nA=1\r\n[Controller]\nName=fanuc\n"},
        {"a section of its own LF ends, rewritten", "[Controller]\nName=grbl\n", "[Controller]\nName=fanuc\n"},
        {"an empty file", "", "[Controller]\r\nName=fanuc\r\n"},
        {"a new file", "<none>", "[Controller]\r\nName=fanuc\r\n"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[Quorvel]\nA=1\n",
         "\xEF\xBB\xBF[Quorvel]\nA=1\n[Controller]\nName=fanuc\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.before != "<none>")
            WriteBytes(dir / "Data.ini", c.before);
        TSettingsFile file(dir / "Data.ini");
        EXPECT_TRUE(file.SaveSection(ControllerSection, {{"Name", "fanuc"}})) << c.name << ": " << file.LastFailure();
        EXPECT_EQ(ReadBytes(dir / "Data.ini"), c.after) << c.name;
    }
    // A file of LF ends keeps them in the window's sections over a run that chooses twice and saves the inputs
    // (with CR LF ends) at its end, run after run.
    TempDir dir;
    WriteBytes(dir / "Data.ini", "[Quorvel]\nStartpointX=50\n");
    TSettingsFile file(dir / "Data.ini");
    for (const char* name : {"fanuc", "grbl", "linuxcnc"}) {
        ASSERT_TRUE(file.SaveSection(ControllerSection, {{"Name", "grblhal"}}));
        ASSERT_TRUE(file.SaveSection(PreviewPlaceSection, {{"Left", "1"}}));
        ASSERT_TRUE(file.SaveSection(ControllerSection, {{"Name", name}}));
        SaveSettings(dir / "Data.ini", LoadSettings(dir / "Data.ini"));
    }
    const std::string kept = ReadBytes(dir / "Data.ini");
    EXPECT_EQ(kept.rfind("[Toolpath Preview]\nLeft=1\n[Controller]\nName=linuxcnc\n[Quorvel]\r\n", 0), 0u) << kept;

    // A UTF-16 file keeps its line ends too.
    EXPECT_EQ(RewriteSectionText(std::string("\xFF\xFE[\0A\0]\0\n\0", 10), "B", {{"k", "v"}}),
              std::string("\xFF\xFE[\0A\0]\0\n\0[\0B\0]\0\n\0k\0=\0v\0\n\0", 26));
}

TEST(SettingsFile, SectionsAreReadByNameAndKeysWithoutRegardToLetterCase)
{
    TempDir dir;
    WriteBytes(dir / "Data.ini", "[quorvel]\r\nStartpointX=50\r\n[controller]\r\n name = \"grbl\" \r\n"
                                 "[Toolpath Preview]\r\nLeft=10\r\nleft=20\r\nTop=5\r\n");
    const TSettingsFile file(dir / "Data.ini");
    EXPECT_EQ(file.Value(ControllerSection, ControllerKey), "grbl");
    EXPECT_EQ(file.Section(PreviewPlaceSection), (TSectionKeys{{"Left", "20"}, {"Top", "5"}}));
    EXPECT_EQ(file.Value(PreviewPlaceSection, "LEFT"), "20");
    EXPECT_EQ(file.Value(PreviewPlaceSection, "Width"), std::nullopt);
    EXPECT_EQ(file.Value("Nothing", "Left"), std::nullopt);
    EXPECT_EQ(TSettingsFile(dir / "missing.ini").Section(PreviewPlaceSection), TSectionKeys{});

    EXPECT_EQ(ReadControllerName(ReadBytes(dir / "Data.ini")), "grbl");
    EXPECT_EQ(ReadControllerName("[Quorvel]\r\nName=grbl\r\n"), std::nullopt);
    EXPECT_EQ(ReadControllerName("[Controller]\r\nName=\r\n"), std::nullopt);
}

// A new user's first save makes the folder; a file that cannot be written throws nothing, keeps what it held,
// and says why. The next save that succeeds clears the failure.
TEST(SettingsFile, AFailedSaveThrowsNothingAndSaysWhy)
{
    TempDir dir;
    TSettingsFile fresh(dir / "home/.config/cylgen/Data.ini");
    EXPECT_TRUE(fresh.SaveSection(PreviewPlaceSection, {{"Left", "1"}}));
    EXPECT_EQ(ReadBytes(dir / "home/.config/cylgen/Data.ini"), "[Toolpath Preview]\r\nLeft=1\r\n");

    // A file where a folder should be: nothing can be made beneath it.
    WriteBytes(dir / "file", "x");
    TSettingsFile blocked(dir / "file/Data.ini");
    EXPECT_FALSE(blocked.SaveSection(ControllerSection, {{"Name", "fanuc"}}));
    EXPECT_EQ(blocked.LastFailure().rfind("Unable to write to " + (dir / "file/Data.ini") + ". ", 0), 0u)
        << blocked.LastFailure();
    EXPECT_EQ(ReadBytes(dir / "file"), "x");

    // A folder where the file should be: the save fails, then succeeds once it is gone.
    std::filesystem::create_directory(dir / "Data.ini");
    TSettingsFile file(dir / "Data.ini");
    EXPECT_FALSE(file.SaveSection(ControllerSection, {{"Name", "fanuc"}}));
    EXPECT_FALSE(file.LastFailure().empty());
    std::filesystem::remove(dir / "Data.ini");
    EXPECT_TRUE(file.SaveSection(ControllerSection, {{"Name", "fanuc"}}));
    EXPECT_EQ(file.LastFailure(), "");
}

// A run that read its inputs from another file (the one beside the program, while the user's folder cannot
// hold one) reads its sections there too, so that the controller agrees with the inputs, until a save to its
// own file succeeds.
TEST(SettingsFile, SectionsComeFromTheFileTheRunStartedFromUntilASaveSucceeds)
{
    TempDir dir;
    WriteBytes(dir / "beside.ini", "[Quorvel]\r\nStartpointX=50\r\n[Controller]\r\nName=fanuc\r\n");
    TSettingsFile file(dir / "config/Data.ini", dir / "beside.ini");
    EXPECT_EQ(file.Path(), dir / "config/Data.ini");
    EXPECT_EQ(file.Value(ControllerSection, ControllerKey), "fanuc");
    EXPECT_TRUE(file.SaveSection(ControllerSection, {{"Name", "grbl"}}));
    EXPECT_EQ(file.ReadFrom(), dir / "config/Data.ini");
    EXPECT_EQ(file.Value(ControllerSection, ControllerKey), "grbl");
    EXPECT_EQ(ReadBytes(dir / "beside.ini"), "[Quorvel]\r\nStartpointX=50\r\n[Controller]\r\nName=fanuc\r\n");
}

TEST(SettingsFile, AnUnknownControllerIsToldWithTheNamesThereAre)
{
    EXPECT_EQ(UnknownControllerNote("/home/u/Data.ini", "haas", "linuxcnc, fanuc", "linuxcnc"),
              "/home/u/Data.ini: [Controller] Name=haas names no controller cylgen knows (linuxcnc, fanuc); the "
              "program is written and checked for linuxcnc");
}

}  // namespace
