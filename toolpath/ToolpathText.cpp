// Texts of the toolpath model for people: findings, notes and figures.
#include "toolpath/Toolpath.h"

#include "generator/Errors.h"

#include <algorithm>

namespace cylgen {

namespace {

std::string Where(std::int32_t line, std::int64_t block)
{
    std::string s;
    if (block != NoBlockNumber) {
        s += 'N';
        s += std::to_string(block);
        s += " (line ";
        s += std::to_string(static_cast<std::int64_t>(line) + 1);
        s += ')';
    } else {
        s += "line ";
        s += std::to_string(static_cast<std::int64_t>(line) + 1);
    }
    return s;
}

std::string Number(double v, FloatPattern pattern, DecimalSeparator sep)
{
    return FormatFloat(pattern, Extended(v), sep);
}

std::string Count(std::size_t n, const char* thing)
{
    return std::to_string(n) + ' ' + thing + (n == 1 ? "" : "s");
}

std::string UncheckedText(std::size_t n)
{
    return Count(n, "move") + " too large to check";
}

// The safety check's result in one line; it never says "no findings" of what it did not check.
std::string SafetySummary(const TToolpath& path)
{
    if (!path.GenerationError.empty())
        return "Safety check: program incomplete";
    if (!path.Stock)
        return "Safety check: not run";
    std::string s = "Safety check: ";
    s += path.Findings.empty() ? std::string("no findings") : Count(path.FlaggedMoves(), "flagged move");
    if (!path.CheckComplete)
        s += ", check stopped";
    if (path.UncheckedMoves > 0)
        s += ", " + UncheckedText(path.UncheckedMoves);
    return s;
}

TListRowKind RowKind(TFindingKind kind)
{
    return kind == TFindingKind::CheckStopped ? TListRowKind::Finding : TListRowKind::Unsafe;
}

}  // namespace

std::string FindingWhat(TFindingKind kind)
{
    switch (kind) {
    case TFindingKind::RapidThroughMaterial: return "rapid move through material";
    case TFindingKind::FeedBeyondFinishedSurface: return "feed move beyond the finished surface";
    case TFindingKind::FeedPastEndZ: return "feed move past the end Z";
    case TFindingKind::CheckStopped: return "safety check stopped here: the program is too complex to check further";
    }
    return {};
}

std::string DescribeFinding(const TFinding& f)
{
    return Where(f.Line, f.Block) + ": " + FindingWhat(f.Kind);
}

std::string DescribeNote(const TNote& n)
{
    std::string s = Where(n.Line, NoBlockNumber) + ": ";
    const std::string letter(1, static_cast<char>(n.Code));
    switch (n.Kind) {
    case TNoteKind::UnreadableWord: return s + "word " + letter + " without a readable number, ignored";
    case TNoteKind::RepeatedWord: return s + letter + " given twice in one block; the last one counts";
    case TNoteKind::MotionNotModelled:
        if (n.Code < 0)
            return s + "X/Z without G0 or G1 in force; not drawn";
        return s + GCodeName(n.Code) + " motion is not drawn";
    case TNoteKind::PositionLost: return s + GCodeName(n.Code) + " leaves the tool's position unknown";
    case TNoteKind::FeedMoveWithoutFeed: return s + "feed move without a positive feed rate";
    case TNoteKind::ExponentNumber: return s + "number in exponent form, which a controller does not read";
    case TNoteKind::DecimalComma: return s + "decimal comma, which a controller does not read";
    case TNoteKind::NegativeBlockNumber: return s + "negative block number, which a controller refuses";
    case TNoteKind::RadiusModeAssumed: return s + "X before any G7/G8; read as a radius";
    case TNoteKind::StrayText: return s + "text that belongs to no word, ignored";
    }
    return s;
}

std::vector<std::string> FigureLines(const TToolpath& path)
{
    const DecimalSeparator sep = path.Separator;
    const std::string unit = path.Inches ? " in" : " mm";
    const TFigures& f = path.Figures;
    std::vector<std::string> lines;
    lines.push_back("Roughing passes: " + std::to_string(f.RoughingPasses));
    lines.push_back("Feed length: " + Number(f.FeedLength, FloatPattern::Fixed4, sep) + unit);
    lines.push_back("Rapid length: " + Number(f.RapidLength, FloatPattern::Fixed4, sep) + unit);
    if (f.CuttingMinutes)
        lines.push_back("Cutting time: " + Number(*f.CuttingMinutes, FloatPattern::Fixed2To4, sep) + " min");
    else if (f.CuttingTimeGap == TCuttingTimeGap::NoSpindleSpeed)
        lines.push_back("Cutting time: not known (no spindle speed)");
    else
        lines.push_back("Cutting time: not known (no positive feed)");
    lines.push_back(SafetySummary(path));
    return lines;
}

std::string IncompleteProgramText(const TToolpath& path)
{
    if (path.GenerationError.empty())
        return {};
    return "Program incomplete: " + ErrorBoxText(path.GenerationError);
}

std::vector<TListRow> FindingRows(const TToolpath& path, std::size_t maxRows)
{
    maxRows = std::max<std::size_t>(maxRows, 1);
    if (!path.GenerationError.empty())
        return {{TListRowKind::Unsafe, IncompleteProgramText(path)}};

    // The reader's notes that the controller check tells with what to change.
    const auto covered = [&](const TNote& n) {
        return path.ControllerChecked &&
               (n.Kind == TNoteKind::ExponentNumber || n.Kind == TNoteKind::DecimalComma ||
                n.Kind == TNoteKind::NegativeBlockNumber || n.Kind == TNoteKind::FeedMoveWithoutFeed);
    };
    const std::size_t findings = path.Findings.size();
    const std::size_t controller = path.Controller.Findings.size() + path.Controller.Dropped;
    const std::size_t plausibility = path.Plausibility.size();
    const std::size_t inputs = path.InputNotes.size();
    const std::size_t notes = static_cast<std::size_t>(std::count_if(path.Notes.begin(), path.Notes.end(),
                                                                     [&](const TNote& n) { return !covered(n); })) +
                              path.NotesDropped;
    TListRow status{TListRowKind::Fine, {}};
    if (!path.Stock)
        status = {TListRowKind::Finding, "Safety check not run: no stock given"};
    else if (path.UncheckedMoves > 0)
        status = {TListRowKind::Finding, UncheckedText(path.UncheckedMoves)};
    else if (findings + controller + plausibility + inputs + notes == 0)
        status = {TListRowKind::Fine, "No findings"};
    const std::size_t statusRows = status.Text.empty() ? 0 : 1;
    const std::size_t items = statusRows + findings + controller + plausibility + inputs + notes;
    const std::size_t total = items + (notes > 0 ? 1 : 0);  // with the notes' heading
    const std::size_t budget = total <= maxRows ? total : maxRows - 1;

    std::vector<TListRow> rows;
    rows.reserve(budget + 1);
    std::size_t listed = 0;
    if (statusRows && rows.size() < budget) {
        rows.push_back(std::move(status));
        ++listed;
    }
    for (std::size_t k = 0; rows.size() < budget && k < findings; ++k, ++listed) {
        const TFinding& f = path.Findings[k];
        rows.push_back({RowKind(f.Kind), DescribeFinding(f), f.Line});
    }
    for (std::size_t k = 0; rows.size() < budget && k < path.Controller.Findings.size(); ++k, ++listed) {
        const TControllerFinding& f = path.Controller.Findings[k];
        rows.push_back({f.Kind == TControllerFindingKind::Refused ? TListRowKind::Unsafe : TListRowKind::Warning,
                        DescribeControllerFinding(f), f.Line});
    }
    for (std::size_t k = 0; rows.size() < budget && k < plausibility; ++k, ++listed) {
        const TPlausibilityFinding& f = path.Plausibility[k];
        rows.push_back({f.Kind == TPlausibilityKind::Flagged ? TListRowKind::Unsafe : TListRowKind::Warning,
                        DescribePlausibilityFinding(f), f.Line});
    }
    for (std::size_t k = 0; rows.size() < budget && k < inputs; ++k, ++listed)
        rows.push_back({TListRowKind::Finding, path.InputNotes[k]});
    // The heading only where at least one note has room under it.
    if (notes > 0 && rows.size() + 1 < budget) {
        rows.push_back({TListRowKind::Heading, "Notes on text not read or not drawn:"});
        for (std::size_t k = 0; rows.size() < budget && k < path.Notes.size(); ++k) {
            const TNote& n = path.Notes[k];
            if (covered(n))
                continue;
            rows.push_back({TListRowKind::Note, DescribeNote(n), n.Line});
            ++listed;
        }
    }
    if (listed < items)
        rows.push_back({TListRowKind::Note, "... and " + std::to_string(items - listed) + " more"});
    return rows;
}

}  // namespace cylgen
