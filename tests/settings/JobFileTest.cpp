// The machine set-up's section and job files: read by the file's reading rules, written beside the inputs
// without touching anything else, read back to the same job.
#include "settings/Job.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cylgen;

namespace {

TEST(ReadSetup, TheFileReadingRules)
{
    const TSetupRead read = ReadSetup("[Other]\r\nToolNumber=9\r\n"
                                      "[machinesetup]\r\n"
                                      "  toolnumber = 3 \r\n"
                                      "SurfaceSpeed=\"180\"\r\n"
                                      "Coolant=2\r\n"
                                      "Return=7\r\n"
                                      "SpindleDirection=-1\r\n"
                                      "ProgramEnd=2\r\n"
                                      "ParkX=\r\n"
                                      "Unknown=1\r\n"
                                      "[Quorvel]\r\nToolNumber=8\r\n"
                                      "[MachineSetup]\r\nToolOffset=4\r\n");
    EXPECT_TRUE(read.HasSection);
    EXPECT_EQ(read.Setup.ToolNumber, "3");      // names in any case, blanks around key and value
    EXPECT_EQ(read.Setup.SurfaceSpeed, "180");  // one pair of quotes removed
    EXPECT_EQ(read.Setup.ToolOffset, "4");      // every section of the name
    EXPECT_EQ(read.Setup.Coolant, 2);
    EXPECT_EQ(read.Setup.Return, 0);  // no choice of its items: the fallback, not a neighbour
    EXPECT_EQ(read.Setup.SpindleDirection, 0);
    EXPECT_TRUE(read.Setup.ProgramEnd);  // a boolean is any number but 0
    EXPECT_EQ(read.Setup.ParkX, "");
    EXPECT_EQ(read.Notes, (std::vector<std::string>{"SpindleDirection -1 is no choice (0 to 1); 0 is used",
                                                    "Return 7 is no choice (0 to 3); 0 is used"}));

    const TSetupRead none = ReadSetup("[Quorvel]\r\nStartpointX=50\r\n");
    EXPECT_FALSE(none.HasSection);
    EXPECT_TRUE(IsEmptySetup(none.Setup));

    // The --set lines after the section; the inputs' keys are not the set-up's.
    const TSetupRead set = ReadSetup("[MachineSetup]\r\nToolNumber=3\r\n", {"toolnumber=5", "StartpointX=7"});
    EXPECT_EQ(set.Setup.ToolNumber, "5");
    EXPECT_TRUE(IsSetupKey(" Coolant\t"));
    EXPECT_FALSE(IsSetupKey("StartpointX"));
    EXPECT_FALSE(IsSettingsKey("Coolant"));

    // A value beyond what is read is cut, and said.
    const TSetupRead cut = ReadSetup("[MachineSetup]\r\nParkX=" + std::string(3000, '1') + "\r\n");
    EXPECT_EQ(cut.Setup.ParkX.size(), MaxValueChars);
    EXPECT_EQ(cut.Notes, std::vector<std::string>{"ParkX holds 3000 characters; only its first 2047 are read"});
}

TEST(RewriteSetupText, ASectionOnlyOnceSomethingIsSetAndNothingElseTouched)
{
    const std::string file = "; cylgen\r\n[Quorvel]\r\nStartpointX=50\r\n[Mine]\r\nKey=1\n";
    EXPECT_EQ(RewriteSetupText(file, {}), file);

    TMachineSetup setup;
    setup.ToolNumber = "2";
    setup.SurfaceSpeed = "180\r\nmore";  // as the edit box holds it: up to the line break
    setup.Coolant = 5;                   // no item: the fallback
    setup.ProgramEnd = true;
    const std::string written = RewriteSetupText(file, setup);
    EXPECT_EQ(written, file + "[MachineSetup]\r\nProgramNumber=\r\nToolNumber=2\r\nToolOffset=\r\nSpindleSpeed=\r\n"
                              "SurfaceSpeed=180\r\nMaxSpindleSpeed=\r\nSpindleDirection=0\r\nFinishFeedrate=\r\n"
                              "FinishSpeed=\r\nCoolant=0\r\nReturn=0\r\nParkX=\r\nParkZ=\r\nProgramEnd=1\r\n");
    // Once there, the section is rewritten whole, emptied fields too.
    const std::string emptied = RewriteSetupText(written, {});
    EXPECT_EQ(ReadSetup(emptied).Setup, TMachineSetup{});
    EXPECT_TRUE(ReadSetup(emptied).HasSection);
}

TEST(JobFile, WrittenAndReadBackWhole)
{
    TempDir dir;
    const std::string path = dir / "part-17.ini";
    WriteBytes(path, "[Notes]\r\nCustomer=ACME\r\n[Controller]\r\nName=grbl\r\n");
    TJob job;
    job.Inputs.StartpointX = "50";
    job.Inputs.EndpointX = "48";
    job.Inputs.Header = {"(part 17)"};
    job.Setup.ToolNumber = "1";
    job.Setup.SpindleSpeed = "800";
    job.Setup.ProgramEnd = true;
    job.Controller = "fanuc";
    SaveJob(path, job);
    const TJobRead read = LoadJob(path);
    EXPECT_EQ(read.Job, job);
    EXPECT_TRUE(read.HasInputs);
    EXPECT_TRUE(read.Notes.empty());
    const std::string text = ReadBytes(path);
    EXPECT_TRUE(text.starts_with("[Notes]\r\nCustomer=ACME\r\n[Quorvel]\r\n")) << text;
    EXPECT_TRUE(text.ends_with("ProgramEnd=1\r\n[Controller]\r\nName=fanuc\r\n")) << text;

    // A job that names no controller leaves the file's as it is.
    job.Controller.reset();
    job.Setup = {};
    SaveJob(path, job);
    const TJobRead again = LoadJob(path);
    EXPECT_EQ(again.Job.Controller, "fanuc");
    EXPECT_TRUE(IsEmptySetup(again.Job.Setup));

    // A file that cannot be read is no job; one that cannot be written is left as it was.
    EXPECT_THROW(LoadJob(dir / "missing.ini"), EFileError);
    EXPECT_THROW(SaveJob(dir / "missing/part.ini", job), EIniFileException);
}

TEST(JobFile, AFileInUtf16StaysSo)
{
    TempDir dir;
    const std::string path = dir / "Data.ini";
    // "[Quorvel]\r\nStartpointX=5\r\n" in UTF-16 little-endian with its byte-order mark.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("[Quorvel]\r\nStartpointX=5\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    WriteBytes(path, utf16);
    TJob job = LoadJob(path).Job;
    EXPECT_EQ(job.Inputs.StartpointX, "5");
    job.Setup.Coolant = 1;
    job.Controller = "linuxcnc";
    SaveJob(path, job);
    EXPECT_TRUE(ReadBytes(path).starts_with(std::string("\xFF\xFE[\0Q\0", 6)));
    EXPECT_EQ(LoadJob(path).Job, job);
}

TEST(ReadControllerName, TheLastNameOfItsSection)
{
    EXPECT_EQ(ReadControllerName("[Controller]\r\nName=fanuc\r\n"), "fanuc");
    EXPECT_EQ(ReadControllerName("[controller]\r\nname = \"grbl\" \r\n[Controller]\r\nNAME=grblhal\r\n"), "grblhal");
    EXPECT_EQ(ReadControllerName("[Controller]\r\nName=Siemens\r\n"), "Siemens");  // the reader decides what it is
    EXPECT_EQ(ReadControllerName("[Controller]\r\nName=\r\n"), std::nullopt);
    EXPECT_EQ(ReadControllerName("[Quorvel]\r\nName=fanuc\r\n"), std::nullopt);
    EXPECT_EQ(ReadControllerName(""), std::nullopt);
}

// How the roughing is written is kept beside the controller's name: read with the --set lines after the file,
// written back with the name, the rest of the file as it was.
TEST(RoughingCycleKey, ReadBesideTheNameAndWrittenBackWithIt)
{
    EXPECT_EQ(ReadRoughingCycle("[Controller]\r\nName=fanuc\r\nroughingcycle = 1 \r\n"), true);
    EXPECT_EQ(ReadRoughingCycle("[Controller]\r\nRoughingCycle=0\r\n"), false);
    EXPECT_EQ(ReadRoughingCycle("[Quorvel]\r\nRoughingCycle=1\r\n"), std::nullopt);
    EXPECT_EQ(ReadRoughingCycle("[Controller]\r\nRoughingCycle=0\r\n", {"RoughingCycle=1"}), true);

    const std::string old = "; mine\r\n[Controller]\r\nName=linuxcnc\r\n[Other]\r\nKey=1\r\n";
    TJob job = ReadJobText(old, {"RoughingCycle=1"}).Job;
    EXPECT_EQ(job.RoughingCycle, true);
    const std::string text = RewriteJobText(old, job);
    EXPECT_NE(text.find("; mine\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Other]\r\nKey=1\r\n"), std::string::npos);
    EXPECT_EQ(ReadControllerName(text), "linuxcnc");
    EXPECT_EQ(ReadRoughingCycle(text), true);
    // A job that does not say keeps the file's section as it is.
    job.RoughingCycle.reset();
    job.Controller.reset();
    EXPECT_EQ(ReadRoughingCycle(RewriteJobText("[Controller]\r\nRoughingCycle=1\r\n", job)), true);
}

}  // namespace
