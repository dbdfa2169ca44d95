// What the preview does after every regeneration and every edit of the output box: read the box's text once
// into the toolpath model and judge it by every check (BuildToolpath), paint the picture. For the worked example
// and for programs of 10 000 and 100 000 roughing passes.
#include "toolpath/Toolpath.h"

#include "generator/GCode.h"
#include "tests/common/WorkedExample.h"

#include <benchmark/benchmark.h>

#ifdef CYLGEN_BENCH_PAINT
#include "preview/ToolpathPicture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#endif

#include <map>
#include <string>

namespace {

using namespace cylgen;

// Passes: 5 (the worked example), about 10 000, 100 000 (the most a program may hold).
TGCodeInputs InputsFor(int passes)
{
    TGCodeInputs in = test::WorkedExample();
    if (passes >= 10000) {
        in.StartpointX = passes >= 100000 ? "99.999" : "100";
        in.EndpointX = "0";
        in.FinishDOC = "0";
        in.RoughingDOC = passes >= 100000 ? "0.001" : "0.01";
    }
    return in;
}

struct Program {
    TGCodeInputs Inputs;
    std::string Text;
};

const Program& ProgramFor(int passes)
{
    static std::map<int, Program> cache;
    auto it = cache.find(passes);
    if (it == cache.end()) {
        Program p;
        p.Inputs = InputsFor(passes);
        p.Text = test::ProgramText(p.Inputs);
        it = cache.emplace(passes, std::move(p)).first;
    }
    return it->second;
}

void Counters(benchmark::State& state, const TToolpath& p, const Program& prog)
{
    state.counters["passes"] = p.Figures.RoughingPasses;
    state.counters["moves"] = static_cast<double>(p.Moves.size());
    state.counters["MB"] = static_cast<double>(prog.Text.size()) / 1e6;
}

TCheckRequest Request(const Program& prog)
{
    return RequestForInputs(prog.Inputs, U'.', TController::LinuxCnc);
}

// The text read and followed, the controller check and the plausibility check: everything but the stock.
void BM_Read(benchmark::State& state)
{
    const Program& prog = ProgramFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TToolpath p = BuildToolpath(prog.Text, TCheckRequest{});
        benchmark::DoNotOptimize(p.Moves.data());
    }
    Counters(state, BuildToolpath(prog.Text, TCheckRequest{}), prog);
}

// The safety check of the moves against the stock alone.
void BM_Check(benchmark::State& state)
{
    const Program& prog = ProgramFor(static_cast<int>(state.range(0)));
    TToolpath p = BuildToolpath(prog.Text, TCheckRequest{});
    const TStock stock = StockFromInputs(prog.Inputs, U'.');
    for (auto _ : state) {
        CheckToolpath(p, stock);
        benchmark::DoNotOptimize(p.Moves.data());
    }
    if (p.FlaggedMoves() != 0)
        state.SkipWithError("the generator's program has findings");
    Counters(state, p, prog);
}

// All of it: what BuildToolpath costs the preview on every change.
void BM_Build(benchmark::State& state)
{
    const Program& prog = ProgramFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TToolpath p = BuildToolpath(prog.Text, Request(prog));
        benchmark::DoNotOptimize(p.Moves.data());
    }
    Counters(state, BuildToolpath(prog.Text, Request(prog)), prog);
}

BENCHMARK(BM_Read)->Arg(5)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)->Arg(5)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build)->Arg(5)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef CYLGEN_BENCH_PAINT
// The preview window's size.
const QSize kView(1000, 700);

void BM_Paint(benchmark::State& state)
{
    const Program& prog = ProgramFor(static_cast<int>(state.range(0)));
    const TToolpath p = BuildToolpath(prog.Text, Request(prog));
    QImage image(kView, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        PaintToolpath(painter, QRectF(0, 0, kView.width(), kView.height()), p);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    Counters(state, p, prog);
}

// Everything one keystroke costs the preview: read, check, paint.
void BM_ReadCheckPaint(benchmark::State& state)
{
    const Program& prog = ProgramFor(static_cast<int>(state.range(0)));
    QImage image(kView, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const TToolpath p = BuildToolpath(prog.Text, Request(prog));
        QPainter painter(&image);
        PaintToolpath(painter, QRectF(0, 0, kView.width(), kView.height()), p);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    Counters(state, BuildToolpath(prog.Text, Request(prog)), prog);
}

void BM_Svg(benchmark::State& state)
{
    const Program& prog = ProgramFor(static_cast<int>(state.range(0)));
    const TToolpath p = BuildToolpath(prog.Text, Request(prog));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray svg = PictureSvg(p, DefaultPictureSize);
        bytes = static_cast<std::size_t>(svg.size());
        benchmark::DoNotOptimize(svg.constData());
    }
    state.counters["svgKB"] = static_cast<double>(bytes) / 1e3;
}

BENCHMARK(BM_Paint)->Arg(5)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCheckPaint)->Arg(5)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Svg)->Arg(5)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
#ifdef CYLGEN_BENCH_PAINT
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
