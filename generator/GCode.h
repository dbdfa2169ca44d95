// The G-code program generator: one snapshot of the inputs in, the complete program out, line by line.
#pragma once

#include "generator/Inputs.h"
#include "generator/MachineSetup.h"
#include "generator/NumberText.h"
#include "generator/ProgramDialect.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

// Where the generated lines go.
class TGCodeSink {
public:
    virtual ~TGCodeSink() = default;
    virtual void Clear() = 0;
    virtual void Add(std::string_view line) = 0;  // one line, no terminator
    // The program was written whole: the last line has been added. Not called when the run fails.
    virtual void Finished() = 0;
};

// The program in its file form: every line followed by CR LF.
class TProgramText : public TGCodeSink {
public:
    std::string Text;
    void Clear() override { Text.clear(); }
    void Add(std::string_view line) override
    {
        Text += line;
        Text += "\r\n";
    }
    void Finished() override {}
};

// One line for each input whose text the run does not read as written, in reading order: a number text that
// falls back ("Feedrate "abc" is not a number; 1 is used"), one whose lenient reading drops a character that
// looks like a decimal separator ("Feedrate "1,5" is read as 15"), any character outside ASCII (an en dash
// taken for a minus sign) or anything that changes the number it shows ("2 5" read as 25, "2.000f" as 2),
// an increment that is no whole number or below 1, block numbers that pass the largest 32-bit number and
// wrap around. A lenient reading that drops only a word letter before the number or a unit after it ("X-1.5",
// "2.5mm") is what the user wrote. Then the set-up's number texts read leniently, a SpindleSpeed that a
// SurfaceSpeed makes unused and a FinishSpeed with no spindle speed to stand for. The block numbers are counted
// for the program of this set-up in this dialect.
std::vector<std::string> InputReadingNotes(const TGCodeInputs& inputs, const TMachineSetup& setup, DecimalSeparator sep,
                                           const TProgramDialect& dialect = {});
// The same without a set-up.
std::vector<std::string> InputReadingNotes(const TGCodeInputs& inputs, DecimalSeparator sep);

// Writes the whole program in the dialect: Clear, one Add per line, Finished. The number texts of the inputs
// and the set-up are read with sep; the numbers of the program are always written with ".". On failure
// (EMathError, ETooManyPasses) the exception leaves with the sink holding the lines written before it, and
// Finished not called. A job the dialect cannot be written for, or a set-up field that cannot be written
// (EProgramRefused, which says what to change), leaves the sink empty.
//
// The set-up adds, where it is given: the program number after the opening "%"; after the modal line a
// "(Machine Set-up)" comment, the dialect's safe-start words, the tool call, the spindle start and the
// coolant; the finishing speed and feed after "(Finishing Cut)"; after the footer lines (under "(Footer)",
// written then even without footer lines) coolant off, spindle stop, the return and the program end, before
// the closing "%". With nothing set the program is the one without a set-up.
void GenerateGCode(const TGCodeInputs& inputs, const TMachineSetup& setup, TGCodeSink& sink, DecimalSeparator sep,
                   const TProgramDialect& dialect = {});
// The program without a set-up.
void GenerateGCode(const TGCodeInputs& inputs, TGCodeSink& sink, DecimalSeparator sep,
                   const TProgramDialect& dialect = {});

// The lines with a block number that GenerateGCode writes (every line but "%" and the program number),
// worked out from the cut plan without writing them: all of them when the plan holds (Complete), else
// those written before it fails. A job whose modes the dialect refuses is counted as if it were written; a
// set-up field that cannot be written throws EProgramRefused, as GenerateGCode does.
struct TNumberedLines {
    std::int64_t Count = 0;
    bool Complete = false;
};
TNumberedLines CountNumberedLines(const TGCodeInputs& inputs, const TMachineSetup& setup, DecimalSeparator sep,
                                  const TProgramDialect& dialect = {});

}  // namespace cylgen
