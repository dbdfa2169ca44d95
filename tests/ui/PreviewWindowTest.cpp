// The toolpath preview beside the window: its menu item, drawing, following the program, view controls and
// "Save Picture".
#include "FormFixture.h"
#include "PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>
#include <QWheelEvent>

#include <set>

namespace cylgen::test {
namespace {

class PreviewTest : public FormTest {
protected:
    // The window on the worked example with its View menu, the preview not yet opened.
    TCylinderForm& OpenWithMenu()
    {
        WriteIni(WorkedExampleIni());
        TCylinderForm& f = Open();
        TPreviewHooks hooks;
        hooks.ChoosePictureFile = [this](QWidget*, const QString& title, const QString& suggested,
                                         const QString& filters, QString* selected) {
            asked.push_back({title, suggested, filters, *selected});
            if (!chosenFilter.isEmpty())
                *selected = chosenFilter;
            return chosenName;
        };
        viewItem = AddPreviewMenu(f, std::move(hooks));
        return f;
    }
    TPreviewWindow& OpenPreview()
    {
        viewItem->trigger();
        TPreviewWindow* preview = PreviewOf(*form);
        EXPECT_NE(preview, nullptr);
        return *preview;
    }

    // What the preview must show for the box's text as it is now.
    TToolpath Expected() const { return BuildToolpath(MemoText(), form->Snapshot(), form->Separator()); }

    static std::vector<QString> ListRows(const TPreviewWindow& preview)
    {
        std::vector<QString> rows;
        for (int i = 0; i < preview.Findings->count(); ++i)
            rows.push_back(preview.Findings->item(i)->text());
        return rows;
    }

    struct Asked {
        QString Title, Suggested, Filters, Selected;
    };
    std::vector<Asked> asked;
    QString chosenName;
    QString chosenFilter;
    QAction* viewItem = nullptr;
};

// The toolpath a preview holds equals what the model reads from the box (moves and figures).
void ExpectSamePath(const TToolpath& shown, const TToolpath& expected)
{
    ASSERT_EQ(shown.Moves.size(), expected.Moves.size());
    for (std::size_t i = 0; i < shown.Moves.size(); ++i) {
        EXPECT_EQ(shown.Moves[i].From, expected.Moves[i].From) << "move " << i;
        EXPECT_EQ(shown.Moves[i].To, expected.Moves[i].To) << "move " << i;
    }
    EXPECT_EQ(shown.Figures.RoughingPasses, expected.Figures.RoughingPasses);
    EXPECT_EQ(shown.Findings.size(), expected.Findings.size());
}

// How many different colours an image holds: a blank or single-colour canvas has one or two.
std::size_t Colours(const QImage& image)
{
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

TEST_F(PreviewTest, ViewMenuStandsBetweenEditAndHelpAndOpensOneWindowBesideTheMainOne)
{
    TCylinderForm& f = OpenWithMenu();
    QStringList titles;
    for (QAction* a : f.MainMenu1->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"File", "Edit", "View", "Help"}));
    EXPECT_EQ(viewItem->text(), QStringLiteral("Toolpath Preview"));
    EXPECT_EQ(PreviewOf(f), nullptr) << "nothing is built before the item is chosen";

    TPreviewWindow& preview = OpenPreview();
    EXPECT_TRUE(preview.isVisible());
    EXPECT_TRUE(preview.isWindow());
    EXPECT_FALSE(preview.isModal());
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Toolpath Preview"));
    // Beside the window where the screen has room on a side, else at the screen's right edge; on the screen.
    const QRect screen = f.screen()->availableGeometry();
    const QRect main = f.frameGeometry(), side = preview.frameGeometry();
    EXPECT_TRUE(screen.contains(side));
    if (screen.right() - main.right() >= side.width() || main.left() - screen.left() >= side.width())
        EXPECT_FALSE(side.intersects(main)) << "the preview stands beside the window, not over it";
    else
        EXPECT_EQ(side.right(), screen.right());
    EXPECT_TRUE(f.isEnabled()) << "the main window stays usable";

    viewItem->trigger();
    EXPECT_EQ(PreviewOf(f), &preview);
    EXPECT_EQ(f.findChildren<TPreviewWindow*>().size(), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PreviewTest, DrawsTheProgramAndFollowsEveryRegeneration)
{
    TCylinderForm& f = OpenWithMenu();
    TPreviewWindow& preview = OpenPreview();
    ExpectSamePath(preview.Toolpath(), Expected());
    EXPECT_GT(preview.Toolpath().Figures.RoughingPasses, 0);
    // Safe to cut, but a controller refuses it: the worked example's footer has no program end.
    EXPECT_TRUE(preview.Toolpath().Findings.empty());
    EXPECT_EQ(ListRows(preview),
              (std::vector<QString>{QStringLiteral("line 12: warning: feed move with the spindle not started (no M3 "
                                                   "or M4 before it); add e.g. S800 M3 to the header"),
                                    QStringLiteral("line 39: the program has no end (M2 or M30), which a controller "
                                                   "refuses; add M30 to the footer")}));
    EXPECT_NE(preview.Findings->item(0)->foreground().color(), preview.Findings->item(1)->foreground().color())
        << "a warning and a refusal are told apart";
    EXPECT_EQ(preview.Findings->item(1)->foreground().color(), QColor(220, 0, 0));
    EXPECT_TRUE(preview.Figures->text().contains(QStringLiteral("Roughing passes")));

    preview.resize(720, 480);
    const QImage before = preview.Canvas->grab().toImage();
    EXPECT_GT(Colours(before), 4u) << "the canvas is drawn, not blank";

    const int passesBefore = preview.Toolpath().Figures.RoughingPasses;
    f.EndpointX->setText(QStringLiteral("40"));  // a deeper cut: more roughing passes
    ExpectSamePath(preview.Toolpath(), Expected());
    EXPECT_GT(preview.Toolpath().Figures.RoughingPasses, passesBefore);
    const QImage after = preview.Canvas->grab().toImage();
    EXPECT_GT(Colours(after), 4u);
    EXPECT_NE(after, before) << "the drawing follows the regeneration";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PreviewTest, FollowsAnEditOfTheOutputBoxAndListsTheFindingInRed)
{
    TCylinderForm& f = OpenWithMenu();
    TPreviewWindow& preview = OpenPreview();

    // A machinist's hand-made rapid straight through the stock, added at the end of the program.
    QTextCursor cursor(f.Memo1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("G0 X40 Z-15\n"));

    ExpectSamePath(preview.Toolpath(), Expected());
    ASSERT_FALSE(preview.Toolpath().Findings.empty());
    const std::vector<QString> rows = ListRows(preview);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows.front().contains(QStringLiteral("rapid move through material"))) << rows.front().toStdString();
    EXPECT_EQ(preview.Findings->item(0)->foreground().color(), QColor(220, 0, 0));

    // The next regeneration replaces the edit, and the finding goes with it.
    f.Feedrate->setText(QStringLiteral("2"));
    ExpectSamePath(preview.Toolpath(), Expected());
    EXPECT_TRUE(preview.Toolpath().Findings.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PreviewTest, ClosedPreviewKeepsNothingAndCatchesUpWhenOpenedAgain)
{
    TCylinderForm& f = OpenWithMenu();
    TPreviewWindow& preview = OpenPreview();
    EXPECT_TRUE(f.Session().Followed());
    preview.close();
    EXPECT_TRUE(preview.Toolpath().Moves.empty());
    EXPECT_EQ(preview.Findings->count(), 0);
    EXPECT_FALSE(f.Session().Followed()) << "a closed preview follows no change of the program";

    f.EndpointX->setText(QStringLiteral("44"));
    QTest::keyClicks(f.Memo1, "G0");
    EXPECT_TRUE(preview.Toolpath().Moves.empty());

    viewItem->trigger();
    EXPECT_EQ(PreviewOf(f), &preview);
    ExpectSamePath(preview.Toolpath(), Expected());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PreviewTest, ClosingTheMainWindowClosesThePreview)
{
    TCylinderForm& f = OpenWithMenu();
    TPreviewWindow& preview = OpenPreview();
    f.close();
    EXPECT_FALSE(preview.isVisible());
}

TEST_F(PreviewTest, WheelZoomsAboutThePointerDragPansDoubleClickFits)
{
    OpenWithMenu();
    TPreviewWindow& preview = OpenPreview();
    preview.resize(720, 480);
    TPreviewCanvas& canvas = *preview.Canvas;

    const QPointF pointer(200, 120);
    const QPointF world = canvas.Layout().WorldToDevice.inverted().map(pointer);
    QWheelEvent wheel(pointer, canvas.mapToGlobal(pointer), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &wheel);
    EXPECT_DOUBLE_EQ(canvas.Options().Zoom, 1.25 * 1.25);
    const QPointF stays = canvas.Layout().WorldToDevice.map(world);
    EXPECT_NEAR(stays.x(), pointer.x(), 1e-6);
    EXPECT_NEAR(stays.y(), pointer.y(), 1e-6);

    const QPointF panBefore = canvas.Options().Pan;
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseMove(&canvas, QPoint(340, 170));
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(340, 170));
    EXPECT_EQ(canvas.Options().Pan - panBefore, QPointF(40, -30));

    QTest::mouseDClick(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(canvas.Options().Zoom, 1.0);
    EXPECT_EQ(canvas.Options().Pan, QPointF());

    // Any new program is shown fitted again.
    canvas.ZoomAt(pointer, 3.0);
    form->Feedrate->setText(QStringLiteral("2"));
    EXPECT_EQ(canvas.Options().Zoom, 1.0);
}

struct PictureCase {
    const char* Name;       // what the user typed
    const char* Filter;     // the file type chosen
    const char* Written;    // the file written
    const char* Signature;  // its first bytes
};

TEST_F(PreviewTest, SavePictureWritesPngOrSvgByTheNameOrElseByTheChosenType)
{
    OpenWithMenu();
    TPreviewWindow& preview = OpenPreview();
    const PictureCase cases[] = {
        {"a.png", "SVG Drawing (*.svg)", "a.png", "\x89PNG"},
        {"b.SVG", "PNG Image (*.png)", "b.SVG", "<?xml"},
        {"c", "SVG Drawing (*.svg)", "c.svg", "<?xml"},
        {"d", "PNG Image (*.png)", "d.png", "\x89PNG"},
        {"e.txt", "PNG Image (*.png)", "e.txt.png", "\x89PNG"},
    };
    for (const PictureCase& c : cases) {
        chosenName = dir.filePath(QString::fromUtf8(c.Name));
        chosenFilter = QString::fromUtf8(c.Filter);
        preview.SavePictureButton->click();
        const std::string bytes = ReadFileBytes(dir.filePath(QString::fromUtf8(c.Written)));
        EXPECT_EQ(bytes.rfind(c.Signature, 0), 0u) << c.Name << ": " << bytes.substr(0, 16);
    }
    ASSERT_EQ(asked.size(), std::size(cases));
    EXPECT_EQ(asked[0].Title, QStringLiteral("Save Picture"));
    EXPECT_EQ(asked[0].Suggested, QStringLiteral("toolpath.png"));
    EXPECT_EQ(asked[0].Filters, QStringLiteral("PNG Image (*.png);;SVG Drawing (*.svg)"));
    EXPECT_EQ(asked[1].Suggested, dir.filePath(QStringLiteral("a.png"))) << "the next save starts from the last";
    EXPECT_EQ(asked[2].Selected, QStringLiteral("SVG Drawing (*.svg)")) << "and with the last file type";

    // Cancelling writes nothing.
    chosenName.clear();
    const auto filesBefore = QDir(dir.path()).entryList(QDir::Files).size();
    preview.SavePictureButton->click();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), filesBefore);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PreviewTest, FailedPictureSaveShowsTheErrorAndLeavesTheOldFile)
{
    OpenWithMenu();
    TPreviewWindow& preview = OpenPreview();

    chosenName = dir.filePath(QStringLiteral("missing/picture.png"));
    preview.SavePictureButton->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("Cannot create file \"") + chosenName))
        << boxes[0].Text.toStdString();
    EXPECT_FALSE(QFile::exists(chosenName));

    // A folder where the picture should go: the folder and what is in it stay as they were.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("taken.svg")));
    WriteFileBytes(dir.filePath(QStringLiteral("taken.svg/keep")), "old");
    chosenName = dir.filePath(QStringLiteral("taken.svg"));
    preview.SavePictureButton->click();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("taken.svg/keep"))), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Data.ini"})) << "no temporary file is left";
    boxes.clear();
}

} // namespace
} // namespace cylgen::test
