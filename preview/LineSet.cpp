/*
 * Clips lines to a rectangle and collects lines in a hash set that drops near-duplicates. Add
 * turns a line into a key of quarter-pixel coordinates and Insert looks it up in slots_; only a
 * new key puts the exact line into lines_, from which Merged builds its result. Once allocated,
 * slots_ has a power-of-two size, mask_ is that size less one, and count_ is the number of used
 * slots.
 */
#include "preview/LineSet.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace cylgen {

bool ClipToRect(const QRectF& r, double& x0, double& y0, double& x1, double& y1)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.left(), r.right() - x0, y0 - r.top(), r.bottom() - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        // The edge is crossed at fraction t of the line; entering edges raise t0, leaving ones
        // lower t1. For x from -10 to 30 and a rectangle from 0 to 20, t0 = 10/40 = 0.25 and t1 =
        // 30/40 = 0.75, which gives x = 0 and 20.
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    if (!std::isfinite(t0) || !std::isfinite(t1))
        return false;
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;
    return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
}

void TLineSet::Reserve(std::size_t n)
{
    std::size_t cap = 64;
    while (cap < 2 * n)
        cap *= 2;
    slots_.assign(cap, Key{kEmpty, 0, 0, 0});
    mask_ = cap - 1;
    count_ = 0;
    lines_.clear();
}

void TLineSet::Add(double x0, double y0, double x1, double y1)
{
    Key k{Quarter(x0), Quarter(y0), Quarter(x1), Quarter(y1)};
    // A line and its reverse are the same picture.
    if (std::tie(k.C, k.D) < std::tie(k.A, k.B)) {
        std::swap(k.A, k.C);
        std::swap(k.B, k.D);
    }
    // kEmpty in A marks a free slot, so a real key must not hold it there.
    if (k.A == kEmpty)
        k.A = kEmpty + 1;
    // At most half the slots are used, so a probe always meets a free one. With no slots yet, 2 >
    // 0 makes the first Add allocate, even without Reserve.
    if (2 * (count_ + 1) > slots_.size())
        Grow();
    if (Insert(k))
        lines_.emplace_back(x0, y0, x1, y1);
}

std::vector<QLineF> TLineSet::Merged() const
{
    struct Run {
        std::int32_t Row;
        double A, B, At;
    };
    std::vector<Run> rows, cols;
    std::vector<QLineF> out;
    for (const QLineF& l : lines_) {
        if (Quarter(l.y1()) == Quarter(l.y2()))
            rows.push_back(Run{Quarter(l.y1()), std::min(l.x1(), l.x2()), std::max(l.x1(), l.x2()), l.y1()});
        else if (Quarter(l.x1()) == Quarter(l.x2()))
            cols.push_back(Run{Quarter(l.x1()), std::min(l.y1(), l.y2()), std::max(l.y1(), l.y2()), l.x1()});
        else
            out.push_back(l);
    }
    auto join = [&](std::vector<Run>& runs, bool horizontal) {
        std::sort(runs.begin(), runs.end(),
                  [](const Run& a, const Run& b) { return std::tie(a.Row, a.A) < std::tie(b.Row, b.A); });
        for (std::size_t i = 0; i < runs.size();) {
            Run r = runs[i++];
            // Sorting put the starts in order, so one pass is enough: 0..10 takes in 10.2..20 but
            // not 10.5..20. The max keeps the end when the next run lies inside this one.
            while (i < runs.size() && runs[i].Row == r.Row && runs[i].A <= r.B + 0.25)
                r.B = std::max(r.B, runs[i++].B);
            out.push_back(horizontal ? QLineF(r.A, r.At, r.B, r.At) : QLineF(r.At, r.A, r.At, r.B));
        }
    };
    join(rows, true);
    join(cols, false);
    return out;
}

std::int32_t TLineSet::Quarter(double v)
{
    return static_cast<std::int32_t>(std::lround(v * 4));
}

std::size_t TLineSet::Hash(const Key& k)
{
    std::uint64_t h = static_cast<std::uint32_t>(k.A);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.B);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.C);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.D);
    // The mask keeps only low bits, so the high ones are folded into them.
    return static_cast<std::size_t>(h ^ (h >> 29));
}

bool TLineSet::Insert(const Key& k)
{
    // Linear probing: keys are not removed one by one, so the first free slot proves that the key
    // is absent.
    for (std::size_t i = Hash(k) & mask_;; i = (i + 1) & mask_) {
        if (slots_[i].A == kEmpty) {
            slots_[i] = k;
            ++count_;
            return true;
        }
        if (slots_[i] == k)
            return false;
    }
}

void TLineSet::Grow()
{
    std::vector<Key> old = std::move(slots_);
    const std::size_t cap = std::max<std::size_t>(64, old.size() * 2);
    slots_.assign(cap, Key{kEmpty, 0, 0, 0});
    mask_ = cap - 1;
    count_ = 0;
    // A key's slot depends on mask_, so the keys are inserted afresh, which also restores count_;
    // lines_ stays as it is.
    for (const Key& k : old)
        if (k.A != kEmpty)
            Insert(k);
}

}  // namespace cylgen
