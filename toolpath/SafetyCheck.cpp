// The safety check of a toolpath against the stock. The rules are described in Toolpath.h.
//
// Geometry. The check works in the (Z, s) plane with s = |radius| for turning and s = -|radius| for boring,
// so that in both cases the material lies below a surface: s < surface(Z). The surface is kept as a list
// of linear pieces over Z, sorted and not overlapping; Z ranges without a piece hold no material. A feed
// move lowers the surface to its own path where it runs below it, inside the part zone only.
#include "toolpath/Toolpath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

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
            const double a = std::max(p.Za, g.Z0), b = std::min(p.Zb, g.Z1);
            if (!p.Cuttable || !(a < b)) {
                out.push_back(p);
                continue;
            }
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
    s.StartR = std::fabs(ReadInputNumber(in, &TGCodeInputs::StartpointX, sep)) * half;
    s.EndR = std::fabs(ReadInputNumber(in, &TGCodeInputs::EndpointX, sep)) * half;
    s.StartZ = ReadInputNumber(in, &TGCodeInputs::StartpointZ, sep);
    s.EndZ = ReadInputNumber(in, &TGCodeInputs::EndpointZ, sep);
    s.Boring = s.StartR < s.EndR;
    s.TowardsTailstock = s.StartZ < s.EndZ;
    s.Inches = in.Units != 0;
    return s;
}

void CheckToolpath(TToolpath& path, const TStock& given, std::size_t workBudget)
{
    path.Findings.clear();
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
    const double scale = std::max({1.0, st.StartR, st.EndR, std::fabs(st.StartZ), std::fabs(st.EndZ)});
    if (!(scale < MaxCheckedCoordinate)) {
        // A stock of that size is nothing a move can be checked against.
        path.UncheckedMoves = path.Moves.size();
        path.CheckComplete = true;
        return;
    }
    const double tol = 1e-4 + 8 * DBL_EPSILON * scale;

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
        path.Findings.push_back(
            TFinding{kind, static_cast<std::int32_t>(std::min<std::size_t>(i, INT32_MAX)), m.Line, m.Block});
    };

    for (std::size_t i = 0; i < path.Moves.size(); ++i) {
        const TMove& m = path.Moves[i];
        if (!Checkable(m)) {
            ++path.UncheckedMoves;
            continue;
        }
        Seg segs[2];
        const int n = ToSegs(m, sigma, segs);
        if (m.Kind == TMoveKind::Rapid) {
            for (int k = 0; k < n; ++k)
                if (mat.Penetrates(segs[k]))
                    flag(i, TFindingKind::RapidThroughMaterial);
        } else {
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
        if (mat.Work() > workBudget) {
            flag(i, TFindingKind::CheckStopped);
            return;
        }
    }
    path.CheckComplete = true;
}

}  // namespace cylgen
