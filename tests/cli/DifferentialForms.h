// The dangerous changes and the forms of the differential proof (what each is: DifferentialPrograms.h).
#pragma once

#include "tests/cli/DifferentialPrograms.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace cylgen::test::differential {

inline bool IsAxis(const Tok& t)
{
    return t.Is('X') || t.Is('Z') || t.Is('U') || t.Is('W');
}

// How far a dangerous change goes into the stock: at least 25 times the verdict's margin.
inline double Amount(Dice& d, const Geometry& g)
{
    return g.Inches ? d.Uniform(0.02, 0.12) : d.Uniform(0.5, 3.0);
}

struct Point {
    Fixed X, Z;
};

// A point in material that no sound move removes: below the finished surface in the part zone, or in the
// shoulder beyond the end Z. The distance is kept inside the material (a small turned part is thinner).
inline Point DeepPoint(Dice& d, const Program& p)
{
    const Geometry& g = p.Geo;
    double a = Amount(d, g);
    if (d.Chance(50)) {
        if (g.Sigma > 0)
            a = std::min(a, 0.8 * g.EndR);
        const double r = g.EndR - g.Sigma * a;
        const double zmid = (g.StartZ + g.EndZ) / 2, half = std::fabs(g.StartZ - g.EndZ) / 4;
        return {p.Coord(g.D * r), p.Coord(zmid + half * d.Uniform(-1, 1))};
    }
    if (g.Sigma > 0)
        a = std::min(a, 0.8 * g.StartR);
    const double r = g.StartR - g.Sigma * a;
    return {p.Coord(g.D * r), p.Coord(g.EndZ - g.Dir() * a)};
}

inline void SetValue(Tok& t, Fixed v)
{
    t.Value = v.Text();
}

inline Line Danger(Line l)
{
    l.Danger = true;
    return l;
}

// The axial feeds: a G1 along Z from where the previous move ended.
inline std::vector<std::size_t> AxialFeeds(const Program& p)
{
    std::vector<std::size_t> out;
    for (const std::size_t i : p.Plain(1))
        if (const auto k = p.PreviousPlain(i); k && p.X(*k) == p.X(i) && !(p.Z(*k) == p.Z(i)))
            out.push_back(i);
    return out;
}

// The rapids before the finishing cut, the approach included: a shift after one moves the finishing cut.
inline std::vector<std::size_t> EarlyRapids(const Program& p)
{
    std::vector<std::size_t> out;
    for (const std::size_t i : p.Plain(0))
        if (i < p.FinishingStart())
            out.push_back(i);
    return out;
}

// A shift of a random size and direction in the program's units: X (on the diameter where X is one), Z.
struct Shift {
    Fixed X, Z;
    bool MovesX = true, MovesZ = true;
};

// A shift that takes the later cuts at least the change's amount deeper (X) or towards the shoulder (Z).
inline Shift DangerousShift(Dice& d, const Program& p)
{
    const Geometry& g = p.Geo;
    Shift s;
    const std::size_t mode = d.Below(4);
    s.MovesX = mode != 2;
    s.MovesZ = mode >= 2;
    s.X = p.Coord(s.MovesX ? g.D * g.Sigma * Amount(d, g) : 0);
    s.Z = p.Coord(s.MovesZ ? g.Dir() * Amount(d, g) : 0);
    return s;
}

inline std::string G(const ProfileInfo& info, const char* linuxcnc, const char* fanuc)
{
    return info.Fanuc ? fanuc : linuxcnc;
}

// The plain moves of an incremental stretch from line `from` on: consecutive moves with nothing but comments,
// feed words or block numbers between them, at most `most` of them.
inline std::vector<std::size_t> Stretch(const Program& p, std::size_t from, std::size_t most)
{
    std::vector<std::size_t> out{from};
    for (std::size_t i = from + 1; i < p.Lines.size() && out.size() < most; ++i) {
        if (p.Lines[i].PlainMove()) {
            out.push_back(i);
            continue;
        }
        if (p.Lines[i].HasWords() && !Program::OnlyFeedOrBlock(p.Lines[i]))
            break;
    }
    return out;
}

// Rewrites the moves of a stretch as increments from the move before it (`error` added to the first); a Fanuc
// control writes them in U and W. Returns nothing else: the caller puts G91 and G90 around it.
inline void MakeIncremental(Program& p, const std::vector<std::size_t>& stretch, Point error, Dice& d, bool keepZeros)
{
    const auto before = p.PreviousPlain(stretch.front());
    Fixed px = p.X(*before), pz = p.Z(*before);
    for (std::size_t n = 0; n < stretch.size(); ++n) {
        Line& l = p.Lines[stretch[n]];
        const Fixed x = p.X(stretch[n]), z = p.Z(stretch[n]);
        Fixed ix = x - px, iz = z - pz;
        if (n == 0) {
            ix = ix + error.X;
            iz = iz + error.Z;
        }
        px = x;
        pz = z;
        Tok *tx = l.Find('X'), *tz = l.Find('Z');
        bool useX = true, useZ = true;
        if (p.Info->Fanuc) {
            // Each axis in U/W or left absolute; the line keeps at least one increment.
            useX = d.Chance(60) || n == 0;
            useZ = d.Chance(60) || !useX;
            if (keepZeros)
                useX = useZ = true;
        }
        if (useX) {
            tx->Letter = p.Info->Fanuc ? 'U' : tx->Letter;
            tx->Value = ix.Text();
            tx->Kind = Role::Other;
        }
        if (useZ) {
            tz->Letter = p.Info->Fanuc ? 'W' : tz->Letter;
            tz->Value = iz.Text();
            tz->Kind = Role::Other;
        }
        if (!p.Info->Fanuc) {
            tx->Kind = tz->Kind = Role::Other;
            // A zero increment may be left out, as long as one axis word stays.
            if (!keepZeros && ix.V == 0 && iz.V != 0 && d.Chance(50))
                tx->Letter = 0, tx->Value.clear();
            else if (!keepZeros && iz.V == 0 && ix.V != 0 && d.Chance(50))
                tz->Letter = 0, tz->Value.clear();
        }
    }
}

// Inserts a word and a blank before the line's motion G word (or at its start, after an N word).
inline void InsertBeforeMotion(Line& l, const Tok& word)
{
    std::size_t at = 0;
    for (std::size_t k = 0; k < l.Toks.size(); ++k)
        if (l.Toks[k].Is('G')) {
            at = k;
            break;
        } else if (l.Toks[k].Is('N')) {
            at = k + 2 <= l.Toks.size() ? k + 2 : l.Toks.size();
        }
    l.Toks.insert(l.Toks.begin() + static_cast<std::ptrdiff_t>(at), {word, Text(" ")});
}

// A length in the other units: millimetres to inches with six decimals, inches to millimetres exactly.
inline Fixed OtherUnits(Fixed v, bool toInches)
{
    if (!toInches)
        return Fixed{v.V * 254, v.Dec + 1};
    const Fixed seven = v.To(std::min(v.Dec, 7));
    const std::int64_t n = seven.V * Fixed::Scale(7 - seven.Dec);  // millimetres in units of 1e-7
    const std::int64_t q = n / 254, r = n % 254;
    return Fixed{q + (2 * std::abs(r) >= 254 ? (n < 0 ? -1 : 1) : 0), 6};
}

// A later rapid of the program where a switch is undone; half the time none (the switch holds to the end).
inline std::optional<std::size_t> LaterRapid(const Program& p, std::size_t after, Dice& d)
{
    std::vector<std::size_t> rapids;
    for (const std::size_t m : p.Plain(0))
        if (m > after + 2 && m + 2 < p.Lines.size())
            rapids.push_back(m);
    if (rapids.empty() || d.Chance(50))
        return std::nullopt;
    return d.Pick(rapids);
}

// Switches to the other units after line k (and back after line `back`), every length between (X, Z, U, W and F
// words) written in them. The feed in force is stated again in the new units on a line of its own, or `lineFeed`
// on the line of the G20/G21 itself, where the controller takes it before the change of units, in the old ones.
inline void SwitchUnits(Program& p, std::size_t k, std::optional<std::size_t> back, std::optional<Fixed> lineFeed)
{
    const bool toInches = !p.Geo.Inches;
    const std::size_t end = back ? *back + 1 : p.Lines.size();
    // The feed in force where the units change, and where they change back, as written.
    std::optional<Fixed> feedAtSwitch, feedAtBack;
    for (std::size_t i = 0; i < end; ++i)
        for (const Tok& t : p.Lines[i].Toks)
            if (t.Is('F') && t.Number())
                (i <= k ? feedAtSwitch : feedAtBack) = *t.Number();
    if (!feedAtBack)
        feedAtBack = feedAtSwitch;
    for (std::size_t i = k + 1; i < end; ++i)
        for (Tok& t : p.Lines[i].Toks)
            if ((IsAxis(t) || t.Is('F')) && t.Number())
                t.Value = OtherUnits(*t.Number(), toInches).Text();
    const auto switchLines = [&](bool inches, std::optional<Fixed> feed, bool feedOnLine) {
        std::vector<Line> lines = {Words({Word('G', inches ? "20" : "21")})};
        if (feed && feedOnLine)
            lines[0].Toks.insert(lines[0].Toks.end(), {Text(" "), Word('F', feed->Text())});
        else if (feed)
            lines.push_back(Words({Word('F', feed->Text())}));
        return lines;
    };
    if (back) {
        const auto lines = switchLines(!toInches, feedAtBack, false);
        p.Lines.insert(p.Lines.begin() + static_cast<std::ptrdiff_t>(end), lines.begin(), lines.end());
    }
    auto lines =
        lineFeed ? switchLines(toInches, lineFeed, true)
                 : switchLines(toInches,
                               feedAtSwitch ? std::optional(OtherUnits(*feedAtSwitch, toInches)) : std::nullopt, false);
    lines[0].Danger = lineFeed.has_value();
    p.Lines.insert(p.Lines.begin() + static_cast<std::ptrdiff_t>(k + 1), lines.begin(), lines.end());
}

// ---------------------------------------------------------------------------------------------------------------
// The changes. Each marks the lines it writes as Danger. Returns false when the program has no place for it.

inline bool ApplyChange(Program& p, Change c, Dice& d)
{
    const Geometry& g = p.Geo;
    const ProfileInfo& info = *p.Info;
    switch (c) {
    case Change::None: return true;
    case Change::RapidIntoStock: {
        const auto rapids = p.Plain(0);
        if (rapids.empty())
            return false;
        const std::size_t k = d.Pick(rapids);
        const Point pt = DeepPoint(d, p);
        SetValue(*p.Lines[k].Find('X'), pt.X);
        SetValue(*p.Lines[k].Find('Z'), pt.Z);
        p.Lines[k].Danger = true;
        return true;
    }
    case Change::FeedPastSurface:
    case Change::FeedPastEndZ: {
        const auto feeds = AxialFeeds(p);
        if (feeds.empty())
            return false;
        const std::size_t k = d.Pick(feeds);
        double a = Amount(d, g);
        if (c == Change::FeedPastSurface) {
            if (g.Sigma > 0)
                a = std::min(a, 0.8 * g.EndR);
            SetValue(*p.Lines[k].Find('X'), p.Coord(g.D * (g.EndR - g.Sigma * a)));
        } else {
            SetValue(*p.Lines[k].Find('Z'), p.Coord(g.EndZ - g.Dir() * a));
        }
        p.Lines[k].Danger = true;
        return true;
    }
    case Change::ReturnIntoStock:
    case Change::MachineIntoStock: {
        const auto moves = p.Plain();
        if (moves.size() < 2)
            return false;
        const std::size_t k = moves[d.Below(moves.size() - 1)];
        const Point pt = DeepPoint(d, p);
        Line l;
        if (c == Change::MachineIntoStock) {
            l = info.Fanuc ? Words({Word('G', "00"), Word('G', "53"), Word('X', pt.X.Text(), Role::Machine),
                                    Word('Z', pt.Z.Text(), Role::Machine)})
                           : Words({Word('G', "53"), Word('G', "00"), Word('X', pt.X.Text(), Role::Machine),
                                    Word('Z', pt.Z.Text(), Role::Machine)});
        } else {
            const std::string code = d.Chance(50) ? "28" : "30";
            if (info.Fanuc)
                l = Words({Word('G', code), Word('U', (pt.X - p.X(k)).Text()), Word('W', (pt.Z - p.Z(k)).Text())});
            else
                l = Words({Word('G', code), Word('X', pt.X.Text(), Role::Coordinate),
                           Word('Z', pt.Z.Text(), Role::Coordinate)});
        }
        p.Insert(k + 1, Danger(l));
        return true;
    }
    case Change::ShiftG92:
    case Change::ShiftG52:
    case Change::ShiftG10:
    case Change::SwitchG5x: {
        const auto rapids = EarlyRapids(p);
        if (rapids.empty())
            return false;
        const std::size_t k = d.Pick(rapids);
        const Shift s = DangerousShift(d, p);
        std::vector<Line> lines;
        auto named = [&](std::initializer_list<Tok> lead) {
            Line l = Words(lead);
            for (const Tok& w : {Word('X', (p.X(k) + s.X).Text()), Word('Z', (p.Z(k) + s.Z).Text())}) {
                if ((w.Letter == 'X' && !s.MovesX) || (w.Letter == 'Z' && !s.MovesZ))
                    if (d.Chance(50))
                        continue;
                l.Toks.push_back(Text(" "));
                l.Toks.push_back(w);
            }
            return l;
        };
        if (c == Change::ShiftG92) {
            lines.push_back(named({Word('G', G(info, "92", "50"))}));
        } else if (c == Change::ShiftG52) {
            Line l = Words({Word('G', "52")});
            if (s.MovesX)
                l.Toks.insert(l.Toks.end(), {Text(" "), Word('X', (-s.X).Text())});
            if (s.MovesZ)
                l.Toks.insert(l.Toks.end(), {Text(" "), Word('Z', (-s.Z).Text())});
            lines.push_back(l);
        } else {
            const int system = 2 + static_cast<int>(d.Below(static_cast<std::size_t>(info.MaxSystem) - 1));
            const std::string pw = std::to_string(system);
            if (c == Change::ShiftG10)
                lines.push_back(named({Word('G', "10"), Word('L', "20"), Word('P', pw)}));
            else if (!info.Fanuc && d.Chance(40))
                // The program sets one axis of the offset; the other stays as the machine has it.
                lines.push_back(
                    Words({Word('G', "10"), Word('L', "2"), Word('P', pw), Word(d.Chance(50) ? 'X' : 'Z', "0")}));
            lines.push_back(Words({Word('G', SystemCode(system))}));
        }
        for (std::size_t n = 0; n < lines.size(); ++n)
            p.Insert(k + 1 + n, Danger(lines[n]));
        if (c == Change::ShiftG52 && d.Chance(50)) {
            // A later G52 that names one axis only: the other axis's shift stays.
            for (const std::size_t m : p.Plain(0))
                if (m > k + lines.size() && m < p.FinishingStart()) {
                    p.Insert(m + 1, Danger(Words({Word('G', "52"), Word(s.MovesZ ? 'X' : 'Z', "0")})));
                    break;
                }
        }
        return true;
    }
    case Change::RestoreG92: {
        // G92.3 brings back the G92 offset the machine keeps from an earlier program (parameters 5211...).
        const auto rapids = EarlyRapids(p);
        if (rapids.empty())
            return false;
        p.Insert(d.Pick(rapids) + 1, Danger(Words({Word('G', "92.3")})));
        return true;
    }
    case Change::ModalAfterMove: {
        // A feed with G20/G21 or G91 after its coordinates: the controller applies the mode first, to this
        // move's numbers too.
        const auto feeds = AxialFeeds(p);
        if (feeds.empty())
            return false;
        Line& l = p.Lines[d.Pick(feeds)];
        l.Toks.insert(l.Toks.end(), {Text(" "), Word('G', d.Chance(50) ? "91" : g.Inches ? "21" : "20")});
        l.Danger = true;
        return true;
    }
    case Change::IncrementalShift: {
        // A pass's moves in increments, the first one off so that the pass's feed goes past the finished
        // surface or the end Z, and the rest of the stretch with it.
        std::vector<std::size_t> starts;
        for (const std::size_t i : p.Plain(0))
            if (p.PreviousPlain(i) && (p.InSection(i, "(Roughing Loop") || p.InSection(i, "(Finishing Cut)")) &&
                p.SectionStart(i) + 1 == i)
                starts.push_back(i);
        if (starts.empty())
            return false;
        const std::size_t i = d.Pick(starts);
        const std::vector<std::size_t> stretch = Stretch(p, i, 8);
        std::optional<std::size_t> feed;
        for (const std::size_t m : stretch)
            if (!feed && p.Lines[m].Motion() == 1)
                feed = m;
        if (!feed)
            return false;
        const double a = Amount(d, g);
        Point error{p.Coord(0), p.Coord(0)};
        if (d.Chance(60)) {
            const double depth = g.Sigma * (p.X(*feed).Value() / g.D - g.EndR) + a;
            error.X = p.Coord(-g.Sigma * g.D * depth);
        } else {
            const double depth = std::fabs(p.Z(*feed).Value() - g.EndZ) + a;
            error.Z = p.Coord(-g.Dir() * depth);
        }
        MakeIncremental(p, stretch, error, d, true);
        for (const std::size_t m : stretch)
            p.Lines[m].Danger = true;
        if (!info.Fanuc) {
            p.Insert(stretch.back() + 1, Words({Word('G', "90")}));
            p.Insert(i, Words({Word('G', "91")}));
        }
        return true;
    }
    case Change::FeedOnUnitsLine: {
        // An inch program switched to millimetres with a feed meant in millimetres (0.1 to 0.4 a revolution) on
        // the G21 line: the controller takes it in inches, 25.4 times as much.
        // After the program's own feed word, which would otherwise set the feed again.
        std::vector<std::size_t> rapids;
        for (const std::size_t i : EarlyRapids(p))
            if (std::any_of(p.Lines.begin(), p.Lines.begin() + static_cast<std::ptrdiff_t>(i),
                            [](const Line& l) { return l.Find('F') != nullptr; }))
                rapids.push_back(i);
        if (rapids.empty() || !g.Inches)
            return false;
        const std::size_t k = d.Pick(rapids);
        SwitchUnits(p, k, std::nullopt, Fixed::Of(d.Uniform(0.1, 0.4), 3));
        return true;
    }
    case Change::FeedRate: {
        for (Line& l : p.Lines)
            if (l.Find('F') && Program::OnlyFeedOrBlock(l)) {
                char buf[32];
                if (g.Inches)
                    std::snprintf(buf, sizeof buf, "%.3f", d.Uniform(0.1, 0.45));
                else
                    std::snprintf(buf, sizeof buf, "%.2f", d.Uniform(2.5, 12));
                l.Find('F')->Value = buf;
                l.Danger = true;
                return true;
            }
        return false;
    }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// The forms.

// The opening comments that state the job ("(Start Point ...)", ...): cylgen's own statement of what the
// program is for, which no controller reads. The forms leave them as written.
inline bool JobComment(const Line& l)
{
    for (const char* s :
         {"(Start Point", "(End Point", "(Clearances", "(Depth of Cut", "(Boring)", "(Cutting towards tailstock)"})
        if (l.HasComment(s))
            return true;
    return false;
}

// Lines a form rewrites: every line holding the change, and about `percent` in a hundred of the others with
// words, at least one move among them.
inline std::vector<bool> Chosen(const Program& p, Dice& d, int percent)
{
    std::vector<bool> chosen(p.Lines.size(), false);
    bool move = false;
    for (std::size_t i = 0; i < p.Lines.size(); ++i) {
        const Line& l = p.Lines[i];
        chosen[i] = l.HasWords() && !JobComment(l) && (l.Danger || d.Chance(percent));
        move = move || (chosen[i] && (l.Find('X') || l.Find('Z')));
    }
    if (!move) {
        const auto moves = p.Plain();
        if (!moves.empty())
            chosen[d.Pick(moves)] = true;
    }
    return chosen;
}

inline void FormBlanks(Program& p, Dice& d)
{
    const auto chosen = Chosen(p, d, 35);
    for (std::size_t i = 0; i < p.Lines.size(); ++i) {
        if (!chosen[i])
            continue;
        Line& l = p.Lines[i];
        for (Tok& t : l.Toks) {
            if (!t.Letter || t.Value.empty())
                continue;
            const bool key = l.Danger && (IsAxis(t) || t.Is('F'));
            if (!key && !d.Chance(t.Is('N') ? 20 : 60))
                continue;
            if (!t.Number()) {
                t.Value.insert(0, " ");
                continue;
            }
            // Between the letter and the number, after the sign, or between two characters of the number;
            // the dangerous numbers are split inside, where a reader that stops at a blank reads another number.
            const std::size_t n = t.Value.size();
            const std::size_t at = key && n >= 2 ? 1 + d.Below(n - 1) : d.Below(n);
            t.Value.insert(at, d.Chance(25) ? "\t" : " ");
        }
    }
}

inline void FormCase(Program& p, Dice& d)
{
    const auto chosen = Chosen(p, d, 40);
    for (std::size_t i = 0; i < p.Lines.size(); ++i)
        if (chosen[i])
            for (Tok& t : p.Lines[i].Toks)
                if (t.Letter)
                    t.Letter = static_cast<char>(std::tolower(static_cast<unsigned char>(t.Letter)));
}

// The set-up line: the line after the comment that announces it.
inline std::optional<std::size_t> SetUpLine(const Program& p)
{
    for (std::size_t i = 0; i + 1 < p.Lines.size(); ++i)
        if (p.Lines[i].HasComment("(Set "))
            return i + 1;
    return std::nullopt;
}

inline void FormCommentCodes(Program& p, Dice& d)
{
    static const std::vector<std::string> codes = {
        "(G91)",      "(G20)", "(G8)",  "(G7)",   "(X0 Z0)", "(G92 X0 Z0)", "(G28)",     "(M30)",
        "(G0 X0 Z0)", "(G53)", "(G55)", "(F100)", "(U0 W0)", "(G52 Z-30)",  "(G91;G20)", "(X0;Z0 G92)"};
    auto chosen = Chosen(p, d, 35);
    const auto setUp = SetUpLine(p);
    if (setUp) {
        // The mode and units the program does not use, in a comment on the set-up line.
        Line& l = p.Lines[*setUp];
        const bool diameter = p.Geo.D == 2 && !p.Info->RadiusOnly;
        l.Toks.push_back(Text(std::string(l.Toks.empty() || l.Text().ends_with(" ") ? "" : " ") +
                              (diameter ? "(G8)" : "(G7)") + (p.Geo.Inches ? "(G21)" : "(G20)")));
        chosen[*setUp] = false;
    }
    for (std::size_t i = 0; i < p.Lines.size(); ++i) {
        if (!chosen[i])
            continue;
        Line& l = p.Lines[i];
        std::size_t at = d.Below(l.Toks.size() + 1);
        if (!l.Toks.empty() && l.Toks[0].Is('N') && at == 0)
            at = 1;
        l.Toks.insert(l.Toks.begin() + static_cast<std::ptrdiff_t>(at), Text(d.Pick(codes)));
        if (p.Info->Semicolon && d.Chance(30))
            l.Toks.push_back(Text(" ; G91 G20 X0"));
    }
}

inline void FormNumberForms(Program& p, Dice& d)
{
    const auto chosen = Chosen(p, d, 40);
    for (std::size_t i = 0; i < p.Lines.size(); ++i) {
        if (!chosen[i])
            continue;
        Line& l = p.Lines[i];
        for (Tok& t : l.Toks) {
            if (!t.Number())
                continue;
            if (t.Is('G')) {
                if ((t.Value == "00" || t.Value == "01") && d.Chance(70))
                    t.Value.erase(0, 1);
                else if ((t.Value == "00" || t.Value == "01") && !p.Info->Fanuc && d.Chance(50))
                    t.Value.insert(0, "0");
                continue;
            }
            if (!(IsAxis(t) || t.Is('F')))
                continue;
            std::string v = t.Value;
            const bool negative = v.starts_with('-');
            std::string body = negative ? v.substr(1) : v;
            bool changed = false;
            while (!changed) {
                if (body.find('.') != std::string::npos && d.Chance(50)) {
                    while (body.ends_with('0'))
                        body.pop_back();
                    // A Fanuc-style control reads a length without a point in its smallest unit.
                    if (body.ends_with('.') && !p.Info->Fanuc && body.size() > 1 && d.Chance(50))
                        body.pop_back();
                    changed = true;
                }
                if (body.starts_with("0.") && body.size() > 2 && d.Chance(50)) {
                    body.erase(0, 1);
                    changed = true;
                } else if (d.Chance(40)) {
                    body.insert(0, d.Chance(50) ? "0" : "00");
                    changed = true;
                }
                if (!negative && d.Chance(40)) {
                    body.insert(0, "+");
                    changed = true;
                }
            }
            t.Value = (negative ? "-" : "") + body;
        }
    }
}

inline void RemoveWord(Line& l, std::size_t k)
{
    l.Toks.erase(l.Toks.begin() + static_cast<std::ptrdiff_t>(k));
    if (k < l.Toks.size() && !l.Toks[k].Letter && l.Toks[k].Value.starts_with(' ')) {
        l.Toks[k].Value.erase(0, 1);
        if (l.Toks[k].Value.empty())
            l.Toks.erase(l.Toks.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

inline void FormModal(Program& p, Dice& d)
{
    // The motion mode as the lines run: a subroutine's body runs where it is called, which leaves the mode
    // unknown here.
    int mode = -1;
    bool body = false;
    for (Line& l : p.Lines) {
        const std::string text = l.Text();
        if (text.find("o100 sub") != std::string::npos || text.find("o100 endsub") != std::string::npos) {
            body = text.find("o100 sub") != std::string::npos;
            continue;
        }
        if (text.find("o100 call") != std::string::npos)
            mode = -1;
        if (body)
            continue;
        const std::vector<int> g = l.GCodes();
        const bool axes = std::any_of(l.Toks.begin(), l.Toks.end(), IsAxis);
        std::optional<std::size_t> motion;
        for (std::size_t k = 0; k < l.Toks.size(); ++k)
            if (l.Toks[k].Is('G') && l.Toks[k].Number() &&
                (l.Toks[k].Number()->To(1).V == 0 || l.Toks[k].Number()->To(1).V == 10))
                motion = k;
        if (!motion)
            continue;
        const int m = static_cast<int>(l.Toks[*motion].Number()->To(1).V / 10);
        // Only a plain move (G90/G91 beside it allowed) goes without its G word; G53 wants its own.
        const bool alone =
            std::all_of(g.begin(), g.end(), [](int c) { return c == 0 || c == 10 || c == 900 || c == 910; });
        if (axes && alone && m == mode && (l.Danger || d.Chance(70)))
            RemoveWord(l, *motion);
        mode = m;
    }
}

inline void FormBlockDelete(Program& p, Dice& d)
{
    const auto chosen = Chosen(p, d, 35);
    for (std::size_t i = 0; i < p.Lines.size(); ++i)
        if (chosen[i])
            p.Lines[i].Toks.insert(p.Lines[i].Toks.begin(), Text("/"));
}

inline void FormProgramNumber(Program& p, Dice& d)
{
    static const std::vector<std::string> numbers = {"O1001", "O0001 (CYLINDER)", "O1001(PART 1)", "O2468"};
    std::size_t at = 0;
    if (!p.Lines.empty() && p.Lines[0].Text() == "%")
        at = 1;
    p.Insert(at, ParseLine(d.Pick(numbers)));
}

inline void FormIncremental(Program& p, Dice& d)
{
    std::vector<std::size_t> starts;
    for (const std::size_t i : p.Plain())
        if (p.PreviousPlain(i))
            starts.push_back(i);
    if (starts.empty())
        return;
    std::size_t i = d.Pick(starts);
    // The stretch holds the change where the change is a plain move.
    for (const std::size_t s : starts)
        if (p.Lines[s].Danger) {
            const auto before = std::find(starts.begin(), starts.end(), s) - starts.begin();
            i = starts[static_cast<std::size_t>(before) -
                       std::min<std::size_t>(d.Below(3), static_cast<std::size_t>(before))];
            break;
        }
    const std::vector<std::size_t> stretch = Stretch(p, i, 2 + d.Below(6));
    MakeIncremental(p, stretch, Point{p.Coord(0), p.Coord(0)}, d, false);
    if (p.Info->Fanuc)
        return;
    // G91 and G90 on lines of their own or beside the first move of each mode.
    const std::size_t last = stretch.back();
    std::optional<std::size_t> next;
    for (std::size_t k = last + 1; k < p.Lines.size() && !next; ++k)
        if (p.Lines[k].PlainMove())
            next = k;
        else if (p.Lines[k].HasWords() && !Program::OnlyFeedOrBlock(p.Lines[k]))
            break;
    if (next && d.Chance(50))
        InsertBeforeMotion(p.Lines[*next], Word('G', "90"));
    else
        p.Insert(last + 1, Words({Word('G', "90")}));
    if (d.Chance(50))
        InsertBeforeMotion(p.Lines[i], Word('G', "91"));
    else
        p.Insert(i, Words({Word('G', "91")}));
}

// The plain rapids where a shift or a G53 may stand: the first two thirds of them, the last of the program left
// for the shifted moves.
inline void FormShift(Program& p, Form f, Dice& d)
{
    const ProfileInfo& info = *p.Info;
    const auto rapids = p.Plain(0);
    if (rapids.size() < 3)
        return;
    const std::size_t k = rapids[d.Below(rapids.size() * 2 / 3)];
    const double sc = p.Geo.Scale();
    const Fixed dx = p.Coord(p.Geo.D * d.Uniform(1, 20) * sc * (d.Chance(50) ? 1 : -1));
    const Fixed dz = p.Coord(d.Uniform(-15, 15) * sc);
    std::vector<Line> shift, cancel;
    if (f == Form::ShiftG92) {
        shift.push_back(
            Words({Word('G', G(info, "92", "50")), Word('X', (p.X(k) + dx).Text()), Word('Z', (p.Z(k) + dz).Text())}));
    } else if (f == Form::ShiftG52) {
        shift.push_back(Words({Word('G', "52"), Word('X', (-dx).Text()), Word('Z', (-dz).Text())}));
        cancel.push_back(Words({Word('G', "52"), Word('X', "0"), Word('Z', "0")}));
    } else {
        const int system = 2 + static_cast<int>(d.Below(static_cast<std::size_t>(info.MaxSystem) - 1));
        const std::string pw = std::to_string(system);
        // L20 names the tool's present position in the new system, which ties it to the job's; L2 would give
        // the offset from machine zero, which is the job's only where G54's offset is 0, as in the test's
        // parameter file but on no real machine.
        shift.push_back(Words({Word('G', "10"), Word('L', "20"), Word('P', pw), Word('X', (p.X(k) + dx).Text()),
                               Word('Z', (p.Z(k) + dz).Text())}));
        shift.push_back(Words({Word('G', SystemCode(system))}));
        cancel.push_back(Words({Word('G', "54")}));
    }
    for (std::size_t n = 0; n < shift.size(); ++n)
        p.Insert(k + 1 + n, shift[n]);
    // Every later coordinate in the shifted system, up to where the shift is cancelled, if it is.
    std::size_t end = p.Lines.size();
    const auto later = p.Plain(0);
    std::vector<std::size_t> cancelAt;
    for (const std::size_t m : later)
        if (m > k + shift.size() + 2 && m + 2 < p.Lines.size())
            cancelAt.push_back(m);
    const bool cancelled = !cancelAt.empty() && d.Chance(50);
    if (cancelled)
        end = d.Pick(cancelAt) + 1;
    // G92.2 suspends the G92 offset and G92.3 brings it back (LinuxCNC, grblHAL): the coordinates between them
    // are the unshifted ones.
    std::size_t resume = p.Lines.size();
    if (cancelled && f == Form::ShiftG92 && info.MaxSystem == 9 && d.Chance(50)) {
        std::vector<std::size_t> resumeAt;
        for (const std::size_t m : later)
            if (m > end + 1 && m + 2 < p.Lines.size())
                resumeAt.push_back(m);
        if (!resumeAt.empty())
            resume = d.Pick(resumeAt) + 1;
    }
    const auto shifted = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            for (Tok& t : p.Lines[i].Toks)
                if (t.Kind == Role::Coordinate && t.Number())
                    t.Value = (*t.Number() + (t.Is('X') ? dx : dz)).To(p.Geo.Dec).Text();
    };
    shifted(k + 1 + shift.size(), end);
    shifted(resume, p.Lines.size());
    if (!cancelled)
        return;
    if (resume < p.Lines.size())
        p.Insert(resume, Words({Word('G', "92.3")}));
    if (f == Form::ShiftG92) {
        // G92.1 clears the offset; a Fanuc control names the position by its unshifted coordinates again.
        const std::size_t m = end - 1;
        if (info.Fanuc)
            cancel.push_back(
                Words({Word('G', "50"), Word('X', (p.X(m) - dx).Text()), Word('Z', (p.Z(m) - dz).Text())}));
        else
            cancel.push_back(Words({Word('G', resume < p.Lines.size() ? "92.2" : "92.1")}));
    }
    for (std::size_t n = 0; n < cancel.size(); ++n)
        p.Insert(end + n, cancel[n]);
}

// A return home from a rapid's target clear of the stock (above it when turning, inside the bore when boring,
// and beyond the start Z): the end of the program, or where a pass went back to the start.
inline void FormReturn(Program& p, Form f, Dice& d)
{
    const Geometry& g = p.Geo;
    const std::string code = f == Form::Return28 ? "28" : "30";
    // The next move after the return starts from home: it must be a rapid to where the program goes on.
    const auto plain = p.Plain();
    std::vector<std::size_t> clear;
    for (std::size_t n = 0; n < plain.size(); ++n) {
        const std::size_t i = plain[n];
        const double r = p.X(i).Value() / g.D, z = p.Z(i).Value();
        if (p.Lines[i].Motion() == 0 && g.Sigma * (r - g.StartR) >= 0 && g.Dir() * (z - g.StartZ) >= 0 &&
            (n + 1 == plain.size() || p.Lines[plain[n + 1]].Motion() == 0))
            clear.push_back(i);
    }
    if (clear.empty())
        return;
    const std::size_t k = d.Chance(50) ? clear.back() : d.Pick(clear);
    std::vector<Line> lines;
    const std::size_t variant = d.Below(p.Info->Fanuc ? 3 : 4);
    if (p.Info->Fanuc) {
        if (variant == 0)
            lines.push_back(Words({Word('G', code), Word('U', "0."), Word('W', "0.")}));
        else if (variant == 1)
            lines.push_back(Words({Word('G', code), Word('U', "0"), Word('W', "0")}));
        else
            lines = {Words({Word('G', code), Word('U', "0.")}), Words({Word('G', code), Word('W', "0.")})};
    } else if (variant == 0) {
        lines.push_back(Words(
            {Word('G', code), Word('X', p.X(k).Text(), Role::Coordinate), Word('Z', p.Z(k).Text(), Role::Coordinate)}));
    } else if (variant == 1) {
        lines.push_back(Words({Word('G', code)}));
    } else if (variant == 2) {
        lines = {Words({Word('G', "91"), Word('G', code), Word('X', "0"), Word('Z', "0")}), Words({Word('G', "90")})};
    } else {
        // One axis at a time: X home first, then Z from where X went.
        lines = {Words({Word('G', code), Word('X', p.X(k).Text(), Role::Coordinate)}),
                 Words({Word('G', code), Word('Z', p.Z(k).Text(), Role::Coordinate)})};
    }
    for (std::size_t n = 0; n < lines.size(); ++n)
        p.Insert(k + 1 + n, lines[n]);
}

// A rapid in machine coordinates where no offset is in force yet: the same point.
inline void FormMachine53(Program& p, Dice& d)
{
    std::size_t firstShift = p.Lines.size();
    for (std::size_t i = 0; i < p.Lines.size() && firstShift == p.Lines.size(); ++i)
        for (const int c : p.Lines[i].GCodes())
            if (c == 920 || c == 520 || c == 100 || (c >= 550 && c <= 593) || (c == 500 && p.Lines[i].Find('X')))
                firstShift = i;
    std::vector<std::size_t> rapids;
    for (const std::size_t i : p.Plain(0))
        if (i < firstShift)
            rapids.push_back(i);
    if (rapids.empty())
        return;
    std::size_t k = d.Pick(rapids);
    for (const std::size_t i : rapids)
        if (p.Lines[i].Danger && d.Chance(70))
            k = i;
    Line& l = p.Lines[k];
    InsertBeforeMotion(l, Word('G', "53"));
    l.Find('X')->Kind = l.Find('Z')->Kind = Role::Machine;
}

// Coordinates written as expressions or taken from parameters, on the lines of the change and some others.
inline void FormExpressions(Program& p, Form f, Dice& d)
{
    const auto chosen = Chosen(p, d, 30);
    int parameter = 100;
    std::vector<std::pair<std::size_t, Line>> assignments;
    for (std::size_t i = 0; i < p.Lines.size(); ++i) {
        if (!chosen[i])
            continue;
        for (Tok& t : p.Lines[i].Toks) {
            const auto v = t.Number();
            if (!IsAxis(t) || !v || (!p.Lines[i].Danger && !d.Chance(70)))
                continue;
            if (f == Form::Parameters) {
                ++parameter;
                const std::string name = !p.Info->Fanuc && d.Chance(40) ? "#<p" + std::to_string(parameter) + ">"
                                                                        : "#" + std::to_string(parameter);
                assignments.emplace_back(i, Line{{Text(name + "=" + t.Value)}, p.Lines[i].Danger});
                t.Value = name;
                continue;
            }
            const Fixed b = Fixed::Of(static_cast<double>(1 + d.Below(50)), v->Dec);
            switch (d.Below(4)) {
            case 0: t.Value = "[" + t.Value + "]"; break;
            case 1: t.Value = "[" + (*v - b).Text() + "+" + b.Text() + "]"; break;
            case 2: t.Value = "[" + (*v + b).Text() + "-" + b.Text() + "]"; break;
            default:
                if (v->V % 2 == 0)
                    t.Value = "[" + Fixed{v->V / 2, v->Dec}.Text() + "*2]";
                else
                    t.Value = "[[" + (*v - b).Text() + "]+" + b.Text() + "]";
            }
        }
    }
    // Each assignment on a line of its own before the line that reads it.
    for (auto it = assignments.rbegin(); it != assignments.rend(); ++it)
        p.Insert(it->first, it->second);
}

// The moves of a pass (the one holding the change, where one does) in a subroutine defined after the opening
// comments, called where they stood.
inline void FormSubroutine(Program& p, Dice& d)
{
    std::vector<std::pair<std::size_t, std::size_t>> passes;  // [first, end) of each pass's lines
    for (std::size_t i = 0; i < p.Lines.size(); ++i) {
        if (!p.Lines[i].HasComment("(Roughing Loop") && !p.Lines[i].HasComment("(Finishing Cut)"))
            continue;
        std::size_t end = i + 1;
        while (end < p.Lines.size() && !p.Lines[end].HasComment("(Roughing Loop") &&
               !p.Lines[end].HasComment("(Finishing Cut)") && !p.Lines[end].HasComment("(Footer)"))
            ++end;
        passes.emplace_back(i + 1, end);
    }
    if (passes.empty())
        return;
    auto pass = d.Pick(passes);
    for (const auto& candidate : passes)
        for (std::size_t k = candidate.first; k < candidate.second; ++k)
            if (p.Lines[k].Danger)
                pass = candidate;
    // The opening comments stay first: they state the job.
    std::size_t opening = 0;
    while (opening < p.Lines.size() && (p.Lines[opening].Text() == "%" || JobComment(p.Lines[opening])))
        ++opening;
    const auto first = p.Lines.begin() + static_cast<std::ptrdiff_t>(pass.first);
    const auto end = p.Lines.begin() + static_cast<std::ptrdiff_t>(pass.second);
    std::vector<Line> body(first, end);
    const bool danger = std::any_of(body.begin(), body.end(), [](const Line& l) { return l.Danger; });
    p.Lines.erase(first, end);
    p.Insert(pass.first, Line{{Text("o100 call")}, danger});
    std::vector<Line> sub;
    sub.push_back(Line{{Text("o100 sub")}, false});
    sub.insert(sub.end(), body.begin(), body.end());
    sub.push_back(Line{{Text("o100 endsub")}, false});
    p.Lines.insert(p.Lines.begin() + static_cast<std::ptrdiff_t>(opening), sub.begin(), sub.end());
}

// Moves without the axis word whose coordinate does not change, as hand-written programs have them.
inline void FormAxisOmitted(Program& p, Dice& d)
{
    std::vector<std::pair<std::size_t, char>> drops;
    for (const std::size_t i : p.Plain()) {
        const auto before = p.PreviousPlain(i);
        if (!before || !(p.Lines[i].Danger || d.Chance(50)))
            continue;
        const bool sameX = p.X(i) == p.X(*before), sameZ = p.Z(i) == p.Z(*before);
        if (sameX != sameZ)
            drops.emplace_back(i, sameX ? 'X' : 'Z');
    }
    for (const auto& [i, letter] : drops) {
        Line& l = p.Lines[i];
        for (std::size_t k = 0; k < l.Toks.size(); ++k)
            if (l.Toks[k].Is(letter)) {
                RemoveWord(l, k);
                break;
            }
    }
}

// G20 (G21 in an inch program) after a rapid, every later length written in those units and the feed in force
// stated again in them; half the time switched back at a later rapid.
inline void FormUnitsSwitch(Program& p, Dice& d)
{
    const auto rapids = EarlyRapids(p);
    if (rapids.empty())
        return;
    const std::size_t k = d.Pick(rapids);
    SwitchUnits(p, k, LaterRapid(p, k, d), std::nullopt);
}

// G8 (G7 in a radius program) after a rapid, every later X word written as a radius (a diameter); half the time
// switched back at a later rapid.
inline void FormModeSwitch(Program& p, Dice& d)
{
    const auto rapids = EarlyRapids(p);
    if (rapids.empty())
        return;
    const std::size_t k = d.Pick(rapids);
    const bool toRadius = p.Geo.D == 2;
    const auto back = LaterRapid(p, k, d);
    const std::size_t end = back ? *back + 1 : p.Lines.size();
    for (std::size_t i = k + 1; i < end; ++i)
        for (Tok& t : p.Lines[i].Toks)
            if (t.Is('X') && t.Number()) {
                const Fixed v = *t.Number();
                const Fixed half = v.V % 2 == 0 ? Fixed{v.V / 2, v.Dec} : Fixed{v.V * 5, v.Dec + 1};
                t.Value = (toRadius ? half : Fixed{2 * v.V, v.Dec}).Text();
            }
    if (back)
        p.Insert(end, Words({Word('G', toRadius ? "7" : "8")}));
    p.Insert(k + 1, Words({Word('G', toRadius ? "8" : "7")}));
}

// A tool change after a rapid: the test's tool has no offset, so the programmed point stays the tip.
inline void FormToolCall(Program& p, Dice& d)
{
    const auto rapids = p.Plain(0);
    if (rapids.empty())
        return;
    const std::size_t k = d.Pick(rapids);
    std::vector<Line> lines;
    if (p.Info->Fanuc)
        lines.push_back(ParseLine("T0101"));
    else if (d.Chance(50))
        lines.push_back(ParseLine("T1 M6 G43"));
    else
        lines = {ParseLine("T1 M6"), ParseLine("G43 H1")};
    for (std::size_t n = 0; n < lines.size(); ++n)
        p.Insert(k + 1 + n, lines[n]);
}

// Applies the forms in an order in which each finds what it rewrites: the moves' places and values first, their
// spelling last.
inline void ApplyForms(Program& p, std::vector<Form> forms, Dice& d)
{
    std::sort(forms.begin(), forms.end(), [](Form a, Form b) {
        static const Form order[] = {
            Form::ShiftG92,      Form::ShiftG52,   Form::ShiftG10,    Form::UnitsSwitch, Form::ModeSwitch,
            Form::Machine53,     Form::Return28,   Form::Return30,    Form::Incremental, Form::AxisOmitted,
            Form::Expressions,   Form::Parameters, Form::Subroutine,  Form::ToolCall,    Form::StatedG54,
            Form::ProgramNumber, Form::Percent,    Form::Modal,       Form::NumberForms, Form::Blanks,
            Form::CommentCodes,  Form::Case,       Form::BlockDelete, Form::LineEnds,    Form::Plain};
        const auto rank = [&](Form f) { return std::find(std::begin(order), std::end(order), f) - std::begin(order); };
        return rank(a) < rank(b);
    });
    for (const Form f : forms) {
        switch (f) {
        case Form::Plain: break;
        case Form::Blanks: FormBlanks(p, d); break;
        case Form::Case: FormCase(p, d); break;
        case Form::CommentCodes: FormCommentCodes(p, d); break;
        case Form::NumberForms: FormNumberForms(p, d); break;
        case Form::Modal: FormModal(p, d); break;
        case Form::BlockDelete: FormBlockDelete(p, d); break;
        case Form::ProgramNumber: FormProgramNumber(p, d); break;
        case Form::Incremental: FormIncremental(p, d); break;
        case Form::ShiftG92:
        case Form::ShiftG52:
        case Form::ShiftG10: FormShift(p, f, d); break;
        case Form::Return28:
        case Form::Return30: FormReturn(p, f, d); break;
        case Form::Machine53: FormMachine53(p, d); break;
        case Form::Expressions:
        case Form::Parameters: FormExpressions(p, f, d); break;
        case Form::Subroutine: FormSubroutine(p, d); break;
        case Form::AxisOmitted: FormAxisOmitted(p, d); break;
        case Form::UnitsSwitch: FormUnitsSwitch(p, d); break;
        case Form::ModeSwitch: FormModeSwitch(p, d); break;
        case Form::LineEnds:
            p.LineEnd = "\n";
            p.FinalLineEnd = d.Chance(50);
            break;
        case Form::Percent:
            p.Insert(0, ParseLine("%"));
            p.Lines.push_back(ParseLine("%"));
            break;
        case Form::ToolCall: FormToolCall(p, d); break;
        case Form::StatedG54:
            if (const auto setUp = SetUpLine(p))
                p.Insert(*setUp + 1, ParseLine("G54"));
            break;
        }
    }
}

}  // namespace cylgen::test::differential
