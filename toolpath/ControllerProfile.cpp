// The table of controller profiles; what each entry means is in ControllerProfile.h.
#include "toolpath/ControllerProfile.h"

#include "toolpath/GCodeWords.h"

#include <array>

namespace cylgen {

namespace {

using namespace codes;

// G-code system A of a Fanuc-style lathe: G90 and G94 are cycles, feed modes are G98 and G99, X is a diameter
// by a parameter of the control.
constexpr TCodeRule FanucRules[] = {
    {'G', G90, true,
     "G90 is the outside/inside turning cycle on a Fanuc-style lathe, not absolute mode: remove it "
     "(X and Z are absolute there, U and W incremental)"},
    {'G', G91, true,
     "G91 is no code of a Fanuc-style lathe in G-code system A (U and W give incremental moves): "
     "remove it"},
    {'G', G94, true, "G94 is the facing cycle on a Fanuc-style lathe, not feed per minute: write G98"},
    {'G', G95, true,
     "G95 is no feed-per-revolution word on a Fanuc-style lathe (some read it as a rigid-tap cycle): "
     "write G99"},
    {'G', G7, true,
     "G7 is no diameter word on a Fanuc-style lathe (X is a diameter by a parameter of the control): "
     "remove it"},
    {'G', G8, true,
     "G8 is no radius word on a Fanuc-style lathe (X is a diameter by a parameter of the control): "
     "remove it and write X as a diameter"},
    {'M', M6, false, "M6 is no tool change on most Fanuc-style lathes: the T word turns the turret, e.g. T0101"},
};

// Grbl 1.1 has no lathe mode, no feed per revolution and no tool change.
constexpr TCodeRule GrblRules[] = {
    {'G', G7, true,
     "G7 (diameter mode): Grbl 1.1 has no lathe mode and refuses the block; remove it and write X as "
     "a radius"},
    {'G', G8, true,
     "G8 (radius mode): Grbl 1.1 has no lathe mode and refuses the block; remove it (X is a radius "
     "there)"},
    {'G', G95, true, "G95 (feed per revolution): Grbl 1.1 refuses it; use feed per minute (G94)"},
    {'M', M6, true, "M6 (tool change): Grbl 1.1 refuses it; change tools at an M0 pause"},
};

// The codes Grbl 1.1's parser takes; it refuses every other one.
constexpr std::int32_t GrblGCodes[] = {G0,  G1,    G2,    G3,    G4,    G10,   G17, G18,   G19, G20,   G21, G28, G28_1,
                                       G30, G30_1, G38_2, G38_3, G38_4, G38_5, G40, G43_1, G49, G53,   G54, G55, G56,
                                       G57, G58,   G59,   G61,   G80,   G90,   G91, G91_1, G92, G92_1, G93, G94};
// M codes are held as their plain numbers, unlike the G codes above, which are held times ten so
// that G38.2 can be the integer 382. M6 is absent here and refused by GrblRules too, so a code
// taken into this list has to leave those rules as well.
constexpr std::int32_t GrblMCodes[] = {M0, M1, M2, M30, M3, M4, M5, M7, M8, M9};

// grblHAL in lathe mode takes the program's words, some only with the machine's options.
constexpr TCodeRule GrblHalRules[] = {
    {'G', G95, false,
     "G95 (feed per revolution) runs only with a spindle encoder: without one grblHAL refuses it, and every line "
     "after it too until a blank line or a reset, so the program does not run"},
    {'M', M6, false,
     "M6 without a tool changer stops grblHAL at a manual tool change (tool change mode $341) and holds every line "
     "after it until cycle start; $341=4 ignores it. For a tool change at a pause use M0"},
};

// What is written for this lathe has to agree with how its programs are read. PerMinuteWord and
// PerRevolutionWord are the codes FanucMeanings gives those feed modes, and MaxBlockNumber repeats
// the 99999 of the profile in the table, so changing one side alone would make the check misread
// or refuse generated programs. PQBlocks fits the form FanucCycle follows, with P and Q naming the
// profile's first and last block.
const TProgramDialect FanucDialect{
    .PercentLines = true,
    .ModalComment = "Set Plane, Set Units, Set Feedrate Mode",
    .LeadWord = "G18",
    .DiameterWord = "",
    .RadiusWord = "",
    .PerMinuteWord = "G98",
    .PerRevolutionWord = "G99",
    .TrailingBlank = false,
    .RadiusRefusal = "Fanuc-style lathes take X as a diameter: choose Diameter",
    .DiameterRefusal = "",
    .PerRevolutionRefusal = "",
    .MillimetreDecimals = 3,
    .FeedWithPoint = true,
    .MaxBlockNumber = 99999,
    .Setup = {.ProgramNumber = true,
              .ToolCall = TToolCall::Turret,
              .MaxToolNumber = 99,
              .SurfaceSpeed = TSurfaceSpeedWords::LimitBefore,
              .FixedSpeedWord = "G97",
              .SafeStart = "G40 G80",
              .IncrementalAxisWords = true,
              .MistRefusal = ""},
    .CycleWords = TCycleWords::PQBlocks,
    .RoughingCycle = false,
    .CycleLeadWord = "G18",
};

// LinuxCNC: the default words, and its cycles with their profile in a subroutine.
const TProgramDialect LinuxCncDialect = [] {
    // The object starts from the member defaults of TProgramDialect, so a changed default there
    // changes what is written for LinuxCNC, and for grblHAL through the next initialiser.
    TProgramDialect d;
    d.CycleWords = TCycleWords::OSub;
    return d;
}();

// grblHAL in lathe mode: LinuxCNC's words, but a tool change at an M0 pause.
const TProgramDialect GrblHalDialect = [] {
    // This starts from the defaults again and not from LinuxCncDialect, so CycleWords keeps its
    // default. The move follower expands no cycles for grblHAL.
    TProgramDialect d;
    d.Setup.ToolCall = TToolCall::Pause;
    return d;
}();

// PercentLines and MaxBlockNumber say the same as the Grbl entry of the table, where a "%" line
// and an N above 10000000 are refused; change them together. PerRevolutionWord names G95 although
// GrblRules refuses that code, so PerRevolutionRefusal has to stay set beside it.
const TProgramDialect GrblDialect{
    .PercentLines = false,
    .ModalComment = "Set Absolute Units, Set Units, Set Feedrate Mode",
    .LeadWord = "G90",
    .DiameterWord = "",
    .RadiusWord = "",
    .PerMinuteWord = "G94",
    .PerRevolutionWord = "G95",
    .TrailingBlank = true,
    .RadiusRefusal = "",
    .DiameterRefusal = "Grbl 1.1 has no diameter mode (G7): choose Radius and give X as a radius",
    .PerRevolutionRefusal = "Grbl 1.1 has no feed per revolution (G95): choose Units Per Minute",
    .MillimetreDecimals = 4,
    .FeedWithPoint = false,
    .MaxBlockNumber = 10000000,
    .Setup = {.ProgramNumber = false,
              .ToolCall = TToolCall::Pause,
              .MaxToolNumber = 0,
              .SurfaceSpeed = TSurfaceSpeedWords::AsRpm,
              .FixedSpeedWord = "",
              .SafeStart = "G40 G80",
              .IncrementalAxisWords = false,
              .MistRefusal = "Grbl 1.1 as it is built by default refuses mist coolant (M7): choose Flood (M8)"},
};

// The codes a Fanuc-style lathe reads otherwise in G-code system A: G90, G92 and G94 are its turning,
// threading and facing cycles, G98 and G99 its feed modes, G50 its speed limit or coordinate setting; G7, G8,
// G91, G93 and G95 are no codes there (its rules refuse them).
constexpr TCodeMeaning FanucMeanings[] = {
    {G90, TGMeaning::OtherMotion}, {G92, TGMeaning::OtherMotion},   {G94, TGMeaning::OtherMotion},
    {G98, TGMeaning::PerMinute},   {G99, TGMeaning::PerRevolution}, {G50, TGMeaning::SpeedLimitOrCoordinates},
    {G7, TGMeaning::NoCode},       {G8, TGMeaning::NoCode},         {G91, TGMeaning::NoCode},
    {G93, TGMeaning::NoCode},      {G95, TGMeaning::NoCode},
};

// Grbl 1.1's serial reader acts on these wherever they stand and hands no byte from 0x80 up to its parser
// (serial.c, config.h).
constexpr TRealtimeByte GrblRealtime[] = {
    {0x18, "soft reset"},
    {'?', "status report"},
    {'~', "cycle start"},
    {'!', "feed hold"},
    {0x84, "safety door"},
    {0x85, "jog cancel"},
    {0x86, "debug report"},
    {0x90, "feed override reset"},
    {0x91, "feed override +10%"},
    {0x92, "feed override -10%"},
    {0x93, "feed override +1%"},
    {0x94, "feed override -1%"},
    {0x95, "rapid override reset"},
    {0x96, "rapid override 50%"},
    {0x97, "rapid override 25%"},
    {0x99, "spindle override reset"},
    {0x9A, "spindle override +10%"},
    {0x9B, "spindle override -10%"},
    {0x9C, "spindle override +1%"},
    {0x9D, "spindle override -1%"},
    {0x9E, "spindle stop override"},
    {0xA0, "flood coolant toggle"},
    {0xA1, "mist coolant toggle"},
};

// grblHAL's input stream (protocol.c, protocol_enqueue_realtime_command) acts on these wherever they stand and
// drops every other byte from 0x80 to 0xBF; with its default settings "?", "~" and "!" act in comments too.
constexpr TRealtimeByte GrblHalRealtime[] = {
    {0x03, "exit"},
    {0x05, "status report"},
    {0x18, "soft reset"},
    {0x19, "stop"},
    {'?', "status report"},
    {'~', "cycle start"},
    {'!', "feed hold"},
    {0x80, "status report"},
    {0x81, "cycle start"},
    {0x82, "feed hold"},
    {0x83, "G-code state report"},
    {0x84, "safety door"},
    {0x85, "jog cancel"},
    {0x87, "full status report"},
    {0x88, "optional stop toggle"},
    {0x89, "single block toggle"},
    {0x8A, "fan toggle"},
    {0x8B, "MPG mode toggle"},
    {0x8C, "auto report toggle"},
    {0x90, "feed override reset"},
    {0x91, "feed override +10%"},
    {0x92, "feed override -10%"},
    {0x93, "feed override +1%"},
    {0x94, "feed override -1%"},
    {0x95, "rapid override reset"},
    {0x96, "rapid override medium"},
    {0x97, "rapid override low"},
    {0x99, "spindle override reset"},
    {0x9A, "spindle override +10%"},
    {0x9B, "spindle override -10%"},
    {0x9C, "spindle override +1%"},
    {0x9D, "spindle override -1%"},
    {0x9E, "spindle stop override"},
    {0xA0, "flood coolant toggle"},
    {0xA1, "mist coolant toggle"},
    {0xA2, "PID report"},
    {0xA3, "tool change acknowledge"},
    {0xA4, "probe connected toggle"},
    {0xB0, "macro 0"},
    {0xB1, "macro 1"},
    {0xB2, "macro 2"},
    {0xB3, "macro 3"},
    {0xB4, "macro 4"},
    {0xB5, "macro 5"},
    {0xB6, "macro 6"},
    {0xB7, "macro 7"},
};

// Grbl 1.1 has no lathe mode: X is a radius, and its rules refuse G7 and G8.
constexpr TCodeMeaning GrblMeanings[] = {{G7, TGMeaning::NoCode}, {G8, TGMeaning::NoCode}};

// LinuxCNC has to stay first, as the default and as the entry ProfileOf falls back to. The
// dialects are copied in when the table is initialised, and objects of one source file are
// initialised in the order they are defined, so they must stand above it. The span fields copy
// nothing: they point at the constexpr arrays, which live as long as the program. MaxLine means
// nothing without the LineLimit beside it: Grbl's 80 leaves out blanks and comments, while
// LinuxCNC's 254 counts the line end too.
const std::array<TControllerProfile, 4> Profiles{{
    {
        .Id = TController::LinuxCnc,
        .Name = "linuxcnc",
        .DisplayName = "LinuxCNC",
        .Dialect = LinuxCncDialect,
        .SemicolonComments = true,
        .IncrementalAxes = false,
        .X = TXMode::Words,
        .FeedModeKeepsFeed = false,
        .FeedInNewUnits = false,
        .ProgramNumbers = true,
        .Meanings = {},
        .LineLimit = TLineLimit::BytesWithLineEnd,
        .MaxLine = 254,
        .PercentLines = true,
        .Realtime = {},
        .InterceptedFrom = 0,
        .InterceptedTo = 0,
        .MaxBlockNumber = 0,
        .BlockNumbersFromOne = false,
        .OnlyGCodes = {},
        .OnlyMCodes = {},
        .Rules = {},
        .LeastIncrementInput = false,
        .TurretToolWords = false,
        .SpeedLimitBeforeSurfaceSpeed = false,
    },
    {
        .Id = TController::Fanuc,
        .Name = "fanuc",
        .DisplayName = "Fanuc-style lathe",
        .Dialect = FanucDialect,
        .SemicolonComments = true,
        .IncrementalAxes = true,
        .X = TXMode::Diameter,
        .FeedModeKeepsFeed = true,
        .FeedInNewUnits = false,
        .ProgramNumbers = true,
        .Meanings = FanucMeanings,
        .LineLimit = TLineLimit::BytesWithLineEnd,
        .MaxLine = 254,
        .PercentLines = true,
        .Realtime = {},
        .InterceptedFrom = 0,
        .InterceptedTo = 0,
        .MaxBlockNumber = 99999,
        .BlockNumbersFromOne = true,
        .OnlyGCodes = {},
        .OnlyMCodes = {},
        .Rules = FanucRules,
        .LeastIncrementInput = true,
        .TurretToolWords = true,
        .SpeedLimitBeforeSurfaceSpeed = true,
    },
    {
        .Id = TController::GrblHal,
        .Name = "grblhal",
        .DisplayName = "grblHAL (lathe mode)",
        .Dialect = GrblHalDialect,
        .SemicolonComments = true,
        .IncrementalAxes = false,
        .X = TXMode::Words,
        .FeedModeKeepsFeed = false,
        .FeedInNewUnits = true,
        .ProgramNumbers = false,
        .Meanings = {},
        .LineLimit = TLineLimit::Characters,
        .MaxLine = 257,
        .PercentLines = true,
        .Realtime = GrblHalRealtime,
        .InterceptedFrom = 0x80,
        .InterceptedTo = 0xBF,
        .MaxBlockNumber = 0,
        .BlockNumbersFromOne = false,
        .OnlyGCodes = {},
        .OnlyMCodes = {},
        .Rules = GrblHalRules,
        .LeastIncrementInput = false,
        .TurretToolWords = false,
        .SpeedLimitBeforeSurfaceSpeed = false,
    },
    {
        .Id = TController::Grbl,
        .Name = "grbl",
        .DisplayName = "Grbl 1.1",
        .Dialect = GrblDialect,
        .SemicolonComments = true,
        .IncrementalAxes = false,
        .X = TXMode::Radius,
        .FeedModeKeepsFeed = false,
        .FeedInNewUnits = true,
        .ProgramNumbers = false,
        .Meanings = GrblMeanings,
        .LineLimit = TLineLimit::WordCharacters,
        .MaxLine = 80,
        .PercentLines = false,
        .Realtime = GrblRealtime,
        .InterceptedFrom = 0x80,
        .InterceptedTo = 0xFF,
        .MaxBlockNumber = 10000000,
        .BlockNumbersFromOne = false,
        .OnlyGCodes = GrblGCodes,
        .OnlyMCodes = GrblMCodes,
        .Rules = GrblRules,
        .LeastIncrementInput = false,
        .TurretToolWords = false,
        .SpeedLimitBeforeSurfaceSpeed = false,
    },
}};

}  // namespace

std::span<const TControllerProfile> ControllerProfiles()
{
    // The span looks straight into the table, as do the reference and the pointer the next two
    // functions return. The entries are constant and live until the program ends, so a caller can
    // keep them without a copy.
    return Profiles;
}

const TControllerProfile& ProfileOf(TController id)
{
    // The entry is found by its Id and not by using the enum value as an index, so the table's
    // order need not follow TController.
    for (const TControllerProfile& p : Profiles)
        if (p.Id == id)
            return p;
    // An Id without an entry, such as a number outside the enum cast to TController, gets
    // LinuxCNC's profile, since a reference has to name some entry.
    return Profiles[0];
}

// The comparison is with Name, not DisplayName, and case counts: "grblhal" finds its profile,
// "grblHAL" does not. Unlike ProfileOf this has no fallback, so the caller has to test for
// nullptr.
const TControllerProfile* FindControllerProfile(std::string_view name)
{
    for (const TControllerProfile& p : Profiles)
        if (p.Name == name)
            return &p;
    return nullptr;
}

std::string ControllerNameList()
{
    std::string list;
    // The separator goes in front of each name but the first, which is met while the list is still
    // empty. Name is made a std::string because a character pointer and a string_view cannot be
    // joined with +.
    for (const TControllerProfile& p : Profiles)
        list += (list.empty() ? "" : ", ") + std::string(p.Name);
    return list;
}

TGMeaning MeaningOf(const TControllerProfile& profile, TGCode code)
{
    // The profile's own entry goes before the common meaning: G94 on the Fanuc-style lathe is
    // found here as OtherMotion, while LinuxCNC has no entries and gets the common meaning. NoCode
    // is an answer like the others and ends the search; without its entry, G95 would count as feed
    // per revolution on that lathe.
    for (const TCodeMeaning& m : profile.Meanings)
        if (m.Code == code)
            return m.Meaning;
    return GMeaningOf(code);
}

// The reverse of MeaningOf, in two steps: first the codes the profile reads in its own way, then
// the common ones. Feed per minute gives G98 on the Fanuc-style lathe from the first step and G94
// on Grbl from the second. Where several entries share a meaning, the first one is given.
std::string CodeFor(const TControllerProfile& profile, TGMeaning meaning)
{
    for (const TCodeMeaning& m : profile.Meanings)
        if (m.Meaning == meaning)
            return GCodeName(m.Code);
    // Asking MeaningOf as well drops a code the profile reads otherwise: G7 commonly means a
    // diameter, but Grbl's entry makes it NoCode, so it is not offered there. Beyond the profile's
    // Meanings only these seven codes are tried.
    for (TGCode code : {G94, G95, G93, G90, G91, G7, G8})
        if (GMeaningOf(code) == meaning && MeaningOf(profile, code) == meaning)
            return GCodeName(code);
    // Inverse time on the Fanuc-style lathe ends here, as G93 is NoCode there. The caller has to
    // test for an empty result before using it as a code.
    return {};
}

double HalfWrittenUnit(const TControllerProfile& profile, bool inches)
{
    // Inch coordinates count four decimals whatever the profile; the millimetre count alone comes
    // from the dialect.
    const int decimals = inches ? 4 : profile.Dialect.MillimetreDecimals;
    // Three decimals take the unit from 1 through 0.1 and 0.01 to 0.001, and the result is 0.0005.
    // That is the most that rounding to the last digit moves a coordinate: 12.3456 written as
    // 12.346 is off by 0.0004.
    double unit = 1;
    for (int k = 0; k < decimals; ++k)
        unit /= 10;
    return unit / 2;
}

}  // namespace cylgen
