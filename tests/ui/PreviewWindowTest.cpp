// The toolpath preview beside the window: its menu item, drawing, following the program, view controls and
// "Save Picture".
#include "settings/Settings.h"
#include "tests/ui/FormFixture.h"
#include "ui/PreviewMenu.h"
#include "ui/PreviewPlacement.h"
#include "ui/PreviewWindow.h"
#include "ui/ProgramSession.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QWheelEvent>

#include <algorithm>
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

    // Types text at the end of the output box, as a machinist adding lines by hand.
    void AppendToProgram(const QString& text)
    {
        QTextCursor cursor(Controls(*form).Memo1->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }

    // What the preview must show for the box's text as it is now.
    TToolpath Expected() const
    {
        TCheckRequest request = RequestForInputs(form->Snapshot(), form->Separator(), TController::LinuxCnc);
        request.InputNotes = InputReadingNotes(form->Snapshot(), form->Separator());
        return BuildToolpath(MemoText(), request);
    }

    // The row of the list that holds the text.
    static int RowWith(const TPreviewWindow& preview, const QString& text)
    {
        for (int i = 0; i < preview.Findings->count(); ++i)
            if (preview.Findings->item(i)->text().contains(text))
                return i;
        return -1;
    }

    // The line of the first move the safety check flags.
    static int FlaggedLine(const TToolpath& path)
    {
        for (const TMove& m : path.Moves)
            if (m.Flagged())
                return m.Line;
        return -1;
    }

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
    EXPECT_EQ(shown.Findings.Items().size(), expected.Findings.Items().size());
}

// Pixels of the orange of the stock to be removed.
int StockPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qRed(c) > 200 && qGreen(c) - qBlue(c) > 40;
        }
    return n;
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
    TFormControls& ui = Controls(f);
    QStringList titles;
    for (QAction* a : ui.MainMenu1->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Help"}));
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
    TFormControls& ui = Controls(f);
    TPreviewWindow& preview = OpenPreview();
    ExpectSamePath(preview.Toolpath(), Expected());
    EXPECT_GT(preview.Toolpath().Figures.RoughingPasses, 0);
    // Safe to cut, but a controller refuses it: the worked example's footer has no program end.
    EXPECT_EQ(preview.Toolpath().FlaggedMoves(), 0u);
    EXPECT_EQ(ListRows(preview),
              (std::vector<QString>{QStringLiteral("line 9 (N90): warning: F1 per minute (less than 5 mm a minute) "
                                                   "gives 187.25 min of cutting: is it meant per revolution (G95)?"),
                                    QStringLiteral("line 12 (N120): warning: feed move with the spindle not started "
                                                   "(no M3 or M4 before it); add e.g. S800 M3 to the header"),
                                    QStringLiteral("line 39: the program has no end (M2 or M30), which a controller "
                                                   "refuses; add M30 to the footer")}));
    EXPECT_NE(preview.Findings->item(1)->foreground().color(), preview.Findings->item(2)->foreground().color())
        << "a warning and a refusal are told apart";
    EXPECT_EQ(preview.Findings->item(2)->foreground().color(), QColor(220, 0, 0));
    EXPECT_TRUE(preview.Figures->text().contains(QStringLiteral("Roughing passes")));

    preview.resize(720, 480);
    const QImage before = preview.Canvas->grab().toImage();
    EXPECT_GT(Colours(before), 4u) << "the canvas is drawn, not blank";

    const int passesBefore = preview.Toolpath().Figures.RoughingPasses;
    ui.EndpointX->setText(QStringLiteral("40"));  // a deeper cut: more roughing passes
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
    TFormControls& ui = Controls(f);
    TPreviewWindow& preview = OpenPreview();

    // A machinist's hand-made rapid straight through the stock, added at the end of the program.
    AppendToProgram(QStringLiteral("G0 X40 Z-15\n"));

    ExpectSamePath(preview.Toolpath(), Expected());
    ASSERT_GT(preview.Toolpath().FlaggedMoves(), 0u);
    const int rapid = RowWith(preview, QStringLiteral("line 40: rapid move through material"));
    ASSERT_GE(rapid, 0);
    EXPECT_EQ(preview.Findings->item(rapid)->foreground().color(), QColor(220, 0, 0));

    // The next regeneration replaces the edit, and the finding goes with it.
    ui.Feedrate->setText(QStringLiteral("2"));
    ExpectSamePath(preview.Toolpath(), Expected());
    EXPECT_EQ(preview.Toolpath().FlaggedMoves(), 0u);
    EXPECT_EQ(RowWith(preview, QStringLiteral("rapid move")), -1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PreviewTest, ClosedPreviewKeepsNothingAndCatchesUpWhenOpenedAgain)
{
    TCylinderForm& f = OpenWithMenu();
    TFormControls& ui = Controls(f);
    TPreviewWindow& preview = OpenPreview();
    EXPECT_TRUE(f.Session().Followed());
    preview.close();
    EXPECT_TRUE(preview.Toolpath().Moves.empty());
    EXPECT_EQ(preview.Findings->count(), 0);
    EXPECT_FALSE(f.Session().Followed()) << "a closed preview follows no change of the program";

    ui.EndpointX->setText(QStringLiteral("44"));
    QTest::keyClicks(ui.Memo1, "G0");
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
    Controls(*form).Feedrate->setText(QStringLiteral("2"));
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
#if CYLGEN_SVG
    const PictureCase cases[] = {
        {"a.png", "SVG Drawing (*.svg)", "a.png", "\x89PNG"},   {"b.SVG", "PNG Image (*.png)", "b.SVG", "<?xml"},
        {"c", "SVG Drawing (*.svg)", "c.svg", "<?xml"},         {"d", "PNG Image (*.png)", "d.png", "\x89PNG"},
        {"e.txt", "PNG Image (*.png)", "e.txt.png", "\x89PNG"},
    };
    const QString filters = QStringLiteral("PNG Image (*.png);;SVG Drawing (*.svg)");
    const QString thirdType = QStringLiteral("SVG Drawing (*.svg)");
#else
    // A build without Qt Svg writes PNG only: a name ending in .svg gets .png added rather than PNG bytes.
    const PictureCase cases[] = {
        {"a.png", "PNG Image (*.png)", "a.png", "\x89PNG"},
        {"b.SVG", "PNG Image (*.png)", "b.SVG.png", "\x89PNG"},
        {"c", "PNG Image (*.png)", "c.png", "\x89PNG"},
        {"e.txt", "PNG Image (*.png)", "e.txt.png", "\x89PNG"},
    };
    const QString filters = QStringLiteral("PNG Image (*.png)");
    const QString thirdType = QStringLiteral("PNG Image (*.png)");
#endif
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
    EXPECT_EQ(asked[0].Filters, filters);
    EXPECT_EQ(asked[1].Suggested, dir.filePath(QStringLiteral("a.png"))) << "the next save starts from the last";
    EXPECT_EQ(asked[2].Selected, thirdType) << "and with the last file type";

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
    EXPECT_TRUE(
        boxes[0].Text.startsWith(QStringLiteral("Cannot create file \"") + QDir::toNativeSeparators(chosenName)))
        << boxes[0].Text.toStdString();
    EXPECT_FALSE(QFile::exists(chosenName));

    // A folder where the picture should go: the folder and what is in it stay as they were.
#if CYLGEN_SVG
    const QString taken = QStringLiteral("taken.svg");
#else
    const QString taken = QStringLiteral("taken.png");
#endif
    ASSERT_TRUE(QDir(dir.path()).mkpath(taken));
    WriteFileBytes(dir.filePath(taken + QStringLiteral("/keep")), "old");
    chosenName = dir.filePath(taken);
    preview.SavePictureButton->click();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(ReadFileBytes(dir.filePath(taken + QStringLiteral("/keep"))), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Data.ini"})) << "no temporary file is left";
    boxes.clear();
}

TEST_F(PreviewTest, ClickingAFindingSelectsItsLineInTheProgram)
{
    TCylinderForm& f = OpenWithMenu();
    TFormControls& ui = Controls(f);
    TPreviewWindow& preview = OpenPreview();
    AppendToProgram(QStringLiteral("G0 X40 Z-15\n"));
    const int line = FlaggedLine(preview.Toolpath());
    ASSERT_GE(line, 0);

    // The caret is at the top first; the program is longer than the box shows.
    QTextCursor top(ui.Memo1->document());
    ui.Memo1->setTextCursor(top);
    ui.Memo1->verticalScrollBar()->setValue(0);
    QListWidgetItem* row = preview.Findings->item(RowWith(preview, QStringLiteral("rapid move through material")));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(preview.Findings->viewport(), Qt::LeftButton, Qt::NoModifier,
                      preview.Findings->visualItemRect(row).center());

    const QTextCursor selected = ui.Memo1->textCursor();
    EXPECT_EQ(selected.block().blockNumber(), line);
    EXPECT_EQ(selected.selectedText(), QStringLiteral("G0 X40 Z-15"));
    EXPECT_GT(ui.Memo1->verticalScrollBar()->value(), 0) << "scrolled to the line";
    EXPECT_TRUE(ui.Memo1->cursorRect().intersects(ui.Memo1->viewport()->rect())) << "the line is in view";
    EXPECT_EQ(BoxText(ui.Memo1), MemoText()) << "the program is not changed";
    EXPECT_TRUE(boxes.empty());
}

// The preview takes nothing of the form: any main window will do that gives it a session, a settings file,
// where its inputs stand and a way to select a line.
TEST_F(PreviewTest, NeedsOnlyWhatItsOwnerGivesIt)
{
    std::string program = ProgramText(WorkedExample()) + "G0 X40 Z-15\n";
    TProgramSession session([&program] { return program; });
    TSettingsFile settings(IniPath().toStdString());  // outlives the preview, a window of main's
    QWidget main;
    main.setGeometry(40, 40, 400, 300);
    main.show();
    int inputsAsked = 0;
    std::vector<int> selected;
    TPreviewOwner owner;
    owner.Window = &main;
    owner.Session = &session;
    owner.Settings = &settings;
    owner.InputsFrame = [&] {
        ++inputsAsked;
        return main.frameGeometry();
    };
    owner.SelectProgramLine = [&selected](int line) { selected.push_back(line); };
    auto* preview = new TPreviewWindow(std::move(owner));  // a window of main's, destroyed with it

    session.Generated(program, WorkedExample());
    preview->Open();
    EXPECT_EQ(inputsAsked, 1) << "placed clear of the owner's inputs";
    const int line = FlaggedLine(preview->Toolpath());
    ASSERT_GE(line, 0);
    const int rapid = RowWith(*preview, QStringLiteral("rapid move through material"));
    ASSERT_GE(rapid, 0);
    QTest::mouseClick(preview->Findings->viewport(), Qt::LeftButton, Qt::NoModifier,
                      preview->Findings->visualItemRect(preview->Findings->item(rapid)).center());
    EXPECT_EQ(selected, std::vector<int>{line});

    // A generation that failed is announced with its error, and shown so.
    session.Generated("N10 (Start Point X50.0000 Z0.0000)\n", WorkedExample(), "Floating point division by zero");
    EXPECT_EQ(ListRows(*preview),
              std::vector<QString>{QStringLiteral("Program incomplete: Floating point division by zero.")});

    main.close();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PreviewTest, FindingsAreRedOnlyWhereUnsafeAndTheReadersNotesStandApart)
{
    TCylinderForm& f = OpenWithMenu();
    TFormControls& ui = Controls(f);
    TPreviewWindow& preview = OpenPreview();
    // A header move before the set-up line's G7: its X is read as a radius, which the reader notes.
    ui.Header->setPlainText(QStringLiteral("G0 X60 Z60"));
    AppendToProgram(QStringLiteral("G0 X40 Z-15\nPADDED\n"));
    const std::vector<QString> rows = ListRows(preview);
    ASSERT_EQ(rows.size(), 7u);
    const QColor red(220, 0, 0);
    // In the order of the lines: the plausibility check's warning about the feed of 1 mm a minute, the
    // controller check's warning, the flagged move, the controller's refusals; then the notes.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("line 11 (N110): warning: F1 per minute")));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("line 14 (N140): warning: ")));
    EXPECT_EQ(preview.Findings->item(0)->foreground().color(), preview.Findings->item(1)->foreground().color());
    EXPECT_NE(preview.Findings->item(1)->foreground().color(), red);
    EXPECT_NE(preview.Findings->item(1)->foreground().color(), preview.Findings->item(6)->foreground().color())
        << "a controller's warning is told apart from the reader's notes";
    EXPECT_TRUE(rows[2].contains(QStringLiteral("rapid move through material")));
    EXPECT_EQ(preview.Findings->item(2)->foreground().color(), red);
    EXPECT_TRUE(rows[3].contains(QStringLiteral("which a controller refuses")));
    EXPECT_EQ(preview.Findings->item(3)->foreground().color(), red);
    EXPECT_TRUE(rows[4].contains(QStringLiteral("the program has no end")));
    EXPECT_EQ(preview.Findings->item(4)->foreground().color(), red);
    EXPECT_EQ(rows[5], QStringLiteral("Notes on text not read or not drawn:"));
    EXPECT_TRUE(preview.Findings->item(5)->font().italic());
    EXPECT_EQ(rows[6], QStringLiteral("line 6 (N60): note: X before any G7/G8; read as a radius"));
    EXPECT_NE(preview.Findings->item(6)->foreground().color(), red);

    // A controller's finding selects its line too.
    QTest::mouseClick(preview.Findings->viewport(), Qt::LeftButton, Qt::NoModifier,
                      preview.Findings->visualItemRect(preview.Findings->item(3)).center());
    EXPECT_EQ(ui.Memo1->textCursor().selectedText(), QStringLiteral("PADDED"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PreviewTest, TheFittedViewOfAOneMillimetreCutFillsMostOfTheHeight)
{
    OpenWithMenu();
    TPreviewWindow& preview = OpenPreview();
    preview.resize(720, 700);
    // The worked example: diameter 50 down to 48, that is 1 mm of radius, over 30 mm.
    const TPreviewLayout l = preview.Canvas->Layout();
    const double depth = l.WorldToDevice.map(QPointF(-15, 24)).y() - l.WorldToDevice.map(QPointF(-15, 25)).y();
    EXPECT_GT(depth, 0.5 * preview.Canvas->height());
    // With the clearance above it (0.5 mm of radius), it fills the plot but for the margins.
    const double withClearance =
        l.WorldToDevice.map(QPointF(-15, 24)).y() - l.WorldToDevice.map(QPointF(-15, 25.5)).y();
    EXPECT_GT(withClearance, 0.9 * l.Plot.height());

    // The pointer's coordinates are read out in the program's units, X as a diameter as the program gives it.
    const QPoint at = l.WorldToDevice.map(QPointF(-15, 24.5)).toPoint();
    QTest::mouseMove(preview.Canvas, at);
    const QPointF world = l.WorldToDevice.inverted().map(QPointF(at));
    EXPECT_EQ(
        preview.Pointer->text(),
        QStringLiteral("Z %1   X %2").arg(QString::number(world.x(), 'f', 4), QString::number(2 * world.y(), 'f', 4)));
    EXPECT_NEAR(2 * world.y(), 49.0, 0.05) << "a diameter, the radius 24.5 doubled";
}

TEST_F(PreviewTest, ListsTheInputsNotReadAsWritten)
{
    TCylinderForm& f = OpenWithMenu();
    TFormControls& ui = Controls(f);
    TPreviewWindow& preview = OpenPreview();
    const QString note = QStringLiteral("warning: Feedrate \"abc\" is not a number; 1 is used");
    ui.Feedrate->setText(QStringLiteral("abc"));
    std::vector<QString> rows = ListRows(preview);
    EXPECT_NE(std::find(rows.begin(), rows.end(), note), rows.end());
    ui.Feedrate->setText(QStringLiteral("1"));
    rows = ListRows(preview);
    EXPECT_EQ(std::find(rows.begin(), rows.end(), note), rows.end());
}

TEST_F(PreviewTest, AFailedGenerationShowsAsFailed)
{
    TCylinderForm& f = OpenWithMenu();
    TFormControls& ui = Controls(f);
    TPreviewWindow& preview = OpenPreview();
    preview.resize(720, 480);
    const std::vector<QString> generated = ListRows(preview);
    ASSERT_FALSE(generated.empty());
    ui.RoughingDOC->setText(QStringLiteral("0"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Floating point division by zero."));
    EXPECT_EQ(ListRows(preview),
              std::vector<QString>{QStringLiteral("Program incomplete: Floating point division by zero.")});
    EXPECT_EQ(preview.Findings->item(0)->foreground().color(), QColor(220, 0, 0));
    EXPECT_TRUE(preview.Figures->text().contains(QStringLiteral("Safety check: program incomplete")));
    EXPECT_FALSE(preview.Figures->text().contains(QStringLiteral("no findings")));
    EXPECT_EQ(StockPixels(preview.Canvas->grab().toImage()), 0) << "no stock-and-passes picture";

    ui.RoughingDOC->setText(QStringLiteral("0.5"));
    EXPECT_EQ(ListRows(preview), generated) << "the list of the program generated in full again";
    EXPECT_FALSE(generated.front().startsWith(QStringLiteral("Program incomplete")));
    EXPECT_GT(StockPixels(preview.Canvas->grab().toImage()), 1000);
    boxes.clear();
}

TEST_F(PreviewTest, KeysZoomPanFitAndClose)
{
    OpenWithMenu();
    TPreviewWindow& preview = OpenPreview();
    TPreviewCanvas& canvas = *preview.Canvas;
    QTest::keyClick(&canvas, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(canvas.Options().Zoom, 1.25);
    QTest::keyClick(&canvas, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(canvas.Options().Zoom, 1.0);
    QTest::keyClick(&canvas, Qt::Key_Plus);
    QTest::keyClick(&canvas, Qt::Key_Right);
    EXPECT_LT(canvas.Options().Pan.x(), 0) << "the view moves right over the drawing";
    QTest::keyClick(&canvas, Qt::Key_Up);
    EXPECT_GT(canvas.Options().Pan.y(), 0);
    for (const Qt::Key fit : {Qt::Key_0, Qt::Key_Home}) {
        QTest::keyClick(&canvas, Qt::Key_Plus);
        QTest::keyClick(&canvas, Qt::Key_Left);
        QTest::keyClick(&canvas, fit);
        EXPECT_EQ(canvas.Options().Zoom, 1.0);
        EXPECT_EQ(canvas.Options().Pan, QPointF());
    }
    QTest::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_FALSE(preview.isVisible());
}

TEST(PreviewPlace, BesideBelowOrClearOfTheInputs)
{
    // A main window of 661 x 730 with its inputs in the top 497 pixels; the preview wants 732 x 730 and needs
    // at least 360 x 360.
    const QSize preferred(732, 730), minimum(360, 360);
    const auto mainAt = [](int x, int y) { return QRect(x, y, 661, 730); };
    const auto inputsOf = [](const QRect& main) { return QRect(main.topLeft(), QSize(main.width(), 497)); };
    struct Case {
        const char* name;
        QRect screen, main;
        QRect expected;
    };
    const Case cases[] = {
        {"room on the right", {0, 0, 2400, 1000}, mainAt(470, 135), {1131, 135, 732, 730}},
        {"room on the left only", {0, 0, 2400, 1000}, mainAt(1700, 135), {968, 135, 732, 730}},
        {"room below only", {0, 0, 1200, 1600}, mainAt(270, 20), {270, 750, 732, 730}},
        // 1600 x 1000, the main window centred: too little room for the full width on either side, so the
        // preview takes the larger side, narrower.
        {"1600 x 1000", {0, 0, 1600, 1000}, mainAt(470, 135), {1131, 135, 469, 730}},
        // No room beside or below the window: below its inputs, over its output box.
        {"1024 x 1000", {0, 0, 1024, 1000}, mainAt(182, 135), {182, 632, 732, 368}},
    };
    for (const Case& c : cases) {
        const QRect place = PlacePreview(c.screen, c.main, inputsOf(c.main), preferred, minimum);
        EXPECT_EQ(place, c.expected) << c.name;
        EXPECT_TRUE(c.screen.contains(place)) << c.name;
        EXPECT_FALSE(place.intersects(inputsOf(c.main))) << c.name << ": the inputs stay in sight";
    }
    // Nowhere clear of the inputs: at the right edge of the screen, on it.
    const QRect tiny(0, 0, 800, 600);
    const QRect place = PlacePreview(tiny, mainAt(0, 0), inputsOf(mainAt(0, 0)), preferred, minimum);
    EXPECT_TRUE(tiny.contains(place));
    EXPECT_EQ(place.right(), tiny.right());
}

TEST_F(PreviewTest, RemembersWhereTheUserPutItInASectionOfItsOwn)
{
    OpenWithMenu();
    TPreviewWindow& preview = OpenPreview();
    preview.resize(500, 420);
    preview.move(60, 50);
    preview.close();
    const std::string ini = ReadFileBytes(IniPath());
    EXPECT_EQ(ini.rfind("[Quorvel]\r\n" + WorkedExampleIni(), 0), 0u) << "the inputs' section is as it was";
    const TSectionKeys keys = LoadSection(IniPath().toStdString(), PreviewPlaceSection);
    EXPECT_EQ(keys, (TSectionKeys{{"Left", "60"}, {"Top", "50"}, {"Width", "500"}, {"Height", "420"}}));

    // The next run opens it there.
    form.reset();
    TCylinderForm& f = Open();
    viewItem = AddPreviewMenu(f);
    TPreviewWindow& again = OpenPreview();
    EXPECT_EQ(again.pos(), QPoint(60, 50));
    EXPECT_EQ(again.size(), QSize(500, 420));
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace cylgen::test

namespace cylgen::test {
namespace {

TEST_F(PreviewTest, AMinusSignOutsideAsciiIsAMinusOtherDroppedCharactersAndWrappingNumbersAreListed)
{
    TCylinderForm& f = OpenWithMenu();
    TFormControls& ui = Controls(f);
    TPreviewWindow& preview = OpenPreview();
    const std::string ascii = MemoText();
    const auto listed = [&](const QString& row) {
        const std::vector<QString> rows = ListRows(preview);
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    // U+2212 and U+FF0D are minus signs, as in cylgen-cli: the same program, nothing listed.
    for (const char* minus : {"\xE2\x88\x92", "\xEF\xBC\x8D"}) {
        ui.EndpointZ->setText(QString::fromUtf8(minus) + QStringLiteral("30"));
        EXPECT_EQ(MemoText(), ascii) << minus;
        for (const QString& row : ListRows(preview))
            EXPECT_FALSE(row.contains(QStringLiteral("EndpointZ"))) << row.toStdString();
    }
    // An en dash is dropped, as it always was, and now listed.
    ui.EndpointZ->setText(QString::fromUtf8("\xE2\x80\x93"
                                            "30"));
    EXPECT_NE(MemoText().find("(Cutting towards tailstock)"), std::string::npos);
    EXPECT_TRUE(listed(QString::fromUtf8("warning: EndpointZ \"\xE2\x80\x93"
                                         "30\" is read as 30")));
    ui.LineNumberIncrement->setText(QStringLiteral("1000000000"));
    EXPECT_TRUE(listed(QStringLiteral("warning: LineNumberIncrement \"1000000000\" takes the block numbers past "
                                      "2147483647; they wrap around from line 3 on (N-1294967296)")));
}

}  // namespace
}  // namespace cylgen::test

namespace cylgen::test {
namespace {

// The plausibility check's findings stand in the list as the other checks' do, and the figures give the cutting
// time in feed per revolution from the header's spindle speed.
TEST_F(PreviewTest, ListsImplausibleFeedsAndGivesTheCuttingTimePerRevolution)
{
    TCylinderForm& f = OpenWithMenu();
    TFormControls& ui = Controls(f);
    TPreviewWindow& preview = OpenPreview();
    const QColor red(220, 0, 0);
    const auto row = [&](const QString& text) -> QListWidgetItem* {
        for (int i = 0; i < preview.Findings->count(); ++i)
            if (preview.Findings->item(i)->text().contains(text))
                return preview.Findings->item(i);
        return nullptr;
    };

    ui.Header->setPlainText(QStringLiteral("G97 S1000 M3"));
    ui.Footer->setPlainText(QStringLiteral("M30"));
    ui.FeedRateMode->Button(1)->click();
    ui.Feedrate->setText(QStringLiteral("150"));
    // A per-minute feed typed in feed per revolution: flagged, in red, and a click selects its line.
    QListWidgetItem* flagged = row(QStringLiteral("line 11 (N110): F150 per revolution moves the tool 150 mm on each "
                                                  "turn of the spindle: is the feed mode right?"));
    ASSERT_NE(flagged, nullptr);
    EXPECT_EQ(flagged->foreground().color(), red);
    QTest::mouseClick(preview.Findings->viewport(), Qt::LeftButton, Qt::NoModifier,
                      preview.Findings->visualItemRect(flagged).center());
    EXPECT_EQ(ui.Memo1->textCursor().selectedText(), QStringLiteral("N110 F150"));

    // A feed per revolution in the handbook's range: nothing to say, and the time is known:
    // 187.25 mm of feed moves at 0.2 mm a turn and 1000 turns a minute.
    ui.Feedrate->setText(QStringLiteral("0.2"));
    EXPECT_EQ(ListRows(preview), std::vector<QString>{QStringLiteral("No findings")});
    EXPECT_TRUE(preview.Figures->text().contains(QStringLiteral("Cutting time: 0.9362 min")))
        << preview.Figures->text().toStdString();

    // A per-revolution feed typed in feed per minute, many passes, and G96 without a limit: warnings.
    ui.FeedRateMode->Button(0)->click();
    ui.Feedrate->setText(QStringLiteral("0.1"));
    ui.RoughingDOC->setText(QStringLiteral("0.001"));
    ui.Header->setPlainText(QStringLiteral("G96 S180 M3"));
    for (const QString& text : {QStringLiteral(": warning: F0.1 per minute (less than 5 mm a minute) gives "),
                                QStringLiteral(": warning: 1951 roughing passes, cutting time "),
                                QStringLiteral(": warning: constant surface speed (G96) without a spindle speed "
                                               "limit")}) {
        QListWidgetItem* warning = row(text);
        ASSERT_NE(warning, nullptr) << text.toStdString();
        EXPECT_NE(warning->foreground().color(), red) << text.toStdString();
    }
    EXPECT_TRUE(boxes.empty());
}

// Whether every row of the findings list shows its whole text: wrapped to the row's width, as the list draws
// it, the text fits the row's height, and the list never scrolls sideways.
void ExpectEveryRowWhole(const TPreviewWindow& preview, const char* where)
{
    QListWidget* list = preview.Findings;
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << where;
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << where;
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        const QRect row = list->visualItemRect(item);
        EXPECT_LE(row.right(), list->viewport()->rect().right()) << where << ", row " << i;
        const QFontMetrics metrics(item->font());
        const QRect text =
            metrics.boundingRect(QRect(0, 0, row.width() - 2 * margin, 100000), Qt::TextWordWrap, item->text());
        EXPECT_LE(text.width(), row.width() - 2 * margin) << where << ", row " << i;
        EXPECT_GE(row.height(), text.height()) << where << ", row " << i << ": " << item->text().toStdString();
    }
}

TEST_F(PreviewTest, LongFindingsWrapAndShowWholeAtTheDefaultAndTheSmallestWidth)
{
    TCylinderForm& f = OpenWithMenu();
    TPreviewWindow& preview = OpenPreview();
    // The worked example has three long findings (no spindle start, no program end, its feed of 1 mm a minute);
    // a hand-made rapid through the stock adds a short one.
    AppendToProgram(QStringLiteral("G0 X40 Z-15\n"));
    ASSERT_EQ(preview.Findings->count(), 4);

    // The size the preview takes beside the window where the screen has room.
    preview.resize(720, std::max(480, f.height()));
    QApplication::processEvents();
    const QFontMetrics metrics(preview.Findings->font());
    for (int i = 0; i < 4; ++i)
        if (!preview.Findings->item(i)->text().contains(QStringLiteral("rapid move"))) {
            ASSERT_GE(metrics.horizontalAdvance(preview.Findings->item(i)->text()), preview.Findings->width())
                << "longer than the list is wide: " << preview.Findings->item(i)->text().toStdString();
        }
    ExpectEveryRowWhole(preview, "default size");
    // Everything at once, without scrolling: the drawing, every finding, the figures beside the list.
    EXPECT_EQ(preview.Findings->verticalScrollBar()->maximum(), 0) << "all the findings in sight";
    EXPECT_GE(preview.Canvas->height(), preview.Canvas->minimumHeight());
    const QRect figures = preview.Figures->geometry();
    EXPECT_GE(figures.width(), preview.Figures->sizeHint().width()) << "the figures are not cut";
    EXPECT_GE(figures.left(), preview.Findings->geometry().right()) << "the figures stand beside the findings";
    EXPECT_TRUE(preview.rect().contains(figures));

    // The smallest the window allows: the figures go below the findings, which still wrap whole.
    preview.resize(1, 1);
    QApplication::processEvents();
    EXPECT_LE(preview.width(), 480);
    ExpectEveryRowWhole(preview, "smallest size");
    const QRect below = preview.Figures->geometry();
    EXPECT_GE(below.width(), preview.Figures->sizeHint().width()) << "the figures are not cut";
    EXPECT_GE(below.top(), preview.Findings->geometry().bottom()) << "the figures stand below the findings";
    EXPECT_TRUE(preview.rect().contains(below));

    // Wider again, the rows take fewer lines and the figures come back beside them.
    preview.resize(1100, 700);
    QApplication::processEvents();
    ExpectEveryRowWhole(preview, "wide");
    EXPECT_GE(preview.Figures->geometry().left(), preview.Findings->geometry().right());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PreviewTest, ActivatingAFindingSelectsItsLine)
{
    TCylinderForm& f = OpenWithMenu();
    TFormControls& ui = Controls(f);
    TPreviewWindow& preview = OpenPreview();
    AppendToProgram(QStringLiteral("G0 X40 Z-15\n"));
    const int rapid = RowWith(preview, QStringLiteral("rapid move through material"));
    ASSERT_GE(rapid, 0);
    ui.Memo1->setTextCursor(QTextCursor(ui.Memo1->document()));
    ui.Memo1->verticalScrollBar()->setValue(0);

    // The row made current without a click (as the arrow keys do), then activated with Enter.
    preview.Findings->setCurrentRow(rapid);
    EXPECT_FALSE(ui.Memo1->textCursor().hasSelection()) << "making a row current alone selects nothing";
    QTest::keyClick(preview.Findings, Qt::Key_Return);
    EXPECT_EQ(ui.Memo1->textCursor().selectedText(), QStringLiteral("G0 X40 Z-15"));
    EXPECT_GT(ui.Memo1->verticalScrollBar()->value(), 0) << "scrolled to the line";
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace cylgen::test
