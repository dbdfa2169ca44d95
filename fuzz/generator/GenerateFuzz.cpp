// Any inputs: the generator either writes a program or raises one of its own errors, and never writes more
// than the pass limit allows.
#include "generator/Errors.h"
#include "generator/GCode.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace cylgen;

namespace {
struct CountingSink : TGCodeSink {
    std::size_t lines = 0;
    void Clear() override { lines = 0; }
    void Add(std::string_view) override { ++lines; }
    void Finished() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    // Fields separated by '|': the twelve texts, then flags.
    std::vector<std::string> f(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '|')
            f.emplace_back();
        else
            f.back() += static_cast<char>(data[i]);
    }
    f.resize(14);
    TGCodeInputs in;
    std::string* texts[] = {&in.LineNumberIncrement, &in.WaypointX, &in.WaypointZ,   &in.StartpointX,
                            &in.StartpointZ,         &in.EndpointX, &in.EndpointZ,   &in.ClearanceX,
                            &in.ClearanceZ,          &in.Feedrate,  &in.RoughingDOC, &in.FinishDOC};
    for (int i = 0; i < 12; ++i)
        *texts[i] = f[i];
    in.Header = {f[12]};
    const unsigned flags = f[13].empty() ? 0 : static_cast<unsigned char>(f[13][0]);
    in.NumberLines = flags & 1;
    in.Waypoint = flags & 2;
    in.Units = (flags >> 2) % 3 - 1;
    CountingSink sink;
    try {
        GenerateGCode(in, sink, (flags & 64) ? U',' : U'.');
    } catch (const Exception&) {
    }
    if (sink.lines > 20 + 5 * 100002)
        std::abort();
    return 0;
}
