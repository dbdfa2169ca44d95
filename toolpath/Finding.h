// The one kind of finding every check of a program gives, and the one way it is written for people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cylgen {

// Who found it.
enum class TFindingSource : std::uint8_t {
    Generation,    // the program stops short of its end
    Inputs,        // an input the generator does not read as written
    Safety,        // the moves against the stock, and what of them could not be followed
    Controller,    // what the controller refuses, or runs in a way to look at
    Plausibility,  // what a machinist would not mean
    Reader,        // remarks of the reader on how it took the text
};

enum class TSeverity : std::uint8_t {
    Unsafe,   // red: the program must not run as it stands
    Warning,  // it runs, but a user should look
    Note,     // how the text was taken
};

// The safety check's findings about a move; also bits of TMove::Findings. Every other finding says what it is
// in its own text.
enum class TFindingKind : std::uint8_t {
    Text = 0,
    RapidThroughMaterial = 1,
    FeedBeyondFinishedSurface = 2,
    FeedPastEndZ = 4,
    CheckStopped = 8,
    PastCentreLine = 16,
    HomeThroughMaterial = 32,
};

inline constexpr std::int64_t NoBlockNumber = INT64_MIN;
inline constexpr std::int32_t NoLine = -1;

struct TFinding {
    TFindingSource Source = TFindingSource::Safety;
    TSeverity Severity = TSeverity::Unsafe;
    TFindingKind Kind = TFindingKind::Text;
    std::int32_t Line = NoLine;          // the program line it is about, from 0
    std::int64_t Block = NoBlockNumber;  // that line's block number
    std::int32_t Move = -1;              // the move it is about, in TToolpath::Moves
    std::string Text;                    // what, without the line, for a finding of kind Text
};

// The findings of a program in one list, bounded: beyond MaxFindings they are counted, and whether one of them
// was unsafe is kept.
class TFindings {
public:
    void Add(TFinding finding);
    // Counts the finding without listing it.
    void Drop(const TFinding& finding);
    const std::vector<TFinding>& Items() const { return items_; }
    std::size_t Dropped() const { return dropped_; }
    bool Unsafe() const { return unsafe_; }
    bool Empty() const { return items_.empty() && dropped_ == 0; }
    // In the order of the lines; findings about no line first, each source in its own order otherwise.
    void Sort();
    // Takes out the findings of a source (a check run again).
    void RemoveSource(TFindingSource source);

private:
    std::vector<TFinding> items_;
    std::size_t dropped_ = 0;
    bool droppedUnsafe_ = false;
    bool unsafe_ = false;
};

inline constexpr std::size_t MaxFindings = 20000;

// What the finding says, without its line: "rapid move through material".
std::string FindingWhat(const TFinding& finding);
// The finding for people, lines counted from 1: "line 13 (N130): rapid move through material", "line 12:
// warning: ...", "line 7: note: ...", "warning: no job in the program: ...".
std::string DescribeFinding(const TFinding& finding);

}  // namespace cylgen
