// The controller check: what a G-code controller will refuse in a program, or run in a way a user should look
// at, line by line, with what to change.
//
// The rules below are those of the common open lathe controller's interpreter, read as it reads a program
// file; they are the whole check for the default profile. Other dialects give the same words other meanings
// (on a Fanuc-style lathe G90 and G94 are cycles, and G7, G8 and G95 are no mode words): the check for another
// controller adds the rules of its profile (ControllerProfile.h) — its line length, the codes it refuses or
// runs in a way to look at, its block numbers, "%" lines and the characters its reader acts on anywhere — and,
// for a Fanuc-style lathe, reads G98/G99 as the feed modes, G50 as the speed limit or coordinate setting and
// U and W as incremental axes, and warns about a tool word not of the form T0101 and a length without a point.
//
// The rules:
//   - Lines end at LF; a CR is a blank. A line of 254 bytes or more, its LF counted, is refused; so is a
//     program whose first line that is not blank is "%" and that has no second "%" line or M2/M30, and a
//     program without M2 or M30 (M99 ends a main program too). Nothing after the program end is read.
//   - Outside comments ("(...)" on one line, not nested, or ";" to the line's end) blanks, tabs, CR, VT and FF
//     are dropped and letters read in either case; every other character must belong to a word: a letter and
//     its number (signs, digits, at most one "."; no exponent: "1E18" is the word 1 and the word E18). N only
//     at the start of a line (after an optional "/"), as digits without sign; U, V and W are no axes of a
//     lathe; a comma, "%", control characters and characters outside ASCII are refused.
//   - Words: each letter once per block (G and M several times, from different groups); G codes from the
//     controller's list, at most one decimal; M codes 0-9, 19, 30, 48-53, 60-68, 70-73, 98, 99 as integers;
//     no negative F, S, T, G or M; D, E, H, I, J, K, L, P, Q and R only with a code that uses them; axis words
//     only under a motion code (at the start none is in force), G10, G28, G30, G52 or G92.
//   - Feed moves (G1, or axis words under G1): a positive F in feed per minute; a positive F and a spindle
//     speed S above 0 in feed per revolution (G95); an F in the same block in inverse time (G93). A G93, G94
//     or G95 word sets F back to 0 unless the block gives one.
//   - Codes whose rules the check does not follow (arcs, canned cycles, G10, expressions, parameters, O-word
//     blocks, ...) give a warning on their line; the rest of such a line is not checked.
// Warnings are for programs the controller runs but a user should look at: a feed move with the spindle not
// started, lines after the program end.
#pragma once

#include "toolpath/ControllerProfile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

enum class TControllerFindingKind : std::uint8_t {
    Refused,  // the controller refuses the program at this line
    Warning,  // it runs the program, but a user should look
};

struct TControllerFinding {
    TControllerFindingKind Kind;
    std::int32_t Line;  // index of the line, from 0
    std::string Text;   // what is wrong and what to change, without the line
};

struct TControllerReport {
    // In line order; a finding that only repeats the one before it is left out. At most MaxControllerFindings.
    std::vector<TControllerFinding> Findings;
    std::size_t Dropped = 0;             // findings beyond that
    std::int32_t FirstRefusedLine = -1;  // where the controller stops; -1: it runs the program

    bool Refused() const { return FirstRefusedLine >= 0; }
};

inline constexpr std::size_t MaxControllerFindings = 1000;

// How the program's lines will end on the controller: as they stand in the text, or each followed by CR LF, as
// the window saves them (the line-length limit counts the CR, whether the text has it or not).
enum class TLineEnds : std::uint8_t { AsGiven, CrLf };

// The check for the given controller's rules (ControllerProfile.h); the common rules above hold for each.
TControllerReport CheckForController(std::string_view program, TLineEnds ends = TLineEnds::AsGiven,
                                     TController controller = TController::LinuxCnc);

// A G code from its number times ten: "G2", "G38.2".
std::string GCodeName(std::int32_t tenfold);

// "line 12: ..." for a refusal, "line 12: warning: ..." for a warning; lines count from 1.
std::string DescribeControllerFinding(const TControllerFinding& finding);

}  // namespace cylgen
