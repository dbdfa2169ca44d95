// Clipping a line to the drawing, and the set that draws lines on the same quarter pixels once.
#include "preview/LineSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>

namespace cylgen {
namespace {

// One row of the clipping table. What labels failures and also becomes the test's name, so it must
// stay unique once its punctuation and blanks are turned into underscores.
struct ClipCase {
    const char* What;
    QLineF In;
    bool Inside;
    QLineF Out;  // when inside
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClipCase.
void PrintTo(const ClipCase& c, std::ostream* os)
{
    *os << c.What;
}

class ClipToRectTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipToRectTest, KeepsThePartInside)
{
    const QRectF rect(0, 0, 100, 50);
    const ClipCase& c = GetParam();
    // ClipToRect moves the ends in place, so it gets copies of the constant parameter's
    // coordinates.
    double x0 = c.In.x1(), y0 = c.In.y1(), x1 = c.In.x2(), y1 = c.In.y2();
    ASSERT_EQ(ClipToRect(rect, x0, y0, x1, y1), c.Inside);
    if (!c.Inside)
        return;
    EXPECT_NEAR(x0, c.Out.x1(), 1e-9);
    EXPECT_NEAR(y0, c.Out.y1(), 1e-9);
    EXPECT_NEAR(x1, c.Out.x2(), 1e-9);
    EXPECT_NEAR(y1, c.Out.y2(), 1e-9);
}

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The diagonal enters at (0, 0) and leaves where y reaches 50, at x = 50. "missing the corner" has
// a bounding box that overlaps the rectangle, yet the line is at x = 110 when y reaches 0, so
// comparing boxes alone would not reject it. A line with an infinite or NaN end is refused whole,
// even where its other end lies inside.
INSTANTIATE_TEST_SUITE_P(
    Lines, ClipToRectTest,
    ::testing::Values(ClipCase{"inside", {10, 10, 90, 40}, true, {10, 10, 90, 40}},
                      ClipCase{"across", {-50, 25, 150, 25}, true, {0, 25, 100, 25}},
                      ClipCase{"reversed across", {150, 25, -50, 25}, true, {100, 25, 0, 25}},
                      ClipCase{"diagonal through a corner region", {-10, -10, 60, 60}, true, {0, 0, 50, 50}},
                      ClipCase{"one end inside", {50, 25, 50, 200}, true, {50, 25, 50, 50}},
                      ClipCase{"on the edge", {0, 0, 100, 0}, true, {0, 0, 100, 0}},
                      ClipCase{"a point inside", {5, 5, 5, 5}, true, {5, 5, 5, 5}},
                      ClipCase{"above", {-10, -5, 110, -5}, false, {}},
                      ClipCase{"beside, parallel", {120, 0, 120, 50}, false, {}},
                      ClipCase{"missing the corner", {90, -20, 120, 10}, false, {}},
                      ClipCase{"a point outside", {-1, -1, -1, -1}, false, {}},
                      ClipCase{"from infinity", {-Inf, 25, 50, 25}, false, {}},
                      ClipCase{"not a number", {NaN, 25, 50, 25}, false, {}}),
    [](const ::testing::TestParamInfo<ClipCase>& test) {
        // Test names may hold only letters, digits and underscores. The cast matters because
        // isalnum is undefined for negative char values.
        std::string name = test.param.What;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(LineSet, LinesOnTheSameQuarterPixelsCountOnce)
{
    TLineSet set;
    set.Add(10, 10, 20, 30);
    // 10.1 * 4 = 40.4 rounds to 40, as 10 does, while 10.2 * 4 = 40.8 rounds to 41.
    set.Add(10.1, 10, 20, 30);  // rounds to the same quarter pixel
    set.Add(20, 30, 10, 10);    // the reverse
    EXPECT_EQ(set.Size(), 1u);
    set.Add(10.2, 10, 20, 30);  // the next quarter pixel
    EXPECT_EQ(set.Size(), 2u);
    const std::vector<QLineF> lines = set.Merged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], QLineF(10, 10, 20, 30)) << "the first line added is the one drawn";
}

TEST(LineSet, GrowsPastItsReserveWithoutLosingALine)
{
    TLineSet set;
    set.Reserve(4);
    // Each line starts at its own x, so none is a duplicate, and all slant, so Merged has no rows
    // or columns to join.
    for (int i = 0; i < 5000; ++i)
        set.Add(i, 0, i + 0.5, 7 + i % 3);
    for (int i = 0; i < 5000; ++i)
        set.Add(i + 0.5, 7 + i % 3, i, 0);  // every one again, reversed
    EXPECT_EQ(set.Size(), 5000u);
    EXPECT_EQ(set.Merged().size(), 5000u);
}

TEST(LineSet, JoinsOverlappingAndTouchingRunsAlongARowOrColumn)
{
    TLineSet set;
    set.Add(0, 5, 10, 5);
    set.Add(8, 5, 20, 5);     // overlaps
    // 20.2 rounds to 20.25, one quarter step past the previous end at 20, and still continues that
    // run.
    set.Add(20.2, 5, 30, 5);  // touches within a quarter pixel
    set.Add(40, 5, 50, 5);    // a gap: a run of its own
    set.Add(0, 9, 10, 9);     // another row
    set.Add(3, 0, 3, 4);
    set.Add(3, 2, 3, 8);  // overlapping along a column
    set.Add(0, 0, 5, 5);  // a diagonal stays as it is
    std::vector<QLineF> lines = set.Merged();
    // The comparison depends on order: the diagonal first, then rows by y with their runs from
    // left to right, then the column.
    const std::vector<QLineF> expected{QLineF(0, 0, 5, 5), QLineF(0, 5, 30, 5), QLineF(40, 5, 50, 5),
                                       QLineF(0, 9, 10, 9), QLineF(3, 0, 3, 8)};
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace cylgen
