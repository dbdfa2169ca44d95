// The G and M codes of the dialect cylgen writes, by name, their modal groups and what each does: the vocabulary
// the move follower and the controller check share.
//
// A G code is kept as its number times ten, so that G38.2 is the whole number 382 and G1 is 10; an M code as
// its number. The codes of one modal group exclude each other in a block, and the one in force stays in force
// until another of its group replaces it; the non-modal codes act in their own block only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cylgen {

using TGCode = int;  // number times ten
using TMCode = int;

// Millimetres in an inch: what G20 and G21 switch between, for programs that change units and stocks in the
// other units.
inline constexpr double MmPerInch = 25.4;

namespace codes {

// Non-modal.
inline constexpr TGCode G4 = 40;                                           // dwell
inline constexpr TGCode G10 = 100;                                         // tool and coordinate system data
inline constexpr TGCode G28 = 280, G28_1 = 281, G30 = 300, G30_1 = 301;    // go to or set a home position
inline constexpr TGCode G52 = 520;                                         // local coordinate system offset
inline constexpr TGCode G53 = 530;                                         // move in machine coordinates
inline constexpr TGCode G92 = 920, G92_1 = 921, G92_2 = 922, G92_3 = 923;  // coordinate system offsets
inline constexpr TGCode G50 = 500;  // a Fanuc-style lathe's spindle speed limit or coordinate setting
// Motion.
inline constexpr TGCode G0 = 0;                                    // rapid
inline constexpr TGCode G1 = 10;                                   // feed
inline constexpr TGCode G2 = 20, G3 = 30;                          // arcs
inline constexpr TGCode G5 = 50, G5_1 = 51, G5_2 = 52, G5_3 = 53;  // splines
inline constexpr TGCode G33 = 330, G33_1 = 331;                    // spindle-synchronised motion, rigid tapping
inline constexpr TGCode G38_2 = 382, G38_3 = 383, G38_4 = 384, G38_5 = 385;  // probing
inline constexpr TGCode G70 = 700, G71 = 710, G71_1 = 711, G71_2 = 712, G72 = 720, G72_1 = 721,
                        G72_2 = 722;                      // lathe finishing and roughing cycles
inline constexpr TGCode G73 = 730, G74 = 740, G76 = 760;  // drilling, tapping and threading cycles
inline constexpr TGCode G80 = 800;                        // cancel the motion mode
inline constexpr TGCode G81 = 810, G82 = 820, G83 = 830, G84 = 840, G85 = 850, G86 = 860, G87 = 870, G88 = 880,
                        G89 = 890;  // canned cycles
// Plane.
inline constexpr TGCode G17 = 170, G17_1 = 171, G18 = 180, G18_1 = 181, G19 = 190, G19_1 = 191;
// Distance mode, and arc distance mode.
inline constexpr TGCode G90 = 900, G91 = 910;
inline constexpr TGCode G90_1 = 901, G91_1 = 911;
// Feed mode: inverse time, per minute, per revolution.
inline constexpr TGCode G93 = 930, G94 = 940, G95 = 950;
// Units: inches, millimetres.
inline constexpr TGCode G20 = 200, G21 = 210;
// Cutter radius compensation.
inline constexpr TGCode G40 = 400, G41 = 410, G41_1 = 411, G42 = 420, G42_1 = 421;
// Tool length offset.
inline constexpr TGCode G43 = 430, G43_1 = 431, G43_2 = 432, G49 = 490;
// Canned cycle return level.
inline constexpr TGCode G98 = 980, G99 = 990;
// Coordinate systems.
inline constexpr TGCode G54 = 540, G55 = 550, G56 = 560, G57 = 570, G58 = 580, G59 = 590, G59_1 = 591, G59_2 = 592,
                        G59_3 = 593;
// Path control.
inline constexpr TGCode G61 = 610, G61_1 = 611, G64 = 640;
// Spindle speed mode: constant surface speed, revolutions per minute.
inline constexpr TGCode G96 = 960, G97 = 970;
// Lathe diameter and radius mode.
inline constexpr TGCode G7 = 70, G8 = 80;

inline constexpr TMCode M0 = 0, M1 = 1, M2 = 2, M30 = 30, M60 = 60;  // stops and program ends
inline constexpr TMCode M99 = 99;                                    // end of a subprogram (and of a program)
inline constexpr TMCode M98 = 98;                                    // call a subprogram
inline constexpr TMCode M3 = 3, M4 = 4, M5 = 5, M19 = 19;            // spindle on, reverse, off, oriented
inline constexpr TMCode M6 = 6, M61 = 61;                            // tool change, set the tool number
inline constexpr TMCode M7 = 7, M8 = 8, M9 = 9;                      // coolant
inline constexpr TMCode M48 = 48, M49 = 49, M50 = 50, M51 = 51, M52 = 52, M53 = 53;            // overrides
inline constexpr TMCode M62 = 62, M63 = 63, M64 = 64, M65 = 65, M66 = 66, M67 = 67, M68 = 68;  // inputs, outputs
inline constexpr TMCode M70 = 70, M71 = 71, M72 = 72, M73 = 73;  // save and restore the modal state

}  // namespace codes

enum class TGGroup : std::uint8_t {
    NonModal = 0,
    Motion = 1,
    Plane = 2,
    Distance = 3,
    ArcDistance = 4,
    FeedMode = 5,
    Units = 6,
    CutterCompensation = 7,
    ToolLength = 8,
    ReturnLevel = 10,
    CoordinateSystem = 12,
    PathControl = 13,
    SpindleSpeedMode = 14,
    LatheDiameter = 15,
};

enum class TMGroup : std::uint8_t {
    Stop = 4,
    InputOutput = 5,
    ToolChange = 6,
    Spindle = 7,
    Coolant = 8,
    Overrides = 9,
    ModalState = 11,
    Subprogram = 12,
};

// The group of a G code a controller knows; nothing for any other number.
constexpr std::optional<TGGroup> GGroupOf(TGCode g)
{
    using namespace codes;
    switch (g) {
    case G4:
    case G10:
    case G28:
    case G28_1:
    case G30:
    case G30_1:
    case G52:
    case G53:
    case G92:
    case G92_1:
    case G92_2:
    case G92_3: return TGGroup::NonModal;
    case G0:
    case G1:
    case G2:
    case G3:
    case G5:
    case G5_1:
    case G5_2:
    case G5_3:
    case G33:
    case G33_1:
    case G38_2:
    case G38_3:
    case G38_4:
    case G38_5:
    case G70:
    case G71:
    case G71_1:
    case G71_2:
    case G72:
    case G72_1:
    case G72_2:
    case G73:
    case G74:
    case G76:
    case G80:
    case G81:
    case G82:
    case G83:
    case G84:
    case G85:
    case G86:
    case G87:
    case G88:
    case G89: return TGGroup::Motion;
    case G17:
    case G17_1:
    case G18:
    case G18_1:
    case G19:
    case G19_1: return TGGroup::Plane;
    case G90:
    case G91: return TGGroup::Distance;
    case G90_1:
    case G91_1: return TGGroup::ArcDistance;
    case G93:
    case G94:
    case G95: return TGGroup::FeedMode;
    case G20:
    case G21: return TGGroup::Units;
    case G40:
    case G41:
    case G41_1:
    case G42:
    case G42_1: return TGGroup::CutterCompensation;
    case G43:
    case G43_1:
    case G43_2:
    case G49: return TGGroup::ToolLength;
    case G98:
    case G99: return TGGroup::ReturnLevel;
    case G54:
    case G55:
    case G56:
    case G57:
    case G58:
    case G59:
    case G59_1:
    case G59_2:
    case G59_3: return TGGroup::CoordinateSystem;
    case G61:
    case G61_1:
    case G64: return TGGroup::PathControl;
    case G96:
    case G97: return TGGroup::SpindleSpeedMode;
    case G7:
    case G8: return TGGroup::LatheDiameter;
    default: return std::nullopt;
    }
}

// The group of an M code a controller knows; nothing for any other number.
constexpr std::optional<TMGroup> MGroupOf(TMCode m)
{
    using namespace codes;
    switch (m) {
    case M0:
    case M1:
    case M2:
    case M30:
    case M60: return TMGroup::Stop;
    case M6:
    case M61: return TMGroup::ToolChange;
    case M3:
    case M4:
    case M5:
    case M19: return TMGroup::Spindle;
    case M7:
    case M8:
    case M9: return TMGroup::Coolant;
    case M48:
    case M49:
    case M50:
    case M51:
    case M52:
    case M53: return TMGroup::Overrides;
    case M62:
    case M63:
    case M64:
    case M65:
    case M66:
    case M67:
    case M68: return TMGroup::InputOutput;
    case M70:
    case M71:
    case M72:
    case M73: return TMGroup::ModalState;
    case M98:
    case M99: return TMGroup::Subprogram;
    default: return std::nullopt;
    }
}

constexpr bool IsMotionCode(TGCode g)
{
    return GGroupOf(g) == TGGroup::Motion;
}

// What a G code does, as far as the toolpath model and the controller check care. A controller's profile may
// give a code another meaning (ControllerProfile.h).
enum class TGMeaning : std::uint8_t {
    Unknown,             // no code the controller knows
    Setting,             // a setting that moves nothing and changes no coordinate (plane, path control, dwell, ...)
    NoCode,              // no code of this controller: its rules refuse it, and it changes nothing
    Rapid,               // G0
    Feed,                // G1
    OtherMotion,         // arcs, splines, threading, probing, cycles: motion the model does not follow
    CancelMotion,        // G80
    Absolute,            // G90
    Incremental,         // G91
    InverseTime,         // G93
    PerMinute,           // G94
    PerRevolution,       // G95
    Inches,              // G20
    Millimetres,         // G21
    Diameter,            // G7
    Radius,              // G8
    SurfaceSpeed,        // G96
    Revolutions,         // G97
    SetCoordinates,      // G92: the present position takes the coordinates of the axis words
    ClearCoordinates,    // G92.1: the G92 offsets and their stored copy set to zero
    SuspendCoordinates,  // G92.2: the G92 offsets set to zero, their stored copy kept
    RestoreCoordinates,  // G92.3: the G92 offsets taken back from their stored copy
    LocalOffset,         // G52: the G92 offsets set to the axis words
    MachineCoordinates,  // G53: the block's move in machine coordinates
    Home,                // G28: through the axis words' point to the home position
    SecondHome,          // G30: the same to the second home position
    StoreHome,           // G28.1, G30.1: the present position becomes the home position
    Data,                // G10: tool and coordinate system data
    SelectSystem,        // G54 to G59.3
    CompensationOff,     // G40
    Compensation,        // G41, G42, G41.1, G42.1: cutter radius compensation
    ToolLength,          // G43, G43.1, G43.2, G49
    SpeedLimitOrCoordinates,  // G50 of a Fanuc-style lathe: S the spindle speed limit, X and Z as G92
};

// The common meaning of a G code.
constexpr TGMeaning GMeaningOf(TGCode g)
{
    using namespace codes;
    switch (g) {
    case G0: return TGMeaning::Rapid;
    case G1: return TGMeaning::Feed;
    case G80: return TGMeaning::CancelMotion;
    case G90: return TGMeaning::Absolute;
    case G91: return TGMeaning::Incremental;
    case G93: return TGMeaning::InverseTime;
    case G94: return TGMeaning::PerMinute;
    case G95: return TGMeaning::PerRevolution;
    case G20: return TGMeaning::Inches;
    case G21: return TGMeaning::Millimetres;
    case G7: return TGMeaning::Diameter;
    case G8: return TGMeaning::Radius;
    case G96: return TGMeaning::SurfaceSpeed;
    case G97: return TGMeaning::Revolutions;
    case G92: return TGMeaning::SetCoordinates;
    case G92_1: return TGMeaning::ClearCoordinates;
    case G92_2: return TGMeaning::SuspendCoordinates;
    case G92_3: return TGMeaning::RestoreCoordinates;
    case G52: return TGMeaning::LocalOffset;
    case G53: return TGMeaning::MachineCoordinates;
    case G28: return TGMeaning::Home;
    case G30: return TGMeaning::SecondHome;
    case G28_1:
    case G30_1: return TGMeaning::StoreHome;
    case G10: return TGMeaning::Data;
    case G40: return TGMeaning::CompensationOff;
    case G41:
    case G42:
    case G41_1:
    case G42_1: return TGMeaning::Compensation;
    case G43:
    case G43_1:
    case G43_2:
    case G49: return TGMeaning::ToolLength;
    default: break;
    }
    if (IsMotionCode(g))
        return TGMeaning::OtherMotion;
    if (GGroupOf(g) == TGGroup::CoordinateSystem)
        return TGMeaning::SelectSystem;
    return GGroupOf(g) ? TGMeaning::Setting : TGMeaning::Unknown;
}

// The lathe's finishing and roughing cycles (G70 to G72.2).
constexpr bool IsLatheCycle(TGCode g)
{
    using namespace codes;
    return g == G70 || g == G71 || g == G71_1 || g == G71_2 || g == G72 || g == G72_1 || g == G72_2;
}

// A G code from its number times ten: "G2", "G38.2".
inline std::string GCodeName(TGCode tenfold)
{
    std::string s = "G" + std::to_string(tenfold / 10);
    if (tenfold % 10 != 0)
        s += "." + std::to_string(tenfold % 10);
    return s;
}

}  // namespace cylgen
