// The toolpath's one entry: a program text read once, as the controller reads it, and judged by every check
// there is. The reader is ProgramReader.cpp; the checks are in ControllerCheck.cpp, MoveFollower.cpp,
// SafetyCheck.cpp and Plausibility.cpp.
#include "toolpath/Toolpath.h"

#include "toolpath/ControllerCheck.h"
#include "toolpath/ModalState.h"
#include "toolpath/MoveFollower.h"
#include "toolpath/Plausibility.h"
#include "toolpath/ProgramJob.h"

namespace cylgen {

namespace {

// A move per line that holds an X or Z at most: one allocation for the moves, which lines without an axis
// word (blank lines, comments, M codes) do not make larger.
std::size_t MoveLinesAtMost(std::string_view text)
{
    std::size_t lines = 0;
    bool axis = false;
    for (const char c : text) {
        if (c == '\n') {
            lines += axis;
            axis = false;
        } else if (c == 'X' || c == 'x' || c == 'Z' || c == 'z' || c == 'U' || c == 'u' || c == 'W' || c == 'w') {
            axis = true;
        }
    }
    return lines + axis;
}

TFinding ProgramFinding(TFindingSource source, TSeverity severity, std::string text)
{
    TFinding f;
    f.Source = source;
    f.Severity = severity;
    f.Text = std::move(text);
    return f;
}

}  // namespace

TCheckRequest RequestForInputs(const TGCodeInputs& inputs, DecimalSeparator sep, TController controller, TLineEnds ends)
{
    TCheckRequest r;
    r.Controller = controller;
    r.Separator = sep;
    r.Ends = ends;
    r.StockFrom = TStockFrom::Inputs;
    r.Inputs = inputs;
    return r;
}

TToolpath BuildToolpath(std::string_view text, const TCheckRequest& request)
{
    const TControllerProfile& profile = ProfileOf(request.Controller);
    TToolpath path;
    path.Separator = request.Separator;
    path.GenerationError = request.GenerationError;
    if (!request.GenerationError.empty())
        path.Findings.Add(ProgramFinding(TFindingSource::Generation, TSeverity::Unsafe, IncompleteProgramText(path)));
    for (const std::string& note : request.InputNotes)
        path.Findings.Add(ProgramFinding(TFindingSource::Inputs, TSeverity::Warning, note));
    path.Moves.reserve(MoveLinesAtMost(text));

    // Every line once: its block, its codes and the state they leave, handed to each check in turn.
    TProgramReader reader(text, profile, request.Separator, request.Ends);
    TControllerCheck controller(profile, path.Findings);
    TMoveFollower follower(profile, path);
    TProgramJobReader job;
    TBlockCodes codes;
    TModalState state = InitialState(profile);
    while (reader.Next()) {
        const TBlock& b = reader.Block();
        ReadCodes(b, state, profile, codes);
        const TModalState next = b.Runs() ? StateAfter(b, codes, state, profile) : state;
        const bool refused = controller.Line(b, codes, state, next, reader);
        follower.Block(b, codes, state, next, refused);
        if (request.StockFrom == TStockFrom::ProgramComments)
            job.Block(b);
        state = next;
    }
    controller.Finish(reader);
    follower.Finish(reader.LineCount());

    std::optional<TStock> stock;
    switch (request.StockFrom) {
    case TStockFrom::Inputs:
        stock = StockFromInputs(request.Inputs, request.Separator);
        path.StockOrigin = request.StockOrigin;
        break;
    case TStockFrom::ProgramComments:
        if (const std::optional<TProgramJob> stated = job.Job()) {
            stock = StockFromProgramJob(*stated, path);
            path.StockOrigin = "stock from the program's opening comments";
        } else {
            path.Findings.Add(ProgramFinding(TFindingSource::Safety, TSeverity::Warning,
                                             "no job in the program: moves not checked against the stock"));
        }
        break;
    case TStockFrom::Nowhere:
        path.Findings.Add(ProgramFinding(TFindingSource::Safety, TSeverity::Warning,
                                         "no stock given: moves not checked against the stock"));
        break;
    }
    if (stock)
        CheckToolpath(path, *stock);
    for (TFinding& f : CheckPlausibility(path))
        path.Findings.Add(std::move(f));
    path.Findings.Sort();
    return path;
}

}  // namespace cylgen
