// Toolpath model of a two-axis lathe part program, its figures, and its safety check against the stock.
//
// READING. The program is read as text lines: the output box's text, so the user's own edits count. Each line
// is one block, read left to right:
//   - "(" starts a comment that runs to the next ")" (or to the line's end when none follows); ";" starts a
//     comment that runs to the line's end. Comments are not words.
//   - A word is a letter, in either case, followed (blanks and tabs allowed between) by a number: an optional
//     sign, digits with at most one decimal separator, optionally an exponent ("1E18", the form numbers of
//     1e18 and above are written in). The separator is the one the program was written with, and "." is
//     always read as well. A number of more than 64 characters is unreadable.
//   - Known words: N (block number), G0/G00 and G1/G01 (rapid and feed, modal), X and Z, F (modal),
//     G20/G21 (inches/millimetres), G7/G8 (X is a diameter/radius), G90/G91 (absolute/incremental),
//     G94/G95 (feed per minute/per revolution), and for the cutting time S (spindle speed, or surface speed
//     under G96), G96/G97 (constant surface speed/revolutions per minute), D in a G96 block (the spindle speed
//     limit of that G96; a G96 without D has none), M3/M4 (spindle on) and M5/M19 (spindle off). Every other
//     word (T, other M and G codes, ...) stays where it is in the text and is ignored, and so does text that
//     belongs to no word (with a note), except that:
//       * G2, G3, G33, G38.x, G73, G76, G80 to G89 leave the motion mode of G0/G1: axis words under them
//         move the tool without a move of this model, and the line gets a note;
//       * G10, G28, G30, G52, G53, G54 to G59.3, G92.1 to G92.3 move the tool or its coordinate system in ways
//         the model does not follow: no move, the tool's position becomes unknown (a note when it was known);
//       * G92 gives the tool's present position the coordinates of the block's axis words: no move.
//   - A block with an X or Z word in G0 or G1 mode is one move once both axes are known. Until then (at the
//     start, and after a code that loses the position) such blocks only make the axes they name known. The
//     move that completes the position starts, on the axes not known before it, where it ends (so the first
//     move of a program, from wherever the tool stands, has no length on them); it is marked StartKnown =
//     false.
//   - Nothing can make the reader fail, crash or take more than linear time: an unreadable word, a repeated
//     word, stray text, a negative block number, a feed move without positive feed, a number in exponent
//     form or with a decimal comma each give a note on the line (see TNoteKind) and the reading goes on.
//
// UNITS. Coordinates are radii: an X word read in diameter mode (G7) is halved. The X and Z of the model are
// in the units of the first G20/G21 the program states (when it states none: the stock's units once checked,
// millimetres before); moves after a change of units are converted into those units. Without G7/G8 before the
// first X word, X is a radius, as on a controller that has just been switched on (the line gets a note).
//
// SECTIONS. The program's own comments name its parts: "(Rapid Move to waypoint ...)" the way point,
// "(Rapid Move to start point ...)" the approach, "(Roughing Loop k )" a roughing pass, "(Finishing Cut)"
// the finishing cut, "(Header)" and "(Footer)" free lines. Each move belongs to the section of the last
// such comment before it.
//
// FIGURES. Roughing passes: the "(Roughing Loop" sections holding at least one feed move. Feed and rapid
// length: the lengths of the moves in the (Z, radius) plane. Cutting time: the sum over the feed moves of
// their length / F in feed per minute (G94); in feed per revolution (G95) of their length / (F x spindle
// speed), with the S in force while the spindle turns (M3/M4), and under constant surface speed (G96) with the
// speed the surface speed gives at each point of the move: S x 1000 / (pi x diameter) turns a minute (S in
// metres a minute; in inches S x 12 / (pi x diameter), S in feet a minute), at most the limit D. Not known
// (absent, with the reason) when a feed move has no positive F, or runs in feed per revolution without a
// spindle speed.
//
// SAFETY CHECK. The stock comes from the inputs (TGCodeInputs), read with the generator's own reader
// SafeStrToFloat, so it is the stock the generator planned for. The part is a solid of revolution, so only
// the distance from the axis counts (|X|):
//   - Turning (|start X| >= |end X|): material from the axis up to the start radius, for Z between the start
//     Z and the end Z (the "part zone"); the finished surface is the end radius. Boring: the mirror image:
//     material from the start radius outward, the finished surface at the end radius outside it.
//   - The shoulder: beyond the end Z (away from the start Z; towards the chuck when start Z >= end Z)
//     material at the start radius (turning: below, boring: outside) that no move ever removes.
//   - The moves are taken in order. A feed move removes the material it sweeps in the part zone (the surface
//     becomes the lower of itself and the tool's path). The rules, each finding naming the move's line and
//     block:
//       1. RapidThroughMaterial: a rapid move passes through material that is still there;
//       2. FeedBeyondFinishedSurface: a feed move goes beyond the finished surface inside the part zone;
//       3. FeedPastEndZ: a feed move goes past the end Z.
//     A move that touches material or a boundary without entering it is sound: "entering" means going more
//     than the tolerance (1e-4 in the model's units, more for coordinates beyond about 1e11) inside, which
//     absorbs the four-decimal rounding of the written program. Moves that start from an unknown position are
//     checked from where they are taken to start; moves with a coordinate beyond 1e100 are not checked, and
//     are counted as such (UncheckedMoves).
//   - The check's work is bounded: a program whose removed-material outline grows too complex stops the check
//     at that move with the finding CheckStopped, so no hand-edited program can make it hang.
#pragma once

#include "generator/GCode.h"
#include "generator/NumberText.h"
#include "toolpath/ControllerCheck.h"
#include "toolpath/Plausibility.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

// Millimetres in an inch, for programs that change units and stocks in the other units.
inline constexpr double MmPerInch = 25.4;

enum class TMoveKind : std::uint8_t { Rapid, Feed };

// The program part a move belongs to, from the program's own comments.
enum class TMoveSection : std::uint8_t { None, Waypoint, Approach, Roughing, Finishing };

// A point of the (Z, radius) half-plane. X is the radius (diameter words halved).
struct TPoint {
    double X = 0;
    double Z = 0;
    bool operator==(const TPoint&) const = default;
};

// Findings of the safety check, also used as bits of TMove::Findings.
enum class TFindingKind : std::uint8_t {
    RapidThroughMaterial = 1,
    FeedBeyondFinishedSurface = 2,
    FeedPastEndZ = 4,
    CheckStopped = 8,
};

inline constexpr std::int64_t NoBlockNumber = INT64_MIN;

struct TMove {
    TPoint From, To;
    double Feed = 0;                     // F in force, in the model's units (per minute or per revolution)
    std::int64_t Block = NoBlockNumber;  // N word of the line, NoBlockNumber when it has none
    std::int32_t Line = 0;               // index of the line, from 0
    std::int32_t Pass = 0;               // ordinal of the roughing pass (from 1) in a Roughing section, else 0
    TMoveKind Kind = TMoveKind::Rapid;
    TMoveSection Section = TMoveSection::None;
    bool StartKnown = true;     // false when the tool's position before the move was not (fully) known
    bool FeedPerRev = false;    // G95 in force
    std::uint8_t Findings = 0;  // TFindingKind bits set by the safety check

    bool Flagged() const { return Findings != 0; }
};

// Remarks of the reader on one line; none of them stops the reading.
enum class TNoteKind : std::uint8_t {
    UnreadableWord,       // a letter without a readable number; Code holds the letter
    RepeatedWord,         // the same axis, feed or block word twice in one block (the last counts)
    MotionNotModelled,    // G2, G3, ...: Code holds the G number times 10
    PositionLost,         // G28, G92, ...: Code holds the G number times 10
    FeedMoveWithoutFeed,  // a feed move while F is missing, zero or negative
    ExponentNumber,       // "1E18": a controller reads the E as a word of its own
    DecimalComma,         // a number with a separator other than "."
    NegativeBlockNumber,  // "N-2", as a wrapped block number gives
    RadiusModeAssumed,    // an X word before any G7/G8
    StrayText,            // characters outside comments that belong to no word
};

struct TNote {
    TNoteKind Kind;
    std::int32_t Line;  // index of the line, from 0
    std::int32_t Code = 0;
};

struct TFinding {
    TFindingKind Kind;
    std::int32_t Move;  // index into TToolpath::Moves
    std::int32_t Line;  // index of the line, from 0
    std::int64_t Block = NoBlockNumber;
};

// The stock a program is meant for, in the units of the inputs or, once checked, of the toolpath.
struct TStock {
    bool Boring = false;            // |start X| < |end X|: material outside the start radius
    bool TowardsTailstock = false;  // start Z < end Z: the shoulder lies beyond the end Z on the +Z side
    double StartR = 0, EndR = 0;    // radii (magnitudes), diameter inputs halved
    double StartZ = 0, EndZ = 0;
    bool Inches = false;
};

// Why the cutting time is not known: the first reason met.
enum class TCuttingTimeGap : std::uint8_t {
    None,
    NoPositiveFeed,  // a feed move without a positive F
    NoSpindleSpeed,  // a feed move in feed per revolution with no S or the spindle not started
};

struct TFigures {
    int RoughingPasses = 0;
    double FeedLength = 0;
    double RapidLength = 0;
    std::optional<double> CuttingMinutes;  // absent when CuttingTimeGap says why
    TCuttingTimeGap CuttingTimeGap = TCuttingTimeGap::None;
    std::size_t FeedMoves = 0;
    std::size_t RapidMoves = 0;
};

// Feed moves in a row that run with the same F word, feed mode and units: what the plausibility check judges.
struct TFeedRun {
    std::int32_t Line = 0;          // the line of the F word the first of the moves runs with, from 0
    double Feed = 0;                // F as written, in the units then in force
    bool PerRev = false;            // G95
    bool Inches = false;            // G20 in force
    std::optional<double> Minutes;  // the moves' cutting time; absent when not known
};

struct TToolpath {
    std::vector<TMove> Moves;
    std::vector<TNote> Notes;  // at most MaxNotes; NotesDropped counts the rest
    std::size_t NotesDropped = 0;
    TFigures Figures;
    std::size_t LineCount = 0;
    bool Inches = false;       // the model's units
    bool UnitsStated = false;  // the program states G20 or G21
    bool Diameter = false;     // the program gives X as a diameter: its first G7/G8 is G7
    DecimalSeparator Separator = U'.';
    std::vector<TFeedRun> FeedRuns;               // in the order of the moves
    std::int32_t UnlimitedSurfaceSpeedLine = -1;  // the first G96 without a speed limit; -1: none
    TController ReadFor = TController::LinuxCnc;  // whose words the program was read in

    // Set by whoever runs the plausibility check (BuildToolpath does).
    std::vector<TPlausibilityFinding> Plausibility;

    // Set by CheckToolpath.
    std::optional<TStock> Stock;     // in the model's units
    std::vector<TFinding> Findings;  // in the order of the moves
    bool CheckComplete = false;
    std::size_t UncheckedMoves = 0;  // moves with a coordinate too large to check (all of them for such a stock)

    // Set by whoever generated the program: the generator's error when the program stops short of its end
    // ("Floating point division by zero"); empty when the generation ran to the end.
    std::string GenerationError;
    // Set by whoever generated the program: one line for each input whose text the generator does not read as
    // written ("Feedrate "abc" is not a number; 1 is used").
    std::vector<std::string> InputNotes;

    // Set by BuildToolpath: what a controller refuses or runs in a way to look at.
    TControllerReport Controller;
    bool ControllerChecked = false;

    std::size_t FlaggedMoves() const;
};

inline constexpr std::size_t MaxNotes = 10000;

// Reads a program, its words as the controller reads them. The text form splits lines at CR LF, LF or CR.
TToolpath ReadToolpath(std::string_view text, DecimalSeparator sep, TController controller = TController::LinuxCnc);
TToolpath ReadToolpath(const std::vector<std::string>& lines, DecimalSeparator sep,
                       TController controller = TController::LinuxCnc);

// The stock the inputs describe, read as the generator reads them.
TStock StockFromInputs(const TGCodeInputs& inputs, DecimalSeparator sep);

// The work the safety check may spend (outline pieces visited or moved) before it stops with CheckStopped:
// a fraction of a second; the generator's programs need a few units per move.
inline constexpr std::size_t DefaultCheckWork = 50'000'000;

// Runs the safety check: stores the stock (converted into the toolpath's units when the program states the
// other units; when it states none, the stock's units are taken as the program's), the findings, and the
// finding bits of every move. Any earlier check's results are replaced.
void CheckToolpath(TToolpath& path, const TStock& stock, std::size_t workBudget = DefaultCheckWork);

// ReadToolpath + StockFromInputs + CheckToolpath + CheckForController + CheckPlausibility: what the preview
// does after every change. The controller check counts line lengths with the given line ends: by default as
// the program is saved, every line followed by CR LF; the command line checks a program file as it is.
TToolpath BuildToolpath(std::string_view text, const TGCodeInputs& inputs, DecimalSeparator sep,
                        TLineEnds ends = TLineEnds::CrLf, TController controller = TController::LinuxCnc);

// Texts for people. Line numbers in them count from 1.
std::string DescribeFinding(const TFinding& finding);  // "N130 (line 13): rapid move through material"
std::string FindingWhat(TFindingKind kind);            // "rapid move through material"
std::string DescribeNote(const TNote& note);           // "line 7: X given twice in one block"
// "Roughing passes: 5", "Feed length: 151.8000 mm", "Rapid length: ...", "Cutting time: ... min",
// and the safety summary.
std::vector<std::string> FigureLines(const TToolpath& path);

// "Program incomplete: Floating point division by zero." for a failed generation; empty when it ran through.
std::string IncompleteProgramText(const TToolpath& path);

// How a row of the findings list that stands beside the drawing reads.
enum class TListRowKind : std::uint8_t {
    Fine,     // "No findings"
    Unsafe,   // what is unsafe or refused: a flagged move, a failed generation, a line a controller refuses
    Finding,  // the rest of what the safety check reports: a stopped check, moves not checked, no stock to check
    Warning,  // a line a controller runs, but a user should look at
    Heading,  // the heading of the reader's notes
    Note,     // the reader's notes on text it does not understand or draw, and the count of rows left out
};
inline constexpr std::int32_t NoLine = -1;
struct TListRow {
    TListRowKind Kind;
    std::string Text;
    std::int32_t Line = NoLine;  // index of the program line the row is about, from 0
};
// The list in at most maxRows rows (at least one). A failed generation is one row that says so. Otherwise: a
// status row when there is nothing to check against, nothing checked or nothing to report ("Safety check not
// run: no stock given", "3 moves too large to check", "No findings"), then the safety check's findings, then
// the controller check's, then the plausibility check's, then the inputs not read as written, then, under a
// heading of their own, the reader's notes (without those the controller check tells better: exponent form,
// decimal comma, negative block number, feed move without feed); when they do not all fit, the last row counts
// the rest ("... and 12 more"). Only the rows shown are described, so a program with a flagged move on every
// pass costs no more than its first rows.
std::vector<TListRow> FindingRows(const TToolpath& path, std::size_t maxRows);

}  // namespace cylgen
