// Reading a program into moves, and its figures. The model is described in Toolpath.h.
#include "toolpath/Toolpath.h"

#include "base/Chars.h"
#include "base/LineBreaks.h"
#include "base/Utf8.h"
#include "generator/SectionComments.h"
#include "toolpath/GCodeWords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace cylgen {

namespace {

constexpr std::size_t MaxNumberChars = 64;

// A length into inches (from millimetres) or into millimetres (from inches).
double ConvertUnits(double v, bool toInches)
{
    return toInches ? v / MmPerInch : v * MmPerInch;
}

std::string Utf8(DecimalSeparator sep)
{
    std::string s;
    AppendUtf8(s, sep);
    return s;
}

struct Number {
    double Value = 0;
    bool Exponent = false;
    bool Comma = false;     // written with a separator other than "."
    bool Fraction = false;  // has a separator
};

enum class Motion : std::uint8_t { None, Rapid, Feed, Other };

// The words of one block that the model uses.
struct Block {
    std::optional<double> X, Z, F;
    std::optional<double> U, W;  // incremental X and Z of a Fanuc-style lathe
    std::optional<std::int64_t> N;
    std::optional<Motion> MotionMode;
    TGCode OtherMotionCode = 0;  // a motion code the model does not draw
    std::optional<bool> Inches, Diameter, Incremental, PerRev;
    std::optional<double> S, D;        // spindle speed (or surface speed under G96), its limit under G96
    std::optional<bool> SpindleOn;     // M3/M4 (true), M5/M19 (false)
    std::optional<bool> SurfaceSpeed;  // G96 (true), G97 (false)
    TGCode PositionCode = 0;           // a code that uses the axis words otherwise
    TGCode FrameCode = 0;              // a coordinate system the block's motion runs in
    bool SpeedLimit = false;           // G50 of a Fanuc-style lathe: S is the spindle speed limit
};

// G50 of a Fanuc-style lathe: the spindle speed limit with S, the coordinate setting with X and Z.
constexpr TGCode LatheG50 = 500;

class Reader {
public:
    Reader(DecimalSeparator sep, TWordMeanings words, TController controller)
        : sep_(sep), sepText_(Utf8(sep)), words_(words)
    {
        path_.Separator = sep;
        path_.ReadFor = controller;
        if (words_ == TWordMeanings::FanucLathe) {
            // X is a diameter by a parameter of the control, whatever the program says.
            diameter_ = diameterStated_ = true;
            path_.Diameter = true;
        }
    }

    void Reserve(std::size_t moves) { path_.Moves.reserve(moves); }
    void Line(std::string_view text);
    TToolpath Finish();

private:
    void Note(TNoteKind kind, std::int32_t code = 0);
    bool ReadNumber(std::string_view s, std::size_t& i, Number& out);
    void Word(char letter, const Number& n, Block& b);
    void LatheGCode(TGCode code, Block& b) const;
    void Comment(std::string_view content);
    void Apply(const Block& b);
    void ApplyModes(const Block& b);
    bool ApplyPositionCodes(const Block& b);
    void Move(const Block& b);
    void ConvertUnitRuns();
    void CountFigures();
    void CountTime(const TMove& m);

    DecimalSeparator sep_;
    std::string sepText_;
    TWordMeanings words_;
    TToolpath path_;
    std::int32_t line_ = -1;
    std::size_t firstNoteOfLine_ = 0;

    // Modal state.
    Motion motion_ = Motion::None;
    bool inches_ = false;
    bool diameter_ = false;
    bool diameterStated_ = false;
    bool radiusNoted_ = false;
    bool incremental_ = false;
    bool perRev_ = false;
    double feed_ = 0;
    bool feedSet_ = false;
    std::int32_t feedLine_ = 0;  // the line of the F word in force
    TMoveSection section_ = TMoveSection::None;
    std::int32_t pass_ = 0;
    double spindle_ = 0;          // S in force: revolutions per minute, or the surface speed under G96
    bool spindleOn_ = false;      // M3 or M4 in force
    bool surfaceSpeed_ = false;   // G96 in force
    double speedLimit_ = 0;       // the D of the G96 in force; 0: none
    double latheSpeedLimit_ = 0;  // the S of the last G50 of a Fanuc-style lathe; 0: none

    // Cutting time of the feed moves so far, and why it is not known when it is not.
    double minutes_ = 0;
    TCuttingTimeGap timeGap_ = TCuttingTimeGap::None;

    TPoint pos_;
    bool knownX_ = false, knownZ_ = false;

    // Units of the moves: each entry is (first move index, inches) from that move on.
    std::vector<std::pair<std::size_t, bool>> unitRuns_;
    bool firstUnits_ = false;
};

void Reader::Note(TNoteKind kind, std::int32_t code)
{
    // One note of a kind per line is enough.
    for (std::size_t k = firstNoteOfLine_; k < path_.Notes.size(); ++k)
        if (path_.Notes[k].Kind == kind)
            return;
    if (path_.Notes.size() >= MaxNotes) {
        ++path_.NotesDropped;
        return;
    }
    path_.Notes.push_back(TNote{kind, line_, code});
}

// Reads the number that starts at s[i] (after the letter and its blanks). On success i moves past it; an
// unreadable number of digits moves i past its digits too, so that the rest of the line is read as words.
bool Reader::ReadNumber(std::string_view s, std::size_t& i, Number& out)
{
    char buf[MaxNumberChars + 1];
    std::size_t n = 0;
    auto put = [&](char c) {
        if (n < MaxNumberChars)
            buf[n] = c;
        ++n;
    };
    std::size_t p = i;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        if (s[p] == '-')
            put('-');
        ++p;
    }
    std::size_t digits = 0;
    while (p < s.size() && IsDigit(s[p])) {
        put(s[p++]);
        ++digits;
    }
    bool fraction = false, comma = false;
    if (p < s.size() && s[p] == '.') {
        fraction = true;
        ++p;
    } else if (sep_ != U'.' && !sepText_.empty() && s.substr(p, sepText_.size()) == sepText_) {
        fraction = comma = true;
        p += sepText_.size();
    }
    if (fraction) {
        put('.');
        while (p < s.size() && IsDigit(s[p])) {
            put(s[p++]);
            ++digits;
        }
    }
    if (digits == 0)
        return false;  // a lone sign or separator: nothing is consumed
    bool exponent = false;
    if (p < s.size() && (s[p] == 'E' || s[p] == 'e')) {
        std::size_t q = p + 1;
        if (q < s.size() && (s[q] == '+' || s[q] == '-'))
            ++q;
        if (q < s.size() && IsDigit(s[q])) {
            exponent = true;
            put('e');
            for (std::size_t k = p + 1; k < q; ++k)
                put(s[k]);
            p = q;
            while (p < s.size() && IsDigit(s[p]))
                put(s[p++]);
        }
    }
    i = p;
    if (n > MaxNumberChars)
        return false;
    double v = 0;
    const auto r = std::from_chars(buf, buf + n, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(v))
        return false;
    out.Value = v;
    out.Exponent = exponent;
    out.Comma = comma;
    out.Fraction = fraction;
    return true;
}

void Reader::Comment(std::string_view content)
{
    // The section comments are the generator's own texts (SectionComments.h).
    if (content.starts_with(RoughingCommentStart)) {
        section_ = TMoveSection::Roughing;
        ++pass_;
    } else if (content == FinishingComment) {
        section_ = TMoveSection::Finishing;
    } else if (content.starts_with(WaypointCommentStart)) {
        section_ = TMoveSection::Waypoint;
    } else if (content.starts_with(ApproachCommentStart)) {
        section_ = TMoveSection::Approach;
    } else if (content == HeaderComment || content == FooterComment) {
        section_ = TMoveSection::None;
    }
}

// The block's setting of a G code the model follows; any other code is left alone.
void ReadGCode(TGCode code, Block& b)
{
    using namespace codes;
    switch (code) {
    case G0: b.MotionMode = Motion::Rapid; return;
    case G1: b.MotionMode = Motion::Feed; return;
    case G7: b.Diameter = true; return;
    case G8: b.Diameter = false; return;
    case G20: b.Inches = true; return;
    case G21: b.Inches = false; return;
    case G90: b.Incremental = false; return;
    case G91: b.Incremental = true; return;
    case G94: b.PerRev = false; return;
    case G95: b.PerRev = true; return;
    case G96: b.SurfaceSpeed = true; return;
    case G97: b.SurfaceSpeed = false; return;
    case G10:
    case G28:
    case G30:
    case G52:
    case G53:
    case G92:
    case G92_1:
    case G92_2:
    case G92_3: b.PositionCode = code; return;
    default: break;
    }
    // Every other motion code is one the model does not draw; G5.3 and the lathe cycles it leaves alone, as it
    // does codes it does not know.
    if (IsMotionCode(code) && code != G5_3 && !IsLatheCycle(code)) {
        b.MotionMode = Motion::Other;
        b.OtherMotionCode = code;
    } else if (GGroupOf(code) == TGGroup::CoordinateSystem) {
        b.FrameCode = code;
    }
}

// A G code as a Fanuc-style lathe (G-code system A) reads it: G98 and G99 the feed modes, G90, G92 and G94
// cycles the model does not draw, G50 the speed limit or the coordinate setting; G7, G8, G91 and G95 are no
// codes there and the controller check refuses them.
void Reader::LatheGCode(TGCode code, Block& b) const
{
    using namespace codes;
    switch (code) {
    case G98: b.PerRev = false; return;
    case G99: b.PerRev = true; return;
    case G90:
    case G92:
    case G94:
        b.MotionMode = Motion::Other;
        b.OtherMotionCode = code;
        return;
    case LatheG50:
        b.SpeedLimit = true;
        b.PositionCode = G92;
        return;
    case G7:
    case G8:
    case G91:
    case G93:
    case G95: return;
    default: ReadGCode(code, b);
    }
}

void Reader::Word(char letter, const Number& n, Block& b)
{
    if (n.Exponent)
        Note(TNoteKind::ExponentNumber);
    if (n.Comma)
        Note(TNoteKind::DecimalComma);
    auto set = [&](std::optional<double>& slot) {
        if (slot)
            Note(TNoteKind::RepeatedWord, letter);
        slot = n.Value;
    };
    switch (letter) {
    case 'X': set(b.X); return;
    case 'Z': set(b.Z); return;
    case 'F': set(b.F); return;
    case 'U':
    case 'W':
        if (words_ == TWordMeanings::FanucLathe)
            set(letter == 'U' ? b.U : b.W);
        return;
    case 'N': {
        if (n.Fraction || n.Exponent || std::fabs(n.Value) >= 9.0e18) {
            Note(TNoteKind::UnreadableWord, letter);
            return;
        }
        if (b.N)
            Note(TNoteKind::RepeatedWord, letter);
        b.N = static_cast<std::int64_t>(n.Value);
        if (n.Value < 0)
            Note(TNoteKind::NegativeBlockNumber);
        return;
    }
    case 'G': {
        const double tenfold = n.Value * 10;
        if (!(std::fabs(tenfold) < 1.0e4) || tenfold != std::nearbyint(tenfold))
            return;  // not a code of any group the model knows
        const TGCode code = static_cast<TGCode>(tenfold);
        if (words_ == TWordMeanings::FanucLathe)
            LatheGCode(code, b);
        else
            ReadGCode(code, b);
        return;
    }
    case 'S': b.S = n.Value; return;
    case 'D': b.D = n.Value; return;
    case 'M':
        if (n.Value == codes::M3 || n.Value == codes::M4)
            b.SpindleOn = true;
        else if (n.Value == codes::M5 || n.Value == codes::M19)
            b.SpindleOn = false;
        return;
    default: return;  // T and the rest: kept in the text, ignored here
    }
}

void Reader::Line(std::string_view s)
{
    if (line_ < std::numeric_limits<std::int32_t>::max())
        ++line_;
    firstNoteOfLine_ = path_.Notes.size();
    Block b;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '(') {
            const std::size_t close = s.find(')', i + 1);
            const std::size_t end = close == std::string_view::npos ? s.size() : close;
            Comment(s.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? s.size() : close + 1;
            continue;
        }
        if (c == ';')
            break;
        if (!IsLetter(c)) {
            // Blanks, the program delimiter "%" and the block-delete slash are part of a program; anything
            // else here ("12,5" read with "." as the separator leaves ",5") is text no word takes.
            if (!IsBlank(c) && c != '%' && c != '/')
                Note(TNoteKind::StrayText);
            ++i;
            continue;
        }
        const char letter = Upper(c);
        ++i;
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        Number n;
        if (ReadNumber(s, i, n))
            Word(letter, n, b);
        else
            Note(TNoteKind::UnreadableWord, letter);
    }
    Apply(b);
}

void Reader::Apply(const Block& b)
{
    // Modal settings first, then the feed word, then the motion, as a controller executes a block.
    ApplyModes(b);
    if (b.X && !diameterStated_ && !radiusNoted_) {
        radiusNoted_ = true;
        Note(TNoteKind::RadiusModeAssumed);
    }
    if (ApplyPositionCodes(b))
        return;
    if (b.X || b.Z || b.U || b.W)
        Move(b);
}

// Feed mode, feed, units, diameter or radius, absolute or incremental, motion mode.
void Reader::ApplyModes(const Block& b)
{
    if (b.PerRev)
        perRev_ = *b.PerRev;
    if (b.F) {
        feed_ = *b.F;
        feedSet_ = true;
        feedLine_ = line_;
    }
    if (b.S && b.SpeedLimit)
        latheSpeedLimit_ = *b.S;
    else if (b.S)
        spindle_ = *b.S;
    if (b.SpindleOn)
        spindleOn_ = *b.SpindleOn;
    if (b.SurfaceSpeed) {
        surfaceSpeed_ = *b.SurfaceSpeed;
        // The limit is the D of the G96 block; a G96 without one runs without a limit.
        speedLimit_ = surfaceSpeed_ && b.D && *b.D > 0 ? *b.D : 0;
        if (words_ == TWordMeanings::FanucLathe)
            speedLimit_ = surfaceSpeed_ ? latheSpeedLimit_ : 0;  // the controller check tells a missing one
        else if (surfaceSpeed_ && speedLimit_ == 0 && path_.UnlimitedSurfaceSpeedLine < 0)
            path_.UnlimitedSurfaceSpeedLine = line_;
    }
    if (b.Inches) {
        if (!firstUnits_) {
            firstUnits_ = true;
            path_.UnitsStated = true;
            path_.Inches = *b.Inches;
            if (!path_.Moves.empty() && *b.Inches != inches_)
                unitRuns_.emplace_back(0, inches_);
        }
        if (*b.Inches != inches_) {
            pos_.X = ConvertUnits(pos_.X, *b.Inches);
            pos_.Z = ConvertUnits(pos_.Z, *b.Inches);
            inches_ = *b.Inches;
            unitRuns_.emplace_back(path_.Moves.size(), inches_);
        }
    }
    if (b.Diameter) {
        if (!diameterStated_)
            path_.Diameter = *b.Diameter;
        diameter_ = *b.Diameter;
        diameterStated_ = true;
    }
    if (b.Incremental)
        incremental_ = *b.Incremental;
    if (b.MotionMode)
        motion_ = *b.MotionMode;
}

// The codes that change what the tool's position means: another coordinate system loses it; G92 sets it and
// the others lose it, and for these the block's axis words are no move. Returns true when the block is done.
bool Reader::ApplyPositionCodes(const Block& b)
{
    if (b.FrameCode != 0) {
        // Another coordinate system: where the tool stands in it is not known; the block's motion runs in it.
        if (knownX_ || knownZ_)
            Note(TNoteKind::PositionLost, b.FrameCode);
        knownX_ = knownZ_ = false;
    }
    if (b.PositionCode == 0)
        return false;
    if (b.PositionCode == codes::G92) {
        // G92 gives the tool's present position the coordinates of the axis words.
        if (b.X) {
            pos_.X = *b.X * (diameter_ ? 0.5 : 1.0);
            knownX_ = true;
        }
        if (b.Z) {
            pos_.Z = *b.Z;
            knownZ_ = true;
        }
        return true;
    }
    if (knownX_ || knownZ_ || b.X || b.Z)
        Note(TNoteKind::PositionLost, b.PositionCode);
    knownX_ = knownZ_ = false;
    return true;
}

// A block with axis words: the tool goes to the target; a rapid or feed move of the model once both axes
// are known.
void Reader::Move(const Block& b)
{
    const bool startKnown = knownX_ && knownZ_;
    TPoint target = pos_;
    bool kx = knownX_, kz = knownZ_;
    if (b.X) {
        const double v = *b.X * (diameter_ ? 0.5 : 1.0);
        target.X = incremental_ ? pos_.X + v : v;
        kx = incremental_ ? knownX_ : true;
    }
    if (b.Z) {
        const double v = *b.Z;
        target.Z = incremental_ ? pos_.Z + v : v;
        kz = incremental_ ? knownZ_ : true;
    }
    // U and W: incremental X (a diameter) and Z of a Fanuc-style lathe.
    if (b.U && !b.X) {
        target.X = pos_.X + *b.U * 0.5;
        kx = knownX_;
    }
    if (b.W && !b.Z) {
        target.Z = pos_.Z + *b.W;
        kz = knownZ_;
    }
    if (!std::isfinite(target.X))
        kx = false;
    if (!std::isfinite(target.Z))
        kz = false;

    if (motion_ != Motion::Rapid && motion_ != Motion::Feed) {
        Note(TNoteKind::MotionNotModelled, motion_ == Motion::Other ? b.OtherMotionCode : -1);
        pos_ = target;
        knownX_ = kx;
        knownZ_ = kz;
        return;
    }
    if (!(kx && kz)) {
        // Until both axes are known there is nothing to draw; the known axis is remembered.
        pos_ = target;
        knownX_ = kx;
        knownZ_ = kz;
        return;
    }
    TMove m;
    m.From = TPoint{knownX_ ? pos_.X : target.X, knownZ_ ? pos_.Z : target.Z};
    m.To = target;
    m.StartKnown = startKnown;
    m.Kind = motion_ == Motion::Rapid ? TMoveKind::Rapid : TMoveKind::Feed;
    m.Section = section_;
    m.Pass = section_ == TMoveSection::Roughing ? pass_ : 0;
    m.Line = line_;
    m.Block = b.N ? *b.N : NoBlockNumber;
    m.Feed = feedSet_ ? feed_ : 0;
    m.FeedPerRev = perRev_;
    if (m.Kind == TMoveKind::Feed && !(m.Feed > 0))
        Note(TNoteKind::FeedMoveWithoutFeed);
    if (m.Kind == TMoveKind::Feed)
        CountTime(m);
    path_.Moves.push_back(m);
    pos_ = target;
    knownX_ = knownZ_ = true;
}

TToolpath Reader::Finish()
{
    path_.LineCount = static_cast<std::size_t>(line_ + 1);
    ConvertUnitRuns();
    CountFigures();
    return std::move(path_);
}

// Moves made in the other units are converted into the model's units.
void Reader::ConvertUnitRuns()
{
    if (!path_.UnitsStated)
        return;
    for (std::size_t r = 0; r < unitRuns_.size(); ++r) {
        const bool inches = unitRuns_[r].second;
        if (inches == path_.Inches)
            continue;
        const std::size_t from = unitRuns_[r].first;
        const std::size_t to = r + 1 < unitRuns_.size() ? unitRuns_[r + 1].first : path_.Moves.size();
        for (std::size_t k = from; k < to && k < path_.Moves.size(); ++k) {
            TMove& m = path_.Moves[k];
            for (double* v : {&m.From.X, &m.From.Z, &m.To.X, &m.To.Z, &m.Feed})
                *v = ConvertUnits(*v, path_.Inches);
        }
    }
}

// The mean, over a straight move from radius r0 to radius r1, of the minutes a revolution takes under constant
// surface speed: the spindle turns surface / (2 pi r) times a minute (surface speed in length units a minute),
// at most `limit` (0: no limit) times.
double MeanMinutesPerTurn(double r0, double r1, double surface, double limit)
{
    const double a = 2 * std::numbers::pi / surface;  // minutes a turn, per unit of radius
    const double c = limit > 0 ? 1 / limit : 0;       // minutes a turn at the limit
    const double rc = c / a;                          // the radius below which the limit holds
    // The integral of max(a r, c) from 0 to r (r >= 0).
    const auto integral = [&](double r) { return r <= rc ? c * r : c * rc + a * (r * r - rc * rc) / 2; };
    const auto mean = [&](double from, double to) {  // from, to >= 0
        if (std::fabs(to - from) <= 1e-12 * std::max(from, to))
            return std::max(a * (from + to) / 2, c);
        return (integral(to) - integral(from)) / (to - from);
    };
    if ((r0 < 0) != (r1 < 0) && r0 != 0 && r1 != 0) {
        // Across the axis: the distance from it falls to 0 and rises again.
        const double w0 = std::fabs(r0) / (std::fabs(r0) + std::fabs(r1));
        return w0 * mean(std::fabs(r0), 0) + (1 - w0) * mean(0, std::fabs(r1));
    }
    return mean(std::fabs(r0), std::fabs(r1));
}

// The minutes of one feed move, in the units in force (the time is the same in any units), and the program's
// feed runs.
void Reader::CountTime(const TMove& m)
{
    const auto gap = [&](TCuttingTimeGap why) {
        if (timeGap_ == TCuttingTimeGap::None)
            timeGap_ = why;
    };
    std::optional<double> minutes;
    const double len = std::hypot(m.To.X - m.From.X, m.To.Z - m.From.Z);
    if (!(feed_ > 0)) {
        gap(TCuttingTimeGap::NoPositiveFeed);
    } else if (!perRev_) {
        minutes = len / feed_;
    } else if (!(spindleOn_ && spindle_ > 0)) {
        gap(TCuttingTimeGap::NoSpindleSpeed);
    } else if (!surfaceSpeed_) {
        minutes = len / (feed_ * spindle_);
    } else {
        // The surface speed is in metres a minute with millimetres, in feet a minute with inches.
        const double surface = spindle_ * (inches_ ? 12.0 : 1000.0);
        minutes = len * MeanMinutesPerTurn(m.From.X, m.To.X, surface, speedLimit_) / feed_;
    }
    if (minutes)
        minutes_ += *minutes;

    std::vector<TFeedRun>& runs = path_.FeedRuns;
    if (runs.empty() || runs.back().Feed != feed_ || runs.back().PerRev != perRev_ || runs.back().Inches != inches_)
        runs.push_back(TFeedRun{feedLine_, feed_, perRev_, inches_, 0.0});
    if (runs.back().Minutes && minutes)
        *runs.back().Minutes += *minutes;
    else
        runs.back().Minutes.reset();
}

// Lengths, move counts, roughing passes and the cutting time.
void Reader::CountFigures()
{
    TFigures& fig = path_.Figures;
    std::int32_t lastPass = 0;
    for (const TMove& m : path_.Moves) {
        const double len = std::hypot(m.To.X - m.From.X, m.To.Z - m.From.Z);
        if (m.Kind == TMoveKind::Rapid) {
            fig.RapidLength += len;
            ++fig.RapidMoves;
            continue;
        }
        fig.FeedLength += len;
        ++fig.FeedMoves;
        if (m.Section == TMoveSection::Roughing && m.Pass != lastPass) {
            ++fig.RoughingPasses;
            lastPass = m.Pass;
        }
    }
    fig.CuttingTimeGap = timeGap_;
    if (timeGap_ == TCuttingTimeGap::None)
        fig.CuttingMinutes = minutes_;
}

// A move per line that holds an X or Z at most: one allocation for the moves, which lines without an axis
// word (blank lines, comments, M codes) do not make larger. Lines that end at a CR alone are not told apart
// here; the moves then grow as they come.
std::size_t MoveLinesAtMost(std::string_view text)
{
    std::size_t lines = 0;
    bool axis = false;
    for (const char c : text) {
        if (c == '\n') {
            lines += axis;
            axis = false;
        } else if (c == 'X' || c == 'x' || c == 'Z' || c == 'z') {
            axis = true;
        }
    }
    return lines + axis;
}

}  // namespace

std::size_t TToolpath::FlaggedMoves() const
{
    return static_cast<std::size_t>(
        std::count_if(Moves.begin(), Moves.end(), [](const TMove& m) { return m.Flagged(); }));
}

TToolpath ReadToolpath(std::string_view text, DecimalSeparator sep, TController controller)
{
    Reader r(sep, ProfileOf(controller).Words, controller);
    r.Reserve(MoveLinesAtMost(text));
    ForEachLine(text, [&](std::string_view line) { r.Line(line); });
    return r.Finish();
}

TToolpath ReadToolpath(const std::vector<std::string>& lines, DecimalSeparator sep, TController controller)
{
    Reader r(sep, ProfileOf(controller).Words, controller);
    r.Reserve(lines.size());
    for (const auto& line : lines)
        r.Line(line);
    return r.Finish();
}

}  // namespace cylgen
