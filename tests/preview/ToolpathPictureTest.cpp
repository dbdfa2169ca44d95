// The picture of a toolpath, rendered offscreen: drawn, following the program, red where flagged, and saved
// as PNG and SVG through the same routine.
#include "preview/ToolpathPicture.h"

#include "generator/GCode.h"
#include "tests/common/Checked.h"
#include "tests/common/WorkedExample.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#if CYLGEN_SVG
#include <QSvgRenderer>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cylgen {
namespace {

namespace fs = std::filesystem;

using test::WorkedExample;

TToolpath Generated(const TGCodeInputs& in)
{
    return test::Checked(test::ProgramText(in), in);
}

// Pixels in the rectangle that are not the white background.
int InkPixels(const QImage& img, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

// Pixels of a strong red (the flagged moves' colour, antialiased edges aside).
int RedPixels(const QImage& img, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            n += qRed(c) > 180 && qGreen(c) < 60 && qBlue(c) < 60;
        }
    return n;
}

int DifferentPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Pixels whose colours differ by more than antialiasing makes of a thin line.
[[maybe_unused]] int ClearlyDifferentPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 96;
        }
    return n;
}

const QSize kSize(640, 480);

// The drawing area below its legend.
QRect DrawingRect(const TToolpath& p)
{
    return LayoutPreview(QRectF(QPointF(0, 0), QSizeF(kSize)), p, {}, QFont()).Drawing.toRect().adjusted(1, 30, -1, -1);
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(ToolpathPicture, DrawsTheProgramAndItsLists)
{
    const TToolpath p = Generated(WorkedExample());
    const QImage img = RenderToolpath(p, kSize);
    ASSERT_EQ(img.size(), kSize);
    const TPreviewLayout l = LayoutPreview(QRectF(QPointF(0, 0), QSizeF(kSize)), p, {}, QFont());
    ASSERT_FALSE(l.Lists.isEmpty());
    EXPECT_GT(InkPixels(img, DrawingRect(p)), 5000);
    EXPECT_GT(InkPixels(img, l.Lists.toRect().adjusted(2, 2, -2, -2)), 200);  // the figures' text
    EXPECT_EQ(RedPixels(img, DrawingRect(p)), 0);
}

// Whether a pixel within one of `at` has about the colour `want` (antialiasing blends only the edges).
bool ColourNear(const QImage& img, QPointF at, const QColor& want)
{
    const QPoint c = at.toPoint();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor got = img.pixelColor(c.x() + dx, c.y() + dy);
            if (std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                    std::abs(got.blue() - want.blue()) <=
                30)
                return true;
        }
    return false;
}

TEST(ToolpathPicture, EveryFeedMoveIsDrawnWhereItRuns)
{
    const TToolpath p = Generated(WorkedExample());
    const QImage img = RenderToolpath(p, kSize);
    const QTransform toDevice = LayoutPreview(QRectF(QPointF(0, 0), QSizeF(kSize)), p, {}, QFont()).WorldToDevice;
    const QColor finishingCut(0, 90, 255);
    int radial = 0, axial = 0, seen = 0;
    for (std::size_t i = 0; i < p.Moves.size(); ++i) {
        const TMove& m = p.Moves[i];
        if (m.Kind != TMoveKind::Feed)
            continue;
        const QPointF middle = toDevice.map(QPointF((m.From.Z + m.To.Z) / 2, (m.From.X + m.To.X) / 2));
        (m.From.Z == m.To.Z ? radial : axial) += 1;
        // The finishing cut is drawn last and thick, over a roughing pass that runs within a pixel of it.
        const bool covered =
            m.Section != TMoveSection::Finishing && std::any_of(p.Moves.begin(), p.Moves.end(), [&](const TMove& f) {
                return f.Section == TMoveSection::Finishing && f.Kind == TMoveKind::Feed &&
                       QLineF(toDevice.map(QPointF(f.From.Z, f.From.X)), toDevice.map(QPointF(f.To.Z, f.To.X)))
                               .intersects(QLineF(middle - QPointF(0, 2), middle + QPointF(0, 2)), nullptr) ==
                           QLineF::BoundedIntersection;
            });
        if (covered)
            continue;
        ++seen;
        // Without this one move the picture differs around its middle.
        TToolpath without = p;
        without.Moves.erase(without.Moves.begin() + static_cast<std::ptrdiff_t>(i));
        const QImage other = RenderToolpath(without, kSize);
        const QRect around(middle.toPoint() - QPoint(2, 2), QSize(5, 5));
        EXPECT_GT(DifferentPixels(img.copy(around), other.copy(around)), 0)
            << "feed move " << i << " to X" << m.To.X << " Z" << m.To.Z;
        // The finishing cut, drawn last and thick, shows its own colour there.
        if (m.Section == TMoveSection::Finishing) {
            EXPECT_TRUE(ColourNear(img, middle, finishingCut)) << "feed move " << i;
        }
    }
    EXPECT_EQ(radial, 1);  // the finishing cut's climb up the shoulder face
    EXPECT_EQ(axial, 6);   // five roughing passes and the finishing pass
    // Every one: the view fits the cut, so even the last roughing pass, 0.025 above the finished surface,
    // stands apart from the finishing pass.
    EXPECT_EQ(seen, 7);
}

TEST(ToolpathPicture, FollowsARegeneration)
{
    const QImage before = RenderToolpath(Generated(WorkedExample()), kSize);
    TGCodeInputs in = WorkedExample();
    in.EndpointX = "40";
    const QImage after = RenderToolpath(Generated(in), kSize);
    EXPECT_GT(DifferentPixels(before, after), 2000);
    // The same program draws the same picture.
    EXPECT_EQ(DifferentPixels(before, RenderToolpath(Generated(WorkedExample()), kSize)), 0);
}

TEST(ToolpathPicture, FlaggedMovesAreRed)
{
    TToolpath p = test::Checked("G90 G21 G7 G94\nG0 X51 Z1\nG0 X40 Z-10\nG0 X51 Z1\nM30\n", WorkedExample());
    ASSERT_EQ(p.FlaggedMoves(), 2u);
    const QImage img = RenderToolpath(p, kSize);
    EXPECT_GT(RedPixels(img, DrawingRect(p)), 100);
}

TEST(ToolpathPicture, ZoomAndPanApplyOnTopOfTheFit)
{
    const TToolpath p = Generated(WorkedExample());
    const QRectF target(0, 0, 640, 480);
    const TPreviewLayout fit = LayoutPreview(target, p, {}, QFont());
    TPreviewOptions o;
    o.Zoom = 2;
    o.Pan = QPointF(30, -10);
    const TPreviewLayout zoomed = LayoutPreview(target, p, o, QFont());
    // Two world points keep their midpoint (shifted by the pan) and double their distance.
    const QPointF a(0, 0), b(-30, 25);
    const QPointF fa = fit.WorldToDevice.map(a), fb = fit.WorldToDevice.map(b);
    const QPointF za = zoomed.WorldToDevice.map(a), zb = zoomed.WorldToDevice.map(b);
    EXPECT_NEAR(QLineF(za, zb).length(), 2 * QLineF(fa, fb).length(), 1e-9);
    EXPECT_LT(fb.y(), fa.y());  // radius up
    EXPECT_LT(fb.x(), fa.x());  // Z across, the tailstock (+Z) to the right
    // Every move lies inside the drawing area at the fit.
    for (const TMove& m : p.Moves)
        EXPECT_TRUE(fit.Drawing.contains(fit.WorldToDevice.map(QPointF(m.To.Z, m.To.X))));
}

TEST(ToolpathPicture, FitsTheWorkNotTheCentreLine)
{
    // The worked example removes 1 mm of radius (diameter 50 to 48) over 30 mm.
    const TToolpath p = Generated(WorkedExample());
    const TPreviewLayout l = LayoutPreview(QRectF(0, 0, 640, 480), p, {}, QFont());
    const QPointF start = l.WorldToDevice.map(QPointF(0, 25)), end = l.WorldToDevice.map(QPointF(-30, 24));
    EXPECT_GT(end.y() - start.y(), 0.5 * l.Plot.height()) << "the cut's depth fills most of the height";
    EXPECT_GT(start.x() - end.x(), 0.7 * l.Plot.width()) << "and its length most of the width";
    EXPECT_GT(l.WorldToDevice.map(QPointF(0, 0)).y(), l.Plot.bottom()) << "the centre line is out of view";
    for (const TMove& m : p.Moves)
        EXPECT_TRUE(l.Plot.contains(l.WorldToDevice.map(QPointF(m.To.Z, m.To.X)))) << "every move is in view";
}

TEST(ToolpathPicture, FailedGenerationSaysSoAndDrawsNoPicture)
{
    TToolpath p = Generated(WorkedExample());
    p.GenerationError = "Floating point division by zero";
    const QImage img = RenderToolpath(p, kSize);
    const QRect drawing = LayoutPreview(QRectF(QPointF(0, 0), QSizeF(kSize)), p, {}, QFont()).Drawing.toRect();
    int stock = 0;
    for (int y = drawing.top(); y <= drawing.bottom(); ++y)
        for (int x = drawing.left(); x <= drawing.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            stock += qRed(c) > 200 && qGreen(c) - qBlue(c) > 40;  // the orange of the stock to remove
        }
    EXPECT_EQ(stock, 0);
    EXPECT_GT(RedPixels(img, drawing), 50) << "the message, in red";
}

TEST(ToolpathPicture, OddProgramsDrawWithoutTrouble)
{
    const char* programs[] = {
        "",                                                              // nothing at all
        "G8 G0 X1000000000000000000 Z0\nG1 F1 Z-1000000000000000000\n",  // beyond the fit
        "G8 G0 X5 Z5\n",                                                 // one point
        "G8 G0 X0 Z0\nG1 F1 X0 Z-1\nG1 X0.000001\n",                     // a hair's breadth
    };
    for (const char* program : programs) {
        const TToolpath p = test::Checked(program, WorkedExample());
        const QImage img = RenderToolpath(p, QSize(320, 240));
        EXPECT_EQ(img.size(), QSize(320, 240)) << program;
        const TToolpath noStock = test::Followed(program);
        EXPECT_EQ(RenderToolpath(noStock, QSize(320, 240)).size(), QSize(320, 240)) << program;
    }
}

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("cylgen-picture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

#if CYLGEN_SVG
TEST_F(PictureFiles, PngAndSvgShowTheSamePicture)
{
    const TToolpath p = Generated(WorkedExample());
    const fs::path png = dir_ / "toolpath.png", svg = dir_ / "toolpath.svg";
    SavePicturePng(png.string(), p, kSize);
    SavePictureSvg(svg.string(), p, kSize);

    const QImage fromPng(QString::fromStdString(png.string()));
    ASSERT_EQ(fromPng.size(), kSize);
    EXPECT_EQ(DifferentPixels(fromPng.convertToFormat(QImage::Format_ARGB32_Premultiplied), RenderToolpath(p, kSize)),
              0);

    const std::string text = ReadFile(svg);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    QSvgRenderer renderer(QString::fromStdString(svg.string()));
    ASSERT_TRUE(renderer.isValid());
    QImage fromSvg(kSize, QImage::Format_ARGB32_Premultiplied);
    fromSvg.fill(Qt::white);
    QPainter painter(&fromSvg);
    renderer.render(&painter);
    painter.end();
    EXPECT_GT(InkPixels(fromSvg, DrawingRect(p)), 5000);
    // Nearly every pixel agrees with the direct rendering; the glyphs of the texts and the antialiasing of
    // the thin hatching lines may differ a little.
    EXPECT_LT(ClearlyDifferentPixels(fromSvg, RenderToolpath(p, kSize)), kSize.width() * kSize.height() / 20);
}
#endif

TEST_F(PictureFiles, SavingReplacesTheOldPicture)
{
    const fs::path png = dir_ / "toolpath.png";
    {
        std::ofstream(png) << "old";
    }
    SavePicturePng(png.string(), Generated(WorkedExample()), kSize);
    EXPECT_EQ(ReadFile(png).substr(1, 3), "PNG");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PictureFiles, FailedSaveLeavesEverythingAsItWas)
{
    const TToolpath p = Generated(WorkedExample());
#if CYLGEN_SVG
    const fs::path missing = dir_ / "no-such-folder" / "toolpath.svg";
    const auto save = [](const std::string& file, const TToolpath& toolpath) { SavePictureSvg(file, toolpath); };
#else
    const fs::path missing = dir_ / "no-such-folder" / "toolpath.png";
    const auto save = [](const std::string& file, const TToolpath& toolpath) { SavePicturePng(file, toolpath); };
#endif
    try {
        save(missing.string(), p);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + missing.string() + "\". ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // A folder where the file should be stays a folder, with what it holds.
    const fs::path folder = dir_ / "toolpath.png";
    fs::create_directories(folder / "inside");
    EXPECT_THROW(SavePicturePng(folder.string(), p), Exception);
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
}

}  // namespace
}  // namespace cylgen

int main(int argc, char** argv)
{
    // Headless: the picture and its texts need a GUI application, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
