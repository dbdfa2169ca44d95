// The window's layout: frame, controls at their pixel places, keyboard order, text boxes, menu tree.
#include "FormFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QApplication>
#include <QImage>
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
    EXPECT_EQ(f.windowTitle(), QStringLiteral("G Code Generator for Cylinders on a CNC Lathe"));
    EXPECT_EQ(f.centralWidget()->size(), QSize(659, 682));
    EXPECT_EQ(f.centralWidget()->y(), f.MainMenu1->height());
    EXPECT_EQ(f.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(f.font().pixelSize(), 11);
    EXPECT_EQ(f.StartpointX->font().family(), QStringLiteral("Tahoma"));
}

// The window's font is its own: building the window leaves the application's font (popup menus, messages,
// the preview window) as it was, and the text boxes lay out their text in the window's font.
TEST_F(LayoutTest, BuildingTheWindowLeavesTheApplicationFontAsItWas)
{
    const QFont before = QApplication::font();
    TCylinderForm& f = Open();
    EXPECT_EQ(QApplication::font().toString().toStdString(), before.toString().toStdString());
    EXPECT_EQ(f.Memo1->document()->defaultFont().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(f.Memo1->document()->defaultFont().pixelSize(), 11);
    EXPECT_EQ(f.MainMenu1->font().family(), QStringLiteral("Tahoma"));
}

TEST_F(LayoutTest, EveryInputControlStandsAtItsPlace)
{
    TCylinderForm& f = Open();
    struct Place {
        const char* name;
        QWidget* widget;
        QRect rect;
    };
    const Place places[] = {
        {"Memo1", f.Memo1, {0, 447, 659, 235}},
        {"NumberLines", f.NumberLines, {48, 32, 137, 17}},
        {"Units", f.Units, {48, 96, 185, 65}},
        {"MeasurementMode", f.MeasurementMode, {48, 177, 185, 65}},
        {"Waypoint", f.Waypoint, {321, 32, 97, 17}},
        {"WaypointX", f.WaypointX, {392, 63, 121, 21}},
        {"WaypointZ", f.WaypointZ, {528, 63, 121, 21}},
        {"StartpointX", f.StartpointX, {392, 111, 121, 21}},
        {"StartpointZ", f.StartpointZ, {528, 111, 121, 21}},
        {"EndpointX", f.EndpointX, {392, 143, 121, 21}},
        {"EndpointZ", f.EndpointZ, {528, 143, 121, 21}},
        {"FeedRateMode", f.FeedRateMode, {48, 248, 185, 65}},
        {"LineNumberIncrement", f.LineNumberIncrement, {184, 55, 65, 21}},
        {"Feedrate", f.Feedrate, {392, 208, 121, 21}},
        {"ClearanceX", f.ClearanceX, {392, 176, 121, 21}},
        {"ClearanceZ", f.ClearanceZ, {528, 176, 121, 21}},
        {"RoughingDOC", f.RoughingDOC, {448, 240, 121, 21}},
        {"FinishDOC", f.FinishDOC, {448, 272, 121, 21}},
        {"Header", f.Header, {8, 338, 305, 103}},
        {"Footer", f.Footer, {320, 336, 331, 105}},
    };
    for (const Place& p : places) {
        EXPECT_EQ(p.widget->geometry(), p.rect) << p.name;
        EXPECT_EQ(p.widget->parentWidget(), f.centralWidget()) << p.name;
    }
}

TEST_F(LayoutTest, LabelsHaveTheirCaptionsPlacesAndStates)
{
    TCylinderForm& f = Open();
    struct Label {
        QLabel* label;
        const char* caption;
        QPoint at;
        int width;
    };
    const Label labels[] = {
        {f.X, "X", {424, 47}, 6},
        {f.Label2, "Z", {584, 47}, 6},
        {f.Label1, "Way Point", {320, 68}, 49},
        {f.Label3, "Start Point", {320, 114}, 51},
        {f.Label4, "End Point", {320, 148}, 45},
        {f.Label7, "Clearance", {321, 179}, 48},
        {f.Label6, "Feedrate", {320, 211}, 44},
        {f.Label8, "Roughing Depth Of Cut", {320, 243}, 112},
        {f.Label9, "Finish Depth of Cut", {320, 275}, 92},
        {f.Label5, "Line Number Increment", {48, 60}, 111},
        {f.Label10, "Header (omit block numbers)", {8, 319}, 137},
        {f.Label11, "Footer (omit block numbers)", {320, 320}, 134},
    };
    for (const Label& l : labels) {
        EXPECT_EQ(l.label->text(), QString::fromLatin1(l.caption));
        EXPECT_EQ(l.label->pos(), l.at) << l.caption;
        EXPECT_EQ(l.label->height(), 13) << l.caption;
        // Labels size to their caption: at least the layout's width, and never cutting the caption off.
        EXPECT_GE(l.label->width(), l.width) << l.caption;
        EXPECT_GE(l.label->width(), l.label->fontMetrics().horizontalAdvance(l.label->text())) << l.caption;
        EXPECT_EQ(l.label->focusPolicy(), Qt::NoFocus) << l.caption;
    }
    // Without settings file both state rules grey their labels at start.
    EXPECT_FALSE(f.Label1->isEnabled());
    EXPECT_FALSE(f.Label5->isEnabled());
    EXPECT_TRUE(f.X->isEnabled());
    EXPECT_TRUE(f.Label2->isEnabled());
}

TEST_F(LayoutTest, OptionGroupsAndCheckBoxesHaveTheirTexts)
{
    TCylinderForm& f = Open();
    struct Group {
        TRadioGroup* group;
        const char* caption;
        const char* item0;
        const char* item1;
    };
    const Group groups[] = {
        {f.Units, " Units ", "Millimetres", "Inches"},
        {f.MeasurementMode, " Diameter/Radius Mode ", "Diameter", "Radius"},
        {f.FeedRateMode, " Feed Rate Mode ", "Units Per Minute", "Units Per Revolution"},
    };
    for (const Group& g : groups) {
        EXPECT_EQ(g.group->title(), QString::fromLatin1(g.caption));
        ASSERT_EQ(g.group->ItemCount(), 2);
        EXPECT_EQ(g.group->Button(0)->text(), QString::fromLatin1(g.item0));
        EXPECT_EQ(g.group->Button(1)->text(), QString::fromLatin1(g.item1));
        // One column: the second item below the first.
        EXPECT_EQ(g.group->Button(0)->x(), g.group->Button(1)->x());
        EXPECT_LT(g.group->Button(0)->y(), g.group->Button(1)->y());
    }
    EXPECT_EQ(f.NumberLines->text(), QStringLiteral("Number Code Blocks"));
    EXPECT_EQ(f.Waypoint->text(), QStringLiteral("Use Way-Point"));
}

TEST_F(LayoutTest, IndexMinusOneShowsNoChosenItem)
{
    TCylinderForm& f = Open();
    f.Units->SetItemIndex(-1);
    EXPECT_EQ(f.Units->ItemIndex(), -1);
    EXPECT_FALSE(f.Units->Button(0)->isChecked());
    EXPECT_FALSE(f.Units->Button(1)->isChecked());
    // The group stays exclusive: choosing one item afterwards still leaves one chosen.
    f.Units->Button(1)->setChecked(true);
    f.Units->Button(0)->setChecked(true);
    EXPECT_EQ(f.Units->ItemIndex(), 0);
    EXPECT_FALSE(f.Units->Button(1)->isChecked());
}

TEST_F(LayoutTest, TextBoxesWrapScrollAndPassTabOn)
{
    TCylinderForm& f = Open();
    EXPECT_EQ(f.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(f.Header->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(f.Footer->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    for (QPlainTextEdit* box : {f.Memo1, f.Header, f.Footer}) {
        EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(box->tabChangesFocus());
        EXPECT_FALSE(box->isReadOnly());
    }
    for (QLineEdit* edit : {f.StartpointX, f.RoughingDOC, f.LineNumberIncrement})
        EXPECT_GE(edit->maxLength(), 1 << 30);
}

TEST_F(LayoutTest, OnlyTheOutputBoxFollowsTheWindowSize)
{
    TCylinderForm& f = Open();
    const QRect startX = f.StartpointX->geometry();
    const QRect footer = f.Footer->geometry();
    f.resize(900, f.height() + 200);
    QCoreApplication::processEvents();
    const QSize client = f.centralWidget()->size();
    EXPECT_EQ(client, QSize(900, 882));
    EXPECT_EQ(f.Memo1->geometry(), QRect(0, 447, 900, 882 - 447));
    EXPECT_EQ(f.StartpointX->geometry(), startX);
    EXPECT_EQ(f.Footer->geometry(), footer);

    f.resize(500, f.MainMenu1->height() + 400);  // shorter than the output box's top
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Memo1->height(), 0);
    EXPECT_EQ(f.Memo1->width(), 500);
}

TEST_F(LayoutTest, FocusStartsInOutputBoxAndTabWalksEveryInputBackToIt)
{
    WriteIni("NumberLines=1\r\nWaypoint=1\r\n");  // every control enabled
    TCylinderForm& f = Open();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), f.Memo1);

    const std::vector<QWidget*> order{
        f.NumberLines, f.Units->Button(0), f.MeasurementMode->Button(0), f.Waypoint, f.WaypointX, f.WaypointZ,
        f.StartpointX, f.StartpointZ, f.EndpointX, f.EndpointZ, f.FeedRateMode->Button(0),
        f.LineNumberIncrement, f.Feedrate, f.ClearanceX, f.ClearanceZ, f.RoughingDOC, f.FinishDOC,
        f.Header, f.Footer, f.Memo1};
    const std::string program = MemoText();
    for (QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
    }
    // Tab typed nothing into the text boxes.
    EXPECT_EQ(MemoText(), program);
    EXPECT_TRUE(f.Header->toPlainText().isEmpty());

    // In an option group the Tab stop is the chosen item.
    f.Units->SetItemIndex(1);
    f.NumberLines->setFocus();
    QTest::keyClick(f.NumberLines, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.Units->Button(1));
}

TEST_F(LayoutTest, MenuTreeHasItsItemsPicturesAndNoShortcuts)
{
    TCylinderForm& f = Open();
    const QList<QAction*> bar = f.MainMenu1->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0], f.File->menuAction());
    EXPECT_EQ(bar[1], f.Edit1->menuAction());
    EXPECT_EQ(bar[2], f.Help1->menuAction());
    EXPECT_EQ(f.File->title(), QStringLiteral("File"));
    EXPECT_EQ(f.Edit1->title(), QStringLiteral("Edit"));
    EXPECT_EQ(f.Help1->title(), QStringLiteral("Help"));

    EXPECT_EQ(f.File->actions(), (QList<QAction*>{f.SaveAs1, f.N1, f.Exit1}));
    EXPECT_EQ(f.Edit1->actions(), (QList<QAction*>{f.Copy1, f.Paste1, f.N2, f.SelectAll1}));
    EXPECT_EQ(f.Help1->actions(), (QList<QAction*>{f.Help2}));
    EXPECT_TRUE(f.N1->isSeparator());
    EXPECT_TRUE(f.N2->isSeparator());

    struct Item {
        QAction* action;
        const char* caption;
        bool picture;
    };
    const Item items[] = {{f.SaveAs1, "Save As", true}, {f.Exit1, "Exit", true}, {f.Copy1, "Copy", true},
                          {f.Paste1, "Paste", true},   {f.SelectAll1, "Select All", false}, {f.Help2, "Help", true}};
    for (const Item& i : items) {
        EXPECT_EQ(i.action->text(), QString::fromLatin1(i.caption));
        EXPECT_TRUE(i.action->shortcut().isEmpty()) << i.caption;
        EXPECT_EQ(!i.action->icon().pixmap(16, 16).isNull(), i.picture) << i.caption;
    }
    ASSERT_EQ(f.ImageList1.Size(), 5);
}

TEST_F(LayoutTest, DrawnMenuPicturesAreNotBlank)
{
    for (int i = 0; i < TImageList::Count; ++i) {
        const QImage image = TImageList::Drawn(i).pixmap(16, 16).toImage();
        ASSERT_EQ(image.size(), QSize(16, 16)) << i;
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(opaque, 40) << "picture " << i;
        EXPECT_LT(opaque, 256) << "picture " << i << " has no transparent background";
    }
}

TEST_F(LayoutTest, MenuCanTakeAnotherMenuBeforeHelp)
{
    TCylinderForm& f = Open();
    QMenu* view = f.AddMenuBeforeHelp(QStringLiteral("View"));
    const QList<QAction*> bar = f.MainMenu1->actions();
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[2], view->menuAction());
    EXPECT_EQ(bar[3], f.Help1->menuAction());
}

// Whether a pixel is drawn on, against the window's background.
bool Drawn(const QImage& image, QPoint at, QColor background)
{
    const QColor c = image.pixelColor(at);
    return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
               std::abs(c.blue() - background.blue()) > 24;
}

TEST_F(LayoutTest, OptionGroupCaptionsStandOnTheFramesTopLine)
{
    TCylinderForm& f = Open();
    const QImage client = f.centralWidget()->grab().toImage();
    ASSERT_EQ(client.size(), QSize(659, 682));
    const QColor background = f.centralWidget()->palette().color(QPalette::Window);
    const std::pair<TRadioGroup*, QRect> groups[] = {{f.Units, {48, 96, 185, 65}},
                                                    {f.MeasurementMode, {48, 177, 185, 65}},
                                                    {f.FeedRateMode, {48, 248, 185, 65}}};
    for (const auto& [group, box] : groups) {
        ASSERT_EQ(group->geometry(), box);
        // The top line runs through the caption's middle, within the first few pixels of the rectangle.
        const int top = box.top() + group->FrameTop();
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
        int textPixels = 0;
        for (int x = caption.left(); x <= caption.right(); ++x)
            for (int y = caption.top(); y <= caption.bottom(); ++y)
                textPixels += Drawn(client, QPoint(x, y), background);
        EXPECT_GT(textPixels, 20) << box.y();
        EXPECT_FALSE(Drawn(client, QPoint(caption.left() + 1, top), background)) << "the line gives way to the caption";
        // The buttons stand below the caption, inside the frame.
        EXPECT_GT(group->Button(0)->geometry().top(), group->CaptionRect().bottom() - 1);
        EXPECT_LT(group->Button(1)->geometry().bottom(), box.height() - 2);
    }
}

TEST_F(LayoutTest, TextBoxesShowTheKeyboardFocusOnTheirFrame)
{
    TCylinderForm& f = Open();
    f.activateWindow();
    for (QPlainTextEdit* box : {f.Memo1, f.Header, f.Footer}) {
        f.NumberLines->setFocus();
        QApplication::processEvents();
        ASSERT_FALSE(box->hasFocus());
        const QImage without = box->grab().toImage();
        box->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(box->hasFocus());
        const QImage with = box->grab().toImage();
        const QColor highlight = box->palette().color(QPalette::Active, QPalette::Highlight);
        const QPoint edge(0, box->height() / 2);
        EXPECT_EQ(with.pixelColor(edge), highlight) << box->objectName().toStdString();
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
    const QRect available = f.screen()->availableGeometry();
    EXPECT_GE(f.frameGeometry().top(), available.top());
    EXPECT_GE(f.frameGeometry().left(), available.left());
    if (f.frameGeometry().height() <= available.height()) {
        EXPECT_LE(f.frameGeometry().bottom(), available.bottom());
    }
}

} // namespace
} // namespace cylgen::test
