// A program put through BuildToolpath as the tests ask for it: without a stock, or against the stock of some
// inputs; and the findings of one check picked out of the one list.
#pragma once

#include "toolpath/Toolpath.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen::test {

// The moves and findings of a program judged against no stock, its lines as they stand in the text.
inline TToolpath Followed(std::string_view text, DecimalSeparator sep = U'.',
                          TController controller = TController::LinuxCnc, TLineEnds ends = TLineEnds::AsGiven)
{
    TCheckRequest request;
    request.Controller = controller;
    request.Separator = sep;
    request.Ends = ends;
    return BuildToolpath(text, request);
}

// The program judged against the stock of the inputs, as the window judges it.
inline TToolpath Checked(std::string_view text, const TGCodeInputs& inputs, DecimalSeparator sep = U'.',
                         TController controller = TController::LinuxCnc, TLineEnds ends = TLineEnds::CrLf)
{
    return BuildToolpath(text, RequestForInputs(inputs, sep, controller, ends));
}

// The findings of one source, in the list's order.
inline std::vector<TFinding> FindingsOf(const TToolpath& path, TFindingSource source)
{
    std::vector<TFinding> out;
    for (const TFinding& f : path.Findings.Items())
        if (f.Source == source)
            out.push_back(f);
    return out;
}

// What the controller check says of a program, with the first line it refuses (-1: none).
struct ControllerVerdict {
    std::vector<TFinding> Findings;
    std::size_t Dropped = 0;
    std::int32_t FirstRefusedLine = -1;
    bool Refused() const { return FirstRefusedLine >= 0; }
};

inline ControllerVerdict ControllerCheck(std::string_view program, TLineEnds ends = TLineEnds::AsGiven,
                                         TController controller = TController::LinuxCnc)
{
    const TToolpath path = Followed(program, U'.', controller, ends);
    ControllerVerdict v;
    v.Findings = FindingsOf(path, TFindingSource::Controller);
    v.Dropped = path.Findings.Dropped();
    for (const TFinding& f : v.Findings)
        if (f.Severity == TSeverity::Unsafe && (v.FirstRefusedLine < 0 || f.Line < v.FirstRefusedLine))
            v.FirstRefusedLine = f.Line;
    return v;
}

// Lines joined as the window saves them, each followed by CR LF.
inline std::string SavedText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

}  // namespace cylgen::test
