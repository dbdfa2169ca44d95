// The machine set-up: what a program needs around the cut to run as it stands on a controller (a program
// number, the tool call, the spindle and the coolant, a finishing feed and speed, the end), and SetupRows,
// the one table of its fields that the settings file, cylgen-cli and the window walk. Each controller writes
// it in its own words (TSetupDialect). Nothing is set by default, and a set-up with nothing set adds no line
// to the program.
#pragma once

#include "generator/Inputs.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cylgen {

struct TMachineSetup {
    std::string ProgramNumber;    // whole number; empty: none
    std::string ToolNumber;       // whole number; empty: no tool call
    std::string ToolOffset;       // whole number; empty: the tool's own number
    std::string SpindleSpeed;     // rpm; empty: no fixed speed
    std::string SurfaceSpeed;     // m/min, ft/min in inches; empty: no constant surface speed
    std::string MaxSpindleSpeed;  // rpm, the limit of the surface speed; empty: none
    int SpindleDirection{};       // 0 M3, 1 M4
    std::string FinishFeedrate;   // empty: the roughing feed
    std::string FinishSpeed;      // rpm, or the surface speed when SurfaceSpeed is given; empty: the roughing one
    int Coolant{};                // 0 none, 1 flood (M8), 2 mist (M7); off (M9) at the end
    int Return{};                 // 0 none, 1 home (G28), 2 second home (G30), 3 the park position
    std::string ParkX;
    std::string ParkZ;
    bool ProgramEnd{};  // M30 last

    bool operator==(const TMachineSetup&) const = default;
};

enum class TSpindleDirection : int { Forward, Reverse };
enum class TCoolant : int { None, Flood, Mist };
enum class TReturn : int { None, Home, SecondHome, Park };

// What a number field measures, for the conversions between units and between diameter and radius.
enum class TQuantity : std::uint8_t {
    None,          // a count, a choice, a speed in rpm
    LengthX,       // a length along X: halved for radius mode
    LengthZ,       // a length along Z
    Feed,          // a feed per minute or per revolution
    SurfaceSpeed,  // m/min, ft/min in inches
    Speed,         // the surface speed when SurfaceSpeed is given, else rpm
};

// One field of the set-up: the member, the settings key and the window's control share its name.
struct TSetupRow {
    std::string_view Name;
    TInputKind Kind;  // Check, Choice, WholeNumber or Number
    // What the field holds when its key is missing, as the settings file writes it.
    std::string_view Fallback;
    // A choice's items in index order, as the window shows them.
    std::span<const std::string_view> Items;
    // The tooltip, in the words of the machinist at the lathe.
    std::string_view ToolTip;
    TQuantity Quantity = TQuantity::None;
    bool TMachineSetup::*Check = nullptr;
    int TMachineSetup::*Choice = nullptr;
    std::string TMachineSetup::*Text = nullptr;
};

namespace setup_rows {

inline constexpr std::string_view DirectionItems[] = {"M3 (forward)", "M4 (reverse)"};
inline constexpr std::string_view CoolantItems[] = {"None", "Flood (M8)", "Mist (M7)"};
inline constexpr std::string_view ReturnItems[] = {"None", "Home (G28)", "Second home (G30)", "Park position"};

constexpr TSetupRow Check(std::string_view name, bool TMachineSetup::*member, std::string_view toolTip)
{
    TSetupRow row{name, TInputKind::Check, "0", {}, toolTip};
    row.Check = member;
    return row;
}

constexpr TSetupRow Choice(std::string_view name, int TMachineSetup::*member, std::span<const std::string_view> items,
                           std::string_view toolTip)
{
    TSetupRow row{name, TInputKind::Choice, "0", items, toolTip};
    row.Choice = member;
    return row;
}

constexpr TSetupRow WholeNumber(std::string_view name, std::string TMachineSetup::*member, std::string_view toolTip)
{
    TSetupRow row{name, TInputKind::WholeNumber, "", {}, toolTip};
    row.Text = member;
    return row;
}

constexpr TSetupRow Number(std::string_view name, std::string TMachineSetup::*member, TQuantity quantity,
                           std::string_view toolTip)
{
    TSetupRow row{name, TInputKind::Number, "", {}, toolTip, quantity};
    row.Text = member;
    return row;
}

}  // namespace setup_rows

// Every field, in the order in which the settings file writes its keys.
inline constexpr std::array SetupRows = {
    setup_rows::WholeNumber("ProgramNumber", &TMachineSetup::ProgramNumber,
                            "Program number, written as O1001 at the top on a Fanuc-style lathe (1 to 9999); "
                            "the other controllers have none. Empty: none"),
    setup_rows::WholeNumber("ToolNumber", &TMachineSetup::ToolNumber,
                            "Tool to call before the cut: T0101 on a Fanuc-style lathe, T1 M6 G43 on LinuxCNC; "
                            "Grbl and grblHAL stop at M0 for you to change it. Empty: no tool call"),
    setup_rows::WholeNumber("ToolOffset", &TMachineSetup::ToolOffset,
                            "Offset number of the tool (the 01 of T0101, the H of G43 H1). Empty: the tool's own "
                            "number"),
    setup_rows::Number("SpindleSpeed", &TMachineSetup::SpindleSpeed, TQuantity::None,
                       "Fixed spindle speed in rpm (G97 S800 M3). Not used when a surface speed is given. Empty "
                       "with no surface speed: the program does not start the spindle"),
    setup_rows::Number("SurfaceSpeed", &TMachineSetup::SurfaceSpeed, TQuantity::SurfaceSpeed,
                       "Constant surface speed (G96) in m/min, in ft/min when the job is in inches. Grbl has "
                       "none: it gets the rpm at the largest diameter cut. Empty: a fixed speed or none"),
    setup_rows::Number("MaxSpindleSpeed", &TMachineSetup::MaxSpindleSpeed, TQuantity::None,
                       "Highest spindle speed in rpm under constant surface speed (G50 S2500 on a Fanuc-style "
                       "lathe, G96 D2500 on LinuxCNC and grblHAL). Empty: no limit"),
    setup_rows::Choice("SpindleDirection", &TMachineSetup::SpindleDirection, setup_rows::DirectionItems,
                       "Spindle direction: M3 forward, M4 reverse, as the tool is mounted"),
    setup_rows::Number("FinishFeedrate", &TMachineSetup::FinishFeedrate, TQuantity::Feed,
                       "Feed of the finishing cut, in the units and feed mode of the job; written before the "
                       "finishing cut. Empty: the roughing feed"),
    setup_rows::Number("FinishSpeed", &TMachineSetup::FinishSpeed, TQuantity::Speed,
                       "Speed of the finishing cut: a surface speed when one is given, else rpm; written before "
                       "the finishing cut. Empty: the roughing speed"),
    setup_rows::Choice("Coolant", &TMachineSetup::Coolant, setup_rows::CoolantItems,
                       "Coolant on before the cut (flood M8, mist M7), off (M9) at the end"),
    setup_rows::Choice("Return", &TMachineSetup::Return, setup_rows::ReturnItems,
                       "Where the tool goes at the end, one axis at a time, away from the work first (X when "
                       "turning, Z when boring): home (G28), second home (G30) or the park position"),
    setup_rows::Number("ParkX", &TMachineSetup::ParkX, TQuantity::LengthX,
                       "X of the park position, in the job's units and diameter or radius mode"),
    setup_rows::Number("ParkZ", &TMachineSetup::ParkZ, TQuantity::LengthZ,
                       "Z of the park position, in the job's units"),
    setup_rows::Check("ProgramEnd", &TMachineSetup::ProgramEnd,
                      "End the program with M30, after the footer lines (a Fanuc-style lathe's closing % follows)"),
};

// Whether nothing is set: every field holds its fallback.
inline bool IsEmptySetup(const TMachineSetup& setup)
{
    return setup == TMachineSetup{};
}

}  // namespace cylgen
