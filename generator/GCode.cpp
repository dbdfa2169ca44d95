#include "generator/GCode.h"

#include "generator/CutPlan.h"
#include "generator/Errors.h"
#include "generator/SectionComments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace cylgen {

namespace {

using Ext = Extended;

// Every number in the program is written with ".", whatever separator the inputs are read with: a controller
// reads nothing else as a decimal point.
constexpr DecimalSeparator ProgramPoint = U'.';

// Builds one line at a time in a reused buffer: the block-number prefix, then the content.
class LineWriter {
public:
    LineWriter(TGCodeSink& sink, bool numbered, std::int32_t increment)
        : sink_(sink), numbered_(numbered), increment_(static_cast<std::uint32_t>(increment)),
          block_(static_cast<std::uint32_t>(increment))
    {
        line_.reserve(160);
    }

    // Starts a line: "N<block> " when numbering, and the block number moves on (wrapping in 32 bits).
    LineWriter& Begin()
    {
        line_.clear();
        if (numbered_) {
            line_ += 'N';
            AppendInt(line_, static_cast<std::int32_t>(block_));
            line_ += ' ';
            block_ += increment_;
        }
        return *this;
    }
    LineWriter& Text(std::string_view s)
    {
        line_ += s;
        return *this;
    }
    LineWriter& Num(FloatPattern pattern, Ext v)
    {
        AppendFloat(line_, pattern, v, ProgramPoint);
        return *this;
    }
    LineWriter& Int(std::int32_t v)
    {
        AppendInt(line_, v);
        return *this;
    }
    LineWriter& TrimTrailingBlank(bool trim)
    {
        if (trim && line_.ends_with(' '))
            line_.pop_back();
        return *this;
    }
    void End() { sink_.Add(line_); }

    void Line(std::string_view content) { Begin().Text(content).End(); }
    void Comment(std::string_view text) { Begin().Text("(").Text(text).Text(")").End(); }

private:
    TGCodeSink& sink_;
    bool numbered_;
    std::uint32_t increment_;
    std::uint32_t block_;
    std::string line_;
};

std::string Formatted(FloatPattern pattern, Ext v)
{
    std::string s;
    AppendFloat(s, pattern, v, ProgramPoint);
    return s;
}

void WriteFreeLines(LineWriter& w, std::string_view title, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    w.Comment(title);
    for (const auto& line : lines)
        w.Begin().Text(AnsiUpperCase(line)).End();
}

// How the numbers of a program are written in its dialect: coordinates, the shorter numbers of the opening
// comments, and the feed.
struct TNumberPatterns {
    FloatPattern Coordinate = FloatPattern::Fixed4;
    FloatPattern Short = FloatPattern::Fixed2To4;
    FloatPattern Feed = FloatPattern::Upto4;
};

TNumberPatterns PatternsFor(const TGCodeInputs& in, const TProgramDialect& dialect)
{
    TNumberPatterns n;
    if (in.Units == 0 && dialect.MillimetreDecimals == 3) {
        n.Coordinate = FloatPattern::Fixed3;
        n.Short = FloatPattern::Fixed2To3;
    }
    if (dialect.FeedWithPoint)
        n.Feed = n.Short;
    return n;
}

// The numbers a run reads from the inputs' texts: every input is read, whatever the check boxes say.
struct TRunNumbers {
    std::int32_t Increment = 1;
    double WayX = 0, WayZ = 0;
    double Feed = 0;
    TCutPlan Plan;  // its inputs, the distances as absolute values
};

TRunNumbers ReadNumbers(const TGCodeInputs& in, DecimalSeparator sep)
{
    const auto number = [&](std::string TGCodeInputs::*member) { return ReadInputNumber(in, member, sep); };
    TRunNumbers n;
    n.Increment = std::max(StrToIntDef(in.LineNumberIncrement, 1), 1);
    n.WayX = number(&TGCodeInputs::WaypointX);
    n.WayZ = number(&TGCodeInputs::WaypointZ);
    TCutPlan& p = n.Plan;
    p.StartX = number(&TGCodeInputs::StartpointX);
    p.StartZ = number(&TGCodeInputs::StartpointZ);
    p.EndX = number(&TGCodeInputs::EndpointX);
    p.EndZ = number(&TGCodeInputs::EndpointZ);
    p.ClearX = std::fabs(number(&TGCodeInputs::ClearanceX));
    p.ClearZ = std::fabs(number(&TGCodeInputs::ClearanceZ));
    n.Feed = number(&TGCodeInputs::Feedrate);
    p.RoughDepth = std::fabs(number(&TGCodeInputs::RoughingDOC));
    p.FinishX = std::fabs(number(&TGCodeInputs::FinishDOC));
    p.FinishZ = p.FinishX;
    return n;
}

// The opening comments restate the inputs as read, before the direction rules sign them.
void WriteInputComments(LineWriter& w, const TCutPlan& p, const TNumberPatterns& f)
{
    const FloatPattern P4 = f.Coordinate, P24 = f.Short;
    w.Begin()
        .Text("(")
        .Text(StartPointComment)
        .Text(" X")
        .Num(P4, p.StartX)
        .Text(" Z")
        .Num(P4, p.StartZ)
        .Text(")")
        .End();
    w.Begin().Text("(").Text(EndPointComment).Text(" X").Num(P4, p.EndX).Text(" Z").Num(P4, p.EndZ).Text(")").End();
    w.Begin()
        .Text("(")
        .Text(ClearancesComment)
        .Text(" X")
        .Num(P24, p.ClearX)
        .Text(" Z")
        .Num(P24, p.ClearZ)
        .Text(")")
        .End();
    w.Begin()
        .Text("(")
        .Text(DepthOfCutComment)
        .Text("    Roughing:")
        .Num(P24, p.RoughDepth)
        .Text("    Finish:")
        .Num(P24, p.FinishX)
        .Text(")")
        .End();
}

// The modes, and the way point when it is used.
void WriteSetUp(LineWriter& w, const TGCodeInputs& in, const TRunNumbers& n, const TProgramDialect& dialect,
                const TNumberPatterns& f)
{
    w.Comment(dialect.ModalComment);
    w.Begin();
    for (std::string_view word : {dialect.LeadWord, std::string_view(in.Units == 0 ? "G21" : "G20"),
                                  in.MeasurementMode == 0 ? dialect.DiameterWord : dialect.RadiusWord,
                                  in.FeedRateMode == 0 ? dialect.PerMinuteWord : dialect.PerRevolutionWord})
        if (!word.empty())
            w.Text(word).Text(" ");
    w.TrimTrailingBlank(!dialect.TrailingBlank).End();

    if (in.Waypoint) {
        w.Begin().Text("(").Text(WaypointCommentStart).Text(" to avoid work/tooling)").End();
        w.Begin().Text("G00 X").Num(f.Coordinate, n.WayX).Text(" Z").Num(f.Coordinate, n.WayZ).End();
    }
}

// The approach, the roughing passes and the finishing cut of a planned cut.
void WriteCuts(LineWriter& w, const TCutPlan& p, double feed, const TNumberPatterns& f)
{
    const FloatPattern P4 = f.Coordinate;
    // Every coordinate that is a sum stays extended until it is written. The Z words repeat on every pass,
    // so they are written once.
    const Ext approachX = static_cast<Ext>(p.StartX) + p.ClearX;
    const std::string approachZ = Formatted(P4, static_cast<Ext>(p.StartZ) + p.ClearZ);
    const std::string cutZ = Formatted(P4, static_cast<Ext>(p.EndZ) + p.FinishZ);
    const std::string retractZ = Formatted(P4, (static_cast<Ext>(p.EndZ) + p.FinishX) + p.ClearZ);

    w.Begin().Text("(").Text(ApproachCommentStart).Text(" + X Clearance + Z Clearance)").End();
    w.Begin().Text("G00 X").Num(P4, approachX).Text(" Z").Text(approachZ).End();
    w.Begin().Text("F").Num(f.Feed, feed).End();

    auto pass = [&](std::int32_t label, Ext px) {
        const Ext retractX = px + p.ClearX;
        w.Begin().Text("(").Text(RoughingCommentStart).Text(" ").Int(label).Text(" )").End();
        w.Begin().Text("G00 X").Num(P4, px).Text(" Z").Text(approachZ).End();
        w.Begin().Text("G01 X").Num(P4, px).Text(" Z").Text(cutZ).End();
        w.Begin().Text("G00 X").Num(P4, retractX).Text(" Z").Text(retractZ).End();
        w.Begin().Text("G00 X").Num(P4, retractX).Text(" Z").Text(approachZ).End();
    };
    for (std::int64_t k = 1; k <= static_cast<std::int64_t>(p.PassCount) + 1; ++k)
        pass(static_cast<std::int32_t>(k), PassX(p, static_cast<std::int32_t>(k - 1)));
    if (p.ExtraPass)
        pass(p.PassCount + 2, ExtraPassX(p));

    w.Comment(FinishingComment);
    w.Begin().Text("G00 X").Num(P4, p.EndX).Text(" Z").Text(approachZ).End();
    w.Begin().Text("G01 X").Num(P4, p.EndX).Text(" Z").Num(P4, p.EndZ).End();
    w.Begin().Text("G01 X").Num(P4, approachX).Text(" Z").Num(P4, p.EndZ).End();
    w.Begin().Text("G00 X").Num(P4, approachX).Text(" Z").Text(approachZ).End();
}

// The number of the first line whose block number passes the largest 32-bit number and so wraps around, or 0
// when the program's block numbers never do. Programs are short enough that only a large increment can reach
// that far; then the program is generated once more, only counting its lines up to that one.
std::int64_t FirstWrappedLine(const TGCodeInputs& in, std::int32_t increment, DecimalSeparator sep)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    if (!in.NumberLines)
        return 0;
    const std::int64_t first = largest / increment + 1;
    // The comments, the set-up, way-point, approach and finishing lines, five lines a pass, the free lines.
    const std::int64_t mostLines = 32 + 5 * MaxPassesWritten + static_cast<std::int64_t>(in.Header.size()) +
                                   static_cast<std::int64_t>(in.Footer.size());
    if (first > mostLines)
        return 0;
    struct Reached {};
    struct CountingSink : TGCodeSink {
        std::int64_t lines = 0, stop = 0;
        void Clear() override { lines = 0; }
        void Add(std::string_view) override
        {
            if (++lines == stop)
                throw Reached{};
        }
        void Finished() override {}
    } counter;
    counter.stop = first;
    try {
        GenerateGCode(in, counter, sep);
    } catch (const Reached&) {
        return first;
    } catch (const Exception&) {
        // A failed run wrote fewer lines than that.
    }
    return 0;
}

// The jobs the dialect cannot be written for, refused before any line is written: a mode it has no word for,
// block numbers beyond the controller's range.
void RefuseJob(const TGCodeInputs& in, DecimalSeparator sep, const TProgramDialect& dialect)
{
    if (in.MeasurementMode != 0 && !dialect.RadiusRefusal.empty())
        throw EProgramRefused(std::string(dialect.RadiusRefusal));
    if (in.MeasurementMode == 0 && !dialect.DiameterRefusal.empty())
        throw EProgramRefused(std::string(dialect.DiameterRefusal));
    if (in.FeedRateMode != 0 && !dialect.PerRevolutionRefusal.empty())
        throw EProgramRefused(std::string(dialect.PerRevolutionRefusal));
    if (!in.NumberLines || dialect.MaxBlockNumber <= 0)
        return;
    const std::int64_t increment = std::max<std::int32_t>(StrToIntDef(in.LineNumberIncrement, 1), 1);
    // The lines are counted by writing the program once without the limit; a job whose planning fails is
    // left to fail as it would.
    struct CountingSink : TGCodeSink {
        std::int64_t lines = 0;
        void Clear() override { lines = 0; }
        void Add(std::string_view) override { ++lines; }
        void Finished() override {}
    } counter;
    TProgramDialect unlimited = dialect;
    unlimited.MaxBlockNumber = 0;
    unlimited.PercentLines = false;
    try {
        GenerateGCode(in, counter, sep, unlimited);
    } catch (const Exception&) {
        return;
    }
    if (increment * counter.lines <= dialect.MaxBlockNumber)
        return;
    std::string last = "N";
    AppendInt(last, dialect.MaxBlockNumber);
    std::string message = "the block numbers would pass " + last + ", the largest the controller takes (" +
                          std::to_string(counter.lines) + " numbered lines); ";
    const std::int64_t largest = dialect.MaxBlockNumber / counter.lines;
    message += largest >= 1 ? "choose a Line Number Increment of at most " + std::to_string(largest) +
                                  " or turn Number Code Blocks off"
                            : "turn Number Code Blocks off";
    throw EProgramRefused(message);
}

}  // namespace

std::vector<std::string> InputReadingNotes(const TGCodeInputs& in, DecimalSeparator sep)
{
    std::vector<std::string> notes;
    const auto quoted = [](std::string_view name, std::string_view text) {
        return std::string(name) + " \"" + std::string(text) + "\"";
    };
    const std::int32_t increment = StrToIntDef(in.LineNumberIncrement, 1);
    if (increment != StrToIntDef(in.LineNumberIncrement, 0))
        notes.push_back(quoted("LineNumberIncrement", in.LineNumberIncrement) + " is not a whole number; 1 is used");
    else if (increment < 1)
        notes.push_back(quoted("LineNumberIncrement", in.LineNumberIncrement) + " is below 1; 1 is used");
    else if (const std::int64_t line = FirstWrappedLine(in, increment, sep); line != 0) {
        // The numbers go on in 32 bits, as the program has always numbered its lines.
        std::string wrapped = "N";
        AppendInt(wrapped,
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(increment) * static_cast<std::uint32_t>(line)));
        notes.push_back(quoted("LineNumberIncrement", in.LineNumberIncrement) +
                        " takes the block numbers past 2147483647; they wrap around from line " + std::to_string(line) +
                        " on (" + wrapped + ")");
    }
    // The number inputs in reading order, with their fallbacks.
    for (const TInputRow& row : InputRows) {
        if (row.Kind != TInputKind::Number)
            continue;
        const std::string_view name = row.Name;
        const std::string* text = &(in.*row.Text);
        const double fallback = row.FallbackValue;
        switch (HowSafeStrToFloatReads(*text, sep)) {
        case NumberTextReading::AsWritten:
        case NumberTextReading::Lenient: break;
        case NumberTextReading::SeparatorDropped:
        case NumberTextReading::OtherDropped:
            notes.push_back(quoted(name, *text) + " is read as " +
                            ShortestNumberText(SafeStrToFloat(*text, fallback, sep), sep));
            break;
        case NumberTextReading::Fallback:
            // The fallback texts are written with ".", whatever the separator: "1.0" falling back to 1 is 1.
            if (HowSafeStrToFloatReads(*text, U'.') == NumberTextReading::AsWritten &&
                SafeStrToFloat(*text, fallback, U'.') == fallback)
                break;
            notes.push_back(quoted(name, *text) + " is not a number; " + ShortestNumberText(fallback, sep) +
                            " is used");
            break;
        }
    }
    return notes;
}

void GenerateGCode(const TGCodeInputs& in, TGCodeSink& sink, DecimalSeparator sep, const TProgramDialect& dialect)
{
    const TNumberPatterns f = PatternsFor(in, dialect);

    sink.Clear();
    RefuseJob(in, sep, dialect);
    TRunNumbers n = ReadNumbers(in, sep);
    TCutPlan& p = n.Plan;

    if (dialect.PercentLines)
        sink.Add("%");
    LineWriter w(sink, in.NumberLines, n.Increment);

    WriteInputComments(w, p, f);
    ApplyDirectionRules(p);
    if (p.Boring)
        w.Comment(BoringComment);
    if (p.TowardsTailstock)
        w.Comment(TowardsTailstockComment);

    PlanPasses(p);  // the one step that can fail; the lines above stay in the sink

    WriteFreeLines(w, HeaderComment, in.Header);
    WriteSetUp(w, in, n, dialect, f);
    WriteCuts(w, p, n.Feed, f);
    WriteFreeLines(w, FooterComment, in.Footer);
    if (dialect.PercentLines)
        sink.Add("%");

    sink.Finished();
}

}  // namespace cylgen
