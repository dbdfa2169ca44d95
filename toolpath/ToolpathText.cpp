// Texts of the toolpath model for people: the figures and the findings list.
#include "toolpath/Toolpath.h"

#include "generator/Errors.h"

#include <algorithm>

namespace cylgen {

namespace {

// Turns a toolpath into the English text people read: a block of figures and a list of findings
// cut to a number of rows. Both parts only read the path. A generation error takes precedence in
// each: the safety line then says the program is incomplete, and the findings list shrinks to one
// row holding the error. The figures use the path's own decimal separator and its unit.
std::string Number(double v, FloatPattern pattern, DecimalSeparator sep)
{
    return FormatFloat(pattern, Extended(v), sep);
}

std::string Count(std::size_t n, const char* thing)
{
    return std::to_string(n) + ' ' + thing + (n == 1 ? "" : "s");
}

// The safety check's result in one line; it never says "no findings" of what it did not check.
std::string SafetySummary(const TToolpath& path)
{
    if (!path.GenerationError.empty())
        return "Safety check: program incomplete";
    if (!path.Stock)
        return "Safety check: not run";
    const std::size_t flagged = path.FlaggedMoves();
    std::string s = "Safety check: ";
    if (flagged == 0 && path.NotFollowed == 0)
        s += "no findings";
    else if (flagged > 0)
        s += Count(flagged, "flagged move");
    // Without flagged moves nothing stands before this part, so the comma is left out: 2 flagged
    // and 1 not followed give "2 flagged moves, 1 line not checked", 0 and 1 give "1 line not
    // checked".
    if (path.NotFollowed > 0)
        s += (flagged > 0 ? ", " : "") + Count(path.NotFollowed, "line") + " not checked";
    if (!path.CheckComplete)
        s += ", check stopped";
    if (path.UncheckedMoves > 0)
        s += ", " + Count(path.UncheckedMoves, "move") + " too large to check";
    return s;
}

// A warning tied to no program line gets the kind Finding instead of Warning; an unsafe finding
// stays Unsafe with or without a line.
TListRowKind RowKind(const TFinding& f)
{
    switch (f.Severity) {
    case TSeverity::Unsafe: return TListRowKind::Unsafe;
    case TSeverity::Warning: return f.Line == NoLine ? TListRowKind::Finding : TListRowKind::Warning;
    case TSeverity::Note: break;
    }
    return TListRowKind::Note;
}

}  // namespace

std::size_t TToolpath::FlaggedMoves() const
{
    return static_cast<std::size_t>(
        std::count_if(Moves.begin(), Moves.end(), [](const TMove& m) { return m.Flagged(); }));
}

// The set-up sheet splits each line at its first ": " into caption and value, so a new line should
// keep that form.
std::vector<std::string> FigureLines(const TToolpath& path)
{
    const DecimalSeparator sep = path.Separator;
    const std::string unit = path.Inches ? " in" : " mm";
    const TFigures& f = path.Figures;
    std::vector<std::string> lines;
    lines.push_back("Roughing passes: " + std::to_string(f.RoughingPasses));
    lines.push_back("Feed length: " + Number(f.FeedLength, FloatPattern::Fixed4, sep) + unit);
    lines.push_back("Rapid length: " + Number(f.RapidLength, FloatPattern::Fixed4, sep) + unit);
    // The minutes are read only when present; otherwise the gap picks the reason, and any gap
    // other than NoSpindleSpeed is told as a missing positive feed.
    if (f.CuttingMinutes)
        lines.push_back("Cutting time: " + Number(*f.CuttingMinutes, FloatPattern::Fixed2To4, sep) + " min");
    else if (f.CuttingTimeGap == TCuttingTimeGap::NoSpindleSpeed)
        lines.push_back("Cutting time: not known (no spindle speed)");
    else
        lines.push_back("Cutting time: not known (no positive feed)");
    lines.push_back(SafetySummary(path));
    if (std::any_of(path.Moves.begin(), path.Moves.end(), [](const TMove& m) { return m.Cycle; }))
        lines.push_back("Cycles (G71, G70): the controller's own, drawn and checked as cylgen expands them, each "
                        "roughing pass in a colour of its own");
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
    // At least one row, because maxRows - 1 below is unsigned and would wrap round at 0.
    maxRows = std::max<std::size_t>(maxRows, 1);
    if (!path.GenerationError.empty())
        return {{TListRowKind::Unsafe, IncompleteProgramText(path)}};

    const std::vector<TFinding>& all = path.Findings.Items();
    const auto isNote = [](const TFinding& f) { return f.Severity == TSeverity::Note; };
    const std::size_t notes = static_cast<std::size_t>(std::count_if(all.begin(), all.end(), isNote));
    // Dropped findings have no text here but still count, so the closing "more" row includes them.
    const std::size_t items = all.size() + path.Findings.Dropped();
    if (items == 0)
        return {{TListRowKind::Fine, "No findings"}};
    const std::size_t total = items + (notes > 0 ? 1 : 0);  // with the notes' heading
    // When not everything fits, one row is kept for "... and N more". With 3 warnings, 4 notes and
    // maxRows 6, total is 8 and budget 5: 3 warnings, the heading, 1 note, then "... and 3 more".
    const std::size_t budget = total <= maxRows ? total : maxRows - 1;

    std::vector<TListRow> rows;
    rows.reserve(budget + 1);
    std::size_t listed = 0;
    // Notes are skipped in this pass and follow in a second one, so they are the first to be cut.
    for (std::size_t k = 0; rows.size() < budget && k < all.size(); ++k) {
        const TFinding& f = all[k];
        if (isNote(f))
            continue;
        rows.push_back({RowKind(f), DescribeFinding(f), f.Line});
        ++listed;
    }
    // The heading only where at least one note has room under it.
    if (notes > 0 && rows.size() + 1 < budget) {
        rows.push_back({TListRowKind::Heading, "Notes on text not read or not drawn:"});
        for (std::size_t k = 0; rows.size() < budget && k < all.size(); ++k) {
            const TFinding& f = all[k];
            if (!isNote(f))
                continue;
            rows.push_back({TListRowKind::Note, DescribeFinding(f), f.Line});
            ++listed;
        }
    }
    if (listed < items)
        rows.push_back({TListRowKind::Note, "... and " + std::to_string(items - listed) + " more"});
    return rows;
}

}  // namespace cylgen
