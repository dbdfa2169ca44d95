// The roughing and finishing cycles expanded into straight moves (RoughingCycle.h).
//
// The LinuxCNC expansion works, as that controller's interpreter does, on points of the complex plane with Z the
// real and X (a radius) the imaginary part, in a frame turned so that the profile runs towards -Z with X
// rising; the moves are turned back on the way out. Its arithmetic follows the interpreter's operation by
// operation, so that the moves agree with what the controller prints to its last digit.
#include "toolpath/RoughingCycle.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <initializer_list>
#include <optional>

namespace cylgen {

namespace {

using C = std::complex<double>;
const C I1(0, 1);

// A straight piece of the profile, from S to E.
struct Segment {
    C S, E;
    double Length() const { return std::abs(S - E); }
    // Whether it runs towards -Z (or stays), as every piece of a profile the cycles take must.
    bool Monotonic() const { return (E - S).real() <= 1e-3; }
    void Offset(double distance)
    {
        const C d = I1 * distance * (S - E) / std::abs(S - E);
        S += d;
        E += d;
    }
};

// The mirroring that takes the program's coordinates into the frame the cycle is worked out in, and back.
struct Frame {
    bool Rotated = false, FlipZ = false, FlipX = false;
    C Out(C p) const
    {
        if (FlipZ)
            p = -std::conj(p);
        if (FlipX)
            p = std::conj(p);
        if (Rotated)
            p = p * I1;
        return p;
    }
};

C ToC(TCyclePoint p)
{
    return {p.Z, p.X};
}

struct Profile {
    std::vector<Segment> Pieces;
    Frame F;

    // The pieces from the start through the points; a point where the tool already stands adds none.
    Profile(TCyclePoint start, const std::vector<TProfilePoint>& points)
    {
        C at = ToC(start);
        for (const TProfilePoint& p : points) {
            const C to = ToC(p.At);
            if (to == at)
                continue;
            Pieces.push_back({at, to});
            at = to;
        }
    }

    void FlipZ()
    {
        for (Segment& s : Pieces)
            s.S = -std::conj(s.S), s.E = -std::conj(s.E);
        F.FlipZ = !F.FlipZ;
    }
    // A quarter turn: Z becomes X and X becomes -Z.
    void Rotate()
    {
        for (Segment& s : Pieces)
            s.S = -s.S * I1, s.E = -s.E * I1;
        F.Rotated = true;
    }
    void FlipX()
    {
        for (Segment& s : Pieces)
            s.S = std::conj(s.S), s.E = std::conj(s.E);
        F.FlipX = !F.FlipX;
    }
    // Turned so that Z falls and X rises from the first piece's end to the last's.
    void Normalise()
    {
        const C d = Pieces.front().E - Pieces.back().E;
        if (d.imag() > 0)
            FlipX();
        if (d.real() < 0)
            FlipZ();
    }
};

// Moves the second piece's start and the first's end to where their lines meet.
std::string Meet(Segment& first, Segment& second)
{
    const C rot = std::conj(second.S - second.E) / std::abs(second.S - second.E);
    const C ps = (first.S - second.E) * rot;
    const C pe = (first.E - second.E) * rot;
    if ((ps - pe).imag() == 0)
        return "two pieces of the profile in one line, whose allowance the controller cannot work out (it stops "
               "with an error); join them into one move";
    const double f = ps.imag() / (ps - pe).imag();
    const C at = (ps + f * (pe - ps)) / rot + second.E;
    second.S = first.E = at;
    return {};
}

// The profile after its first piece (the way from the start point to it) offset by the distance, as the
// controller offsets it: in steps of at most half the shortest piece, the pieces' ends brought together.
std::string AddDistance(Profile& path, double distance)
{
    path.Normalise();
    std::vector<Segment>& pieces = path.Pieces;
    if (pieces.size() < 2)
        return "a profile of one move, which the cycle cannot offset; give the profile's points after its first";
    const C v1 = pieces.front().E - pieces.front().S;
    const C v2 = pieces.back().S - pieces.front().S;
    if ((v1 / v2).imag() < 0)
        distance = -distance;
    Segment first = pieces.front();
    pieces.erase(pieces.begin());
    double current = 0;
    for (int steps = 0; current != distance; ++steps) {
        if (steps > 10000)
            return "a profile whose allowance the check cannot work out in reasonable steps";
        double step = 1e9;
        for (const Segment& s : pieces)
            step = std::min(step, s.Length() / 2);
        step = std::min(step, std::fabs(distance - current));
        if (distance < 0)
            step = -step;
        for (Segment& s : pieces)
            s.Offset(step);
        std::erase_if(pieces, [](const Segment& s) { return s.Length() < 1e-3; });
        if (pieces.empty())
            return "a profile that vanishes under its allowance";
        for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
            if ((pieces[k].E - pieces[k + 1].S).real() > 1e-2)
                return "a corner that the allowance rounds into an arc, which the check does not follow; check the "
                       "cycle's path on the controller";
        for (std::size_t k = 0; k + 1 < pieces.size();) {
            if (!pieces[k].Monotonic())
                return "a profile that goes back in Z under its allowance, which the check does not follow";
            if (pieces[k].Length() < 1e-3) {
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(k));
                k = 0;
                continue;
            }
            if (std::string why = Meet(pieces[k], pieces[k + 1]); !why.empty())
                return why;
            ++k;
        }
        current += step;
    }
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
        const C mid = (pieces[k].E + pieces[k + 1].S) / 2.0;
        pieces[k].E = pieces[k + 1].S = mid;
    }
    first.E = pieces.front().S;
    pieces.insert(pieces.begin(), first);
    return {};
}

// Where a piece crosses the height x: none, one Z, or both ends of a piece that lies at that height.
std::vector<double> CrossingsAt(const Segment& s, double x)
{
    if (std::min(s.S.imag(), s.E.imag()) > x + 1e-6 || std::max(s.S.imag(), s.E.imag()) < x - 1e-6)
        return {};
    if (std::fabs((s.S - s.E).imag()) < 1e-6)
        return {s.S.real(), s.E.real()};
    return {(x - s.S.imag()) / (s.E.imag() - s.S.imag()) * (s.E.real() - s.S.real()) + s.S.real()};
}

class Output {
public:
    Output(const Frame& f, TCycleExpansion& out) : f_(f), out_(out) {}
    void Move(C to, TMoveKind kind, TCyclePart part, std::int32_t pass)
    {
        const C p = f_.Out(to);
        out_.Moves.push_back({TCyclePoint{p.imag(), p.real()}, kind, part, pass});
    }

private:
    const Frame& f_;
    TCycleExpansion& out_;
};

TCycleExpansion Refused(std::string why)
{
    TCycleExpansion e;
    e.Refusal = std::move(why);
    return e;
}

// Bounds on the passes of one cycle and on its profile's moves: more is no program a machinist means, and the
// check stays quick (each pass looks along the profile).
constexpr std::int32_t MaxPasses = 100000;
constexpr std::size_t MaxProfilePoints = 500;

// Why the profile or the cycle's numbers are not expanded: too many moves, or a number too large to follow.
std::string TooLong(const std::vector<TProfilePoint>& points, TCyclePoint start, std::initializer_list<double> numbers)
{
    if (points.size() > MaxProfilePoints)
        return "a profile of more than 500 moves, which the check does not expand";
    const auto fits = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e100; };
    bool fine = fits(start.X) && fits(start.Z);
    for (const TProfilePoint& p : points)
        fine = fine && fits(p.At.X) && fits(p.At.Z);
    for (const double v : numbers)
        fine = fine && fits(v);
    return fine ? std::string() : "a number too large to follow";
}

}  // namespace

TCycleExpansion ExpandLinuxCncRoughing(TCyclePoint start, const std::vector<TProfilePoint>& points, double d, double i,
                                       double r)
{
    if (!(i > 0))
        return Refused("a depth of cut I that is not above 0, with which the cycle never ends");
    if (!(r >= 0))
        return Refused("a negative retract R");
    if (std::string why = TooLong(points, start, {d, i, r}); !why.empty())
        return Refused(why);
    Profile path(start, points);
    if (path.Pieces.size() < 2)
        return Refused("a profile without a move beyond its first point");
    if (std::string why = AddDistance(path, d); !why.empty())
        return Refused(why);
    path.Normalise();
    std::vector<Segment>& pieces = path.Pieces;
    TCycleExpansion out;
    Output o(path.F, out);
    std::int32_t pass = 1;
    // To the start point; when the way to the profile runs back in Z, first level with the profile's start.
    o.Move(pieces.front().S, TMoveKind::Rapid, TCyclePart::Pass, pass);
    if ((pieces.front().E - pieces.front().S).real() > 0)
        pieces.front().S.real(pieces.front().E.real());
    for (const Segment& s : pieces)
        if (!s.Monotonic())
            return Refused("a profile that is not monotonic in Z, which the controller refuses");
    const C top = pieces.front().S;
    o.Move(top, TMoveKind::Rapid, TCyclePart::Pass, pass);
    if (pieces.back().E.imag() < top.imag())
        pieces.push_back({pieces.back().E, C(pieces.back().E.real(), top.imag())});

    const double escape = r;
    std::int64_t steps = 0;  // the depth's steps down, bounded whatever the numbers
    C at = top;
    double x = top.imag();
    std::size_t p = 0;
    while (p < pieces.size()) {
        if (pass > MaxPasses)
            return Refused("more than 100000 passes");
        while (x > at.imag()) {
            x -= i;
            if (++steps > 4 * MaxPasses)
                return Refused("more than 100000 passes");
        }
        const Segment& s = pieces[p];
        if (s.S.imag() <= s.E.imag()) {
            // The piece rises: the passes are done; along the profile to its end.
            for (std::size_t q = p; q < pieces.size(); ++q) {
                if (pieces[q].E.imag() < pieces[q].S.imag())
                    return Refused("a profile that goes down again after rising (a pocket), which the check does "
                                   "not follow; check the cycle's path on the controller");
                if (std::abs(at - pieces[q].S) > 1e-6)
                    return Refused("a profile the controller cannot follow (it stops with an error)");
                o.Move(pieces[q].E, TMoveKind::Feed, TCyclePart::Contour, 0);
                at = pieces[q].E;
            }
            return out;
        }
        const TMoveKind down = p == 0 ? TMoveKind::Rapid : TMoveKind::Feed;
        if (x < s.E.imag()) {
            o.Move(s.E, down, TCyclePart::Contour, 0);
            at = s.E;
        } else {
            const std::vector<double> is = CrossingsAt(s, x);
            if (is.empty())
                return Refused("a profile the controller cannot follow (it stops with an error)");
            at = C(is.front(), x);
            o.Move(at, down, TCyclePart::Pass, pass);
        }
        if (at.imag() > x || std::fabs(at.imag() - x) > 1e-6) {
            ++p;
            continue;
        }
        bool cut = false;
        for (std::size_t ip = p; ip < pieces.size(); ++ip) {
            const std::vector<double> is = CrossingsAt(pieces[ip], at.imag());
            if (is.empty())
                continue;
            const double z = ip != p ? is.front() : is.back();
            const double length = std::fabs(z - at.real());
            if (length < 1e-6) {
                if (ip == p)
                    continue;
                ++p;
                cut = true;
                break;
            }
            C dest(z, at.imag());
            o.Move(dest, TMoveKind::Feed, TCyclePart::Pass, pass);
            const double scale = std::min(1.0, length / 2 / escape);
            const C away = scale * escape * C(1, 1);
            dest += away;
            o.Move(dest, TMoveKind::Rapid, TCyclePart::Pass, pass);
            o.Move(at - std::conj(away), TMoveKind::Rapid, TCyclePart::Pass, pass);
            o.Move(at, p == 0 ? TMoveKind::Rapid : TMoveKind::Feed, TCyclePart::Pass, pass);
            ++pass;
            x -= i;
            cut = true;
            break;
        }
        if (!cut)
            return Refused("a profile the cycle finds no cut in, on which the controller would not stop");
    }
    return out;
}

TCycleExpansion ExpandLinuxCncFinishing(TCyclePoint start, const std::vector<TProfilePoint>& points, double d, double e,
                                        int passes)
{
    if (passes < 1)
        return Refused("a number of passes P below 1");
    if (passes > MaxPasses)
        return Refused("more than 100000 passes");
    if (std::string why = TooLong(points, start, {d, e}); !why.empty())
        return Refused(why);
    Profile path(start, points);
    if (path.Pieces.size() < 2)
        return Refused("a profile without a move beyond its first point");
    // A profile that runs back in Z after its first point is worked out turned a quarter, as the controller does.
    for (std::size_t k = 1; k < path.Pieces.size(); ++k)
        if (!path.Pieces[k].Monotonic()) {
            path.Rotate();
            break;
        }
    path.Normalise();
    TCycleExpansion out;
    for (int pass = passes; pass > 0; --pass) {
        const double distance = (pass - 1) * (d - e) / passes + e;
        Profile copy = path;
        if (std::string why = AddDistance(copy, distance); !why.empty())
            return Refused(why);
        Output o(copy.F, out);
        const std::int32_t n = passes - pass + 1;
        Segment& first = copy.Pieces.front();
        o.Move(first.S, TMoveKind::Rapid, TCyclePart::Finish, n);
        if ((first.E - first.S).real() > 0)
            first.S.real(first.E.real());
        o.Move(first.S, TMoveKind::Rapid, TCyclePart::Finish, n);
        o.Move(copy.Pieces.front().E, TMoveKind::Rapid, TCyclePart::Finish, n);
        for (std::size_t k = 1; k < copy.Pieces.size(); ++k)
            o.Move(copy.Pieces[k].E, TMoveKind::Feed, TCyclePart::Finish, n);
    }
    return out;
}

TCycleExpansion ExpandFanucRoughing(TCyclePoint start, const std::vector<TProfilePoint>& points, double depth,
                                    double retract, double allowanceX, double allowanceZ)
{
    if (!(depth > 0))
        return Refused("a depth of cut U that is not above 0");
    if (!(retract >= 0))
        return Refused("a negative retract R");
    if (points.size() < 2)
        return Refused("a profile without a move beyond its first block");
    if (std::string why = TooLong(points, start, {depth, retract, allowanceX, allowanceZ}); !why.empty())
        return Refused(why);
    if (std::fabs(points.front().At.Z - start.Z) > 1e-9)
        return Refused("a first profile block that moves Z (type II), which the check does not follow; move X "
                       "alone in the first block");
    // The frame: the profile below the start point and running towards -Z.
    const bool flipX = points.front().At.X > start.X;
    const bool flipZ = points.back().At.Z > start.Z;
    const auto in = [&](TCyclePoint p) { return TCyclePoint{flipX ? -p.X : p.X, flipZ ? -p.Z : p.Z}; };
    const auto out = [&](TCyclePoint p) { return in(p); };
    const TCyclePoint a = in(start);
    std::vector<TCyclePoint> shifted;
    for (const TProfilePoint& p : points)
        shifted.push_back(in(TCyclePoint{p.At.X + allowanceX, p.At.Z + allowanceZ}));
    for (std::size_t k = 0; k + 1 < shifted.size(); ++k)
        if (shifted[k + 1].Z > shifted[k].Z + 1e-9 || shifted[k + 1].X < shifted[k].X - 1e-9)
            return Refused("a profile that is not monotonic in X and Z (type II or a pocket), which the check does "
                           "not follow");
    if (!(shifted.front().X < a.X))
        return Refused("a start point that is not outside the profile with its allowance");

    TCycleExpansion result;
    const auto move = [&](TCyclePoint to, TMoveKind kind, TCyclePart part, std::int32_t pass) {
        result.Moves.push_back({out(to), kind, part, pass});
    };
    // Where the shifted profile reaches the height x.
    const auto zAt = [&](double x) {
        for (std::size_t k = 0; k + 1 < shifted.size(); ++k) {
            const TCyclePoint s = shifted[k], e = shifted[k + 1];
            if (e.X >= x && s.X <= x)
                return e.X == s.X ? s.Z : s.Z + (x - s.X) / (e.X - s.X) * (e.Z - s.Z);
        }
        return shifted.back().Z;
    };
    const TMoveKind down = points.front().Kind;
    std::int32_t pass = 0;
    for (double level = a.X - depth; level > shifted.front().X; level = a.X - depth * (pass + 1)) {
        if (++pass > MaxPasses)
            return Refused("more than 100000 passes");
        const double z = zAt(level);
        move({level, a.Z}, down, TCyclePart::Pass, pass);
        move({level, z}, TMoveKind::Feed, TCyclePart::Pass, pass);
        move({level + retract, z + retract}, TMoveKind::Rapid, TCyclePart::Pass, pass);
        move({level + retract, a.Z}, TMoveKind::Rapid, TCyclePart::Pass, pass);
    }
    move(shifted.front(), down, TCyclePart::Contour, 0);
    for (std::size_t k = 1; k < shifted.size(); ++k)
        move(shifted[k], TMoveKind::Feed, TCyclePart::Contour, 0);
    move(a, TMoveKind::Rapid, TCyclePart::Contour, 0);
    return result;
}

TCycleExpansion ExpandFanucFinishing(TCyclePoint start, const std::vector<TProfilePoint>& points)
{
    TCycleExpansion out;
    for (const TProfilePoint& p : points)
        out.Moves.push_back({p.At, p.Kind, TCyclePart::Finish, 1});
    out.Moves.push_back({start, TMoveKind::Rapid, TCyclePart::Finish, 1});
    return out;
}

}  // namespace cylgen
