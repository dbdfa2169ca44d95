// The move follower's part for the lathe's roughing and finishing cycles (MoveFollower.h): the profiles read
// where each controller keeps them, the cycle expanded (RoughingCycle.h) and its moves recorded as the cycle
// block's.
#include "toolpath/MoveFollower.h"

#include <algorithm>
#include <cmath>

namespace cylgen {

namespace {

using namespace codes;

// A word given by an expression or a parameter has another Form, and its Value cannot be computed
// with, so both cycle readers ask this before they use a cycle block's values. A block without
// words passes.
bool AllNumbers(const TBlock& b)
{
    return std::all_of(b.Words.begin(), b.Words.end(), [](const TWord& w) { return w.Form == TWordForm::Number; });
}

double ValueOr(const TBlock& b, char letter, double fallback)
{
    const TWord* w = b.Find(letter);
    return w ? w->Value : fallback;
}

// The moves all of a program's cycles may expand into: a program that asks for more is not checked beyond them,
// so that no hand-edited program makes the check slow or large.
constexpr std::size_t MaxCycleMoves = 2'000'000;

// The text repeats MaxCycleMoves in digits; change both together.
constexpr const char* TooManyCycleMoves =
    "the program's cycles expand into more than 2000000 moves, more than the check follows";

std::string BlockName(std::int64_t n)
{
    return "N" + std::to_string(n);
}

// An "O<number> sub" or "O<number> endsub" line: its number and word; nullopt for any other O word.
std::optional<std::pair<std::int64_t, bool>> SubroutineLine(const TBlock& b)
{
    std::string rest;
    for (const char c : std::string_view(b.Compact).substr(b.UnreadAt))
        if (c != '(')
            rest += c;
    if (rest.size() < 2 || rest[0] != 'o')
        return std::nullopt;
    std::size_t k = 1;
    std::int64_t n = 0;
    // For "o100sub" this leaves n at 100 and k at the "s". The bound stops before n * 10 + 9 could
    // overflow; the digits left over from a longer number then spoil the word, and the line counts
    // as no subroutine line.
    while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9' && n < INT64_MAX / 10 - 9)
        n = n * 10 + (rest[k++] - '0');
    if (k == 1)
        return std::nullopt;
    const std::string_view word = std::string_view(rest).substr(k);
    if (word == "sub")
        return std::pair{n, false};
    if (word == "endsub")
        return std::pair{n, true};
    return std::nullopt;
}

}  // namespace

// Returns true when the block has been dealt with here, as a cycle, as part of a profile or by a
// refusal, and false when it is left to the caller. An open subroutine or a G71 waiting for its
// profile is kept from block to block, so the blocks must come in program order.
bool TMoveFollower::Cycle(const TBlock& b, const TBlockCodes& codes, const TModalState& after)
{
    switch (profile_.Id) {
    case TController::LinuxCnc: return LinuxCncCycle(b, codes, after);
    case TController::Fanuc: return FanucCycle(b, codes, after);
    case TController::GrblHal:
    case TController::Grbl: break;
    }
    return false;
}

// Where the cycle starts: the block's X and Z, else where the tool stands.
std::optional<TCyclePoint> TMoveFollower::CycleStart(const TBlock& b, const TModalState& after, std::string& why)
{
    std::array<double, 2> at{};
    for (int a : {X, Z}) {
        // Each axis is settled by itself: a G71 with Z alone starts at that Z and at the X where
        // the tool stands. The tool's position counts only while known_ holds for the axis.
        const TWord* w = b.Find(a == X ? 'X' : 'Z');
        if (w) {
            const Target t = TargetOf(w, nullptr, a, after);
            if (!t.Value) {
                why = t.Why;
                return std::nullopt;
            }
            at[a] = *t.Value;
        } else if (known_[a]) {
            at[a] = pos_[a];
        } else {
            why = std::string("a cycle that starts from a position not known on ") + (a == X ? "X" : "Z") +
                  "; move to the cycle's start point first";
            return std::nullopt;
        }
    }
    return TCyclePoint{at[X], at[Z]};
}

void TMoveFollower::RecordCycle(std::int32_t line, std::int64_t block, const TCycleExpansion& e,
                                const TModalState& state, const std::vector<double>* feeds)
{
    const TMoveSection section = section_;
    const std::int32_t base = pass_;
    std::int32_t passes = 0;
    // The highest pass number must be known before the first move is recorded, because the contour
    // cut is numbered one above it. With pass_ at 2 and passes 1 to 3, the passes become 3, 4 and
    // 5 and the contour 6.
    for (const TCycleMove& m : e.Moves)
        if (m.Part == TCyclePart::Pass)
            passes = std::max(passes, m.Pass);
    cycleMove_ = true;
    for (std::size_t k = 0; k < e.Moves.size(); ++k) {
        const TCycleMove& m = e.Moves[k];
        section_ = m.Part == TCyclePart::Finish ? TMoveSection::Finishing : TMoveSection::Roughing;
        pass_ = base + (m.Part == TCyclePart::Contour ? passes + 1 : m.Pass);
        // Each move gets its own copy of the state, so a feed put in for one does not carry over
        // to the next. feeds goes by the move's index; moves past its end keep the feed of state.
        TModalState s = state;
        if (feeds && k < feeds->size())
            s.Feed = (*feeds)[k];
        Record(line, block, m.Kind, {m.To.X, m.To.Z}, HomeX | HomeZ, s);
    }
    cycleMove_ = false;
    cycleMoves_ += e.Moves.size();
    section_ = section;
    pass_ = std::max(pass_, base);
}

bool TMoveFollower::LinuxCncCycle(const TBlock& b, const TBlockCodes& codes, const TModalState& after)
{
    if (b.Unread == TUnread::OWord) {
        const auto sub = SubroutineLine(b);
        // A body opens only when no other is open; a sub line inside an open body is stored below
        // as an unreadable line. clear() makes a second definition of a number replace the first.
        if (sub && !sub->second && !defining_) {
            defining_ = sub->first;
            subs_[sub->first].clear();
            return true;
        }
        if (sub && sub->second && defining_ && *defining_ == sub->first) {
            defining_.reset();
            return true;
        }
        if (!defining_)
            return false;
        // Flow control inside a subroutine's body: not a profile the cycles can take.
        ProfileBlock pb;
        // Nothing is reported yet: the refusal comes only if a G71 or G70 names this body as its
        // profile.
        pb.Unreadable = true;
        pb.Line = b.Line;
        subs_[*defining_].push_back(pb);
        return true;
    }
    if (defining_) {
        // A subroutine's body runs where it is called, not where it stands.
        ProfileBlock pb;
        pb.Line = b.Line;
        pb.Unreadable = b.Unread != TUnread::None || !AllNumbers(b) || codes.CodeExpression;
        // X and Z are stored as written and turned into positions at the call, since the diameter
        // mode and the offsets may differ by then. An unreadable line's values are stored too, but
        // its mark is tested before they are used.
        if (const TWord* x = b.Find('X'))
            pb.X = x->Value;
        if (const TWord* z = b.Find('Z'))
            pb.Z = z->Value;
        pb.Motion = codes.Motion;
        subs_[*defining_].push_back(pb);
        return true;
    }
    const bool roughing = codes.HasG(G71), finishing = codes.HasG(G70);
    const TWord* q = b.Find('Q');
    if ((!roughing && !finishing) || !q)
        return false;
    if (!moved_)
        Establish();
    const char* name = roughing ? "G71" : "G70";
    // Where the tool stands after a cycle that is not expanded is unknown, so X and Z are given up
    // along with the finding. A refused cycle still counts as dealt with, hence true.
    const auto refuse = [&](const std::string& why) {
        NotChecked(b, std::string(name) + " cycle not expanded: " + why);
        Lose(HomeX | HomeZ);
        return true;
    };
    if (!AllNumbers(b))
        return refuse("a word given by an expression or parameter; write the numbers");
    const auto sub = subs_.find(std::llround(q->Value));
    if (sub == subs_.end())
        return refuse("its profile O" + std::to_string(std::llround(q->Value)) +
                      " is not defined before it in the program");
    std::string why;
    const std::optional<TCyclePoint> start = CycleStart(b, after, why);
    if (!start)
        return refuse(why);

    // The profile as the controller reads it at the call: in the coordinates, units and X mode in force then.
    std::vector<TProfilePoint> points;
    TCyclePoint at = *start;
    std::optional<TGCode> motion;
    for (const ProfileBlock& pb : sub->second) {
        if (pb.Unreadable)
            return refuse("a profile line the check cannot read (an expression, a parameter or flow control) on line " +
                          std::to_string(pb.Line + 1));
        // This stands before the test for X and Z so that a line with G1 alone sets the motion of
        // the lines after it. No motion is taken over from the cycle block: the profile has to
        // give its own G0 or G1 by its first move.
        if (pb.Motion)
            motion = pb.Motion;
        if (!pb.X && !pb.Z)
            continue;
        if (!motion || (*motion != G0 && *motion != G1))
            return refuse(motion && (*motion == G2 || *motion == G3)
                              ? "an arc in the profile on line " + std::to_string(pb.Line + 1) +
                                    ", which the check does not follow; check the cycle's path on the controller"
                              : "a profile move without G0 or G1 on line " + std::to_string(pb.Line + 1));
        TCyclePoint to = at;
        for (int a : {X, Z}) {
            const std::optional<double>& v = a == X ? pb.X : pb.Z;
            if (!v)
                continue;
            const std::optional<double> offset = Offset(a);
            if (!offset)
                return refuse("a coordinate system whose offset only the machine knows");
            // Positions hold X as a radius: in diameter mode, X20 with an offset of 5 becomes 10 +
            // 5 = 15. Z is not halved.
            const double value = (a == X && after.Diameter ? *v / 2 : *v) + *offset;
            (a == X ? to.X : to.Z) = value;
        }
        if (to.X == at.X && to.Z == at.Z)
            continue;
        points.push_back({to, *motion == G0 ? TMoveKind::Rapid : TMoveKind::Feed});
        at = to;
    }
    if (cycleMoves_ >= MaxCycleMoves)
        return refuse(TooManyCycleMoves);
    // The last argument of ValueOr stands in only for a word that is not given, so a written R0
    // stays 0. The cast cuts off a fraction of P: P2.5 becomes 2.
    const TCycleExpansion e =
        roughing ? ExpandLinuxCncRoughing(*start, points, ValueOr(b, 'D', 0), ValueOr(b, 'I', 1), ValueOr(b, 'R', 0.5))
                 : ExpandLinuxCncFinishing(*start, points, ValueOr(b, 'D', 0), ValueOr(b, 'E', 0),
                                           static_cast<int>(ValueOr(b, 'P', 1)));
    if (!e.Refusal.empty())
        return refuse(e.Refusal);
    RecordCycle(b.Line, b.N ? *b.N : NoBlockNumber, e, after);
    return true;
}

bool TMoveFollower::FanucCycle(const TBlock& b, const TBlockCodes& codes, const TModalState& after)
{
    if (pending_) {
        // Blank lines between G71 and its profile are let through. The first other block must
        // carry the number P; else the G71 is refused and this block goes back to the caller.
        if (!pending_->Started) {
            if (b.Words.empty() && !b.N)
                return false;
            if (!(b.N && *b.N == pending_->P)) {
                const PendingRoughing p = *pending_;
                pending_.reset();
                NotChecked(p.Line, p.Block,
                           "G71 cycle not expanded: its profile does not start with " + BlockName(p.P) +
                               " in the block right after it");
                Lose(HomeX | HomeZ);
                return false;
            }
            pending_->Started = true;
        }
        // The block numbered Q is itself part of the profile, so it is read before the cycle is
        // closed. That also lets a profile of one block work, with P and Q the same.
        FanucProfileBlock(b, after);
        if (b.N && *b.N == pending_->Q)
            EndFanucRoughing(b);
        return true;
    }
    const bool roughing = codes.HasG(G71), finishing = codes.HasG(G70);
    if (!roughing && !finishing)
        return false;
    if (!moved_)
        Establish();
    const char* name = roughing ? "G71" : "G70";
    const auto refuse = [&](const std::string& why) {
        NotChecked(b, std::string(name) + " cycle not expanded: " + why);
        Lose(HomeX | HomeZ);
        return true;
    };
    if (!AllNumbers(b))
        return refuse("a word given by an expression or parameter; write the numbers");
    const TWord* p = b.Find('P');
    const TWord* q = b.Find('Q');
    // The two G71 blocks use the same letter in different roles: U here is the depth of cut, taken
    // as it is, while U in the block with P and Q is an allowance on the diameter. Depth and
    // retract stay in force for later cycles until given again.
    if (roughing && !p && !q) {
        // The first block: the depth of cut and the retract, for the cycle that follows.
        if (const TWord* u = b.Find('U'))
            fanucDepth_ = u->Value;
        if (const TWord* r = b.Find('R'))
            fanucRetract_ = r->Value;
        return true;
    }
    if (!p || !q)
        return refuse("P and Q, the profile's first and last block, are not both given");
    if (!known_[X] || !known_[Z])
        return refuse("the cycle starts from a position not known; move to its start point first");
    const TCyclePoint start{pos_[X], pos_[Z]};
    const std::int64_t first = std::llround(p->Value), last = std::llround(q->Value);
    if (finishing) {
        // The profile is looked up by the exact pair: after G71 P100 Q200, G70 P100 Q200 finds it
        // and G70 P100 Q150 does not.
        const auto profile = fanucProfiles_.find({first, last});
        if (profile == fanucProfiles_.end())
            return refuse("no G71 before it read the blocks " + BlockName(first) + " to " + BlockName(last));
        if (!profile->second.Fault.empty())
            return refuse(profile->second.Fault);
        if (cycleMoves_ >= MaxCycleMoves)
            return refuse(TooManyCycleMoves);
        // The profile's blocks run at their own F, and before the first at the feed in force at G70.
        std::vector<double> feeds;
        for (const std::optional<double>& feed : profile->second.Feeds)
            feeds.push_back(feed.value_or(after.Feed));
        feeds.push_back(after.Feed);
        RecordCycle(b.Line, b.N ? *b.N : NoBlockNumber, ExpandFanucFinishing(start, profile->second.Points), after,
                    &feeds);
        return true;
    }
    PendingRoughing pr;
    pr.P = first;
    pr.Q = last;
    // U is a diameter, so U0.4 leaves 0.2 on the radius; W is taken whole.
    if (const TWord* u = b.Find('U'))
        pr.AllowanceX = u->Value / 2;
    pr.AllowanceZ = ValueOr(b, 'W', 0);
    // The cycle is recorded only once block Q has been read, so the line, number and state of the
    // G71 are kept for its findings and moves.
    pr.Line = b.Line;
    pr.Block = b.N ? *b.N : NoBlockNumber;
    pr.State = after;
    pr.Start = pr.At = start;
    pending_ = pr;
    return true;
}

// A block of the profile P to Q: its point, read as the controller reads it when it runs the profile.
void TMoveFollower::FanucProfileBlock(const TBlock& b, const TModalState& after)
{
    FanucProfile& profile = pending_->Profile;
    if (!profile.Fault.empty())
        return;
    if (!AllNumbers(b) || b.Unread != TUnread::None) {
        profile.Fault = "a profile block on line " + std::to_string(b.Line + 1) +
                        " with a word the check cannot read (an expression, a parameter or an O word)";
        return;
    }
    // An F counts from its own block on, even in a block without an axis word, so it is read
    // before the return below.
    if (b.Find('F'))
        profile.Feed = after.Feed;
    const TWord* x = b.Find('X');
    const TWord* u = b.Find('U');
    const TWord* z = b.Find('Z');
    const TWord* w = b.Find('W');
    if (!x && !u && !z && !w)
        return;
    if (after.Motion != TMotion::Rapid && after.Motion != TMotion::Feed) {
        profile.Fault = "a profile move on line " + std::to_string(b.Line + 1) + " other than G0 or G1 (" +
                        GCodeName(after.MotionCode) + "), which the check does not follow";
        return;
    }
    TCyclePoint to = pending_->At;
    for (int a : {X, Z}) {
        const TWord* absolute = a == X ? x : z;
        const TWord* increment = a == X ? u : w;
        double& v = a == X ? to.X : to.Z;
        // X goes before U, and Z before W, where a block gives both. An increment is added to the
        // last point and needs no offset: from Z-10, W-5 leads to Z-15.
        if (absolute) {
            const std::optional<double> offset = Offset(a);
            if (!offset) {
                profile.Fault = "a coordinate system whose offset only the machine knows";
                return;
            }
            v = AxisValue(*absolute, a, after) + *offset;
        } else if (increment) {
            v += AxisValue(*increment, a, after);
        }
    }
    // Points and Feeds must grow together, because G70 pairs them by index when it records the
    // moves.
    profile.Points.push_back({to, after.Motion == TMotion::Rapid ? TMoveKind::Rapid : TMoveKind::Feed});
    profile.Feeds.push_back(profile.Feed);
    pending_->At = to;
}

void TMoveFollower::EndFanucRoughing(const TBlock&)
{
    const PendingRoughing pr = *pending_;
    // The wait ends before the tests below, so that a refusal does not leave the next block taken
    // for profile; pr is a copy because reset() destroys the original.
    pending_.reset();
    // The profile is stored even when the G71 is then refused, say for a missing depth of cut, so
    // a later G70 can still follow it or repeat its fault.
    fanucProfiles_[{pr.P, pr.Q}] = pr.Profile;
    const auto refuse = [&](const std::string& why) {
        NotChecked(pr.Line, pr.Block, "G71 cycle not expanded: " + why);
        Lose(HomeX | HomeZ);
    };
    if (!pr.Profile.Fault.empty())
        return refuse(pr.Profile.Fault);
    if (!fanucDepth_ || !fanucRetract_)
        return refuse("no first G71 block with the depth of cut U and the retract R before it");
    if (cycleMoves_ >= MaxCycleMoves)
        return refuse(TooManyCycleMoves);
    const TCycleExpansion e =
        ExpandFanucRoughing(pr.Start, pr.Profile.Points, *fanucDepth_, *fanucRetract_, pr.AllowanceX, pr.AllowanceZ);
    if (!e.Refusal.empty())
        return refuse(e.Refusal);
    RecordCycle(pr.Line, pr.Block, e, pr.State);
}

}  // namespace cylgen
