// One keystroke's regeneration end to end — the change event, the snapshot of the inputs, the generator, the
// program shown in Memo1 and handed to the program session — against the floor: the time Qt alone needs to
// put the same text into the same QPlainTextEdit. For the worked example (39 lines) and programs of about
// 10 000 and 100 000 roughing passes. KeystrokeWithPreview is the same keystroke with the toolpath preview
// open: the program read into the model, checked against the stock, listed, and the drawing painted.
#include "settings/Settings.h"
#include "tests/common/FormControls.h"
#include "tests/common/WorkedExample.h"
#include "ui/Application.h"
#include "ui/CylinderForm.h"
#include "ui/PreviewMenu.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace cylgen;
using cylgen::test::Controls;

namespace {

// StartpointX for a cut to X48 with a depth of cut of 0.5: the distance decides the number of passes.
struct Program {
    const char* name;
    const char* startX;
    const char* roughingDepth;
};
constexpr Program Programs[] = {
    {"worked example", "50", "0.5"},
    {"10000 passes", "5048.05", "0.5"},  // 5000 / 0.5
    // 4999.925 / 0.05 = 99 998.5: passes 0 to 99 998 and the extra one, the most a program may hold.
    {"100000 passes", "5047.975", "0.05"},
};

// The two feed rates a keystroke switches between: each keystroke changes the text of every pass's feed
// line, so every keystroke shows a new program of the same size.
constexpr const char* Feeds[] = {"1", "2"};

struct Window {
    QTemporaryDir dir;
    std::unique_ptr<TCylinderForm> form;
    bool whole = false;  // the program runs to its finishing cut: the generator refused none of it

    explicit Window(const Program& p)
    {
        TFormHooks hooks;
        hooks.SettingsPath = QDir(dir.path()).filePath(QStringLiteral("Data.ini")).toStdString();
        hooks.DecimalPoint = [] { return QStringLiteral("."); };
        TGCodeInputs in = test::WorkedExample();
        in.StartpointX = p.startX;
        in.Feedrate = Feeds[0];
        in.RoughingDOC = p.roughingDepth;
        SaveSettings(hooks.SettingsPath, in);
        form = TCylinderForm::Create(hooks);
        form->show();
        QCoreApplication::processEvents();
        whole = Controls(*form).Memo1->toPlainText().contains(QStringLiteral("(Finishing Cut)"));
    }

    // A program that stops short measures nothing: the benchmark says so instead of a figure.
    bool Whole(benchmark::State& state) const
    {
        if (!whole)
            state.SkipWithError("the program stops short of its finishing cut");
        return whole;
    }
};

void Keystroke(benchmark::State& state)
{
    const Program& p = Programs[state.range(0)];
    Window w(p);
    if (!w.Whole(state))
        return;
    std::size_t i = 0;
    for (auto _ : state) {
        Controls(*w.form).Feedrate->setText(QString::fromLatin1(Feeds[++i % 2]));
    }
    state.SetLabel(p.name);
    state.counters["lines"] = static_cast<double>(Controls(*w.form).Memo1->document()->blockCount() - 1);
}

void KeystrokeWithPreview(benchmark::State& state)
{
    const Program& p = Programs[state.range(0)];
    Window w(p);
    if (!w.Whole(state))
        return;
    AddPreviewMenu(*w.form)->trigger();
    TPreviewWindow* preview = PreviewOf(*w.form);
    preview->resize(720, 480);
    QCoreApplication::processEvents();
    std::size_t i = 0;
    for (auto _ : state) {
        Controls(*w.form).Feedrate->setText(QString::fromLatin1(Feeds[++i % 2]));
        preview->Canvas->repaint();  // painted now, not at the next turn of the event loop
    }
    state.SetLabel(p.name);
    state.counters["moves"] = static_cast<double>(preview->Toolpath().Moves.size());
}

void Floor(benchmark::State& state)
{
    const Program& p = Programs[state.range(0)];
    Window w(p);
    if (!w.Whole(state))
        return;
    // The two texts the keystrokes show, built beforehand: only the putting into the box is measured.
    QString texts[2];
    for (int k = 0; k < 2; ++k) {
        Controls(*w.form).Feedrate->setText(QString::fromLatin1(Feeds[k]));
        texts[k] = Controls(*w.form).Memo1->toPlainText();
    }
    std::size_t i = 0;
    for (auto _ : state) {
        Controls(*w.form).Memo1->setPlainText(texts[++i % 2]);
    }
    state.SetLabel(p.name);
    state.counters["lines"] = static_cast<double>(Controls(*w.form).Memo1->document()->blockCount() - 1);
}

}  // namespace

// On a shared machine single runs scatter by 10 % and more; the fastest of five runs is the figure to compare.
double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// The three cases of each, measured alike.
void Cases(benchmark::internal::Benchmark* b)
{
    b->DenseRange(0, 2)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(5)
        ->ComputeStatistics("min", Fastest)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(Keystroke)->Apply(Cases);
BENCHMARK(KeystrokeWithPreview)->Apply(Cases);
BENCHMARK(Floor)->Apply(Cases);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    SetErrorBoxPresenter([](const QString&, const QString& text) {
        std::fprintf(stderr, "error: %s\n", text.toLocal8Bit().constData());
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
