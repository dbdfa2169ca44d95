// Toolpath model of a two-axis lathe part program, its figures, and the checks that judge it. One entry,
// BuildToolpath, reads a program's text once and judges it by every check there is; the preview, cylgen-cli's
// --check and --check-file and the picture take what it gives and only render it.
//
// READING. The text is read into blocks once, as the controller reads it (ProgramReader.h), and the blocks'
// codes and the one modal state (ModalState.h) are shared by the controller check (ControllerCheck.h) and the
// move follower. Lines after the program's end are not followed.
//
// FOLLOWING. The move follower takes the blocks as the controller runs them and records every straight move in
// the coordinates of the job: the coordinate system in force at the program's first move (a coordinate system
// chosen or set before any move is the job's). X is a radius: an X word read in diameter mode (G7, or always on
// a controller whose X is a diameter) is halved. It follows:
//   - G0 and G1 (and axis words under them), absolute (G90) or incremental (G91, and U and W where they are
//     incremental axes);
//   - the offsets the program sets itself: G92 (and Fanuc G50 X Z) give the present position the coordinates
//     of the axis words; G92.1, G92.2 and G92.3 clear, suspend and restore those offsets; G52 sets them; G10 L2
//     and L20 set a coordinate system's offsets; G54 to G59.3 switch among them. A shift moves the later moves,
//     which are followed where they really go. An offset whose relation to the job's system only the machine
//     knows (a system the program did not set, G92.3 of offsets the program never stored) leaves the axes it
//     concerns unknown;
//   - G28 and G30: the move to the point of the axis words is a rapid like any other; then the axes named (all
//     when none is) go to the home position, which lies beyond the stock at +X +Z. Such an axis stands at home
//     until a move makes its position known again.
// At the program's start the tool's position is not known: the move that makes an axis known starts, on that
// axis, where it ends (it has no length there; the first rapid is judged by its end point).
// Whatever else decides where the tool goes is not followed and is an unsafe finding, "not checked", with the
// line and what to look at: expressions and parameters in words, parameter settings, O words (subroutines,
// loops, conditions) and M98 calls, arcs, splines, threading, probing and canned cycles, G53 moves in machine
// coordinates, cutter radius compensation (G41, G42), M72, an incremental move from an unknown position, a move
// on an axis whose offset is not known. The lathe's roughing and finishing cycles G71 and G70 are expanded into
// the moves the controller makes (RoughingCycle.h) and followed like any other; one that cannot be expanded is
// "not checked" with the reason. Tool offsets (T0101, T1 M6 G43, G43 H1) make the programmed point the
// tool's tip, as the job means it: they change nothing here.
//
// UNITS. The X and Z of the model are in the units of the first G20/G21 the program states (when it states
// none: the stock's units once checked, millimetres before); moves after a change of units are converted into
// those units. Without G7/G8 before the first X word, X is a radius, as on a controller that has just been
// switched on (a note).
//
// SECTIONS. The program's own comments name its parts (SectionComments.h): the way point, the approach, each
// roughing pass, the finishing cut, the header and footer. Each move belongs to the section of the last such
// comment before it.
//
// FIGURES. Roughing passes: the roughing sections holding at least one feed move. Feed and rapid length: the
// lengths of the moves in the (Z, radius) plane. Cutting time: the sum over the feed moves of their length / F
// in feed per minute; in feed per revolution of their length / (F x spindle speed), with the S in force while
// the spindle turns (M3/M4), and under constant surface speed (G96) with the speed the surface speed gives at
// each point of the move: S x 1000 / (pi x diameter) turns a minute (S in metres a minute; in inches S x 12 /
// (pi x diameter), S in feet a minute), at most its limit. Not known (absent, with the reason) when a feed move
// has no positive F, or runs in feed per revolution without a spindle speed.
//
// SAFETY CHECK. The stock comes from the inputs (read with the generator's own reader SafeStrToFloat, so it is
// the stock the generator planned for) or from the job the program's opening comments state. The part is a
// solid of revolution, so only the distance from the axis counts (|X|):
//   - Turning (|start X| >= |end X|): material from the axis up to the start radius, for Z between the start
//     Z and the end Z (the "part zone"); the finished surface is the end radius. Boring: the mirror image:
//     material from the start radius outward, the finished surface at the end radius outside it.
//   - The shoulder: beyond the end Z (away from the start Z; towards the chuck when start Z >= end Z)
//     material at the start radius (turning: below, boring: outside) that no move ever removes.
//   - The moves are taken in order. A feed move removes the material it sweeps in the part zone (the surface
//     becomes the lower of itself and the tool's path). The findings, each naming the move's line and block:
//       1. RapidThroughMaterial: a rapid move passes through material that is still there;
//       2. FeedBeyondFinishedSurface: a feed move goes beyond the finished surface inside the part zone;
//       3. FeedPastEndZ: a feed move goes past the end Z;
//       4. PastCentreLine: in a boring job, the tool goes past the centre line to the far side of the bore;
//       5. HomeThroughMaterial: the way between a point and the home position (outward in +X and +Z on the
//          axes that go there) holds material.
//     A move that touches material or a boundary without entering it is sound: "entering" means going more
//     than the tolerance inside: half a unit of the last digit the controller's programs are written with,
//     and the rounding of the numbers. Material left between a cut and the zone's end that is narrower than
//     the tolerance is cut with it. Moves that start from an unknown position are checked from where they are
//     taken to start; moves with a coordinate beyond 1e100 are not checked, and are counted (UncheckedMoves):
//     an unsafe finding.
//   - A job towards the tailstock takes no material on the chuck side of its start Z: the first move that goes
//     there inside the stock's radius gives a warning that a groove or the bar's end must leave room for it.
//   - The check's work is bounded: a program whose removed-material outline grows too complex stops the check
//     at that move with the finding CheckStopped, so no hand-edited program can make it hang.
//
// A program is clean only when nothing unsafe is found: every motion followed as the controller runs it, none
// of it through the stock, nothing the controller refuses, no feed a machinist would not mean.
#pragma once

#include "generator/GCode.h"
#include "generator/NumberText.h"
#include "toolpath/ControllerProfile.h"
#include "toolpath/Finding.h"
#include "toolpath/ProgramReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

enum class TMoveKind : std::uint8_t { Rapid, Feed };

// The program part a move belongs to, from the program's own comments.
enum class TMoveSection : std::uint8_t { None, Waypoint, Approach, Roughing, Finishing };

// A point of the (Z, radius) half-plane. X is the radius (diameter words halved).
struct TPoint {
    double X = 0;
    double Z = 0;
    bool operator==(const TPoint&) const = default;
};

// The axes of a move that go to or come from the home position (bits of TMove::ToHome and FromHome).
inline constexpr std::uint8_t HomeX = 1, HomeZ = 2;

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
    bool Cycle = false;         // a move of a roughing or finishing cycle (G71, G70) as the check expands it
    std::uint8_t ToHome = 0;    // axes that go from From to the home position (To is From then)
    std::uint8_t FromHome = 0;  // axes that come from the home position (From is To on them)
    std::uint8_t Findings = 0;  // TFindingKind bits set by the safety check

    bool Flagged() const { return Findings != 0; }
};

// The stock a program is meant for, in the units of the inputs or, once checked, of the toolpath.
struct TStock {
    bool Boring = false;            // |start X| < |end X|: material outside the start radius
    bool TowardsTailstock = false;  // start Z < end Z: the shoulder lies beyond the end Z on the +Z side
    double StartR = 0, EndR = 0;    // radii (magnitudes), diameter inputs halved
    double StartZ = 0, EndZ = 0;
    bool Inches = false;
    int Side = 1;  // the side of the centre line the job's X lie on: 1 for X >= 0, -1 for X < 0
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
    std::int32_t Line = 0;               // the line of the F word the first of the moves runs with, from 0
    std::int64_t Block = NoBlockNumber;  // that line's block number
    double Feed = 0;                     // F as written, in the units then in force
    bool PerRev = false;                 // feed per revolution
    bool Inches = false;                 // G20 in force
    std::optional<double> Minutes;       // the moves' cutting time; absent when not known
};

struct TToolpath {
    std::vector<TMove> Moves;
    TFigures Figures;
    std::size_t LineCount = 0;
    bool Inches = false;       // the model's units
    bool UnitsStated = false;  // the program states G20 or G21
    bool Diameter = false;     // the program gives X as a diameter: its first G7/G8 is G7, or always so
    DecimalSeparator Separator = U'.';
    std::vector<TFeedRun> FeedRuns;               // in the order of the moves
    std::int32_t UnlimitedSurfaceSpeedLine = -1;  // the first G96 without a speed limit; -1: none
    std::int64_t UnlimitedSurfaceSpeedBlock = NoBlockNumber;
    TController ReadFor = TController::LinuxCnc;  // whose words the program was read in
    std::size_t NotFollowed = 0;                  // lines whose motion the follower could not follow

    // Set by CheckToolpath.
    std::optional<TStock> Stock;  // in the model's units
    bool CheckComplete = false;
    std::size_t UncheckedMoves = 0;  // moves with a coordinate too large to check (all of them for such a stock)
    std::string StockOrigin;         // where the stock came from, said with the safety check's findings

    // Every check's findings, in the order of the lines.
    TFindings Findings;

    // The generator's error when the program stops short of its end ("Floating point division by zero");
    // empty when the generation ran to the end.
    std::string GenerationError;

    std::size_t FlaggedMoves() const;
    bool Unsafe() const { return Findings.Unsafe(); }
};

// Where the stock a program is judged by comes from.
enum class TStockFrom : std::uint8_t {
    Nowhere,          // no stock: the moves are followed but not judged against one
    Inputs,           // the inputs of the request
    ProgramComments,  // the job the program states in its opening comments (ProgramJob.h); none there: no stock
};

// What BuildToolpath is asked to judge a program by.
struct TCheckRequest {
    TController Controller = TController::LinuxCnc;
    DecimalSeparator Separator = U'.';  // the one the program and the inputs were written with
    TLineEnds Ends = TLineEnds::CrLf;   // as the window saves the program; a file is checked as it is
    TStockFrom StockFrom = TStockFrom::Nowhere;
    TGCodeInputs Inputs;                  // the stock, for TStockFrom::Inputs
    std::string StockOrigin;              // where that stock came from, for people ("the settings file ...")
    std::string GenerationError;          // the generator's error, when the program stops short of its end
    std::vector<std::string> InputNotes;  // the inputs the generator does not read as written
};

// The request the window and --check make: the stock of the inputs the program was generated from.
TCheckRequest RequestForInputs(const TGCodeInputs& inputs, DecimalSeparator sep, TController controller,
                               TLineEnds ends = TLineEnds::CrLf);

// The program read once and judged by every check: the moves, the figures and one list of findings.
TToolpath BuildToolpath(std::string_view text, const TCheckRequest& request);

// The stock the inputs describe, read as the generator reads them.
TStock StockFromInputs(const TGCodeInputs& inputs, DecimalSeparator sep);

// The work the safety check may spend (outline pieces visited or moved) before it stops with CheckStopped:
// a fraction of a second; the generator's programs need a few units per move.
inline constexpr std::size_t DefaultCheckWork = 50'000'000;

// The safety check, a stage of BuildToolpath: stores the stock (converted into the toolpath's units when the
// program states the other units; when it states none, the stock's units are taken as the program's), its
// findings, and the finding bits of every move. Any earlier safety check's results are replaced.
void CheckToolpath(TToolpath& path, const TStock& stock, std::size_t workBudget = DefaultCheckWork);

// "Roughing passes: 5", "Feed length: 151.8000 mm", "Rapid length: ...", "Cutting time: ... min",
// and the safety summary.
std::vector<std::string> FigureLines(const TToolpath& path);

// "Program incomplete: Floating point division by zero." for a failed generation; empty when it ran through.
std::string IncompleteProgramText(const TToolpath& path);

// How a row of the findings list that stands beside the drawing reads.
enum class TListRowKind : std::uint8_t {
    Fine,     // "No findings"
    Unsafe,   // what is unsafe, refused or not checked
    Finding,  // what stands for all the program: no stock to check against, an input not read as written
    Warning,  // what runs, but a user should look at
    Heading,  // the heading of the reader's notes
    Note,     // the reader's notes, and the count of rows left out
};
struct TListRow {
    TListRowKind Kind;
    std::string Text;
    std::int32_t Line = NoLine;  // index of the program line the row is about, from 0
};
// The list in at most maxRows rows (at least one): "No findings" when there is none, else the findings in the
// order of the path's list (DescribeFinding), then, under a heading of their own, the notes; when they do not
// all fit, the last row counts the rest ("... and 12 more"). Only the rows shown are described, so a program
// with a flagged move on every pass costs no more than its first rows.
std::vector<TListRow> FindingRows(const TToolpath& path, std::size_t maxRows);

}  // namespace cylgen
