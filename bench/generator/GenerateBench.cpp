// Lines per second of GenerateGCode for the worked example and for a 10 000-pass program, into a sink that
// only counts (the generator's own cost) and into a list of strings (what a caller that keeps lines pays).
#include "generator/GCode.h"
#include "generator/NumberText.h"
#include "tests/common/WorkedExample.h"

#include <benchmark/benchmark.h>

using namespace cylgen;
using cylgen::test::TStringListSink;

namespace {

struct CountingSink : TGCodeSink {
    std::size_t lines = 0, bytes = 0;
    void Clear() override { lines = bytes = 0; }
    void Add(std::string_view line) override
    {
        ++lines;
        bytes += line.size();
    }
    void Finished() override {}
};

// The worked example started from another diameter, which sets how many passes there are.
TGCodeInputs Example(const char* startX)
{
    TGCodeInputs in = test::WorkedExample();
    in.StartpointX = startX;
    return in;
}

template <class Sink>
void Generate(benchmark::State& state, const char* startX)
{
    const auto in = Example(startX);
    Sink sink;
    std::size_t lines = 0;
    for (auto _ : state) {
        GenerateGCode(in, sink, U'.');
        if constexpr (std::is_same_v<Sink, CountingSink>)
            lines = sink.lines;
        else
            lines = sink.Lines.size();
        benchmark::DoNotOptimize(sink);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines * state.iterations()), benchmark::Counter::kIsRate);
}

void WorkedExampleCounting(benchmark::State& s)
{
    Generate<CountingSink>(s, "50");
}
void WorkedExampleList(benchmark::State& s)
{
    Generate<TStringListSink>(s, "50");
}
// 48.05 + 10 000 depths of 0.5: 10 000 regular passes and the extra one.
void TenThousandPassesCounting(benchmark::State& s)
{
    Generate<CountingSink>(s, "5048.3");
}
void TenThousandPassesList(benchmark::State& s)
{
    Generate<TStringListSink>(s, "5048.3");
}

void FormatCoordinate(benchmark::State& state)
{
    std::string out;
    Extended v = StrToFloat("48.05", U'.');
    for (auto _ : state) {
        out.clear();
        AppendFloat(out, FloatPattern::Fixed4, v, U'.');
        v += Extended(0.5);
        benchmark::DoNotOptimize(out);
    }
}

}  // namespace

BENCHMARK(WorkedExampleCounting);
BENCHMARK(WorkedExampleList);
BENCHMARK(TenThousandPassesCounting)->Unit(benchmark::kMillisecond);
BENCHMARK(TenThousandPassesList)->Unit(benchmark::kMillisecond);
BENCHMARK(FormatCoordinate);
