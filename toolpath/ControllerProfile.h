// The controllers cylgen writes programs for, in one table: each one's name, how a program is written for it
// (the generator's dialect), how its reader reads a program and what its check adds. Everything in which the
// controllers differ is a field of this table; the reader, the move follower and the controller check read
// the fields, never the controller's name.
//
// The table lives here, beside the reader and the check, because it names both halves: the writing side is the
// generator's TProgramDialect, which knows nothing of the check, and the generator does not see this folder.
#pragma once

#include "generator/ProgramDialect.h"
#include "toolpath/GCodeWords.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cylgen {

enum class TController : std::uint8_t { LinuxCnc, Fanuc, GrblHal, Grbl };

// How long a line may be.
enum class TLineLimit : std::uint8_t {
    BytesWithLineEnd,  // the line's bytes, its line end counted, must stay below MaxLine
    WordCharacters,    // the characters left after blanks, control characters and comments are dropped
    Characters,        // the line's characters without its line end
};

// A code the controller refuses or runs in a way to look at, with what to change.
struct TCodeRule {
    char Letter;  // 'G' (Code its number times ten) or 'M'
    std::int32_t Code;
    bool Refused;  // else a warning
    std::string_view Text;
};

// How the controller takes X.
enum class TXMode : std::uint8_t {
    Words,     // G7 (a diameter) and G8 (a radius) say; a radius until one does
    Diameter,  // a diameter always, by a setting of the control; G7 and G8 are no words there
    Radius,    // a radius always: the controller has no lathe mode
};

// A G code whose meaning on the controller differs from the common one (GMeaningOf).
struct TCodeMeaning {
    TGCode Code;
    TGMeaning Meaning;
};

// A byte the controller's input stream acts on wherever it stands, comments included, before its reader sees
// the line.
struct TRealtimeByte {
    unsigned char Byte;
    std::string_view What;  // "safety door"
};

struct TControllerProfile {
    TController Id;
    std::string_view Name;         // on the command line and in the settings file
    std::string_view DisplayName;  // in the window and the preview
    TProgramDialect Dialect;       // how cylgen writes a program for it

    // How its reader reads a program.
    bool SemicolonComments;                  // ";" starts a comment that runs to the line's end
    bool IncrementalAxes;                    // U and W: incremental X (a diameter) and Z
    TXMode X;                                // how it takes X
    bool FeedModeKeepsFeed;                  // a feed-mode word leaves the feed in force (else it sets it to 0)
    bool FeedInNewUnits;                     // an F beside G20/G21 is in the block's new units (else the old ones)
    bool ProgramNumbers;                     // a line of "O" and digits alone is the program's number
    std::span<const TCodeMeaning> Meanings;  // the codes it reads otherwise than the common meaning

    // The controller check's rules beyond the common ones.
    TLineLimit LineLimit;
    std::size_t MaxLine;
    bool PercentLines;                        // "%" lines open and close a program; else a "%" line is refused
    std::span<const TRealtimeByte> Realtime;  // bytes acted on wherever they stand
    unsigned char InterceptedFrom;            // bytes from here to InterceptedTo never reach the reader (0: none)
    unsigned char InterceptedTo;
    std::int64_t MaxBlockNumber;               // 0: any; else N above it refused
    bool BlockNumbersFromOne;                  // N0 refused
    std::span<const std::int32_t> OnlyGCodes;  // empty: the common list; else only these G codes (times ten)
    std::span<const std::int32_t> OnlyMCodes;
    std::span<const TCodeRule> Rules;
    bool LeastIncrementInput;           // a length without a decimal point counts the least increment
    bool TurretToolWords;               // the tool word names tool and offset: T0101
    bool SpeedLimitBeforeSurfaceSpeed;  // G96 wants a G50 S limit before it (else its own D)
};

// Every profile, LinuxCNC (the default) first.
std::span<const TControllerProfile> ControllerProfiles();
const TControllerProfile& ProfileOf(TController id);
// The profile of a name as on the command line; nullptr for none.
const TControllerProfile* FindControllerProfile(std::string_view name);
// "linuxcnc, fanuc, grblhal, grbl".
std::string ControllerNameList();

// What a G code means on the controller: its own meaning where the profile gives one, else the common one.
TGMeaning MeaningOf(const TControllerProfile& profile, TGCode code);
// The code the controller writes for a meaning ("G94" or "G98" for feed per minute); empty when it has none.
std::string CodeFor(const TControllerProfile& profile, TGMeaning meaning);

// Half a unit of the last digit the profile writes a coordinate with, in millimetres or inches.
double HalfWrittenUnit(const TControllerProfile& profile, bool inches);

}  // namespace cylgen
