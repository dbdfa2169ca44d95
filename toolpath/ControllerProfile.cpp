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
};

// grblHAL in lathe mode: LinuxCNC's words, but a tool change at an M0 pause.
const TProgramDialect GrblHalDialect = [] {
    TProgramDialect d;
    d.Setup.ToolCall = TToolCall::Pause;
    return d;
}();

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

const std::array<TControllerProfile, 4> Profiles{{
    {TController::LinuxCnc,
     "linuxcnc",
     "LinuxCNC",
     TProgramDialect{},
     TWordMeanings::LinuxCnc,
     TLineLimit::BytesWithLineEnd,
     254,
     true,
     false,
     0,
     {},
     {},
     {}},
    {TController::Fanuc,
     "fanuc",
     "Fanuc-style lathe",
     FanucDialect,
     TWordMeanings::FanucLathe,
     TLineLimit::BytesWithLineEnd,
     254,
     true,
     false,
     99999,
     {},
     {},
     FanucRules},
    {TController::GrblHal,
     "grblhal",
     "grblHAL (lathe mode)",
     GrblHalDialect,
     TWordMeanings::LinuxCnc,
     TLineLimit::Characters,
     257,
     true,
     false,
     0,
     {},
     {},
     GrblHalRules},
    {TController::Grbl, "grbl", "Grbl 1.1", GrblDialect, TWordMeanings::LinuxCnc, TLineLimit::WordCharacters, 80, false,
     true, 10000000, GrblGCodes, GrblMCodes, GrblRules},
}};

}  // namespace

std::span<const TControllerProfile> ControllerProfiles()
{
    return Profiles;
}

const TControllerProfile& ProfileOf(TController id)
{
    for (const TControllerProfile& p : Profiles)
        if (p.Id == id)
            return p;
    return Profiles[0];
}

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
    for (const TControllerProfile& p : Profiles)
        list += (list.empty() ? "" : ", ") + std::string(p.Name);
    return list;
}

}  // namespace cylgen
