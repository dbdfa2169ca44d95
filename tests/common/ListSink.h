// Generator outputs for the tests: the lines in a list, or the program's text.
#pragma once

#include "generator/GCode.h"

#include <string>
#include <string_view>
#include <vector>

namespace cylgen::test {

class TStringListSink : public TGCodeSink {
public:
    std::vector<std::string> Lines;
    int FinishedCalls = 0;
    void Clear() override { Lines.clear(); }
    void Add(std::string_view line) override { Lines.emplace_back(line); }
    void Finished() override { ++FinishedCalls; }
};

// A generator output that keeps the program in its file form, every line followed by CR LF.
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

}  // namespace cylgen::test
