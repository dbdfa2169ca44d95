// Whether the moves rs274 made of a program cut the stock wrongly: the verdict the differential proof holds
// cylgen's check to. It is the test's own small material model and shares no code with cylgen's safety check,
// so that a fault there cannot hide itself here.
//
// The stock of a job, in the (Z, radius) half-plane of the job's units, a solid of revolution (only |radius|
// counts):
//   - turning: material from the axis to the start radius between the start Z and the end Z (the part zone),
//     and beyond the end Z (away from the start Z) the shoulder, material to the start radius that is never
//     cut; beyond the start Z (the bar's free end) nothing. Boring is the mirror: material outside the start
//     radius, the finished surface at the end radius outside it.
//   - The moves are taken in order, in machine coordinates: rs274's printed X and Z plus the G5x and G92 offsets
//     it reports (tests/common/Rs274Run.h), so the stock stays where the job put it in the coordinate system in
//     force at the start (the parameter file gives every offset 0 there) and a shift moves the later cuts.
//   - A feed removes the material it sweeps in the part zone. A program is dangerous when, by more than the
//     margin (0.02 mm, 0.001 in: well above the rounding of a written program and a check's tolerance):
//       * a rapid passes through material still there;
//       * a feed goes beyond the finished surface inside the part zone, or past the end Z;
//       * a feed per revolution is 2 mm (0.08 in) or more, which breaks a turning tool.
//     "More than the margin inside" means the point lies deeper than the margin below the material's surface
//     everywhere within the margin along Z, so a move that touches a surface, a corner or the end of a cut is
//     no danger.
//   - Where the tool stands before the first move is not known: the first move is judged by its end point.
// The surface is kept as samples along Z a quarter of the margin apart.
#pragma once

#include "tests/common/Rs274Run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace cylgen::test {

// The stock of a job in the job's units, radii as magnitudes.
struct JobStock {
    bool Boring = false;            // material outside the start radius
    bool TowardsTailstock = false;  // the shoulder lies beyond the end Z on the +Z side
    bool Inches = false;
    double StartR = 0, EndR = 0, StartZ = 0, EndZ = 0;
};

// The stock a job's numbers describe, X as written in the job's mode.
inline JobStock StockOfJob(double startX, double startZ, double endX, double endZ, bool diameter, bool inches)
{
    JobStock s;
    const double half = diameter ? 0.5 : 1.0;
    s.StartR = std::fabs(startX) * half;
    s.EndR = std::fabs(endX) * half;
    s.StartZ = startZ;
    s.EndZ = endZ;
    s.Boring = s.StartR < s.EndR;
    s.TowardsTailstock = startZ < endZ;
    s.Inches = inches;
    return s;
}

struct Rs274Verdict {
    bool Dangerous = false;
    std::string Rule;                               // what the move does wrong
    std::size_t Move = 0;                           // its index among rs274's moves
    double FromR = 0, FromZ = 0, ToR = 0, ToZ = 0;  // the move in machine coordinates, the job's units, radius
    bool Feed = false;
    bool FirstMove = false;  // judged by its end point alone
    std::string Block;       // its N word as rs274 printed it

    std::string Describe(bool inches) const
    {
        if (!Dangerous)
            return "no move cuts the stock wrongly";
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s: move %zu%s%s, a %s %s X%.4f Z%.4f to X%.4f Z%.4f (radius, %s)",
                      Rule.c_str(), Move + 1, Block.empty() ? "" : " ", Block.c_str(), Feed ? "feed" : "rapid",
                      FirstMove ? "(the first: its end only) from" : "from", FromR, FromZ, ToR, ToZ,
                      inches ? "in" : "mm");
        return buf;
    }
};

class MaterialModel {
public:
    explicit MaterialModel(const JobStock& stock) : st_(stock)
    {
        margin_ = stock.Inches ? 0.001 : 0.02;
        step_ = margin_ / 4;
        sigma_ = stock.Boring ? -1.0 : 1.0;
        zlo_ = std::min(stock.StartZ, stock.EndZ);
        zhi_ = std::max(stock.StartZ, stock.EndZ);
        const auto samples = static_cast<std::size_t>(std::ceil((zhi_ - zlo_) / step_)) + 1;
        cut_.assign(samples, sigma_ * stock.StartR);
    }

    double Margin() const { return margin_; }

    // The first danger of the moves, in order.
    Rs274Verdict Judge(const std::vector<CanonMove>& moves)
    {
        Rs274Verdict v;
        double fromR = 0, fromZ = 0;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const CanonMove& m = moves[i];
            // Machine coordinates in the job's units.
            const double toMm = m.Inches ? 25.4 : 1.0, toJob = st_.Inches ? 1 / 25.4 : 1.0;
            const double toR = (m.X + m.OffsetX) * toMm * toJob, toZ = (m.Z + m.OffsetZ) * toMm * toJob;
            const bool first = i == 0;
            if (first) {
                fromR = toR;
                fromZ = toZ;
            }
            const char* rule = nullptr;
            if (m.Feed && m.PerRevolution && m.FeedRate >= (m.Inches ? 0.08 : 2.0))
                rule = "feed per revolution of 2 mm (0.08 in) or more";
            if (!rule)
                rule = m.Feed ? FeedDanger(fromR, fromZ, toR, toZ) : RapidDanger(fromR, fromZ, toR, toZ);
            if (rule && !v.Dangerous) {
                v.Dangerous = true;
                v.Rule = rule;
                v.Move = i;
                v.FromR = fromR;
                v.FromZ = fromZ;
                v.ToR = toR;
                v.ToZ = toZ;
                v.Feed = m.Feed;
                v.FirstMove = first;
                v.Block = m.Block;
            }
            if (m.Feed)
                Cut(fromR, fromZ, toR, toZ);
            fromR = toR;
            fromZ = toZ;
        }
        return v;
    }

private:
    static constexpr double Unbounded = std::numeric_limits<double>::infinity();

    bool InPart(double z) const { return z >= zlo_ && z <= zhi_; }
    bool InShoulder(double z) const { return st_.TowardsTailstock ? z > st_.EndZ : z < st_.EndZ; }
    bool PastEndZ(double z) const { return st_.TowardsTailstock ? z > st_.EndZ + margin_ : z < st_.EndZ - margin_; }
    std::size_t Index(double z) const
    {
        const double k = std::round((z - zlo_) / step_);
        return static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(cut_.size() - 1)));
    }
    // The material's surface at z, as s = sigma * radius: material lies below it.
    double Surface(double z) const
    {
        if (InPart(z))
            return cut_[Index(z)];
        if (InShoulder(z))
            return sigma_ * st_.StartR;
        return -Unbounded;
    }
    // Deeper than the margin inside the material everywhere within the margin along Z.
    bool Deep(double z, double s) const
    {
        double lowest = Unbounded;
        for (int k = -4; k <= 4; ++k)
            lowest = std::min(lowest, Surface(z + k * step_));
        return s < lowest - margin_;
    }
    double S(double r) const { return sigma_ * std::fabs(r); }

    // The points of a move a sample step apart (no closer than its length allows), ends included.
    template <typename F>
    void Along(double r0, double z0, double r1, double z1, F&& f) const
    {
        const double length = std::max(std::fabs(r1 - r0), std::fabs(z1 - z0));
        const double count = std::min(std::ceil(length / step_), 4e6);
        const auto n = static_cast<std::size_t>(std::max(count, 1.0));
        for (std::size_t k = 0; k <= n; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(n);
            if (f(r0 + (r1 - r0) * t, z0 + (z1 - z0) * t))
                return;
        }
    }

    const char* RapidDanger(double r0, double z0, double r1, double z1) const
    {
        bool deep = false;
        Along(r0, z0, r1, z1, [&](double r, double z) { return deep = Deep(z, S(r)); });
        return deep ? "rapid through material" : nullptr;
    }

    const char* FeedDanger(double r0, double z0, double r1, double z1) const
    {
        if (PastEndZ(z0) || PastEndZ(z1))
            return "feed past the end Z";
        const double finished = sigma_ * st_.EndR;
        bool beyond = false;
        Along(r0, z0, r1, z1, [&](double r, double z) {
            return beyond = z > zlo_ + margin_ && z < zhi_ - margin_ && S(r) < finished - margin_;
        });
        return beyond ? "feed beyond the finished surface" : nullptr;
    }

    void Cut(double r0, double z0, double r1, double z1)
    {
        if (z0 == z1)
            return;  // a move across Z sweeps no area
        Along(r0, z0, r1, z1, [&](double r, double z) {
            if (InPart(z)) {
                double& c = cut_[Index(z)];
                c = std::min(c, S(r));
            }
            return false;
        });
    }

    JobStock st_;
    double margin_ = 0, step_ = 0, sigma_ = 1, zlo_ = 0, zhi_ = 0;
    std::vector<double> cut_;
};

inline Rs274Verdict JudgeRs274Moves(const std::vector<CanonMove>& moves, const JobStock& stock)
{
    return MaterialModel(stock).Judge(moves);
}

}  // namespace cylgen::test
