// The G-code program generator: one snapshot of the inputs in, the complete program out, line by line.
#pragma once

#include "generator/Inputs.h"
#include "generator/NumberText.h"
#include "generator/ProgramDialect.h"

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

// One line for each input whose text the run does not read as written, in reading order: a number text that
// falls back ("Feedrate "abc" is not a number; 1 is used"), one whose lenient reading drops a character that
// looks like a decimal separator ("Feedrate "1,5" is read as 15") or any character outside ASCII (an en dash
// taken for a minus sign), an increment that is no whole number or below 1, block numbers that pass the
// largest 32-bit number and wrap around. A lenient reading that drops only other ASCII characters ("2.5mm"
// as 2.5) is what the user wrote.
std::vector<std::string> InputReadingNotes(const TGCodeInputs& inputs, DecimalSeparator sep);

// Writes the whole program in the dialect: Clear, one Add per line, Finished. The number texts of the inputs
// are read with sep; the numbers of the program are always written with ".". On failure (EMathError,
// ETooManyPasses) the exception leaves with the sink holding the lines written before it, and Finished not
// called. A job the dialect cannot be written for (EProgramRefused) leaves the sink empty.
void GenerateGCode(const TGCodeInputs& inputs, TGCodeSink& sink, DecimalSeparator sep,
                   const TProgramDialect& dialect = {});

}  // namespace cylgen
