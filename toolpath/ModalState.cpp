// A block's codes and the one modal state (ModalState.h).
#include "toolpath/ModalState.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace cylgen {

namespace {

using namespace codes;

// U and W are missing here because they count as axis words only under a profile with
// IncrementalAxes; ReadCodes tests them separately.
constexpr std::string_view AxisLetters = "XYZABC";

// An empty list gives false for every code, so callers test for emptiness first: an empty list in
// the profile means no restriction.
bool Listed(std::span<const std::int32_t> list, std::int32_t code)
{
    return std::find(list.begin(), list.end(), code) != list.end();
}

// The controller's own rule for a code, if it has one.
const TCodeRule* RuleFor(const TControllerProfile& profile, char letter, std::int32_t code)
{
    // The first matching rule wins. The pointer leads into profile.Rules and ends up in
    // TBlockCodes as Rule or Warning, so the profile must outlive those codes unchanged. For G the
    // code is the number times ten.
    for (const TCodeRule& rule : profile.Rules)
        if (rule.Letter == letter && rule.Code == code)
            return &rule;
    return nullptr;
}

// The codes that take the block's axis words for themselves.
bool TakesAxisWords(TGMeaning m)
{
    return m == TGMeaning::Data || m == TGMeaning::Home || m == TGMeaning::SecondHome || m == TGMeaning::LocalOffset ||
           m == TGMeaning::SetCoordinates || m == TGMeaning::SpeedLimitOrCoordinates;
}

// CancelMotion counts as motion, so that a G80 replaces the motion in force like any other code of
// its group.
bool IsMotionMeaning(TGMeaning m)
{
    return m == TGMeaning::Rapid || m == TGMeaning::Feed || m == TGMeaning::OtherMotion || m == TGMeaning::CancelMotion;
}

// Expects a meaning that IsMotionMeaning accepts; anything else would come out as Other.
TMotion MotionOf(TGMeaning m)
{
    switch (m) {
    case TGMeaning::Rapid: return TMotion::Rapid;
    case TGMeaning::Feed: return TMotion::Feed;
    case TGMeaning::CancelMotion: return TMotion::None;
    default: return TMotion::Other;
    }
}

}  // namespace

bool TBlockCodes::HasG(TGCode g) const
{
    return std::find(G.begin(), G.end(), g) != G.end();
}

bool TBlockCodes::HasM(TMCode m) const
{
    return std::find(M.begin(), M.end(), m) != M.end();
}

// Asks by meaning and not by number, since a profile can give a code another meaning than the
// common one.
bool HasMeaning(const TBlockCodes& codes, const TControllerProfile& profile, TGMeaning meaning)
{
    return std::any_of(codes.G.begin(), codes.G.end(), [&](TGCode g) { return MeaningOf(profile, g) == meaning; });
}

TModalState InitialState(const TControllerProfile& profile)
{
    TModalState s;
    // Where the profile fixes how X is read, the mode counts as stated from the start; with
    // TXMode::Words it stays at the defaults until a diameter or radius code comes.
    if (profile.X != TXMode::Words) {
        s.Diameter = profile.X == TXMode::Diameter;
        s.DiameterStated = true;
    }
    return s;
}

// Sorts the block's words into codes and records the first fault, if there is one. Reading goes on
// after a fault, so the remaining codes are still collected. The object is filled anew on each
// call, and state must be the one before this block, as it supplies the motion in force when the
// block names none.
void ReadCodes(const TBlock& block, const TModalState& state, const TControllerProfile& profile, TBlockCodes& codes)
{
    codes.G.clear();
    codes.M.clear();
    codes.Axis = false;
    codes.CodeExpression = false;
    codes.Motion.reset();
    codes.AxisCode.reset();
    codes.Fault = TCodeFault::None;
    codes.FaultWord = 0;
    codes.FaultOther = 0;
    codes.Rule = nullptr;
    codes.Warning = nullptr;

    bool faultsDone = false;
    // The first fault wins; later calls change nothing, so the order of the checks below decides
    // which fault is reported.
    const auto fault = [&](TCodeFault f, std::size_t word, TGCode other = 0, const TCodeRule* rule = nullptr) {
        if (faultsDone)
            return;
        faultsDone = true;
        codes.Fault = f;
        codes.FaultWord = word;
        codes.FaultOther = other;
        codes.Rule = rule;
    };
    // A refused code is not skipped: it goes on through the checks and can still be listed. Of
    // several warnings the first is kept, even after a fault.
    const auto rule = [&](char letter, std::int32_t code, std::size_t k) {
        const TCodeRule* r = RuleFor(profile, letter, code);
        if (r && r->Refused)
            fault(TCodeFault::RefusedByRule, k, 0, r);
        else if (r && !codes.Warning)
            codes.Warning = r;
    };

    for (std::size_t k = 0; k < block.Words.size(); ++k) {
        // A reading fault that lies after the last word matches no k, so faults of the words
        // before it are still recorded.
        if (block.Fault != TReadFault::None && block.FaultBefore == k)
            faultsDone = true;  // the reading's fault comes first
        const TWord& w = block.Words[k];
        if (w.Letter == 'G' || w.Letter == 'M') {
            // The value of an expression is not known here, so the code is left out of the lists
            // and only flagged.
            if (w.Form != TWordForm::Number) {
                codes.CodeExpression = true;
                continue;
            }
        }
        if (w.Letter == 'G') {
            const double tenfold = w.Value * 10;
            if (w.Value < 0) {
                fault(TCodeFault::NegativeG, k);
                continue;
            }
            // Written as a negation so that NaN is refused too; the bound also keeps llround
            // within the range of TGCode.
            if (!(tenfold < 999.5)) {
                fault(TCodeFault::GOutOfRange, k);
                continue;
            }
            const auto g = static_cast<TGCode>(std::llround(tenfold));
            // Allows for the rounding of decimal fractions: 38.2 gives 382 within the tolerance,
            // while 38.25 gives 382.5, which is 0.5 away from the rounded 383 and so is no code.
            const bool whole = std::fabs(tenfold - static_cast<double>(g)) <= 1e-6;
            if (whole) {
                rule('G', g, k);
                // Listed before the group checks because GGroupOf knows no G50 and would make it
                // UnknownG. Having no group, it can stand beside any other code, and only its own
                // repetition is a fault.
                if (MeaningOf(profile, g) == TGMeaning::SpeedLimitOrCoordinates) {
                    if (codes.HasG(g))
                        fault(TCodeFault::RepeatedG50, k);
                    else
                        codes.G.push_back(g);
                    continue;
                }
            }
            // A code known in general but absent from the controller's list gets its own fault; a
            // number without a group falls to UnknownG below.
            if (!profile.OnlyGCodes.empty() && whole && GGroupOf(g) && !Listed(profile.OnlyGCodes, g)) {
                fault(TCodeFault::GNotOfController, k);
                continue;
            }
            if (!whole || !GGroupOf(g)) {
                fault(TCodeFault::UnknownG, k);
                continue;
            }
            // Non-modal codes share a group as well, so G4 with G53 is a fault here: G53 is
            // reported with 40 as the other code, and G4 stays listed.
            const auto same = std::find_if(codes.G.begin(), codes.G.end(),
                                           [&](TGCode other) { return GGroupOf(other) == GGroupOf(g); });
            if (same != codes.G.end()) {
                fault(TCodeFault::SameGroupG, k, *same);
                continue;
            }
            codes.G.push_back(g);
        } else if (w.Letter == 'M') {
            if (w.Value != std::floor(w.Value)) {
                fault(TCodeFault::MNotWhole, k);
                continue;
            }
            if (w.Value < 0) {
                fault(TCodeFault::NegativeM, k);
                continue;
            }
            // Clamped before the cast, since a huge value would not fit an int; 1000 belongs to no
            // group and so ends as an unknown code.
            const TMCode m = w.Value > 1000 ? 1000 : static_cast<TMCode>(w.Value);
            rule('M', m, k);
            if (!profile.OnlyMCodes.empty() && MGroupOf(m) && !Listed(profile.OnlyMCodes, m)) {
                fault(TCodeFault::MNotOfController, k);
                continue;
            }
            if (!MGroupOf(m)) {
                fault(TCodeFault::UnknownM, k);
                continue;
            }
            const auto same = std::find_if(codes.M.begin(), codes.M.end(),
                                           [&](TMCode other) { return MGroupOf(other) == MGroupOf(m); });
            if (same != codes.M.end()) {
                fault(TCodeFault::SameGroupM, k, *same);
                continue;
            }
            codes.M.push_back(m);
        } else {
            // Comes before the test of the form, so an axis word with an expression counts as
            // well.
            if (AxisLetters.find(w.Letter) != std::string_view::npos ||
                (profile.IncrementalAxes && (w.Letter == 'U' || w.Letter == 'W')))
                codes.Axis = true;
            if (w.Form != TWordForm::Number)
                continue;
            const double v = w.Value;
            if (w.Letter == 'F' && v < 0)
                fault(TCodeFault::NegativeFeed, k);
            else if (w.Letter == 'S' && v < 0)
                fault(TCodeFault::NegativeSpeed, k);
            else if (w.Letter == 'T' && v != std::floor(v))
                fault(TCodeFault::ToolNotWhole, k);
            else if (w.Letter == 'T' && v < 0)
                fault(TCodeFault::NegativeTool, k);
        }
    }

    // Done after the loop, over the codes that were accepted; should two of them take the axis
    // words, the later one is kept.
    for (TGCode g : codes.G) {
        const TGMeaning m = MeaningOf(profile, g);
        if (IsMotionMeaning(m))
            codes.Motion = g;
        if (TakesAxisWords(m))
            codes.AxisCode = g;
    }
    codes.MotionInForce = codes.Motion.value_or(state.MotionCode);
}

// Works on a copy of state, so the state before the block stays available for comparing units. The
// codes must come from ReadCodes for the same block and profile; codes.Fault is not consulted. The
// order of the steps matters: modes first, then the feed conversion, then the block's own F and S.
TModalState StateAfter(const TBlock& block, const TBlockCodes& codes, const TModalState& state,
                       const TControllerProfile& profile)
{
    TModalState s = state;
    const TWord* f = block.Find('F');
    const TWord* sw = block.Find('S');
    const TWord* d = block.Find('D');
    const auto number = [](const TWord* w) { return w && w->Form == TWordForm::Number; };
    bool speedLimitBlock = false;

    for (TGCode g : codes.G) {
        const TGMeaning m = MeaningOf(profile, g);
        switch (m) {
        case TGMeaning::PerMinute:
        case TGMeaning::PerRevolution:
        case TGMeaning::InverseTime:
            s.FeedMode = m;
            // The block's own F is applied further down, so G95 F0.2 ends with a feed of 0.2 and
            // not 0.
            if (!profile.FeedModeKeepsFeed)
                s.Feed = 0;  // a new feed mode starts without a feed
            break;
        case TGMeaning::Inches:
        case TGMeaning::Millimetres:
            s.Inches = m == TGMeaning::Inches;
            s.UnitsStated = true;
            break;
        case TGMeaning::Diameter:
        case TGMeaning::Radius:
            s.Diameter = m == TGMeaning::Diameter;
            s.DiameterStated = true;
            break;
        case TGMeaning::Absolute: s.Incremental = false; break;
        case TGMeaning::Incremental: s.Incremental = true; break;
        case TGMeaning::Compensation: s.Compensation = true; break;
        case TGMeaning::CompensationOff: s.Compensation = false; break;
        case TGMeaning::SpeedLimitOrCoordinates:
            speedLimitBlock = true;
            if (number(sw)) {
                s.LatheSpeedLimit = sw->Value;
                // Once a limit above zero has been given this stays true; a later S0 sets the
                // limit to 0 but leaves the flag.
                s.SpeedLimited = s.SpeedLimited || sw->Value > 0;
            }
            break;
        default: break;
        }
    }
    // Any other plane code clears the flag, G18.1 included.
    for (TGCode g : codes.G)
        if (GGroupOf(g) == TGGroup::Plane)
            s.PlaneXz = g == G18;
    // A loop of its own after the first, so that a G50 S in the same block has reached
    // LatheSpeedLimit even when it is written after the G96.
    for (TGCode g : codes.G) {
        const TGMeaning m = MeaningOf(profile, g);
        if (m != TGMeaning::SurfaceSpeed && m != TGMeaning::Revolutions)
            continue;
        s.SurfaceSpeed = m == TGMeaning::SurfaceSpeed;
        // The limit is the G96 block's own D, or on a lathe that sets it apart the last G50 S.
        if (!s.SurfaceSpeed)
            s.SurfaceSpeedLimit = 0;
        else if (profile.SpeedLimitBeforeSurfaceSpeed)
            s.SurfaceSpeedLimit = s.LatheSpeedLimit;
        else
            s.SurfaceSpeedLimit = number(d) && d->Value > 0 ? d->Value : 0;
    }
    // A change of units keeps the speed of the feed in force; an F in the same block is read in the units
    // before the change where the controller sets the feed first.
    const bool unitsChanged = s.Inches != state.Inches;
    // s already holds the new units: going to inches, 254 becomes 10; going to millimetres, 10
    // becomes 254.
    const auto inNewUnits = [&](double v) { return s.Inches ? v / MmPerInch : v * MmPerInch; };
    if (unitsChanged)
        s.Feed = inNewUnits(s.Feed);
    if (number(f)) {
        // With G20 F254 in a millimetre program, the feed becomes 10 if the controller reads F in
        // the old units, and stays 254 if FeedInNewUnits is set.
        s.Feed = unitsChanged && !profile.FeedInNewUnits ? inNewUnits(f->Value) : f->Value;
        s.FeedGiven = true;
        s.FeedLine = block.Line;
        s.FeedBlock = block.N ? *block.N : NoBlockNumber;
    }
    // The S of a G50 block is the speed limit taken above and must not replace the spindle speed.
    if (number(sw) && !speedLimitBlock)
        s.Speed = sw->Value;
    // Without a motion code both fields carry over, which is how a block of bare axis words
    // repeats the last motion.
    if (codes.Motion) {
        s.Motion = MotionOf(MeaningOf(profile, *codes.Motion));
        s.MotionCode = *codes.Motion;
    }
    // M3, M4, M5 and M19 share one group, so ReadCodes lists at most one of them and these two
    // tests cannot both apply.
    if (codes.HasM(M3) || codes.HasM(M4))
        s.SpindleOn = true;
    if (codes.HasM(M5) || codes.HasM(M19))
        s.SpindleOn = false;
    return s;
}

}  // namespace cylgen
