// Every profile's programs over a seeded spread of jobs, held to a digest taken from the generator as it was
// before the machine set-up existed: a job without a set-up is written byte for byte as it always was. The
// spread covers what the written texts depend on: every direction, mode and unit, block numbers that wrap
// or pass a controller's range, failed plans, refused jobs, and the notes of texts not read as written.
#include "generator/Errors.h"
#include "generator/GCode.h"
#include "tests/common/ListSink.h"
#include "tests/common/SeededJobs.h"
#include "toolpath/ControllerProfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace cylgen {
namespace {

using namespace test;

// FNV-1a over the texts, each closed by a byte no text holds.
class Digest {
public:
    void Add(std::string_view text)
    {
        for (const unsigned char c : text)
            Byte(c);
        Byte(0);
    }
    std::uint64_t Value() const { return value_; }

private:
    void Byte(unsigned char c)
    {
        value_ ^= c;
        value_ *= 0x100000001b3ULL;
    }
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// The seeded job, now and then given what makes a run differ: a plan that fails, a huge increment, texts the
// reader reads leniently or not at all, header and footer lines.
TGCodeInputs Varied(SeededJobs& jobs, int i)
{
    TGCodeInputs in = jobs.Next();
    switch (i % 13) {
    case 1: in.RoughingDOC = "0"; break;
    case 2: in.LineNumberIncrement = "2147483647"; break;
    case 3: in.LineNumberIncrement = "40000"; break;
    case 4: in.Feedrate = "1,5"; break;
    case 5: in.ClearanceZ = "abc"; break;
    case 6:
        in.StartpointX = "\xE2\x80\x93"
                         "30";
        break;  // an en dash before the number
    case 7: in.Header = {"t0101", "g50 s2500", "g96 s180 m3"}; break;
    case 8: in.Footer = {}; break;
    case 9: in.RoughingDOC = "0.001"; break;  // many passes
    case 10:
    case 11:
    case 12:
        // A job that every profile writes: radius mode, feed per minute.
        in.MeasurementMode = 1;
        in.FeedRateMode = 0;
        in.Waypoint = i % 13 == 12;
        break;
    default: break;
    }
    return in;
}

// The digest of every run of one profile: the lines, the error that stopped a run, the reading notes.
std::uint64_t ProfileDigest(TController controller)
{
    SeededJobs jobs(20261217);
    Digest digest;
    for (int i = 0; i < 300; ++i) {
        const TGCodeInputs in = Varied(jobs, i);
        for (const DecimalSeparator sep : {U'.', U','}) {
            if (sep == U',' && i % 5 != 0)
                continue;
            TStringListSink sink;
            try {
                GenerateGCode(in, sink, sep, ProfileOf(controller).Dialect);
            } catch (const Exception& e) {
                digest.Add(e.what());
            }
            for (const std::string& line : sink.Lines)
                digest.Add(line);
            for (const std::string& note : InputReadingNotes(in, sep))
                digest.Add(note);
        }
    }
    return digest.Value();
}

TEST(ProgramDigest, EveryProfileWritesWhatItWroteBeforeTheMachineSetUp)
{
    const struct {
        TController Controller;
        std::uint64_t Expected;
    } cases[] = {
        {TController::LinuxCnc, 5550794209668224146ULL},
        {TController::Fanuc, 582665856241411349ULL},
        {TController::GrblHal, 5550794209668224146ULL},
        {TController::Grbl, 14023213327555745393ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ProfileOf(c.Controller).Name));
        EXPECT_EQ(ProfileDigest(c.Controller), c.Expected);
    }
}

}  // namespace
}  // namespace cylgen
