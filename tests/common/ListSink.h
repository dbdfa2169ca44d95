// A generator output for the tests that keeps the lines in a list (the program as text: TProgramText).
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

}  // namespace cylgen::test
