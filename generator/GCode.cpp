#include "generator/GCode.h"

#include "generator/CutPlan.h"
#include "generator/Errors.h"
#include "generator/SectionComments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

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
    bool Numbered() const { return numbered_; }
    // The block number of the line `lines` after the next one, when numbering.
    std::int32_t BlockAfter(std::uint32_t lines) const
    {
        return static_cast<std::int32_t>(block_ + lines * increment_);
    }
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

// The header or footer lines under their comment, and after them the lines the set-up adds there.
void WriteFreeLines(LineWriter& w, std::string_view title, const std::vector<std::string>& lines,
                    const std::vector<std::string>& more)
{
    if (lines.empty() && more.empty())
        return;
    w.Comment(title);
    for (const auto& line : lines)
        w.Begin().Text(AnsiUpperCase(line)).End();
    for (const auto& line : more)
        w.Line(line);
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

// The modes, the set-up's start lines, and the way point when it is used.
void WriteSetUp(LineWriter& w, const TGCodeInputs& in, const TRunNumbers& n, const TProgramDialect& dialect,
                const TNumberPatterns& f, const std::vector<std::string>& start)
{
    w.Comment(dialect.ModalComment);
    w.Begin();
    for (std::string_view word : {dialect.RoughingCycle ? dialect.CycleLeadWord : dialect.LeadWord,
                                  std::string_view(in.Units == 0 ? "G21" : "G20"),
                                  in.MeasurementMode == 0 ? dialect.DiameterWord : dialect.RadiusWord,
                                  in.FeedRateMode == 0 ? dialect.PerMinuteWord : dialect.PerRevolutionWord})
        if (!word.empty())
            w.Text(word).Text(" ");
    w.TrimTrailingBlank(!dialect.TrailingBlank).End();
    for (const std::string& line : start)
        w.Line(line);

    if (in.Waypoint) {
        w.Begin().Text("(").Text(WaypointCommentStart).Text(" to avoid work/tooling)").End();
        w.Begin().Text("G00 X").Num(f.Coordinate, n.WayX).Text(" Z").Num(f.Coordinate, n.WayZ).End();
    }
}

// The approach, the roughing passes and the finishing cut of a planned cut, the set-up's finishing speed and
// feed before it.
void WriteCuts(LineWriter& w, const TCutPlan& p, double feed, const TNumberPatterns& f,
               const std::vector<std::string>& finishing)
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
    for (const std::string& line : finishing)
        w.Line(line);
    w.Begin().Text("G00 X").Num(P4, p.EndX).Text(" Z").Text(approachZ).End();
    w.Begin().Text("G01 X").Num(P4, p.EndX).Text(" Z").Num(P4, p.EndZ).End();
    w.Begin().Text("G01 X").Num(P4, approachX).Text(" Z").Num(P4, p.EndZ).End();
    w.Begin().Text("G00 X").Num(P4, approachX).Text(" Z").Text(approachZ).End();
}

// The approach, then the roughing and the finishing as the controller's own cycles: the profile from the start
// to the end point and out across the shoulder as the finishing cut runs, roughed at the depth of cut with the
// allowance, left at 45 degrees by the smaller clearance, and finished by the finishing cycle.
void WriteCycleCuts(LineWriter& w, const TGCodeInputs& in, const TCutPlan& p, double feed, const TNumberPatterns& f,
                    const std::vector<std::string>& finishing, TCycleWords words)
{
    const FloatPattern P4 = f.Coordinate;
    const std::string approachX = Formatted(P4, static_cast<Ext>(p.StartX) + p.ClearX);
    const std::string approachZ = Formatted(P4, static_cast<Ext>(p.StartZ) + p.ClearZ);
    const std::string endX = Formatted(P4, p.EndX), endZ = Formatted(P4, p.EndZ);
    // The cycles take the depth, the retract and LinuxCNC's allowance on the radius.
    const Ext perSide = static_cast<Ext>(in.MeasurementMode == 0 ? 2.0 : 1.0);
    const Ext depth = static_cast<Ext>(std::fabs(p.RoughDepth)) / perSide;
    const Ext retract =
        std::min(static_cast<Ext>(std::fabs(p.ClearX)) / perSide, static_cast<Ext>(std::fabs(p.ClearZ)));

    w.Begin().Text("(").Text(ApproachCommentStart).Text(" + X Clearance + Z Clearance)").End();
    w.Begin().Text("G00 X").Text(approachX).Text(" Z").Text(approachZ).End();
    w.Begin().Text("F").Num(f.Feed, feed).End();
    w.Comment(RoughingCycleComment);
    if (words == TCycleWords::OSub) {
        w.Line("O100 SUB");
        w.Begin().Text("G00 X").Text(endX).Text(" Z").Text(approachZ).End();
        w.Begin().Text("G01 X").Text(endX).Text(" Z").Text(endZ).End();
        w.Begin().Text("G01 X").Text(approachX).Text(" Z").Text(endZ).End();
        w.Line("O100 ENDSUB");
        w.Begin()
            .Text("G71 Q100 X")
            .Text(approachX)
            .Text(" Z")
            .Text(approachZ)
            .Text(" D")
            .Num(P4, static_cast<Ext>(std::fabs(p.FinishX)) / perSide)
            .Text(" I")
            .Num(P4, depth)
            .Text(" R")
            .Num(P4, retract)
            .End();
        w.Comment(FinishingComment);
        for (const std::string& line : finishing)
            w.Line(line);
        w.Begin().Text("G70 Q100 X").Text(approachX).Text(" Z").Text(approachZ).End();
    } else {
        w.Begin().Text("G71 U").Num(P4, depth).Text(" R").Num(P4, retract).End();
        // The profile's first and last block carry the numbers P and Q: the writer's own when it numbers.
        const bool numbered = w.Numbered();
        const std::int32_t p0 = numbered ? w.BlockAfter(1) : 100, q0 = numbered ? w.BlockAfter(3) : 120;
        w.Begin()
            .Text("G71 P")
            .Int(p0)
            .Text(" Q")
            .Int(q0)
            .Text(" U")
            .Num(P4, p.FinishX)
            .Text(" W")
            .Num(P4, p.FinishZ)
            .End();
        w.Begin().Text(numbered ? "" : "N100 ").Text("G00 X").Text(endX).End();
        w.Begin().Text("G01 Z").Text(endZ).End();
        w.Begin().Text(numbered ? "" : "N120 ").Text("G01 X").Text(approachX).Text(" Z").Text(endZ).End();
        w.Comment(FinishingComment);
        for (const std::string& line : finishing)
            w.Line(line);
        w.Begin().Text("G70 P").Int(p0).Text(" Q").Int(q0).End();
    }
    w.Begin().Text("G00 X").Text(approachX).Text(" Z").Text(approachZ).End();
}

// The lines the machine set-up adds, in the dialect's words: the program number, the start after the modal line
// (the safe start, the tool call, the spindle, the coolant), the finishing speed and feed, and the end after the
// footer lines (coolant off, spindle stop, the return, the program end).
struct TSetupLines {
    std::string ProgramNumber;  // empty: none
    std::vector<std::string> Start, Finishing, End;
};

// The opening comment of the start lines.
constexpr std::string_view SetupComment = "(Machine Set-up)";

// A speed word's number: a whole number, as every controller takes an S (a Fanuc-style control refuses a
// decimal point there).
std::string SpeedText(double v)
{
    return Formatted(FloatPattern::Upto4, static_cast<Ext>(std::round(v)));
}

std::string Quoted(std::string_view name, std::string_view text)
{
    return std::string(name) + " \"" + std::string(text) + "\"";
}

// The set-up's numbers as the run reads them, each checked: a field that is given must hold what its words
// need, or the program is refused, saying which field to correct.
class SetupReader {
public:
    SetupReader(const TMachineSetup& setup, DecimalSeparator sep) : setup_(setup), sep_(sep) {}

    // A number field: none when empty.
    std::optional<double> Number(std::string TMachineSetup::*member, std::string_view name) const
    {
        const std::string& text = setup_.*member;
        if (text.empty())
            return std::nullopt;
        if (HowSafeStrToFloatReads(text, sep_) == NumberTextReading::Fallback)
            throw EProgramRefused(Quoted(name, text) + " is not a number: correct it or leave it empty");
        return SafeStrToFloat(text, 0, sep_);
    }
    // A speed: above 0.
    std::optional<double> Speed(std::string TMachineSetup::*member, std::string_view name) const
    {
        const std::optional<double> v = Number(member, name);
        if (v && !(*v > 0))
            throw EProgramRefused(Quoted(name, setup_.*member) + " is no speed: give one above 0, or leave it empty");
        return v;
    }
    // A whole number from 1 to `most` (0: any).
    std::optional<std::int32_t> Whole(std::string TMachineSetup::*member, std::string_view name, std::int32_t most,
                                      std::string_view what) const
    {
        const std::string& text = setup_.*member;
        if (text.empty())
            return std::nullopt;
        const std::int32_t v = StrToIntDef(text, 0);
        if (v < 1 || v != StrToIntDef(text, 1) || (most > 0 && v > most))
            throw EProgramRefused(Quoted(name, text) + " is no " + std::string(what) + ": give a whole number from 1" +
                                  (most > 0 ? " to " + std::to_string(most) : std::string(" up")) +
                                  ", or leave it empty");
        return v;
    }

private:
    const TMachineSetup& setup_;
    DecimalSeparator sep_;
};

std::string TwoDigits(std::int32_t v)
{
    return std::string(v < 10 ? "0" : "") + std::to_string(v);
}

// Without constant surface speed: the rpm that gives the surface speed at the largest diameter cut, held at
// the limit, and the comment that says so.
void SurfaceSpeedAsRpm(std::vector<std::string>& lines, std::string_view wordsBefore, double surface,
                       std::optional<double> limit, const TRunNumbers& n, const TGCodeInputs& in,
                       const TNumberPatterns& f, std::string_view after)
{
    const double largest = std::max(std::fabs(n.Plan.StartX), std::fabs(n.Plan.EndX));
    const double diameter = in.MeasurementMode == 0 ? largest : 2 * largest;
    // Metres a minute at a diameter in millimetres; feet a minute at one in inches.
    const double perTurn = std::numbers::pi * diameter / (in.Units == 0 ? 1000.0 : 12.0);
    const bool known = perTurn > 0 && std::isfinite(perTurn);
    if (!known && !limit)
        throw EProgramRefused(
            "the controller has no constant surface speed, so the spindle speed is worked out at the largest "
            "diameter cut, and that is 0: give a SpindleSpeed, or a MaxSpindleSpeed");
    const double rpm = known ? surface / perTurn : *limit;
    const bool held = limit && rpm > *limit;
    std::string comment = "(No constant surface speed: " + Formatted(FloatPattern::Upto4, surface) +
                          (in.Units == 0 ? " m/min" : " ft/min") + " at the largest diameter, " +
                          Formatted(f.Coordinate, diameter) + ", is " + SpeedText(rpm) + " rpm";
    if (held)
        comment += ", held at " + SpeedText(*limit);
    lines.push_back(comment + ")");
    std::string words(wordsBefore);
    words += (words.empty() ? "S" : " S") + SpeedText(held ? *limit : rpm);
    if (!after.empty())
        words += " " + std::string(after);
    lines.push_back(words);
}

TSetupLines SetupLinesFor(const TGCodeInputs& in, const TMachineSetup& setup, const TRunNumbers& n,
                          DecimalSeparator sep, const TProgramDialect& dialect, const TNumberPatterns& f)
{
    TSetupLines lines;
    if (IsEmptySetup(setup))
        return lines;
    const TSetupDialect& d = dialect.Setup;
    const SetupReader r(setup, sep);

    if (d.ProgramNumber) {
        if (const std::optional<std::int32_t> number =
                r.Whole(&TMachineSetup::ProgramNumber, "ProgramNumber", 9999, "program number")) {
            std::string text = std::to_string(*number);
            lines.ProgramNumber = "O" + std::string(4 - text.size(), '0') + text;
        }
    }

    // The start.
    std::vector<std::string> start;
    if (const std::optional<std::int32_t> tool =
            r.Whole(&TMachineSetup::ToolNumber, "ToolNumber", d.MaxToolNumber, "tool number")) {
        const std::int32_t offset =
            r.Whole(&TMachineSetup::ToolOffset, "ToolOffset", d.MaxToolNumber, "offset number").value_or(*tool);
        switch (d.ToolCall) {
        case TToolCall::ToolChange:
            start.push_back("T" + std::to_string(*tool) + " M6 G43" +
                            (offset != *tool ? " H" + std::to_string(offset) : std::string()));
            break;
        case TToolCall::Turret: start.push_back("T" + TwoDigits(*tool) + TwoDigits(offset)); break;
        case TToolCall::Pause:
            start.push_back("(Change to tool " + std::to_string(*tool) +
                            (offset != *tool ? ", offset " + std::to_string(offset) : std::string()) +
                            ", then press cycle start)");
            start.push_back("M0");
            break;
        }
    }
    const std::optional<double> surface = r.Speed(&TMachineSetup::SurfaceSpeed, "SurfaceSpeed");
    const std::optional<double> fixed = surface ? std::nullopt : r.Speed(&TMachineSetup::SpindleSpeed, "SpindleSpeed");
    const std::optional<double> limit =
        surface ? r.Speed(&TMachineSetup::MaxSpindleSpeed, "MaxSpindleSpeed") : std::nullopt;
    const std::string direction = setup.SpindleDirection == static_cast<int>(TSpindleDirection::Reverse) ? "M4" : "M3";
    const std::string fixedWord = d.FixedSpeedWord.empty() ? "" : std::string(d.FixedSpeedWord) + " ";
    if (surface) {
        switch (d.SurfaceSpeed) {
        case TSurfaceSpeedWords::LimitInBlock:
            start.push_back("G96" + (limit ? " D" + SpeedText(*limit) : std::string()) + " S" + SpeedText(*surface) +
                            " " + direction);
            break;
        case TSurfaceSpeedWords::LimitBefore:
            if (limit)
                start.push_back("G50 S" + SpeedText(*limit));
            start.push_back("G96 S" + SpeedText(*surface) + " " + direction);
            break;
        case TSurfaceSpeedWords::AsRpm:
            SurfaceSpeedAsRpm(start, d.FixedSpeedWord, *surface, limit, n, in, f, direction);
            break;
        }
    } else if (fixed) {
        start.push_back(fixedWord + "S" + SpeedText(*fixed) + " " + direction);
    }
    const auto coolant = static_cast<TCoolant>(setup.Coolant);
    if (coolant == TCoolant::Mist && !d.MistRefusal.empty())
        throw EProgramRefused(std::string(d.MistRefusal));
    if (coolant == TCoolant::Flood || coolant == TCoolant::Mist)
        start.push_back(coolant == TCoolant::Flood ? "M8" : "M7");
    if (!start.empty()) {
        lines.Start.emplace_back(SetupComment);
        if (!d.SafeStart.empty())
            lines.Start.emplace_back(d.SafeStart);
        lines.Start.insert(lines.Start.end(), start.begin(), start.end());
    }

    // The finishing cut's speed and feed; a finishing speed needs a spindle speed to stand for.
    if (const std::optional<double> speed = r.Speed(&TMachineSetup::FinishSpeed, "FinishSpeed"); speed && surface) {
        if (d.SurfaceSpeed == TSurfaceSpeedWords::AsRpm)
            SurfaceSpeedAsRpm(lines.Finishing, "", *speed, limit, n, in, f, "");
        else
            lines.Finishing.push_back("S" + SpeedText(*speed));
    } else if (speed && fixed) {
        lines.Finishing.push_back("S" + SpeedText(*speed));
    }
    if (const std::optional<double> feed = r.Number(&TMachineSetup::FinishFeedrate, "FinishFeedrate"))
        lines.Finishing.push_back("F" + Formatted(f.Feed, *feed));

    // The end: away from the work first, X when turning, Z when boring.
    if (coolant == TCoolant::Flood || coolant == TCoolant::Mist)
        lines.End.emplace_back("M9");
    if (surface || fixed)
        lines.End.emplace_back("M5");
    const bool boring = n.Plan.StartX < n.Plan.EndX;
    switch (static_cast<TReturn>(setup.Return)) {
    case TReturn::Home:
    case TReturn::SecondHome: {
        const std::string code = setup.Return == static_cast<int>(TReturn::Home) ? "G28" : "G30";
        if (d.IncrementalAxisWords) {
            lines.End.push_back(code + (boring ? " W0." : " U0."));
            lines.End.push_back(code + (boring ? " U0." : " W0."));
        } else {
            lines.End.push_back("G91 " + code + (boring ? " Z0" : " X0"));
            lines.End.push_back(code + (boring ? " X0" : " Z0"));
            lines.End.emplace_back("G90");
        }
        break;
    }
    case TReturn::Park: {
        const std::optional<double> x = r.Number(&TMachineSetup::ParkX, "ParkX");
        const std::optional<double> z = r.Number(&TMachineSetup::ParkZ, "ParkZ");
        if (!x || !z)
            throw EProgramRefused("the tool returns to the park position at the end: give ParkX and ParkZ");
        const std::string xMove = "G00 X" + Formatted(f.Coordinate, *x), zMove = "G00 Z" + Formatted(f.Coordinate, *z);
        lines.End.push_back(boring ? zMove : xMove);
        lines.End.push_back(boring ? xMove : zMove);
        break;
    }
    case TReturn::None: break;
    }
    if (setup.ProgramEnd)
        lines.End.emplace_back("M30");
    return lines;
}

// The numbered lines of a run, worked out from its cut plan rather than written: `p` with the direction rules
// applied and, when `complete`, its passes planned; else the plan failed and the lines are those written before.
std::int64_t NumberedLines(const TGCodeInputs& in, const TCutPlan& p, bool complete, const TSetupLines& s,
                           const TProgramDialect& dialect)
{
    // The opening comments, "(Boring)" and "(Cutting towards tailstock)".
    std::int64_t lines = 4 + (p.Boring ? 1 : 0) + (p.TowardsTailstock ? 1 : 0);
    if (!complete)
        return lines;
    const auto freeLines = [](std::size_t count, std::size_t more) {
        return count + more > 0 ? static_cast<std::int64_t>(1 + count + more) : 0;
    };
    lines += freeLines(in.Header.size(), 0);
    lines += 2 + static_cast<std::int64_t>(s.Start.size());  // the modal comment and line, the set-up's start
    lines += in.Waypoint ? 2 : 0;                            // the way point's comment and move
    lines += 3;                                              // the approach's comment and move, the feed
    if (!dialect.RoughingCycle) {
        lines += 5 * PassesWritten(p);                               // five lines a roughing pass
        lines += 5 + static_cast<std::int64_t>(s.Finishing.size());  // the finishing cut
    } else {
        // The cycles' comment, their blocks and profile, the finishing comment, the way back.
        lines += (dialect.CycleWords == TCycleWords::OSub ? 8 : 7) + static_cast<std::int64_t>(s.Finishing.size());
        lines += 2;
    }
    lines += freeLines(in.Footer.size(), s.End.size());
    return lines;
}

// The plan of a run with the direction rules applied and its passes planned; the planning's failure, if it fails.
std::exception_ptr PlanCuts(const TRunNumbers& n, TCutPlan& p)
{
    p = n.Plan;
    ApplyDirectionRules(p);
    try {
        PlanPasses(p);
    } catch (const Exception&) {
        return std::current_exception();
    }
    return nullptr;
}

// The same, planning the run's passes itself.
std::int64_t NumberedLines(const TGCodeInputs& in, const TRunNumbers& n, const TSetupLines& s,
                           const TProgramDialect& dialect, bool& complete)
{
    TCutPlan p;
    complete = PlanCuts(n, p) == nullptr;
    return NumberedLines(in, p, complete, s, dialect);
}

// The number of the first numbered line whose block number passes the largest 32-bit number and so wraps
// around, or 0 when the program's block numbers never do.
std::int64_t FirstWrappedLine(const TGCodeInputs& in, const TRunNumbers& n, const TSetupLines& s,
                              const TProgramDialect& dialect, std::int32_t increment)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    if (!in.NumberLines)
        return 0;
    const std::int64_t first = largest / increment + 1;
    bool complete = false;
    return first <= NumberedLines(in, n, s, dialect, complete) ? first : 0;
}

// The jobs the dialect has no words for, refused before any line is written.
void RefuseModes(const TGCodeInputs& in, const TProgramDialect& dialect)
{
    if (in.MeasurementMode != 0 && !dialect.RadiusRefusal.empty())
        throw EProgramRefused(std::string(dialect.RadiusRefusal));
    if (in.MeasurementMode == 0 && !dialect.DiameterRefusal.empty())
        throw EProgramRefused(std::string(dialect.DiameterRefusal));
    if (in.FeedRateMode != 0 && !dialect.PerRevolutionRefusal.empty())
        throw EProgramRefused(std::string(dialect.PerRevolutionRefusal));
    if (dialect.RoughingCycle && dialect.CycleWords == TCycleWords::None)
        throw EProgramRefused("the controller has no roughing cycle: write the roughing as moves");
}

// Block numbers beyond the controller's range, refused before any line is written. A job whose planning
// fails is left to fail as it would.
void RefuseBlockNumbers(const TGCodeInputs& in, const TRunNumbers& n, const TCutPlan& planned, bool complete,
                        const TSetupLines& s, const TProgramDialect& dialect)
{
    if (!in.NumberLines || dialect.MaxBlockNumber <= 0 || !complete)
        return;
    const std::int64_t lines = NumberedLines(in, planned, complete, s, dialect);
    if (n.Increment * lines <= dialect.MaxBlockNumber)
        return;
    std::string last = "N";
    AppendInt(last, dialect.MaxBlockNumber);
    std::string message = "the block numbers would pass " + last + ", the largest the controller takes (" +
                          std::to_string(lines) + " numbered lines); ";
    const std::int64_t largest = dialect.MaxBlockNumber / lines;
    message += largest >= 1 ? "choose a Line Number Increment of at most " + std::to_string(largest) +
                                  " or turn Number Code Blocks off"
                            : "turn Number Code Blocks off";
    throw EProgramRefused(message);
}

// A note for a number text not read as written, or none.
std::optional<std::string> ReadingNote(std::string_view name, const std::string& text, double fallback,
                                       DecimalSeparator sep)
{
    switch (HowSafeStrToFloatReads(text, sep)) {
    case NumberTextReading::AsWritten: return std::nullopt;
    case NumberTextReading::Lenient:
        // A unit after the number, a word letter before it: the number the text shows.
        if (ShowsItsNumber(text, sep))
            return std::nullopt;
        [[fallthrough]];
    case NumberTextReading::SeparatorDropped:
    case NumberTextReading::OtherDropped:
        return Quoted(name, text) + " is read as " + ShortestNumberText(SafeStrToFloat(text, fallback, sep), sep);
    case NumberTextReading::Fallback:
        // The fallback texts are written with ".", whatever the separator: "1.0" falling back to 1 is 1.
        if (HowSafeStrToFloatReads(text, U'.') == NumberTextReading::AsWritten &&
            SafeStrToFloat(text, fallback, U'.') == fallback)
            return std::nullopt;
        return Quoted(name, text) + " is not a number; " + ShortestNumberText(fallback, sep) + " is used";
    }
    return std::nullopt;
}

// The set-up's notes: texts read leniently, and what a field given does not do.
void SetupReadingNotes(const TMachineSetup& setup, DecimalSeparator sep, std::vector<std::string>& notes)
{
    for (const TSetupRow& row : SetupRows) {
        // A check box or a choice has no text.
        if (row.Kind != TInputKind::Number)
            continue;
        const std::string& text = setup.*row.Text;
        // A set-up number that is no number refuses the program, which says so.
        if (text.empty() || HowSafeStrToFloatReads(text, sep) == NumberTextReading::Fallback)
            continue;
        if (std::optional<std::string> note = ReadingNote(row.Name, text, 0, sep))
            notes.push_back(std::move(*note));
    }
    if (!setup.SurfaceSpeed.empty() && !setup.SpindleSpeed.empty())
        notes.push_back(Quoted("SpindleSpeed", setup.SpindleSpeed) + " is not used: a SurfaceSpeed is given");
    if (!setup.FinishSpeed.empty() && setup.SurfaceSpeed.empty() && setup.SpindleSpeed.empty())
        notes.push_back(Quoted("FinishSpeed", setup.FinishSpeed) +
                        " is not used: no SpindleSpeed or SurfaceSpeed starts the spindle");
}

}  // namespace

std::vector<std::string> InputReadingNotes(const TGCodeInputs& in, const TMachineSetup& setup, DecimalSeparator sep,
                                           const TProgramDialect& dialect)
{
    std::vector<std::string> notes;
    const std::int32_t increment = StrToIntDef(in.LineNumberIncrement, 1);
    if (increment != StrToIntDef(in.LineNumberIncrement, 0)) {
        notes.push_back(Quoted("LineNumberIncrement", in.LineNumberIncrement) + " is not a whole number; 1 is used");
    } else if (increment < 1) {
        notes.push_back(Quoted("LineNumberIncrement", in.LineNumberIncrement) + " is below 1; 1 is used");
    } else {
        const TRunNumbers n = ReadNumbers(in, sep);
        TSetupLines s;
        try {
            s = SetupLinesFor(in, setup, n, sep, dialect, PatternsFor(in, dialect));
        } catch (const EProgramRefused&) {
            // The program is refused as a whole, and says why.
        }
        if (const std::int64_t line = FirstWrappedLine(in, n, s, dialect, increment); line != 0) {
            // The numbers go on in 32 bits, as the program has always numbered its lines.
            std::string wrapped = "N";
            AppendInt(wrapped, static_cast<std::int32_t>(static_cast<std::uint32_t>(increment) *
                                                         static_cast<std::uint32_t>(line)));
            notes.push_back(Quoted("LineNumberIncrement", in.LineNumberIncrement) +
                            " takes the block numbers past 2147483647; they wrap around from line " +
                            std::to_string(line) + " on (" + wrapped + ")");
        }
    }
    // The number inputs in reading order, with their fallbacks.
    for (const TInputRow& row : InputRows)
        if (row.Kind == TInputKind::Number)
            if (std::optional<std::string> note = ReadingNote(row.Name, in.*row.Text, row.FallbackValue, sep))
                notes.push_back(std::move(*note));
    SetupReadingNotes(setup, sep, notes);
    return notes;
}

std::vector<std::string> InputReadingNotes(const TGCodeInputs& inputs, DecimalSeparator sep)
{
    return InputReadingNotes(inputs, TMachineSetup{}, sep);
}

void GenerateGCode(const TGCodeInputs& in, const TMachineSetup& setup, TGCodeSink& sink, DecimalSeparator sep,
                   const TProgramDialect& dialect)
{
    const TNumberPatterns f = PatternsFor(in, dialect);

    sink.Clear();
    RefuseModes(in, dialect);
    TRunNumbers n = ReadNumbers(in, sep);
    const TSetupLines s = SetupLinesFor(in, setup, n, sep, dialect, f);
    // The passes are planned once, before any line is written, for the block numbers' count and the cuts.
    TCutPlan p;
    const std::exception_ptr planFailure = PlanCuts(n, p);
    RefuseBlockNumbers(in, n, p, planFailure == nullptr, s, dialect);

    if (dialect.PercentLines)
        sink.Add("%");
    if (!s.ProgramNumber.empty())
        sink.Add(s.ProgramNumber);
    LineWriter w(sink, in.NumberLines, n.Increment);

    WriteInputComments(w, n.Plan, f);
    if (p.Boring)
        w.Comment(BoringComment);
    if (p.TowardsTailstock)
        w.Comment(TowardsTailstockComment);

    // A plan that failed fails the run here; the lines above stay in the sink.
    if (planFailure)
        std::rethrow_exception(planFailure);

    WriteFreeLines(w, HeaderComment, in.Header, {});
    WriteSetUp(w, in, n, dialect, f, s.Start);
    if (dialect.RoughingCycle)
        WriteCycleCuts(w, in, p, n.Feed, f, s.Finishing, dialect.CycleWords);
    else
        WriteCuts(w, p, n.Feed, f, s.Finishing);
    WriteFreeLines(w, FooterComment, in.Footer, s.End);
    if (dialect.PercentLines)
        sink.Add("%");

    sink.Finished();
}

void GenerateGCode(const TGCodeInputs& inputs, TGCodeSink& sink, DecimalSeparator sep, const TProgramDialect& dialect)
{
    GenerateGCode(inputs, TMachineSetup{}, sink, sep, dialect);
}

TNumberedLines CountNumberedLines(const TGCodeInputs& inputs, const TMachineSetup& setup, DecimalSeparator sep,
                                  const TProgramDialect& dialect)
{
    const TRunNumbers n = ReadNumbers(inputs, sep);
    const TSetupLines s = SetupLinesFor(inputs, setup, n, sep, dialect, PatternsFor(inputs, dialect));
    TNumberedLines lines;
    lines.Count = NumberedLines(inputs, n, s, dialect, lines.Complete);
    return lines;
}

}  // namespace cylgen
