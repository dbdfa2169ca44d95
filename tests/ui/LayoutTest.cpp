// The window's layout: frame, controls at their pixel places, keyboard order, text boxes, menu tree.
#include "tests/ui/FormFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTextDocument>

#include <cstdlib>

namespace cylgen::test {
namespace {

using LayoutTest = FormTest;

TEST_F(LayoutTest, WindowHasItsCaptionFontAndClientArea)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("G Code Generator for Cylinders on a CNC Lathe"));
    // The inputs' 659 pixels and the machine set-up's group beside them.
    EXPECT_EQ(f.centralWidget()->size(), QSize(939, 682));
    // The client area begins directly under the menu bar, so the places checked in the other tests
    // do not depend on the menu's height.
    EXPECT_EQ(f.centralWidget()->y(), ui.MainMenu1->height());
    EXPECT_EQ(f.font().family(), QStringLiteral("Tahoma"));
    // A size in pixels does not vary with the screen's resolution setting as one in points would;
    // the fixed pixel places rely on that.
    EXPECT_EQ(f.font().pixelSize(), 11);
    // An input field stands for the child widgets here, which are to show the same font as the
    // window.
    EXPECT_EQ(ui.StartpointX->font().family(), QStringLiteral("Tahoma"));
}

// The window's font is its own: building the window leaves the application's font (popup menus, messages,
// the preview window) as it was, and the text boxes lay out their text in the window's font.
TEST_F(LayoutTest, BuildingTheWindowLeavesTheApplicationFontAsItWas)
{
    // Taken before the window exists. The whole description is compared later, so a change of size
    // or weight is noticed as well as one of family.
    const QFont before = QApplication::font();
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    EXPECT_EQ(QApplication::font().toString().toStdString(), before.toString().toStdString());
    // A text document keeps a default font of its own apart from the widget's, so it is checked
    // separately.
    EXPECT_EQ(ui.Memo1->document()->defaultFont().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(ui.Memo1->document()->defaultFont().pixelSize(), 11);
    EXPECT_EQ(ui.MainMenu1->font().family(), QStringLiteral("Tahoma"));
}

// Rectangles are x, y, width and height in the central widget's coordinates. The output box starts
// at 447 and is 235 high, which ends it at 682, the bottom of the client area, and its width of
// 939 is the whole client width.
TEST_F(LayoutTest, EveryInputControlStandsAtItsPlace)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    struct Place {
        const char* name;
        QWidget* widget;
        QRect rect;
    };
    const Place places[] = {
        {"Memo1", ui.Memo1, {0, 447, 939, 235}},
        {"NumberLines", ui.NumberLines, {48, 32, 137, 17}},
        {"Units", ui.Units, {48, 96, 185, 65}},
        {"MeasurementMode", ui.MeasurementMode, {48, 177, 185, 65}},
        {"Waypoint", ui.Waypoint, {321, 32, 97, 17}},
        {"WaypointX", ui.WaypointX, {392, 63, 121, 21}},
        {"WaypointZ", ui.WaypointZ, {528, 63, 121, 21}},
        {"StartpointX", ui.StartpointX, {392, 111, 121, 21}},
        {"StartpointZ", ui.StartpointZ, {528, 111, 121, 21}},
        {"EndpointX", ui.EndpointX, {392, 143, 121, 21}},
        {"EndpointZ", ui.EndpointZ, {528, 143, 121, 21}},
        {"FeedRateMode", ui.FeedRateMode, {48, 248, 185, 65}},
        {"LineNumberIncrement", ui.LineNumberIncrement, {184, 55, 65, 21}},
        {"Feedrate", ui.Feedrate, {392, 208, 121, 21}},
        {"ClearanceX", ui.ClearanceX, {392, 176, 121, 21}},
        {"ClearanceZ", ui.ClearanceZ, {528, 176, 121, 21}},
        {"RoughingDOC", ui.RoughingDOC, {448, 240, 121, 21}},
        {"FinishDOC", ui.FinishDOC, {448, 272, 121, 21}},
        {"Header", ui.Header, {8, 338, 305, 103}},
        {"Footer", ui.Footer, {320, 336, 331, 105}},
    };
    for (const Place& p : places) {
        EXPECT_EQ(p.widget->geometry(), p.rect) << p.name;
        // A widget's geometry is relative to its parent, so the rectangle above means the intended
        // place only while the parent is the central widget.
        EXPECT_EQ(p.widget->parentWidget(), f.centralWidget()) << p.name;
    }
}

TEST_F(LayoutTest, LabelsHaveTheirCaptionsPlacesAndStates)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    struct Label {
        QLabel* label;
        const char* caption;
        QPoint at;
        // A lower bound, not an exact size, because the text's real width depends on the font the
        // system supplies.
        int width;
    };
    const Label labels[] = {
        {ui.X, "X", {424, 47}, 6},
        {ui.Label2, "Z", {584, 47}, 6},
        {ui.Label1, "Way Point", {320, 68}, 49},
        {ui.Label3, "Start Point", {320, 114}, 51},
        {ui.Label4, "End Point", {320, 148}, 45},
        {ui.Label7, "Clearance", {321, 179}, 48},
        {ui.Label6, "Feedrate", {320, 211}, 44},
        {ui.Label8, "Roughing Depth Of Cut", {320, 243}, 112},
        {ui.Label9, "Finish Depth of Cut", {320, 275}, 92},
        {ui.Label5, "Line Number Increment", {48, 60}, 111},
        {ui.Label10, "Header (omit block numbers)", {8, 319}, 137},
        {ui.Label11, "Footer (omit block numbers)", {320, 320}, 134},
    };
    for (const Label& l : labels) {
        EXPECT_EQ(l.label->text(), QString::fromLatin1(l.caption));
        EXPECT_EQ(l.label->pos(), l.at) << l.caption;
        EXPECT_EQ(l.label->height(), 13) << l.caption;
        // Labels size to their caption: at least the layout's width, and never cutting the caption off.
        EXPECT_GE(l.label->width(), l.width) << l.caption;
        // The second bound uses the font in use: when its text runs wider than the layout's
        // number, the label has to grow with it.
        EXPECT_GE(l.label->width(), l.label->fontMetrics().horizontalAdvance(l.label->text())) << l.caption;
        EXPECT_EQ(l.label->focusPolicy(), Qt::NoFocus) << l.caption;
    }
    // Without settings file both state rules grey their labels at start.
    EXPECT_FALSE(ui.Label1->isEnabled());
    // The way point and the line numbering are off at the start, so their labels are grey. X and Z
    // head the columns that the start and end points share, so they stay enabled.
    EXPECT_FALSE(ui.Label5->isEnabled());
    EXPECT_TRUE(ui.X->isEnabled());
    EXPECT_TRUE(ui.Label2->isEnabled());
}

TEST_F(LayoutTest, OptionGroupsAndCheckBoxesHaveTheirTexts)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    struct Group {
        TRadioGroup* group;
        const char* caption;
        const char* item0;
        const char* item1;
    };
    // The spaces around each caption are part of the text and are compared too.
    const Group groups[] = {
        {ui.Units, " Units ", "Millimetres", "Inches"},
        {ui.MeasurementMode, " Diameter/Radius Mode ", "Diameter", "Radius"},
        {ui.FeedRateMode, " Feed Rate Mode ", "Units Per Minute", "Units Per Revolution"},
    };
    for (const Group& g : groups) {
        EXPECT_EQ(g.group->title(), QString::fromLatin1(g.caption));
        // An ASSERT, because the lines below ask for buttons 0 and 1, which must exist.
        ASSERT_EQ(g.group->ItemCount(), 2);
        EXPECT_EQ(g.group->Button(0)->text(), QString::fromLatin1(g.item0));
        EXPECT_EQ(g.group->Button(1)->text(), QString::fromLatin1(g.item1));
        // One column: the second item below the first.
        EXPECT_EQ(g.group->Button(0)->x(), g.group->Button(1)->x());
        // Button positions are relative to their group: an equal x and a growing y make one
        // column.
        EXPECT_LT(g.group->Button(0)->y(), g.group->Button(1)->y());
    }
    EXPECT_EQ(ui.NumberLines->text(), QStringLiteral("Number Code Blocks"));
    EXPECT_EQ(ui.Waypoint->text(), QStringLiteral("Use Way-Point"));
}

TEST_F(LayoutTest, IndexMinusOneShowsNoChosenItem)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // An exclusive set of radio buttons does not normally let the last choice be cleared, so -1
    // needs handling of its own in the group.
    ui.Units->SetItemIndex(-1);
    EXPECT_EQ(ui.Units->ItemIndex(), -1);
    EXPECT_FALSE(ui.Units->Button(0)->isChecked());
    EXPECT_FALSE(ui.Units->Button(1)->isChecked());
    // The group stays exclusive: choosing one item afterwards still leaves one chosen.
    ui.Units->Button(1)->setChecked(true);
    // The second choice has to clear the first. If clearing to -1 had left the buttons
    // independent, both would now be checked.
    ui.Units->Button(0)->setChecked(true);
    EXPECT_EQ(ui.Units->ItemIndex(), 0);
    EXPECT_FALSE(ui.Units->Button(1)->isChecked());
}

TEST_F(LayoutTest, TextBoxesWrapScrollAndPassTabOn)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // A program line has to stay on one row in the output box, so it scrolls sideways; header and
    // footer wrap at the box's width.
    EXPECT_EQ(ui.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(ui.Header->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(ui.Footer->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    for (QPlainTextEdit* box : {ui.Memo1, ui.Header, ui.Footer}) {
        // The bars show even when there is nothing to scroll, so the text area keeps its size as
        // the text grows.
        EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Tab moves on instead of typing a tab character; the walk through the inputs in the focus
        // test relies on this.
        EXPECT_TRUE(box->tabChangesFocus());
        EXPECT_FALSE(box->isReadOnly());
    }
    // QLineEdit stops at 32767 characters by default, so this bound holds only if the limit was
    // raised on purpose.
    for (QLineEdit* edit : {ui.StartpointX, ui.RoughingDOC, ui.LineNumberIncrement})
        EXPECT_GE(edit->maxLength(), 1 << 30);
}

TEST_F(LayoutTest, OnlyTheOutputBoxFollowsTheWindowSize)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    const QRect startX = ui.StartpointX->geometry();
    const QRect footer = ui.Footer->geometry();
    // The window's height includes the menu bar, so 200 is added to the present height: the client
    // area grows from 682 to 882 while its width is set to 900.
    f.resize(900, f.height() + 200);
    QCoreApplication::processEvents();
    const QSize client = f.centralWidget()->size();
    EXPECT_EQ(client, QSize(900, 882));
    // The top edge stays at 447 and the box takes the rest, 882 - 447 = 435 pixels.
    EXPECT_EQ(ui.Memo1->geometry(), QRect(0, 447, 900, 882 - 447));
    EXPECT_EQ(ui.StartpointX->geometry(), startX);
    EXPECT_EQ(ui.Footer->geometry(), footer);

    // The client area becomes 400 high, 47 less than the box's top, so the remaining height would
    // be negative; it has to be held at 0.
    f.resize(500, ui.MainMenu1->height() + 400);  // shorter than the output box's top
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.Memo1->height(), 0);
    EXPECT_EQ(ui.Memo1->width(), 500);
}

TEST_F(LayoutTest, FocusStartsInOutputBoxAndTabWalksEveryInputBackToIt)
{
    // Tab skips disabled widgets, so without these two settings the way point and increment fields
    // would be missing from the walk.
    WriteIni("NumberLines=1\r\nWaypoint=1\r\n");  // every control enabled
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    f.activateWindow();
    // Keyboard focus is only reported for an active window, and activation arrives later through
    // the event loop, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), ui.Memo1);

    // An option group is a single stop, represented by its chosen button, which is item 0 in all
    // three groups here.
    const std::vector<QWidget*> inputs{ui.NumberLines,
                                       ui.Units->Button(0),
                                       ui.MeasurementMode->Button(0),
                                       ui.Waypoint,
                                       ui.WaypointX,
                                       ui.WaypointZ,
                                       ui.StartpointX,
                                       ui.StartpointZ,
                                       ui.EndpointX,
                                       ui.EndpointZ,
                                       ui.FeedRateMode->Button(0),
                                       ui.LineNumberIncrement,
                                       ui.Feedrate,
                                       ui.ClearanceX,
                                       ui.ClearanceZ,
                                       ui.RoughingDOC,
                                       ui.FinishDOC,
                                       ui.Header,
                                       ui.Footer};
    // The set-up fields are looked up by the names in SetupRows, so the order expected follows
    // that table when rows are added or moved.
    std::vector<QWidget*> order = inputs;
    // Then the machine set-up, field by field, and back to the program box.
    for (const TSetupRow& row : SetupRows)
        order.push_back(ui.GroupBox1->findChild<QWidget*>(
            QString::fromLatin1(row.Name.data(), static_cast<qsizetype>(row.Name.size()))));
    order.push_back(ui.Memo1);
    // Kept so that a Tab typed into the output box would show up as a difference after the walk.
    const std::string program = MemoText();
    for (QWidget* expected : order) {
        // The key goes to whatever holds the focus, so the walk follows the real chain. The ASSERT
        // stops at the first wrong stop, since every later one would be off as well.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
    }
    // Tab typed nothing into the text boxes.
    EXPECT_EQ(MemoText(), program);
    EXPECT_TRUE(ui.Header->toPlainText().isEmpty());

    // In an option group the Tab stop is the chosen item.
    ui.Units->SetItemIndex(1);
    // Puts the focus on the stop just before the Units group, so that one Tab enters it. With
    // index 1 chosen the second button has to take it, not the first.
    ui.NumberLines->setFocus();
    QTest::keyClick(ui.NumberLines, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ui.Units->Button(1));
}

TEST_F(LayoutTest, MenuTreeHasItsItemsAndPictures)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // Menus are compared by their actions, which is how a menu bar holds them; this fixes their
    // order as well as their number.
    const QList<QAction*> bar = ui.MainMenu1->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0], ui.File->menuAction());
    EXPECT_EQ(bar[1], ui.Edit1->menuAction());
    EXPECT_EQ(bar[2], ui.Help1->menuAction());
    EXPECT_EQ(ui.File->title(), QStringLiteral("&File"));
    EXPECT_EQ(ui.Edit1->title(), QStringLiteral("&Edit"));
    EXPECT_EQ(ui.Help1->title(), QStringLiteral("&Help"));

    // The lists include the separators, so the grouping of the items is fixed too. An item added
    // to a menu has to be added here at its place.
    EXPECT_EQ(ui.File->actions(), (QList<QAction*>{ui.OpenJob1, ui.SaveJob1, ui.SaveJobAs1, ui.N3, ui.SaveAs1,
                                                   ui.SetupSheet1, ui.N1, ui.Exit1}));
    EXPECT_EQ(ui.Edit1->actions(),
              (QList<QAction*>{ui.Copy1, ui.Paste1, ui.N2, ui.SelectAll1, ui.N4, ui.ConvertToInches1,
                               ui.ConvertToMillimetres1, ui.ConvertToRadius1, ui.ConvertToDiameter1}));
    EXPECT_EQ(ui.Help1->actions(), (QList<QAction*>{ui.Help2}));
    for (QAction* separator : {ui.N1, ui.N2, ui.N3, ui.N4})
        EXPECT_TRUE(separator->isSeparator());

    struct Item {
        QAction* action;
        const char* caption;
        bool picture;
    };
    // The ampersand sets the shortcut letter and is part of the caption compared. Five items carry
    // a picture, matching the size of the image list checked at the end.
    const Item items[] = {{ui.OpenJob1, "&Open Job...", false},
                          {ui.SaveJob1, "&Save Job", false},
                          {ui.SaveJobAs1, "Save Job &As...", false},
                          {ui.SaveAs1, "Sa&ve As", true},
                          {ui.SetupSheet1, "Se&t-up Sheet...", false},
                          {ui.Exit1, "E&xit", true},
                          {ui.Copy1, "&Copy", true},
                          {ui.Paste1, "&Paste", true},
                          {ui.SelectAll1, "Select &All", false},
                          {ui.ConvertToInches1, "Convert Inputs to &Inches", false},
                          {ui.ConvertToMillimetres1, "Convert Inputs to &Millimetres", false},
                          {ui.ConvertToRadius1, "Convert Inputs to &Radius", false},
                          {ui.ConvertToDiameter1, "Convert Inputs to &Diameter", false},
                          {ui.Help2, "&Help", true}};
    for (const Item& i : items) {
        EXPECT_EQ(i.action->text(), QString::fromLatin1(i.caption));
        // An action without an icon gives a null pixmap, so one comparison covers both the items
        // that need a picture and those that must have none.
        EXPECT_EQ(!i.action->icon().pixmap(16, 16).isNull(), i.picture) << i.caption;
    }
    ASSERT_EQ(ui.ImageList1.Size(), 5);
}

TEST_F(LayoutTest, DrawnMenuPicturesAreNotBlank)
{
    for (int i = 0; i < TImageList::Count; ++i) {
        const QImage image = TImageList::Drawn(i).pixmap(16, 16).toImage();
        ASSERT_EQ(image.size(), QSize(16, 16)) << i;
        int opaque = 0;
        // A pixel counts as opaque when its alpha is above 128, so faint edge smoothing is left
        // out. The count can reach 16 x 16 = 256.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        // More than 40 opaque pixels means something is drawn; fewer than 256 means at least one
        // pixel lets the menu show through.
        EXPECT_GT(opaque, 40) << "picture " << i;
        EXPECT_LT(opaque, 256) << "picture " << i << " has no transparent background";
    }
}

TEST_F(LayoutTest, MenuCanTakeAnotherMenuBeforeHelp)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // The new menu takes index 2 and pushes Help from there to index 3, so Help stays last.
    QMenu* view = f.AddMenuBeforeHelp(QStringLiteral("View"));
    const QList<QAction*> bar = ui.MainMenu1->actions();
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[2], view->menuAction());
    EXPECT_EQ(bar[3], ui.Help1->menuAction());
}

// Whether a pixel is drawn on, against the window's background.
bool Drawn(const QImage& image, QPoint at, QColor background)
{
    const QColor c = image.pixelColor(at);
    // The differences of the three channels are added up, which tolerates slight shading: 8 in
    // each channel gives 24 and still counts as background, while 9 in each gives 27 and counts as
    // drawn.
    return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
               std::abs(c.blue() - background.blue()) >
           24;
}

TEST_F(LayoutTest, OptionGroupCaptionsStandOnTheFramesTopLine)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    // The picture is of the central widget alone, so its pixels share the coordinates of the
    // layout's rectangles. The size check also fails if a scaled display makes the picture larger
    // than that.
    const QImage client = f.centralWidget()->grab().toImage();
    ASSERT_EQ(client.size(), QSize(939, 682));
    const QColor background = f.centralWidget()->palette().color(QPalette::Window);
    const std::pair<TRadioGroup*, QRect> groups[] = {
        {ui.Units, {48, 96, 185, 65}}, {ui.MeasurementMode, {48, 177, 185, 65}}, {ui.FeedRateMode, {48, 248, 185, 65}}};
    for (const auto& [group, box] : groups) {
        // The sample points below are worked out from box, so the group must really stand there.
        // QRect's right and bottom are the last pixels inside: {48, 96, 185, 65} ends at x 232 and
        // y 160, and the right and bottom lines are looked for one pixel further in, at 231 and
        // 159.
        ASSERT_EQ(group->geometry(), box);
        // The top line runs through the caption's middle, within the first few pixels of the rectangle.
        const int top = box.top() + group->FrameTop();
        // CaptionRect is relative to the group; moving it by the group's corner gives coordinates
        // in the grabbed picture.
        const QRect caption = group->CaptionRect().translated(box.topLeft());
        EXPECT_LE(group->FrameTop(), 8) << box.y();
        EXPECT_GT(top, caption.top()) << box.y();
        EXPECT_LT(top, caption.bottom()) << box.y();
        // The frame: left, right and bottom edges of the rectangle, and the top line beyond the caption.
        for (const QPoint p : {QPoint(box.left(), top + 2), QPoint(box.left(), box.bottom() - 3),
                               QPoint(box.right() - 1, box.center().y()), QPoint(box.center().x(), box.bottom() - 1),
                               QPoint(caption.right() + 6, top), QPoint(box.right() - 4, top)})
            EXPECT_TRUE(Drawn(client, p, background)) << "frame at " << p.x() << "," << p.y();
        // Nothing of the group stands above its rectangle, and the caption's text covers the line.
        for (int x = box.left(); x <= box.right(); ++x)
            EXPECT_FALSE(Drawn(client, QPoint(x, box.top() - 1), background)) << "above the group at " << x;
        // Counts the drawn pixels inside the caption's rectangle; an empty gap in the frame would
        // give almost none.
        int textPixels = 0;
        for (int x = caption.left(); x <= caption.right(); ++x)
            for (int y = caption.top(); y <= caption.bottom(); ++y)
                textPixels += Drawn(client, QPoint(x, y), background);
        EXPECT_GT(textPixels, 20) << box.y();
        // Sampled at the height of the top line, just inside the caption's left end, where a line
        // drawn straight through would show.
        EXPECT_FALSE(Drawn(client, QPoint(caption.left() + 1, top), background)) << "the line gives way to the caption";
        // The buttons stand below the caption, inside the frame.
        EXPECT_GT(group->Button(0)->geometry().top(), group->CaptionRect().bottom() - 1);
        // Button geometry is relative to the group, so the limit is the group's height: in a box
        // 65 high the button's last row has to lie above 63.
        EXPECT_LT(group->Button(1)->geometry().bottom(), box.height() - 2);
    }
}

TEST_F(LayoutTest, TextBoxesShowTheKeyboardFocusOnTheirFrame)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    f.activateWindow();
    for (QPlainTextEdit* box : {ui.Memo1, ui.Header, ui.Footer}) {
        // The output box has the focus when the window opens, so it is moved away first to get a
        // picture without it.
        ui.NumberLines->setFocus();
        // Lets the focus change and its repainting take effect before the box is grabbed.
        QApplication::processEvents();
        ASSERT_FALSE(box->hasFocus());
        const QImage without = box->grab().toImage();
        box->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(box->hasFocus());
        const QImage with = box->grab().toImage();
        // The colour is taken from the active group of the palette, since an inactive window may
        // use another highlight.
        const QColor highlight = box->palette().color(QPalette::Active, QPalette::Highlight);
        // One point halfway down the left edge; the bottom edge is sampled at its middle below, so
        // the frame is seen on two sides.
        const QPoint edge(0, box->height() / 2);
        EXPECT_EQ(with.pixelColor(edge), highlight) << box->objectName().toStdString();
        // Without this a frame that always has the highlight colour would pass as well.
        EXPECT_NE(without.pixelColor(edge), highlight) << box->objectName().toStdString();
        EXPECT_EQ(with.pixelColor(QPoint(box->width() / 2, box->height() - 1)), highlight);
    }
}

TEST(WindowPlace, CentredInTheAvailableAreaWithTheTitleBarOnIt)
{
    struct Case {
        const char* name;
        QRect available;
        QSize outer;
        QPoint at;
    };
    // Each coordinate is the area's origin plus half the space left over: under the panel x is
    // (1920 - 700) / 2 = 610 and y is 32 + (1048 - 740) / 2 = 186. Half pixels are dropped, so 367
    // spare gives 183. When the window is larger than the area the sum would fall before the
    // origin, as with 27 - 50 = -23, and the origin is used instead.
    const Case cases[] = {
        {"fits", {0, 0, 1600, 1000}, {700, 740}, {450, 130}},
        {"panel at the top", {0, 32, 1920, 1048}, {700, 740}, {610, 186}},
        {"second screen", {1600, 0, 1280, 1024}, {700, 740}, {1890, 142}},
        // 150 % of a 1000-pixel screen: the window is taller than the area, so its top stays on the area.
        {"too tall", {0, 27, 1067, 640}, {700, 740}, {183, 27}},
        {"too wide and tall", {10, 20, 600, 500}, {700, 740}, {10, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentredWindowPosition(c.available, c.outer), c.at) << c.name;
}

TEST_F(LayoutTest, CentringKeepsTheTitleBarOnTheScreen)
{
    TCylinderForm& f = Open();
    f.CentreOnScreen();
    // The available area leaves out panels and may not start at 0, so the frame is compared with
    // its edges and not with the screen's.
    const QRect available = f.screen()->availableGeometry();
    EXPECT_GE(f.frameGeometry().top(), available.top());
    EXPECT_GE(f.frameGeometry().left(), available.left());
    // A frame taller than the area cannot keep both edges on it. The top, with the title bar,
    // takes precedence, so the bottom is checked only when the frame fits.
    if (f.frameGeometry().height() <= available.height()) {
        EXPECT_LE(f.frameGeometry().bottom(), available.bottom());
    }
}

}  // namespace
}  // namespace cylgen::test
