// Two pieces of the picture's geometry in device pixels: clipping a line to a rectangle, and the set of
// lines of one drawing style in which lines that fall on the same quarter pixels count once.
#pragma once

#include <QLineF>
#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace cylgen {

// Clips the line from (x0, y0) to (x1, y1) to the rectangle, in place (Liang-Barsky); false when no part of
// it is inside, or when a coordinate is not finite.
bool ClipToRect(const QRectF& rect, double& x0, double& y0, double& x1, double& y1);

// The lines of one style, each kept once however many moves fall on the same quarter pixels; a line and its
// reverse are the same line. An open-addressing hash set: a program of 100 000 passes adds every move on
// every keystroke, and few of them are distinct.
class TLineSet {
public:
    // Room for about n distinct lines before the set grows.
    void Reserve(std::size_t n);
    void Add(double x0, double y0, double x1, double y1);

    // How many distinct lines were added.
    std::size_t Size() const { return lines_.size(); }

    // The distinct lines, in the order added, with the lines along one quarter-pixel row or column that
    // overlap or touch (within a quarter pixel) joined into one: the many rapid moves of a program run along
    // the same rows and columns. Horizontal and vertical lines come after the others, row by row.
    std::vector<QLineF> Merged() const;

private:
    struct Key {
        std::int32_t A, B, C, D;
        bool operator==(const Key&) const = default;
    };
    static constexpr std::int32_t kEmpty = std::numeric_limits<std::int32_t>::min();

    static std::int32_t Quarter(double v);
    static std::size_t Hash(const Key& k);
    bool Insert(const Key& k);
    void Grow();

    std::vector<Key> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    std::vector<QLineF> lines_;
};

}  // namespace cylgen
