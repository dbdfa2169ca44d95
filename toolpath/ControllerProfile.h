// The controllers cylgen writes programs for, in one table: each one's name, how a program is written for it
// (the generator's dialect) and how the toolpath reader and the controller check read a program for it.
//
// The table lives here, beside the reader and the check, because it names both halves: the writing side is the
// generator's TProgramDialect, which knows nothing of the check, and the generator does not see this folder.
#pragma once

#include "generator/ProgramDialect.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cylgen {

enum class TController : std::uint8_t { LinuxCnc, Fanuc, GrblHal, Grbl };

// How the controller reads a program's words.
enum class TWordMeanings : std::uint8_t {
    LinuxCnc,    // G7/G8 diameter and radius, G90/G91 distance, G94/G95 feed modes, G98/G99 return levels
    FanucLathe,  // G-code system A: X a diameter always, G98/G99 feed modes, G90/G94 cycles, G50 S limit,
                 // U and W incremental axes
};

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

struct TControllerProfile {
    TController Id;
    std::string_view Name;         // on the command line and in the settings file
    std::string_view DisplayName;  // in the window and the preview
    TProgramDialect Dialect;       // how cylgen writes a program for it
    TWordMeanings Words;

    // The controller check's rules beyond the common ones.
    TLineLimit LineLimit;
    std::size_t MaxLine;
    bool PercentLines;                         // "%" lines open and close a program; else a "%" line is refused
    bool RealtimeCharacters;                   // "!", "~" and "?" act wherever they stand, comments included: refused
    std::int64_t MaxBlockNumber;               // 0: any; else N above it (and, for the lathe words, N0) refused
    std::span<const std::int32_t> OnlyGCodes;  // empty: the common list; else only these G codes (times ten)
    std::span<const std::int32_t> OnlyMCodes;
    std::span<const TCodeRule> Rules;
};

// Every profile, LinuxCNC (the default) first.
std::span<const TControllerProfile> ControllerProfiles();
const TControllerProfile& ProfileOf(TController id);
// The profile of a name as on the command line; nullptr for none.
const TControllerProfile* FindControllerProfile(std::string_view name);
// "linuxcnc, fanuc, grblhal, grbl".
std::string ControllerNameList();

}  // namespace cylgen
