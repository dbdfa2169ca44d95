// The worked example every test and benchmark starts from, and the program text GenerateGCode writes.
#pragma once

#include "generator/GCode.h"
#include "generator/TextLines.h"
#include "tests/common/ListSink.h"

#include <string>
#include <vector>

namespace cylgen::test {

// A turning cut from X50 to X48 over Z 0 -> -30, numbered in steps of 10.
inline TGCodeInputs WorkedExample()
{
    TGCodeInputs in;
    in.NumberLines = true;
    in.LineNumberIncrement = "10";
    in.StartpointX = "50";
    in.EndpointX = "48";
    in.StartpointZ = "0";
    in.EndpointZ = "-30";
    in.ClearanceX = "1";
    in.ClearanceZ = "1";
    in.Feedrate = "1";
    in.RoughingDOC = "0.5";
    in.FinishDOC = "0.05";
    return in;
}

// The worked example made runnable on a controller, as the README lists it: feed per revolution, the tool and
// the spindle in the header, spindle stop and program end in the footer.
inline TGCodeInputs RunnableExample()
{
    TGCodeInputs in = WorkedExample();
    in.FeedRateMode = 1;
    in.Feedrate = "0.15";
    in.Header = {"T1 M6", "S800 M3"};
    in.Footer = {"M5", "M30"};
    return in;
}

// The program of the worked example, line for line, written out by hand rather than by the generator.
inline const std::vector<std::string> WorkedExampleLines = {
    "N10 (Start Point X50.0000 Z0.0000)",
    "N20 (End Point X48.0000 Z-30.0000)",
    "N30 (Clearances X1.00 Z1.00)",
    "N40 (Depth of Cut    Roughing:0.50    Finish:0.05)",
    "N50 (Set Absolute Units, Set Units, Set Diameter/Radius Mode, Set Feedrate Mode)",
    "N60 G90 G21 G7 G94 ",
    "N70 (Rapid Move to start point + X Clearance + Z Clearance)",
    "N80 G00 X51.0000 Z1.0000",
    "N90 F1",
    "N100 (Roughing Loop 1 )",
    "N110 G00 X50.0000 Z1.0000",
    "N120 G01 X50.0000 Z-29.9500",
    "N130 G00 X51.0000 Z-28.9500",
    "N140 G00 X51.0000 Z1.0000",
    "N150 (Roughing Loop 2 )",
    "N160 G00 X49.5000 Z1.0000",
    "N170 G01 X49.5000 Z-29.9500",
    "N180 G00 X50.5000 Z-28.9500",
    "N190 G00 X50.5000 Z1.0000",
    "N200 (Roughing Loop 3 )",
    "N210 G00 X49.0000 Z1.0000",
    "N220 G01 X49.0000 Z-29.9500",
    "N230 G00 X50.0000 Z-28.9500",
    "N240 G00 X50.0000 Z1.0000",
    "N250 (Roughing Loop 4 )",
    "N260 G00 X48.5000 Z1.0000",
    "N270 G01 X48.5000 Z-29.9500",
    "N280 G00 X49.5000 Z-28.9500",
    "N290 G00 X49.5000 Z1.0000",
    "N300 (Roughing Loop 5 )",
    "N310 G00 X48.0500 Z1.0000",
    "N320 G01 X48.0500 Z-29.9500",
    "N330 G00 X49.0500 Z-28.9500",
    "N340 G00 X49.0500 Z1.0000",
    "N350 (Finishing Cut)",
    "N360 G00 X48.0000 Z1.0000",
    "N370 G01 X48.0000 Z-30.0000",
    "N380 G01 X51.0000 Z-30.0000",
    "N390 G00 X51.0000 Z1.0000",
};

// The lines GenerateGCode writes for some inputs.
inline std::vector<std::string> ProgramLines(const TGCodeInputs& inputs, DecimalSeparator sep = U'.')
{
    TStringListSink sink;
    GenerateGCode(inputs, sink, sep);
    return sink.Lines;
}

// The same program as the output box holds it: each line followed by "\n".
inline std::string ProgramText(const TGCodeInputs& inputs, DecimalSeparator sep = U'.')
{
    return JoinBoxLines(ProgramLines(inputs, sep));
}

}  // namespace cylgen::test
