// The job a program states about itself: the opening comment lines the generator writes,
//   (Start Point X.. Z..)
//   (End Point X.. Z..)
//   (Clearances X.. Z..)
//   (Depth of Cut    Roughing:..    Finish:..)
//   (Boring)                         when the cut is a boring cut
//   (Cutting towards tailstock)      when it runs towards the tailstock
// each line possibly opened by a block number ("N10 "). They are what a program checked on its own is judged
// by: the stock the generator planned it for.
//
// Reading. The job is read from the blocks of the one reader (ProgramReader.h): a line that holds a comment
// and nothing else but its block number is a comment line. Blank lines, "%" lines and a program number before
// the first of them are passed over; the start point and end point lines must come first, in this order, and
// the lines after them are taken as long as they are one of the other four. The numbers are read with "." or
// "," as the decimal point (a program written with the window's decimal comma states its job so). A start or
// end point that cannot be read, or a "(Boring)" or "(Cutting towards tailstock)" that the points contradict
// (a boring cut whose start X lies above its end X), means the program states no job.
//
// The numbers are in the program's own units and X in its own mode: the G20/G21 and G7/G8 words of its set-up
// line (the line after the set-up comment the generator writes for a controller, "(Set Absolute Units, Set
// Units, ...)"), which the generator writes from the same inputs as the comments, whatever header lines stand
// before it; codes in a comment are no words. Where the set-up line does not state them, the first the program
// states, as the move follower takes them (without G7/G8, X is a radius).
#pragma once

#include "toolpath/ProgramReader.h"
#include "toolpath/Toolpath.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace cylgen {

struct TProgramJob {
    double StartX = 0, StartZ = 0, EndX = 0, EndZ = 0;  // as written: X in the program's own mode
    bool BoringComment = false;                         // "(Boring)" is there
    bool TowardsTailstockComment = false;               // "(Cutting towards tailstock)" is there
    std::optional<bool> Inches;                         // the set-up line's G20 (true) or G21 (false)
    std::optional<bool> Diameter;                       // the set-up line's G7 (true) or G8 (false)
};

// Reads the job from a program's blocks, one after the other.
class TProgramJobReader {
public:
    void Block(const TBlock& block);
    // The job; none when the program does not state one.
    std::optional<TProgramJob> Job() const;

private:
    enum class Step : std::uint8_t { Start, End, Rest, SetUpComment, SetUpLine, Done };
    Step step_ = Step::Start;
    bool stated_ = false;
    TProgramJob job_;
};

// The job of the program's opening comments, read as the controller's reader reads the program; none when the
// program does not state one.
std::optional<TProgramJob> ReadProgramJob(std::string_view program, TController controller = TController::LinuxCnc);

// The stock of the job, as StockFromInputs makes it from the same inputs, in the units and X mode of the
// toolpath read from the same program. Where the written points cannot tell the direction (equal once
// rounded to the comments' decimals), the comments do.
TStock StockFromProgramJob(const TProgramJob& job, const TToolpath& path);

}  // namespace cylgen
