// The safety check of a toolpath against the stock. The rules are described in Toolpath.h.
//
// Geometry. The check works in the (Z, s) plane with s = |radius| for turning and s = -|radius| for boring,
// so that in both cases the material lies below a surface: s < surface(Z). The surface is kept as a list
// of linear pieces over Z, sorted and not overlapping; Z ranges without a piece hold no material. A feed
// move lowers the surface to its own path where it runs below it, inside the part zone only.
#include "toolpath/Toolpath.h"

#include "generator/NumberText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace cylgen {

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
// Coordinates beyond this are not checked: nothing sensible reaches them, and their differences overflow.
constexpr double MaxCheckedCoordinate = 1.0e100;

// A straight piece of the tool's path in the (Z, s) plane, with Z0 <= Z1.
struct Seg {
    double Z0, S0, Z1, S1;

    // s on the segment at z (clamped to its range); a segment across Z gives its lowest s.
    double At(double z) const
    {
        if (Z1 == Z0)
            return std::min(S0, S1);
        if (S0 == S1)
            return S0;
        z = std::clamp(z, Z0, Z1);
        return S0 + (S1 - S0) * ((z - Z0) / (Z1 - Z0));
    }
};

struct Piece {
    double Za, Zb, Sa, Sb;
    bool Cuttable;  // the part zone; the shoulder is never cut

    double At(double z) const
    {
        if (Sa == Sb)
            return Sa;
        return Sa + (Sb - Sa) * ((z - Za) / (Zb - Za));
    }
    bool Constant() const { return Sa == Sb; }
};

// The material as its surface: pieces sorted by Z, each of positive length (Za < Zb), none overlapping the
// next (Zb <= the next Za; where they are equal the two meet at a joint). Cut keeps all of this and the Z
// ranges the pieces cover: it only lowers cuttable pieces, splitting and joining them, and leaves the
// shoulder's pieces as they are.
class Material {
public:
    explicit Material(double tol) : tol_(tol) {}

    void Add(const Piece& p) { pieces_.push_back(p); }
    std::size_t Work() const { return work_; }

    // Whether the segment goes more than the tolerance into material.
    bool Penetrates(const Seg& g)
    {
        const double lo = g.Z0 - tol_, hi = g.Z1 + tol_;
        auto it =
            std::lower_bound(pieces_.begin(), pieces_.end(), lo, [](const Piece& p, double z) { return p.Zb < z; });
        for (; it != pieces_.end() && it->Za <= hi; ++it) {
            ++work_;
            const Piece& p = *it;
            // Inside the piece, away from its ends.
            double a = std::max(p.Za + tol_, g.Z0), b = std::min(p.Zb - tol_, g.Z1);
            if (a <= b && std::min(g.At(a) - p.At(a), g.At(b) - p.At(b)) < -tol_)
                return true;
            // Across the joint with the next piece: material on both sides up to the lower of the two.
            const auto next = it + 1;
            if (next != pieces_.end() && next->Za == p.Zb) {
                const double z = p.Zb;
                a = std::max(z - tol_, g.Z0);
                b = std::min(z + tol_, g.Z1);
                if (a <= b && std::min(g.At(a), g.At(b)) < std::min(p.At(z), next->At(z)) - tol_)
                    return true;
            }
        }
        return false;
    }

    // Whether material lies in the region of Z from z0 to z1 (z1 may be infinite) and s from sLow up, more
    // than the tolerance inside it.
    bool HoldsMaterial(double z0, double z1, double sLow)
    {
        auto it = std::lower_bound(pieces_.begin(), pieces_.end(), z0 - tol_,
                                   [](const Piece& p, double z) { return p.Zb < z; });
        for (; it != pieces_.end() && it->Za <= z1 + tol_; ++it) {
            ++work_;
            const Piece& p = *it;
            const double a = std::max(p.Za + tol_, z0), b = std::min(p.Zb - tol_, z1);
            if (a <= b && std::max(p.At(a), p.At(b)) > sLow + tol_)
                return true;
            const auto next = it + 1;
            if (next != pieces_.end() && next->Za == p.Zb && p.Zb >= z0 - tol_ && p.Zb <= z1 + tol_ &&
                std::min(p.At(p.Zb), next->At(p.Zb)) > sLow + tol_)
                return true;
        }
        return false;
    }

    // Lowers the surface of the part zone to the segment where it runs below it: the pieces the segment
    // spans are split where it enters and leaves them (Split), then put back in place of the old ones with
    // their neighbours joined (Merge).
    void Cut(const Seg& g)
    {
        if (!(g.Z0 < g.Z1))
            return;  // a move across Z sweeps no area
        const auto first =
            std::lower_bound(pieces_.begin(), pieces_.end(), g.Z0, [](const Piece& p, double z) { return p.Zb <= z; });
        auto last = first;
        while (last != pieces_.end() && last->Za < g.Z1)
            ++last;
        if (first == last)
            return;
        const auto firstIndex = static_cast<std::size_t>(first - pieces_.begin());
        const auto lastIndex = static_cast<std::size_t>(last - pieces_.begin());
        if (Split(firstIndex, lastIndex, g))
            Merge(firstIndex, lastIndex);
    }

private:
    static bool Joinable(const Piece& q, const Piece& p)
    {
        return q.Cuttable && p.Cuttable && q.Zb == p.Za && q.Constant() && p.Constant() && q.Sa == p.Sa;
    }

    // The pieces [firstIndex, lastIndex) with the segment cut into them, into scratch_: each cuttable piece
    // it runs below is replaced over the overlap by the segment, split where the segment crosses the old
    // surface; the rest of each piece and every shoulder piece stay as they were. The pieces of scratch_
    // cover exactly the old range, in order, some possibly empty. Returns whether anything changed.
    bool Split(std::size_t firstIndex, std::size_t lastIndex, const Seg& g)
    {
        std::vector<Piece>& out = scratch_;
        out.clear();
        bool changed = false;
        for (std::size_t k = firstIndex; k != lastIndex; ++k) {
            ++work_;
            const Piece p = pieces_[k];
            double a = std::max(p.Za, g.Z0), b = std::min(p.Zb, g.Z1);
            if (!p.Cuttable || !(a < b)) {
                out.push_back(p);
                continue;
            }
            // What the cut leaves of the piece narrower than the tolerance goes with it: no move can be said to
            // enter it, and it would stand as a wall beside the cut.
            if (a - p.Za <= tol_)
                a = p.Za;
            if (p.Zb - b <= tol_)
                b = p.Zb;
            const double pa = p.At(a), pb = p.At(b);
            const double ga = g.At(a), gb = g.At(b);
            const double da = ga - pa, db = gb - pb;
            if (da >= 0 && db >= 0) {
                out.push_back(p);
                continue;
            }
            changed = true;
            if (p.Za < a)
                out.push_back(Piece{p.Za, a, p.Sa, pa, true});
            if (da <= 0 && db <= 0) {
                out.push_back(Piece{a, b, ga, gb, true});
            } else {
                // The path crosses the surface inside [a, b].
                double zc = a + (b - a) * (da / (da - db));
                zc = std::clamp(zc, a, b);
                const double sc = p.At(zc);
                if (da < 0) {
                    out.push_back(Piece{a, zc, ga, sc, true});
                    out.push_back(Piece{zc, b, sc, pb, true});
                } else {
                    out.push_back(Piece{a, zc, pa, sc, true});
                    out.push_back(Piece{zc, b, sc, gb, true});
                }
            }
            if (b < p.Zb)
                out.push_back(Piece{b, p.Zb, pb, p.Sb, true});
        }
        return changed;
    }

    // Puts scratch_ in place of the pieces [firstIndex, lastIndex): empty pieces are dropped, and touching
    // cuttable pieces at the same constant height are joined, with each other and with the piece on either
    // side, so that passes cut over the same range keep the outline short.
    void Merge(std::size_t firstIndex, std::size_t lastIndex)
    {
        std::vector<Piece>& merged = scratch2_;
        merged.clear();
        std::size_t eraseFrom = firstIndex, eraseTo = lastIndex;
        if (eraseFrom > 0)
            merged.push_back(pieces_[--eraseFrom]);
        for (const Piece& p : scratch_) {
            if (!(p.Za < p.Zb))
                continue;
            if (!merged.empty() && Joinable(merged.back(), p)) {
                merged.back().Zb = p.Zb;
                continue;
            }
            merged.push_back(p);
        }
        if (eraseTo < pieces_.size()) {
            const Piece& p = pieces_[eraseTo];
            Piece& q = merged.back();  // never empty: the cut pieces cover a range of positive length
            if (Joinable(q, p))
                q.Zb = p.Zb;
            else
                merged.push_back(p);
            ++eraseTo;
        }
        const std::size_t oldCount = eraseTo - eraseFrom;
        if (merged.size() == oldCount) {
            std::copy(merged.begin(), merged.end(), pieces_.begin() + static_cast<std::ptrdiff_t>(eraseFrom));
        } else {
            work_ += pieces_.size();
            pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(eraseFrom),
                          pieces_.begin() + static_cast<std::ptrdiff_t>(eraseTo));
            pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(eraseFrom), merged.begin(), merged.end());
        }
        work_ += merged.size();
    }

    double tol_;
    std::vector<Piece> pieces_;
    std::vector<Piece> scratch_, scratch2_;
    std::size_t work_ = 0;
};

// The move as one or two segments in the (Z, s) plane: split where it crosses the axis, so that s = sigma*|r|
// stays linear on each.
int ToSegs(const TMove& m, double sigma, Seg out[2])
{
    auto make = [&](double z0, double r0, double z1, double r1) {
        double s0 = sigma * std::fabs(r0), s1 = sigma * std::fabs(r1);
        if (z1 < z0) {
            std::swap(z0, z1);
            std::swap(s0, s1);
        }
        return Seg{z0, s0, z1, s1};
    };
    const double r0 = m.From.X, r1 = m.To.X, z0 = m.From.Z, z1 = m.To.Z;
    if ((r0 < 0 && r1 > 0) || (r0 > 0 && r1 < 0)) {
        const double t = r0 / (r0 - r1);
        const double zc = z0 + (z1 - z0) * t;
        out[0] = make(z0, r0, zc, 0);
        out[1] = make(zc, 0, z1, r1);
        return 2;
    }
    out[0] = make(z0, r0, z1, r1);
    return 1;
}

std::string UncheckedText(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " move" : " moves") + " too large to check";
}

// The warning of a job towards the tailstock whose tool goes down before the start Z, at z.
std::string ChuckSideText(const TToolpath& path, const TStock& st, double z)
{
    const std::string unit = path.Inches ? " in" : " mm";
    const auto number = [&](double v) { return FormatFloat(FloatPattern::Fixed4, Extended(v), path.Separator); };
    return "the tool goes down at Z" + number(z) + ", " + number(st.StartZ - z) + unit +
           " before the start Z towards the chuck, where the check takes no material: a groove or the bar's end "
           "must leave room there (is End Z meant to be negative?)";
}

bool Checkable(const TMove& m)
{
    return std::fabs(m.From.X) < MaxCheckedCoordinate && std::fabs(m.From.Z) < MaxCheckedCoordinate &&
           std::fabs(m.To.X) < MaxCheckedCoordinate && std::fabs(m.To.Z) < MaxCheckedCoordinate;
}

}  // namespace

TStock StockFromInputs(const TGCodeInputs& in, DecimalSeparator sep)
{
    TStock s;
    const double half = in.MeasurementMode == 0 ? 0.5 : 1.0;
    const double startX = ReadInputNumber(in, &TGCodeInputs::StartpointX, sep);
    const double endX = ReadInputNumber(in, &TGCodeInputs::EndpointX, sep);
    s.StartR = std::fabs(startX) * half;
    s.EndR = std::fabs(endX) * half;
    s.Side = endX < 0 || (endX == 0 && startX < 0) ? -1 : 1;
    s.StartZ = ReadInputNumber(in, &TGCodeInputs::StartpointZ, sep);
    s.EndZ = ReadInputNumber(in, &TGCodeInputs::EndpointZ, sep);
    s.Boring = s.StartR < s.EndR;
    s.TowardsTailstock = s.StartZ < s.EndZ;
    s.Inches = in.Units != 0;
    return s;
}

namespace {

// The region a move to or from the home position may sweep, from the point p outward in +X and +Z on the axes
// that go home: its Z from z0 to z1 and its lowest s.
struct HomeRegion {
    double Z0, Z1, SLow;
};

HomeRegion RegionOf(double x0, double x1, double z0, double z1, double sigma)
{
    // The distances from the axis that X from x0 to x1 (x1 may be infinite) covers.
    const double nearest = x0 <= 0 && x1 >= 0 ? 0 : std::min(std::fabs(x0), std::fabs(x1));
    const double farthest = std::max(std::fabs(x0), std::fabs(x1));
    return {z0, z1, sigma > 0 ? nearest : -farthest};
}

// Whether the segment comes into the region of Z below zs and s below ss (the stock's reach beyond its start Z
// towards the chuck, for a job towards the tailstock).
bool Enters(const Seg& g, double zs, double ss, double tol)
{
    // On the segment, z(t) and s(t) are linear in t from 0 to 1; both must stay below their bounds somewhere.
    double lo = 0, hi = 1;
    const auto below = [&](double v0, double v1, double bound) {
        if (v0 < bound && v1 < bound)
            return;
        if (v0 >= bound && v1 >= bound) {
            lo = 1;
            hi = 0;
            return;
        }
        const double t = (bound - v0) / (v1 - v0);
        if (v0 < bound)
            hi = std::min(hi, t);
        else
            lo = std::max(lo, t);
    };
    below(g.Z0, g.Z1, zs - tol);
    below(g.S0, g.S1, ss - tol);
    return lo < hi;
}

}  // namespace

void CheckToolpath(TToolpath& path, const TStock& given, std::size_t workBudget)
{
    path.Findings.RemoveSource(TFindingSource::Safety);
    for (TMove& m : path.Moves)
        m.Findings = 0;
    path.CheckComplete = false;
    path.UncheckedMoves = 0;

    TStock st = given;
    if (!path.UnitsStated) {
        path.Inches = st.Inches;
    } else if (path.Inches != st.Inches) {
        const double f = path.Inches ? 1 / MmPerInch : MmPerInch;
        st.StartR *= f;
        st.EndR *= f;
        st.StartZ *= f;
        st.EndZ *= f;
        st.Inches = path.Inches;
    }
    path.Stock = st;
    const auto add = [&](TFinding f) { path.Findings.Add(std::move(f)); };
    const double scale = std::max({1.0, st.StartR, st.EndR, std::fabs(st.StartZ), std::fabs(st.EndZ)});
    if (!(scale < MaxCheckedCoordinate)) {
        // A stock of that size is nothing a move can be checked against.
        path.UncheckedMoves = path.Moves.size();
        path.CheckComplete = true;
        if (path.UncheckedMoves > 0)
            add(TFinding{TFindingSource::Safety, TSeverity::Unsafe, TFindingKind::Text, NoLine, NoBlockNumber, -1,
                         UncheckedText(path.UncheckedMoves)});
        return;
    }
    // Half a unit of the last digit the controller's programs are written with, and the rounding of the numbers.
    const double tol = HalfWrittenUnit(ProfileOf(path.ReadFor), path.Inches) * (1 + 1e-9) + 8 * DBL_EPSILON * scale;

    const double sigma = st.Boring ? -1.0 : 1.0;
    const double zlo = std::min(st.StartZ, st.EndZ), zhi = std::max(st.StartZ, st.EndZ);
    const double sStart = sigma * st.StartR, sFinish = sigma * st.EndR;

    Material mat(tol);
    if (st.TowardsTailstock) {
        if (zlo < zhi)
            mat.Add(Piece{zlo, zhi, sStart, sStart, true});
        mat.Add(Piece{st.EndZ, Inf, sStart, sStart, false});
    } else {
        mat.Add(Piece{-Inf, st.EndZ, sStart, sStart, false});
        if (zlo < zhi)
            mat.Add(Piece{zlo, zhi, sStart, sStart, true});
    }

    auto flag = [&](std::size_t i, TFindingKind kind) {
        TMove& m = path.Moves[i];
        if (m.Findings & static_cast<std::uint8_t>(kind))
            return;
        m.Findings |= static_cast<std::uint8_t>(kind);
        add(TFinding{TFindingSource::Safety,
                     TSeverity::Unsafe,
                     kind,
                     m.Line,
                     m.Block,
                     static_cast<std::int32_t>(std::min<std::size_t>(i, INT32_MAX)),
                     {}});
    };
    bool chuckSideWarned = false;

    for (std::size_t i = 0; i < path.Moves.size(); ++i) {
        const TMove& m = path.Moves[i];
        if (!Checkable(m)) {
            ++path.UncheckedMoves;
            continue;
        }
        Seg segs[2];
        const int n = ToSegs(m, sigma, segs);
        if (m.ToHome != 0 || m.FromHome != 0) {
            // The way to or from home: outward from the known point on the axes that are at home.
            const TPoint& p = m.ToHome != 0 ? m.From : m.To;
            const std::uint8_t home = m.ToHome | m.FromHome;
            const double x1 = home & HomeX ? Inf : (m.ToHome != 0 ? p.X : std::max(m.From.X, m.To.X));
            const double x0 = home & HomeX ? p.X : std::min(m.From.X, m.To.X);
            const double z1 = home & HomeZ ? Inf : std::max(m.From.Z, m.To.Z);
            const double z0 = home & HomeZ ? p.Z : std::min(m.From.Z, m.To.Z);
            const HomeRegion r = RegionOf(x0, x1, z0, z1, sigma);
            if (mat.HoldsMaterial(r.Z0, r.Z1, r.SLow))
                flag(i, TFindingKind::HomeThroughMaterial);
        }
        // A move that goes nowhere goes through nothing; the program's first move is judged by where it ends.
        const bool nowhere = m.ToHome != 0 || (m.StartKnown && m.From == m.To);
        if (m.Kind == TMoveKind::Rapid && !nowhere) {
            for (int k = 0; k < n; ++k)
                if (mat.Penetrates(segs[k]))
                    flag(i, TFindingKind::RapidThroughMaterial);
        } else if (m.Kind == TMoveKind::Feed) {
            for (int k = 0; k < n; ++k) {
                const Seg& g = segs[k];
                const double a = std::max(g.Z0, zlo + tol), b = std::min(g.Z1, zhi - tol);
                if (a <= b && std::min(g.At(a), g.At(b)) < sFinish - tol)
                    flag(i, TFindingKind::FeedBeyondFinishedSurface);
                if (st.TowardsTailstock ? g.Z1 > st.EndZ + tol : g.Z0 < st.EndZ - tol)
                    flag(i, TFindingKind::FeedPastEndZ);
            }
            for (int k = 0; k < n; ++k)
                mat.Cut(segs[k]);
        }
        // A boring bar past the centre line meets the far side of the bore.
        if (st.Boring && st.Side * m.To.X < -tol)
            flag(i, TFindingKind::PastCentreLine);
        if (st.TowardsTailstock && !chuckSideWarned)
            for (int k = 0; k < n; ++k)
                if (Enters(segs[k], st.StartZ, sStart, tol)) {
                    chuckSideWarned = true;
                    add(TFinding{TFindingSource::Safety, TSeverity::Warning, TFindingKind::Text, m.Line, m.Block,
                                 static_cast<std::int32_t>(std::min<std::size_t>(i, INT32_MAX)),
                                 ChuckSideText(path, st, std::max(segs[k].Z0, std::min(segs[k].Z1, st.StartZ)))});
                    break;
                }
        if (mat.Work() > workBudget) {
            flag(i, TFindingKind::CheckStopped);
            return;
        }
    }
    if (path.UncheckedMoves > 0)
        add(TFinding{TFindingSource::Safety, TSeverity::Unsafe, TFindingKind::Text, NoLine, NoBlockNumber, -1,
                     UncheckedText(path.UncheckedMoves)});
    path.CheckComplete = true;
}

}  // namespace cylgen
