// The move follower (MoveFollower.h); what it follows is described in Toolpath.h.
#include "toolpath/MoveFollower.h"

#include "generator/SectionComments.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cylgen {

namespace {

using namespace codes;

// A length into inches (from millimetres) or into millimetres (from inches).
double Converted(double v, bool toInches)
{
    return toInches ? v / MmPerInch : v * MmPerInch;
}

std::optional<double> Sum(std::optional<double> a, std::optional<double> b)
{
    if (a && b)
        return *a + *b;
    return std::nullopt;
}

std::optional<double> Difference(std::optional<double> a, std::optional<double> b)
{
    if (a && b)
        return *a - *b;
    return std::nullopt;
}

// What a motion code the model does not follow is.
std::string MotionWhat(TGCode g, TGMeaning meaning)
{
    const std::string name = GCodeName(g);
    if (g == G2 || g == G3)
        return name + " arc";
    if (g == G5 || g == G5_1 || g == G5_2 || g == G5_3)
        return name + " spline";
    if (g == G33 || g == G33_1 || g == G76)
        return name + " threading";
    if (g >= G38_2 && g <= G38_5)
        return name + " probing move";
    if (IsLatheCycle(g))
        return name + " turning cycle";
    if (meaning == TGMeaning::OtherMotion && GGroupOf(g) != TGGroup::Motion)
        return name + " cycle";
    return name + " canned cycle";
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

}  // namespace

TMoveFollower::TMoveFollower(const TControllerProfile& profile, TToolpath& path) : profile_(profile), path_(path)
{
    path_.ReadFor = profile.Id;
    path_.Diameter = profile.X == TXMode::Diameter;
    for (auto& system : systemRelative_)
        system = {0.0, 0.0};
}

void TMoveFollower::Section(std::string_view content)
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

void TMoveFollower::NotChecked(const TBlock& b, const std::string& what)
{
    NotChecked(b.Line, b.N ? *b.N : NoBlockNumber, what);
}

void TMoveFollower::NotChecked(std::int32_t line, std::int64_t block, const std::string& what)
{
    if (line == notCheckedLine_)
        return;
    notCheckedLine_ = line;
    ++path_.NotFollowed;
    if (refused_)
        return;  // the controller stops at the line: its refusal says so
    TFinding f;
    f.Source = TFindingSource::Reader;
    f.Severity = TSeverity::Unsafe;
    f.Line = line;
    f.Block = block;
    f.Text = "not checked: " + what;
    path_.Findings.Add(std::move(f));
}

void TMoveFollower::ConvertUnits(bool toInches)
{
    const auto convert = [&](std::optional<double>& v) {
        if (v)
            *v = Converted(*v, toInches);
    };
    for (double& v : pos_)
        v = Converted(v, toInches);
    for (auto* axes : {&jobSystemSet_, &g92_, &g92Stored_, &g92Job_, &g92Relative_})
        for (auto& v : *axes)
            convert(v);
    for (auto& system : systemSet_)
        for (auto& v : system)
            convert(v);
    for (auto& system : systemRelative_)
        for (auto& v : system)
            convert(v);
}

void TMoveFollower::Block(const TBlock& b, const TBlockCodes& codes, const TModalState& before,
                          const TModalState& after, bool refused)
{
    if (!b.Runs())
        return;
    refused_ = refused;
    for (std::string_view comment : b.Comments)
        Section(comment);

    if (after.UnitsStated && !firstUnits_) {
        firstUnits_ = true;
        path_.UnitsStated = true;
        path_.Inches = after.Inches;
        if (!path_.Moves.empty() && after.Inches != inches_)
            unitRuns_.emplace_back(0, inches_);
    }
    if (after.Inches != inches_) {
        ConvertUnits(after.Inches);
        inches_ = after.Inches;
        unitRuns_.emplace_back(path_.Moves.size(), inches_);
    }
    if (after.DiameterStated && !before.DiameterStated)
        path_.Diameter = after.Diameter;
    if (HasMeaning(codes, profile_, TGMeaning::SurfaceSpeed) && after.SurfaceSpeedLimit == 0 &&
        !profile_.SpeedLimitBeforeSurfaceSpeed && path_.UnlimitedSurfaceSpeedLine < 0) {
        path_.UnlimitedSurfaceSpeedLine = b.Line;
        path_.UnlimitedSurfaceSpeedBlock = b.N ? *b.N : NoBlockNumber;
    }
    const TWord* x = b.Find('X');
    if (x && !after.DiameterStated && !radiusNoted_) {
        radiusNoted_ = true;
        TFinding f;
        f.Source = TFindingSource::Reader;
        f.Severity = TSeverity::Note;
        f.Line = b.Line;
        if (b.N)
            f.Block = *b.N;
        f.Text = "X before any G7/G8; read as a radius";
        path_.Findings.Add(std::move(f));
    }

    if (Cycle(b, codes, after))
        return;
    if (!FollowCodes(b, codes, after))
        return;
    Frames(b, codes, after);

    for (TGCode g : codes.G) {
        const TGMeaning m = MeaningOf(profile_, g);
        if (m == TGMeaning::Home || m == TGMeaning::SecondHome) {
            Home(b, g, after);
            return;
        }
        if (m == TGMeaning::MachineCoordinates && codes.Axis) {
            if (!moved_)
                Establish();
            NotChecked(b, "G53 move in machine coordinates, whose place against the stock only the machine "
                          "knows; check this line on the machine");
            Lose((b.Find('X') || b.Find('U') ? HomeX : 0) | (b.Find('Z') || b.Find('W') ? HomeZ : 0));
            return;
        }
    }
    if (codes.AxisCode || !codes.Axis)
        return;
    if (after.Motion == TMotion::Rapid)
        Move(b, TMoveKind::Rapid, after);
    else if (after.Motion == TMotion::Feed)
        Move(b, TMoveKind::Feed, after);
}

// What the block holds that decides where the tool goes and is not followed. Returns false when the rest of the
// block is not followed either.
bool TMoveFollower::FollowCodes(const TBlock& b, const TBlockCodes& codes, const TModalState& after)
{
    const std::uint8_t axes = (b.Find('X') || b.Find('U') ? HomeX : 0) | (b.Find('Z') || b.Find('W') ? HomeZ : 0);
    switch (b.Unread) {
    case TUnread::None: break;
    case TUnread::OWord:
        NotChecked(b, "O word (subroutine, loop or condition): the program's flow from here is not followed; check "
                      "what it runs on the controller");
        if (!moved_)
            Establish();
        Lose(HomeX | HomeZ);
        return false;
    case TUnread::ParameterSetting:
        NotChecked(b, "parameter setting, whose value may move the tool or its coordinates; write the numbers in "
                      "the words instead");
        return true;
    case TUnread::Polar:
        NotChecked(b, "polar coordinates (@, ^), which the check does not work out; write X and Z");
        if (!moved_)
            Establish();
        Lose(HomeX | HomeZ);
        return false;
    }
    if (codes.CodeExpression) {
        NotChecked(b, "G or M code given by an expression or parameter; write the code itself");
        Lose(axes);
        return false;
    }
    // A feed, a speed or any other word whose value is not read (the axis words are judged with their move).
    for (const TWord& w : b.Words)
        if (w.Form != TWordForm::Number && std::string_view("XZUW").find(w.Letter) == std::string_view::npos) {
            NotChecked(b, std::string(1, w.Letter) + " given by an expression or parameter, whose value the check "
                                                     "does not work out; write the number");
            break;
        }
    if (codes.HasM(M98) || codes.HasM(M72)) {
        NotChecked(b, codes.HasM(M98)
                          ? "M98 subprogram call, whose moves are not followed; check them on the controller"
                          : "M72, which restores modes saved elsewhere; write the modes out");
        if (!moved_)
            Establish();
        Lose(HomeX | HomeZ);
        return false;
    }
    for (TGCode g : codes.G) {
        const TGMeaning m = MeaningOf(profile_, g);
        if (m == TGMeaning::Compensation)
            NotChecked(b, GCodeName(g) + " cutter radius compensation: the tool runs beside the programmed path; "
                                         "check the path on the controller");
        if (m == TGMeaning::StoreHome)
            homeStored_ = true;
    }
    // A motion the model does not follow: its own code, or axis words under one in force.
    std::optional<TGCode> other;
    for (TGCode g : codes.G)
        if (MeaningOf(profile_, g) == TGMeaning::OtherMotion)
            other = g;
    if (!other && codes.Axis && !codes.AxisCode && !codes.Motion && after.Motion == TMotion::Other)
        other = after.MotionCode;
    if (!other)
        return true;
    NotChecked(b, MotionWhat(*other, MeaningOf(profile_, *other)) +
                      ", which the check does not follow (it follows straight moves); check its path on the "
                      "controller");
    if (!moved_)
        Establish();
    // An arc ends at its axis words' point; where another motion ends is not followed.
    if (*other == G2 || *other == G3)
        EndAt(b, after);
    else
        Lose(axes);
    return false;
}

// An offset on the axis is no longer known; its first move will say why.
void TMoveFollower::Unknown(int axis, std::string why)
{
    offsetWhy_[axis] = std::move(why);
    offsetTold_[axis] = false;
}

void TMoveFollower::Lose(std::uint8_t axes)
{
    for (int a : {X, Z})
        if (axes & (a == X ? HomeX : HomeZ))
            known_[a] = home_[a] = false;
}

// The job's coordinates are those in force at the program's first move.
void TMoveFollower::Establish()
{
    moved_ = true;
    jobSystem_ = current_;
    jobSystemSet_ = systemSet_[static_cast<std::size_t>(current_)];
    for (std::size_t s = 0; s < systemRelative_.size(); ++s)
        for (int a : {X, Z})
            systemRelative_[s][a] = static_cast<int>(s) == current_ ? std::optional<double>(0.0)
                                                                    : Difference(systemSet_[s][a], jobSystemSet_[a]);
    g92Job_ = g92_;
    g92Relative_ = {0.0, 0.0};
}

// The offset of the coordinates in force from the job's, on an axis.
std::optional<double> TMoveFollower::Offset(int axis) const
{
    if (!moved_)
        return 0.0;
    return Sum(systemRelative_[static_cast<std::size_t>(current_)][axis], g92Relative_[axis]);
}

double TMoveFollower::AxisValue(const TWord& w, int axis, const TModalState& after) const
{
    // X is a diameter in diameter mode, and U always where U is an axis.
    if (axis == X && (after.Diameter || w.Letter == 'U'))
        return w.Value / 2;
    return w.Value;
}

TMoveFollower::Target TMoveFollower::TargetOf(const TWord* absolute, const TWord* increment, int axis,
                                              const TModalState& after) const
{
    const TWord* w = absolute ? absolute : increment;
    const char letter = w->Letter;
    if (w->Form != TWordForm::Number)
        return {std::nullopt, std::string(1, letter) + " given by an expression or parameter, whose value the check "
                                                       "does not work out; write the number"};
    if (!std::isfinite(w->Value))
        return {std::nullopt, std::string(1, letter) + " too large to follow"};
    const double v = AxisValue(*w, axis, after);
    if (absolute && !after.Incremental) {
        const std::optional<double> offset = Offset(axis);
        if (!offset)
            return {std::nullopt,
                    offsetWhy_[axis].empty() ? std::string("a coordinate system whose offset from the job's only the "
                                                           "machine knows; check the offsets on the machine")
                                             : offsetWhy_[axis],
                    offsetTold_[axis]};
        return {v + *offset, {}};
    }
    if (!known_[axis])
        return {std::nullopt, std::string("incremental ") + letter + " from a position not known (" +
                                  (home_[axis] ? "the home position" : "not followed before") +
                                  "); give the axis an absolute position first"};
    return {pos_[axis] + v, {}};
}

// The offsets of the block's G92, G52, G92.x, G10 and coordinate system choice, in the order the controller
// takes them: the choice first, then the data.
void TMoveFollower::Frames(const TBlock& b, const TBlockCodes& codes, const TModalState& after)
{
    for (TGCode g : codes.G)
        if (MeaningOf(profile_, g) == TGMeaning::SelectSystem) {
            static constexpr TGCode systems[] = {G54, G55, G56, G57, G58, G59, G59_1, G59_2, G59_3};
            const int system =
                static_cast<int>(std::find(std::begin(systems), std::end(systems), g) - std::begin(systems));
            current_ = system;
            if (moved_)
                for (int a : {X, Z})
                    if (!systemRelative_[static_cast<std::size_t>(system)][a])
                        Unknown(a, GCodeName(g) + " coordinate system, whose offset from the job's the program "
                                                  "does not set: where the moves lie against the stock only the "
                                                  "machine knows; set it with G10 L2 or stay in the job's system");
        }
    for (TGCode g : codes.G) {
        const TGMeaning m = MeaningOf(profile_, g);
        if (m == TGMeaning::Data)
            SetSystemData(b, after);
        else if (m == TGMeaning::SetCoordinates || m == TGMeaning::LocalOffset || m == TGMeaning::ClearCoordinates ||
                 m == TGMeaning::SuspendCoordinates || m == TGMeaning::RestoreCoordinates)
            SetOffsets(b, m, after);
        else if (m == TGMeaning::SpeedLimitOrCoordinates && (b.Find('X') || b.Find('Z') || b.Find('U') || b.Find('W')))
            SetOffsets(b, TGMeaning::SetCoordinates, after);
    }
}

// G92 (and G50 X Z), G52, G92.1, G92.2, G92.3: the G92 offsets.
void TMoveFollower::SetOffsets(const TBlock& b, TGMeaning meaning, const TModalState& after)
{
    const auto set = [&](int a, std::optional<double> value, const std::string& why) {
        g92_[a] = value;
        if (moved_) {
            g92Relative_[a] = Difference(value, g92Job_[a]);
            if (!g92Relative_[a])
                Unknown(a, why);
        }
    };
    if (meaning == TGMeaning::ClearCoordinates || meaning == TGMeaning::SuspendCoordinates ||
        meaning == TGMeaning::RestoreCoordinates) {
        const std::string name = meaning == TGMeaning::ClearCoordinates     ? "G92.1"
                                 : meaning == TGMeaning::SuspendCoordinates ? "G92.2"
                                                                            : "G92.3";
        for (int a : {X, Z}) {
            if (meaning == TGMeaning::ClearCoordinates)
                g92Stored_[a] = 0.0;
            set(a, meaning == TGMeaning::RestoreCoordinates ? g92Stored_[a] : std::optional<double>(0.0),
                name + ", which sets offsets from values the program did not set (they stood before it started); "
                       "set them with G92 or G52 instead");
        }
        return;
    }
    if (b.Find('U') || b.Find('W'))
        NotChecked(b, "U or W in a coordinate setting, which the check does not follow; give X and Z");
    for (int a : {X, Z}) {
        const TWord* w = b.Find(a == X ? 'X' : 'Z');
        if (!w)
            continue;
        const std::string name = meaning == TGMeaning::LocalOffset ? "G52" : "the coordinate setting";
        if (w->Form != TWordForm::Number) {
            NotChecked(b, std::string(1, w->Letter) + " of " + name +
                              " given by an expression or parameter; write "
                              "the number");
            set(a, std::nullopt, name + " from an expression");
            continue;
        }
        const double v = AxisValue(*w, a, after);
        if (meaning == TGMeaning::LocalOffset) {
            set(a, v, {});
            g92Stored_[a] = v;
            continue;
        }
        // G92: the present position takes the coordinate v.
        if (!moved_) {
            g92_[a].reset();  // from a place the program does not know: the job's coordinates are set by it
            g92Stored_[a].reset();
            continue;
        }
        std::optional<double> relative =
            known_[a] ? Difference(pos_[a] - v, systemRelative_[static_cast<std::size_t>(current_)][a]) : std::nullopt;
        g92Relative_[a] = relative;
        g92_[a] = Sum(g92Job_[a], relative);
        g92Stored_[a] = g92_[a];
        if (!relative)
            Unknown(a, "coordinate setting where the tool's place is not known (" +
                           std::string(home_[a] ? "the home position" : "not followed before") +
                           "); set the coordinates where the program has put the tool");
    }
}

// G10 L2 and L20: a coordinate system's offsets. Tool data (L1, L10, L11) changes nothing here.
void TMoveFollower::SetSystemData(const TBlock& b, const TModalState& after)
{
    const TWord* l = b.Find('L');
    const TWord* p = b.Find('P');
    if (!l || l->Form != TWordForm::Number || (l->Value != 2 && l->Value != 20))
        return;
    if (!p || p->Form != TWordForm::Number || p->Value < 0 || p->Value > 9 || p->Value != std::floor(p->Value)) {
        NotChecked(b, "G10 of a coordinate system the check cannot tell; write P0 to P9");
        for (int a : {X, Z})
            if (b.Find(a == X ? 'X' : 'Z')) {
                for (auto& system : systemRelative_)
                    system[a].reset();
                Unknown(a, "G10 of a coordinate system the check cannot tell");
            }
        return;
    }
    const int number = static_cast<int>(p->Value);
    const int system = number == 0 ? current_ : number - 1;
    const std::string name = "G10 L" + std::to_string(static_cast<int>(l->Value)) + " P" + std::to_string(number);
    for (int a : {X, Z}) {
        const TWord* w = b.Find(a == X ? 'X' : 'Z');
        if (!w)
            continue;
        std::optional<double> set, relative;
        if (w->Form == TWordForm::Number) {
            const double v = AxisValue(*w, a, after);
            if (l->Value == 2) {
                set = v;
                relative = Difference(set, jobSystemSet_[a]);
            } else if (moved_ && known_[a]) {
                // L20: the present position takes the coordinate v in that system.
                relative = Difference(pos_[a] - v, g92Relative_[a]);
                set = Sum(jobSystemSet_[a], relative);
            }
        } else {
            NotChecked(b, std::string(1, w->Letter) + " of G10 given by an expression or parameter; write the number");
        }
        systemSet_[static_cast<std::size_t>(system)][a] = set;
        if (!moved_)
            continue;
        systemRelative_[static_cast<std::size_t>(system)][a] = relative;
        const std::string why = name + " sets an offset whose relation to the job's coordinate system only the "
                                       "machine knows; set the job's system's offsets too, or leave the offsets to "
                                       "the machine";
        if (!relative && system == current_)
            Unknown(a, why);
        // Which system was in force at the start is not known: it may be this one.
        if (current_ == StartSystem && number >= 1) {
            systemRelative_[StartSystem][a].reset();
            Unknown(a, why);
        }
    }
}

// G28 and G30: through the point of the axis words to the home position, which lies beyond the stock at +X +Z.
void TMoveFollower::Home(const TBlock& b, TGCode code, const TModalState& after)
{
    if (!moved_)
        Establish();
    const std::uint8_t named = (b.Find('X') || b.Find('U') ? HomeX : 0) | (b.Find('Z') || b.Find('W') ? HomeZ : 0);
    const std::uint8_t axes = named != 0 ? named : HomeX | HomeZ;
    if (homeStored_) {
        NotChecked(b, GCodeName(code) + " to the position G28.1 or G30.1 stored, which the check does not know");
        Lose(HomeX | HomeZ);
        for (int a : {X, Z})
            if (axes & (a == X ? HomeX : HomeZ))
                home_[a] = false;
        return;
    }
    bool followed = true;
    if (named != 0)
        followed = Move(b, TMoveKind::Rapid, after);
    if (followed && known_[X] && known_[Z])
        Record(b, TMoveKind::Rapid, pos_, 0, after, axes);
    for (int a : {X, Z})
        if (axes & (a == X ? HomeX : HomeZ)) {
            known_[a] = false;
            home_[a] = true;
        }
}

// Where the block's axis words take the tool: the named axes, their targets, and why one is not known. An
// increment of 0 from a position not known leaves the axis where it is.
TMoveFollower::Target TMoveFollower::Targets(const TBlock& b, const TModalState& after, std::array<double, 2>& to,
                                             std::uint8_t& named, std::array<bool, 2>& reached) const
{
    const TWord* words[2][2] = {{b.Find('X'), profile_.IncrementalAxes ? b.Find('U') : nullptr},
                                {b.Find('Z'), profile_.IncrementalAxes ? b.Find('W') : nullptr}};
    to = pos_;
    named = 0;
    reached = {};
    Target why;
    for (int a : {X, Z}) {
        const TWord* absolute = words[a][0];
        const TWord* increment = absolute ? nullptr : words[a][1];
        if (!absolute && !increment)
            continue;
        const TWord* w = absolute ? absolute : increment;
        const bool incremental = !absolute || after.Incremental;
        if (incremental && !known_[a] && w->Form == TWordForm::Number && w->Value == 0)
            continue;
        named |= a == X ? HomeX : HomeZ;
        const Target t = TargetOf(absolute, increment, a, after);
        if (t.Value) {
            to[a] = *t.Value;
            reached[a] = true;
        } else if (why.Why.empty() || (why.Told && !t.Told)) {
            why = t;
        }
    }
    return why;
}

// The position after a motion that is not followed but ends at its axis words' point (an arc).
void TMoveFollower::EndAt(const TBlock& b, const TModalState& after)
{
    std::array<double, 2> to{};
    std::uint8_t named = 0;
    std::array<bool, 2> reached{};
    Targets(b, after, to, named, reached);
    for (int a : {X, Z})
        if (named & (a == X ? HomeX : HomeZ)) {
            known_[a] = reached[a];
            home_[a] = false;
            pos_[a] = to[a];
        }
}

// A straight move to the block's axis words. Returns false when it was not followed.
bool TMoveFollower::Move(const TBlock& b, TMoveKind kind, const TModalState& after)
{
    if (!moved_)
        Establish();
    std::array<double, 2> to{};
    std::uint8_t named = 0;
    std::array<bool, 2> reached{};
    const Target why = Targets(b, after, to, named, reached);
    if (!why.Why.empty()) {
        // A coordinate system not known is told at its first move; the moves after it are of the same stretch.
        if (!why.Told)
            NotChecked(b, why.Why);
        else
            ++path_.NotFollowed;
        for (int a : {X, Z})
            if ((named & (a == X ? HomeX : HomeZ)) && !reached[a] && !Offset(a))
                offsetTold_[a] = true;
        EndAt(b, after);
        return false;
    }
    Record(b, kind, to, named, after);
    return true;
}

void TMoveFollower::Record(const TBlock& b, TMoveKind kind, const std::array<double, 2>& to, std::uint8_t named,
                           const TModalState& after, std::uint8_t toHome)
{
    Record(b.Line, b.N ? *b.N : NoBlockNumber, kind, to, named, after, toHome);
}

// The move to `to` on the named axes; recorded once both axes are known.
void TMoveFollower::Record(std::int32_t line, std::int64_t block, TMoveKind kind, const std::array<double, 2>& to,
                           std::uint8_t named, const TModalState& after, std::uint8_t toHome)
{
    std::array<bool, 2> knownAfter = known_;
    std::uint8_t fromHome = 0;
    for (int a : {X, Z}) {
        const std::uint8_t bit = a == X ? HomeX : HomeZ;
        if (named & bit) {
            knownAfter[a] = true;
            if (home_[a])
                fromHome |= bit;
        }
    }
    // An axis that stays at home stands beyond the stock; a move along the other axis there needs no check.
    const bool staysHome = (home_[X] && !(named & HomeX)) || (home_[Z] && !(named & HomeZ));
    if (!(knownAfter[X] && knownAfter[Z]) || staysHome) {
        for (int a : {X, Z})
            if (named & (a == X ? HomeX : HomeZ)) {
                pos_[a] = to[a];
                known_[a] = true;
                home_[a] = false;
            }
        return;
    }
    TMove m;
    m.From = TPoint{known_[X] ? pos_[X] : to[X], known_[Z] ? pos_[Z] : to[Z]};
    m.To = TPoint{to[X], to[Z]};
    m.StartKnown = known_[X] && known_[Z];
    m.FromHome = fromHome;
    m.ToHome = toHome;
    m.Kind = kind;
    m.Section = section_;
    m.Pass = section_ == TMoveSection::Roughing ? pass_ : 0;
    m.Line = line;
    m.Block = block;
    m.Cycle = cycleMove_;
    m.Feed = after.Feed;
    m.FeedPerRev = after.FeedMode == TGMeaning::PerRevolution;
    if (m.Kind == TMoveKind::Feed)
        CountTime(m, after);
    path_.Moves.push_back(m);
    for (int a : {X, Z}) {
        pos_[a] = to[a];
        known_[a] = true;
        home_[a] = false;
    }
}

void TMoveFollower::Finish(std::size_t lineCount)
{
    if (pending_) {
        const PendingRoughing p = *pending_;
        pending_.reset();
        NotChecked(p.Line, p.Block,
                   "G71 whose profile's last block N" + std::to_string(p.Q) + " the program does not hold");
    }
    path_.LineCount = lineCount;
    ConvertUnitRuns();
    CountFigures();
}

// Moves made in the other units are converted into the model's units.
void TMoveFollower::ConvertUnitRuns()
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
                *v = Converted(*v, path_.Inches);
        }
    }
}

// The minutes of one feed move, in the units in force (the time is the same in any units), and the program's
// feed runs.
void TMoveFollower::CountTime(const TMove& m, const TModalState& state)
{
    const auto gap = [&](TCuttingTimeGap why) {
        if (timeGap_ == TCuttingTimeGap::None)
            timeGap_ = why;
    };
    const double feed = state.Feed;
    const bool perRev = state.FeedMode == TGMeaning::PerRevolution;
    std::optional<double> minutes;
    const double len = std::hypot(m.To.X - m.From.X, m.To.Z - m.From.Z);
    if (!(feed > 0)) {
        gap(TCuttingTimeGap::NoPositiveFeed);
    } else if (!perRev) {
        minutes = len / feed;
    } else if (!(state.SpindleOn && state.Speed > 0)) {
        gap(TCuttingTimeGap::NoSpindleSpeed);
    } else if (!state.SurfaceSpeed) {
        minutes = len / (feed * state.Speed);
    } else {
        // The surface speed is in metres a minute with millimetres, in feet a minute with inches.
        const double surface = state.Speed * (state.Inches ? 12.0 : 1000.0);
        minutes = len * MeanMinutesPerTurn(m.From.X, m.To.X, surface, state.SurfaceSpeedLimit) / feed;
    }
    if (minutes)
        minutes_ += *minutes;

    std::vector<TFeedRun>& runs = path_.FeedRuns;
    if (runs.empty() || runs.back().Feed != feed || runs.back().PerRev != perRev || runs.back().Inches != state.Inches)
        runs.push_back(TFeedRun{state.FeedLine, state.FeedBlock, feed, perRev, state.Inches, 0.0});
    if (runs.back().Minutes && minutes)
        *runs.back().Minutes += *minutes;
    else
        runs.back().Minutes.reset();
}

// Lengths, move counts, roughing passes and the cutting time.
void TMoveFollower::CountFigures()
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

}  // namespace cylgen
