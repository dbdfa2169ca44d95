// Saving the settings file: the section's exact form, everything else kept, atomic replacement, failures.
#include "settings/Settings.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cylgen;

namespace {

using Lines = std::vector<std::string>;

const std::string FallbackSection =
    "[Quorvel]\r\nNumberLines=0\r\nLineNumberIncrement=10\r\nUnits=0\r\nMeasurementMode=0\r\nFeedRateMode=0\r\n"
    "Waypoint=0\r\nWaypointX=0.0\r\nWaypointZ=0.0\r\nStartpointX=0.0\r\nStartpointZ=0.0\r\nEndpointX=0.0\r\n"
    "EndpointZ=0.0\r\nClearanceX=1.0\r\nClearanceZ=1.0\r\nFeedrate=1.0\r\nRoughingDOC=0.5\r\nFinishDOC=0.05\r\n"
    "NumberofHeaderLines=0\r\nNumberofFooterLines=0\r\n";

TEST(SaveSettings, AFirstSaveWritesEveryKeyInItsOrder)
{
    TempDir dir;
    SaveSettings(dir / "Data.ini", TGCodeInputs{});
    EXPECT_EQ(ReadBytes(dir / "Data.ini"), FallbackSection);
    EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"Data.ini"}));  // no temporary file left
}

TEST(SaveSettings, WritesValuesAsPlainTextAndLinesWithTheirIndexes)
{
    TGCodeInputs in;
    in.NumberLines = true;
    in.Waypoint = true;
    in.Units = 1;
    in.MeasurementMode = -1;
    in.StartpointX = "";
    in.EndpointX = "  48 mm ";
    in.Header = {" g54 ", "", "'m3'"};
    in.Footer = Lines(11, "m30");
    const std::string text = RewriteSettingsText("", in);
    const std::string expectedStart = "[Quorvel]\r\nNumberLines=1\r\nLineNumberIncrement=10\r\nUnits=1\r\n"
                                      "MeasurementMode=-1\r\nFeedRateMode=0\r\nWaypoint=1\r\n";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(text.find("\r\nStartpointX=\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nEndpointX=  48 mm \r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nFinishDOC=0.05\r\nNumberofHeaderLines=3\r\nHeaderLine0= g54 \r\nHeaderLine1=\r\n"
                        "HeaderLine2='m3'\r\nNumberofFooterLines=11\r\nFooterLine0=m30\r\n"),
              std::string::npos);
    const std::string tail = "FooterLine9=m30\r\nFooterLine10=m30\r\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(SaveSettings, LoadedOddValuesAreWrittenBackInTheirReadForm)
{
    // "2" checks the box and is written "1"; "-3" chooses no item and is written "-1".
    TempDir dir;
    WriteBytes(dir / "Data.ini", "[Quorvel]\r\nNumberLines=2\r\nUnits=-3\r\nFeedRateMode=$7\r\n");
    SaveSettings(dir / "Data.ini", LoadSettings(dir / "Data.ini"));
    const std::string text = ReadBytes(dir / "Data.ini");
    EXPECT_NE(text.find("\r\nNumberLines=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nUnits=-1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nFeedRateMode=1\r\n"), std::string::npos);
}

TEST(SaveSettings, EverythingOutsideTheSectionStaysByteForByte)
{
    TempDir dir;
    // Lines before the first section, LF and CR LF endings, other sections before and after, our section in
    // another letter case and twice, keys the settings do not read, and a last line without terminator.
    const std::string before = "\xEF\xBB\xBF; written by hand\nloose=1\r\n\r\n[First]\nStartpointX=7\n  x = y \r\n";
    const std::string ours1 = "[quorvel]\r\nStartpointX=5\r\nUnknownKey=1\r\nHeaderLine7=old\r\n";
    const std::string middle = "[Second]\r\nFeedrate=3\r\n[Quorvel2]\r\nz=1\r\n";
    const std::string ours2 = " [ QUORVEL ] \r\nEndpointX=9\r\n";
    const std::string after = "[Last]\r\nk=\xFF\xFE v";
    WriteBytes(dir / "Data.ini", before + ours1 + middle + ours2 + after);

    TGCodeInputs in;
    in.StartpointX = "50";
    SaveSettings(dir / "Data.ini", in);

    std::string expectedSection = FallbackSection;
    expectedSection.replace(expectedSection.find("StartpointX=0.0"), 15, "StartpointX=50");
    EXPECT_EQ(ReadBytes(dir / "Data.ini"), before + middle + after + "\r\n" + expectedSection);

    // Saving again changes nothing but our section, which stays at the end.
    in.StartpointX = "60";
    SaveSettings(dir / "Data.ini", in);
    expectedSection.replace(expectedSection.find("StartpointX=50"), 14, "StartpointX=60");
    EXPECT_EQ(ReadBytes(dir / "Data.ini"), before + middle + after + "\r\n" + expectedSection);
}

TEST(SaveSettings, AValueNeverCarriesALineBreakIntoTheFile)
{
    TGCodeInputs in;
    in.StartpointX = "50\r\n[Other]";
    in.EndpointX = "\n48";
    in.Header = {"g54\r\nm3", "s800\r", "", "x\ry"};
    in.Footer = {"m30\n"};
    const std::string text = RewriteSettingsText("", in);
    EXPECT_EQ(text.find("[Other]"), std::string::npos);
    // Every CR is followed by LF, every LF preceded by CR: the file holds only whole lines.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            ASSERT_EQ(text.at(i + 1), '\n') << i;
        }
        if (text[i] == '\n') {
            ASSERT_EQ(text.at(i - 1), '\r') << i;
        }
    }
    const TGCodeInputs back = ReadSettingsText(text);
    EXPECT_EQ(back.StartpointX, "50");
    EXPECT_EQ(back.EndpointX, "");
    // As a box shows them: each break starts a new line ("s800\r" ends in half a CR LF, which the next line's
    // break completes); a line's own final LF adds an empty line.
    EXPECT_EQ(back.Header, (Lines{"g54", "m3", "s800", "", "x", "y"}));
    EXPECT_EQ(back.Footer, (Lines{"m30", ""}));
}

TEST(SaveSettings, HeaderAndFooterLinesAlsoBreakAtTheUnicodeLineAndParagraphSeparators)
{
    const std::string ls = "\xE2\x80\xA8", ps = "\xE2\x80\xA9";
    TGCodeInputs in;
    in.Header = {"g54" + ls + "m3" + ps + "s800"};
    in.Footer = {"m30" + ps};
    in.StartpointX = "50" + ls + "x";  // an edit box ends only at CR or LF
    const TGCodeInputs boxes = InputsAsBoxesHoldThem(in);
    EXPECT_EQ(boxes.Header, (Lines{"g54", "m3", "s800"}));
    EXPECT_EQ(boxes.Footer, (Lines{"m30", ""}));
    EXPECT_EQ(boxes.StartpointX, "50" + ls + "x");
    const TGCodeInputs back = ReadSettingsText(RewriteSettingsText("", in));
    EXPECT_EQ(back.Header, boxes.Header);
    EXPECT_EQ(back.Footer, boxes.Footer);
    EXPECT_EQ(back.StartpointX, boxes.StartpointX);
    // A separator inside a value of the file is part of the value; the boxes then break the line there.
    const TGCodeInputs read = ReadSettingsText("[Quorvel]\r\nNumberofHeaderLines=1\r\nHeaderLine0=a" + ls + "b\r\n");
    EXPECT_EQ(read.Header, Lines{"a" + ls + "b"});
    EXPECT_EQ(InputsAsBoxesHoldThem(read).Header, (Lines{"a", "b"}));
}

TEST(SaveSettings, TextsThatAreNotUtf8AreRepaired)
{
    TGCodeInputs in;
    in.Feedrate = "1\xFF";
    in.Header = {"\xC3"};
    const TGCodeInputs back = ReadSettingsText(RewriteSettingsText("", in));
    EXPECT_EQ(back.Feedrate, "1\xEF\xBF\xBD");
    EXPECT_EQ(back.Header, (Lines{"\xEF\xBF\xBD"}));
}

TEST(SaveSettings, AFailedSaveNamesTheFullPathAndChangesNothing)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "Data.ini");  // a folder where the file should be
    WriteBytes(dir / "plain", "x");
    WriteBytes(dir / "Data.ini" + std::string("/inside"), "kept");
    const std::string paths[] = {dir / "missing/Data.ini", dir / "Data.ini", dir / "plain/Data.ini"};
    for (const auto& path : paths) {
        try {
            SaveSettings(path, TGCodeInputs{});
            ADD_FAILURE() << "no error for " << path;
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Data.ini"));
    EXPECT_EQ(ReadBytes(dir / "Data.ini/inside"), "kept");
    EXPECT_EQ(ReadBytes(dir / "plain"), "x");
    EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"Data.ini", "plain"}));
}

TEST(SaveSettings, ARelativePathIsReportedInFull)
{
    TempDir dir;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::string message;
    try {
        SaveSettings("./missing/../missing/Data.ini", TGCodeInputs{});
    } catch (const EIniFileException& e) {
        message = e.what();
    }
    std::filesystem::current_path(cwd);
    EXPECT_EQ(message, "Unable to write to " + (dir / "missing/Data.ini"));
}

}  // namespace

namespace {

// Another section of the program's own: only it is rewritten; the inputs' section stays byte for byte.
TEST(SaveSection, RewritesOnlyItsOwnSectionAndReadsItBack)
{
    TempDir dir;
    const std::string ours = "[Quorvel]\r\nStartpointX=50\r\nUnknownKey=1\r\n";
    const std::string other = "[toolpath preview]\r\nLeft=1\r\nleft=2\r\nJunk\r\n";
    const std::string last = "[Last]\r\nk=v";
    WriteBytes(dir / "Data.ini", ours + other + last);

    const TSectionKeys read = LoadSection(dir / "Data.ini", "Toolpath Preview");
    EXPECT_EQ(read, (TSectionKeys{{"Left", "2"}}));  // a later key wins, in any letter case
    EXPECT_TRUE(LoadSection(dir / "missing.ini", "Toolpath Preview").empty());

    SaveSection(dir / "Data.ini", "Toolpath Preview", {{"Left", "10"}, {"Width", "700"}});
    EXPECT_EQ(ReadBytes(dir / "Data.ini"), ours + last + "\r\n[Toolpath Preview]\r\nLeft=10\r\nWidth=700\r\n");
    EXPECT_EQ(LoadSection(dir / "Data.ini", "Toolpath Preview"), (TSectionKeys{{"Left", "10"}, {"Width", "700"}}));
    // The inputs read as before.
    EXPECT_EQ(LoadSettings(dir / "Data.ini").StartpointX, "50");
    EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"Data.ini"}));

    try {
        SaveSection(dir / "missing/Data.ini", "Toolpath Preview", {});
        ADD_FAILURE() << "no error";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + (dir / "missing/Data.ini"));
    }
}

}  // namespace
