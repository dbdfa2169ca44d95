// The findings of a program and how they are written (Finding.h).
#include "toolpath/Finding.h"

#include <algorithm>

namespace cylgen {

// Moves the finding into the list while there is room; from MaxFindings on, Drop keeps its count
// and whether it was unsafe. unsafe_ therefore speaks for listed and dropped findings alike.
void TFindings::Add(TFinding finding)
{
    if (items_.size() >= MaxFindings) {
        Drop(finding);
        return;
    }
    unsafe_ = unsafe_ || finding.Severity == TSeverity::Unsafe;
    items_.push_back(std::move(finding));
}

void TFindings::Drop(const TFinding& finding)
{
    ++dropped_;
    // Kept apart from unsafe_ because RemoveSource works unsafe_ out again from the list, where a
    // dropped finding can no longer be found.
    droppedUnsafe_ = droppedUnsafe_ || finding.Severity == TSeverity::Unsafe;
    unsafe_ = unsafe_ || droppedUnsafe_;
}

void TFindings::Sort()
{
    // The key is line, then source in enum order; the stable sort leaves findings equal in both in
    // the order they were added.
    std::stable_sort(items_.begin(), items_.end(), [](const TFinding& a, const TFinding& b) {
        const auto key = [](const TFinding& f) {
            return std::pair<std::int64_t, int>(f.Line == NoLine ? -1 : f.Line, static_cast<int>(f.Source));
        };
        return key(a) < key(b);
    });
}

void TFindings::RemoveSource(TFindingSource source)
{
    std::erase_if(items_, [&](const TFinding& f) { return f.Source == source; });
    // The source of a dropped finding is not recorded, so an unsafe one keeps the flag set
    // whichever source is removed, and dropped_ stays as it is.
    unsafe_ = droppedUnsafe_ || std::any_of(items_.begin(), items_.end(),
                                            [](const TFinding& f) { return f.Severity == TSeverity::Unsafe; });
}

std::string FindingWhat(const TFinding& f)
{
    // A value that is no single enumerator, such as two bits combined, matches no case and falls
    // through to Text.
    switch (f.Kind) {
    case TFindingKind::Text: return f.Text;
    case TFindingKind::RapidThroughMaterial: return "rapid move through material";
    case TFindingKind::FeedBeyondFinishedSurface: return "feed move beyond the finished surface";
    case TFindingKind::FeedPastEndZ: return "feed move past the end Z";
    case TFindingKind::CheckStopped: return "safety check stopped here: the program is too complex to check further";
    case TFindingKind::PastCentreLine:
        return "the tool goes past the centre line, where a boring bar meets the far side of the bore";
    case TFindingKind::HomeThroughMaterial:
        return "the way between here and the home position (outward in +X and +Z) runs through material";
    }
    return f.Text;
}

std::string DescribeFinding(const TFinding& f)
{
    std::string s;
    if (f.Line != NoLine) {
        // Widened before adding 1, so the largest 32-bit line cannot overflow.
        s = "line " + std::to_string(static_cast<std::int64_t>(f.Line) + 1);
        if (f.Block != NoBlockNumber)
            s += " (N" + std::to_string(f.Block) + ")";
        s += ": ";
    }
    if (f.Severity == TSeverity::Warning)
        s += "warning: ";
    else if (f.Severity == TSeverity::Note)
        s += "note: ";
    return s + FindingWhat(f);
}

}  // namespace cylgen
