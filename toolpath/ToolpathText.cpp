// Texts of the toolpath model for people: findings, notes and figures.
#include "Toolpath.h"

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
    return FormatFloat(pattern, static_cast<long double>(v), sep);
}

} // namespace

std::string FindingWhat(TFindingKind kind)
{
    switch (kind) {
    case TFindingKind::RapidThroughMaterial:
        return "rapid move through material";
    case TFindingKind::FeedBeyondFinishedSurface:
        return "feed move beyond the finished surface";
    case TFindingKind::FeedPastEndZ:
        return "feed move past the end Z";
    case TFindingKind::CheckStopped:
        return "safety check stopped here: the program is too complex to check further";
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
    case TNoteKind::UnreadableWord:
        return s + "word " + letter + " without a readable number, ignored";
    case TNoteKind::RepeatedWord:
        return s + letter + " given twice in one block; the last one counts";
    case TNoteKind::MotionNotModelled:
        if (n.Code < 0)
            return s + "X/Z without G0 or G1 in force; not drawn";
        return s + GCodeName(n.Code) + " motion is not drawn";
    case TNoteKind::PositionLost:
        return s + GCodeName(n.Code) + " leaves the tool's position unknown";
    case TNoteKind::FeedMoveWithoutFeed:
        return s + "feed move without a positive feed rate";
    case TNoteKind::ExponentNumber:
        return s + "number in exponent form, which a controller does not read";
    case TNoteKind::DecimalComma:
        return s + "decimal comma, which a controller does not read";
    case TNoteKind::NegativeBlockNumber:
        return s + "negative block number, which a controller refuses";
    case TNoteKind::RadiusModeAssumed:
        return s + "X before any G7/G8; read as a radius";
    case TNoteKind::StrayText:
        return s + "text that belongs to no word, ignored";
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
    else
        lines.push_back("Cutting time: not known (feed per revolution or no positive feed)");
    if (!path.Stock)
        lines.push_back("Safety check: not run");
    else if (path.Findings.empty())
        lines.push_back("Safety check: no findings");
    else
        lines.push_back("Safety check: " + std::to_string(path.FlaggedMoves()) + " flagged move" +
                        (path.FlaggedMoves() == 1 ? "" : "s") + (path.CheckComplete ? "" : ", check stopped"));
    return lines;
}

std::vector<TListRow> FindingRows(const TToolpath& path, std::size_t maxRows)
{
    maxRows = std::max<std::size_t>(maxRows, 1);
    // The reader's notes that the controller check tells with what to change.
    const auto covered = [&](const TNote& n) {
        return path.ControllerChecked &&
               (n.Kind == TNoteKind::ExponentNumber || n.Kind == TNoteKind::DecimalComma ||
                n.Kind == TNoteKind::NegativeBlockNumber || n.Kind == TNoteKind::FeedMoveWithoutFeed);
    };
    const std::size_t findings = path.Findings.size(), controller = path.Controller.Findings.size();
    const std::size_t notes = static_cast<std::size_t>(
        std::count_if(path.Notes.begin(), path.Notes.end(), [&](const TNote& n) { return !covered(n); }));
    const std::size_t rest = findings + controller + path.Controller.Dropped + notes + path.NotesDropped;
    const bool status = !path.Stock || rest == 0;
    const std::size_t total = (status ? 1 : 0) + rest;
    const std::size_t shown = total <= maxRows ? total : maxRows - 1;

    std::vector<TListRow> rows;
    rows.reserve(shown + 1);
    if (status && shown > 0)
        rows.push_back(path.Stock ? TListRow{TListRowKind::Fine, "No findings"}
                                  : TListRow{TListRowKind::Note, "Safety check not run: no stock given"});
    for (std::size_t k = 0; rows.size() < shown && k < findings; ++k)
        rows.push_back({TListRowKind::Finding, DescribeFinding(path.Findings[k])});
    for (std::size_t k = 0; rows.size() < shown && k < controller; ++k) {
        const TControllerFinding& f = path.Controller.Findings[k];
        rows.push_back({f.Kind == TControllerFindingKind::Refused ? TListRowKind::Refused : TListRowKind::Warning,
                        DescribeControllerFinding(f)});
    }
    for (std::size_t k = 0; rows.size() < shown && k < path.Notes.size(); ++k)
        if (!covered(path.Notes[k]))
            rows.push_back({TListRowKind::Note, DescribeNote(path.Notes[k])});
    if (rows.size() < total)
        rows.push_back({TListRowKind::Note, "... and " + std::to_string(total - rows.size()) + " more"});
    return rows;
}

} // namespace cylgen
