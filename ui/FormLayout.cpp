/*
 * Describes the window as data: rows giving each control's kind, name, place, starting text,
 * enabled state, member and tooltip. The inputs come from a hand-written table, while the machine
 * set-up's rows are worked out from SetupRows and a parallel list of captions. FormLayout joins
 * the two, inputs first, on its first call and hands out a view of that one list from then on.
 * Rows hold names and captions as string views and tooltips as functions, so the texts behind the
 * views must live as long as the list, and tooltip wording is worked out from the choices passed
 * in.
 */
#include "ui/FormLayout.h"

#include "ui/CylinderForm.h"

#include <vector>

namespace cylgen {

namespace {

using Tip = TToolTipChoices;

// Only two units exist here, so anything not in inches reads as mm. The word is dropped into the
// tooltips through their %1 or %2 markers.
QString Unit(const Tip& c)
{
    return c.Inches ? QStringLiteral("inches") : QStringLiteral("mm");
}

// The generator writes X as typed, under G7 (diameter) or G8 (radius): in diameter mode whatever is added to
// or taken off X is on the diameter, half of it on each side. The Z allowance is the X one as typed.
QString XIs(const Tip& c)
{
    return c.Diameter ? QStringLiteral("diameter") : QStringLiteral("radius");
}

// Says how an amount added to or taken off X is counted, where XIs names what an X position itself
// is. It reads on after the unit, as in "in mm on the diameter".
QString OnX(const Tip& c)
{
    return c.Diameter ? QStringLiteral("on the diameter") : QStringLiteral("per side (on the radius)");
}

// Each of these helpers takes a pointer to a member of one control class, so a row that pairs,
// say, an edit box with a label's member does not compile. The output box is the one multi-line
// kind built without a tooltip.
constexpr TControlRow Output(std::string_view name, TPlace place, QPlainTextEdit* TFormControls::*member)
{
    return {TControlKind::Output, name, place, {}, {}, true, member};
}

// Has the same shape as Output but its own kind, which keeps the header and footer boxes apart
// from the program's output, and it takes a tooltip.
constexpr TControlRow Lines(std::string_view name, TPlace place, QPlainTextEdit* TFormControls::*member,
                            ToolTipText tip)
{
    return {TControlKind::Lines, name, place, {}, {}, true, member, tip};
}

// The text is what the box holds before any settings are put in. Passing false for enabled makes
// the control start greyed.
constexpr TControlRow Edit(std::string_view name, TPlace place, std::string_view text,
                           QLineEdit* TFormControls::*member, ToolTipText tip, bool enabled = true)
{
    return {TControlKind::Edit, name, place, text, {}, enabled, member, tip};
}

constexpr TControlRow Label(std::string_view name, TPlace place, std::string_view caption,
                            QLabel* TFormControls::*member, bool enabled = true)
{
    return {TControlKind::Label, name, place, caption, {}, enabled, member};
}

constexpr TControlRow Check(std::string_view name, TPlace place, std::string_view caption,
                            QCheckBox* TFormControls::*member, ToolTipText tip)
{
    return {TControlKind::Check, name, place, caption, {}, true, member, tip};
}

// The array fixes the choice at two items. Their order gives the item indexes, so swapping them
// would change what a stored index means.
constexpr TControlRow Options(std::string_view name, TPlace place, std::string_view caption,
                              std::array<std::string_view, 2> items, TRadioGroup* TFormControls::*member,
                              ToolTipText tip)
{
    return {TControlKind::Options, name, place, caption, items, true, member, tip};
}

using F = TFormControls;

// Places are left, top, width and height. The order of the rows is the order FormLayout gives them
// out in, and TFormControls lists its members in the same order. The way point's label and boxes
// and the line number increment's label and box start disabled. The tooltip lambdas capture
// nothing: they are called with the choices of the moment, so one row serves every unit and mode.
const TControlRow Rows[] = {
    Output("Memo1", {0, MemoTop, ClientWidth, ClientHeight - MemoTop}, &F::Memo1),
    Check("NumberLines", {48, 32, 137, 17}, "Number Code Blocks", &F::NumberLines,
          [](const Tip&) { return QStringLiteral("Puts a block number (N word) before every line of the program"); }),
    Options("Units", {48, 96, 185, 65}, " Units ", {"Millimetres", "Inches"}, &F::Units,
            [](const Tip&) {
                return QStringLiteral("The unit of every length and of the feed: millimetres (G21) or inches (G20)");
            }),
    Options("MeasurementMode", {48, 177, 185, 65}, " Diameter/Radius Mode ", {"Diameter", "Radius"},
            &F::MeasurementMode,
            [](const Tip&) {
                return QStringLiteral("Whether X is a diameter (G7) or a radius (G8); in diameter mode the X "
                                      "clearance, the roughing depth and the finishing allowance are on the "
                                      "diameter, half of each per side");
            }),
    Check("Waypoint", {321, 32, 97, 17}, "Use Way-Point", &F::Waypoint,
          [](const Tip&) {
              return QStringLiteral("Goes to the way point first, with a rapid move, to keep clear of the work and "
                                    "the tooling");
          }),
    Label("Label1", {320, 68, 49, 13}, "Way Point", &F::Label1, false),
    Edit(
        "WaypointX", {392, 63, 121, 21}, "0.0", &F::WaypointX,
        [](const Tip& c) {
            // Both markers are filled by a single arg call, in the order given: diameter mode in
            // millimetres gives "the diameter the tool goes to first, in mm".
            return QStringLiteral("Way point X: the %1 the tool goes to first, in %2").arg(XIs(c), Unit(c));
        },
        false),
    Label("X", {424, 47, 6, 13}, "X", &F::X),
    Label("Label2", {584, 47, 6, 13}, "Z", &F::Label2),
    Edit(
        "WaypointZ", {528, 63, 121, 21}, "0.0", &F::WaypointZ,
        [](const Tip& c) {
            return QStringLiteral("Way point Z: where along the work the tool goes first, in %1").arg(Unit(c));
        },
        false),
    Label("Label3", {320, 114, 51, 13}, "Start Point", &F::Label3),
    Edit("StartpointX", {392, 111, 121, 21}, "0.0", &F::StartpointX,
         [](const Tip& c) {
             return QStringLiteral(
                        "Start point X: the %1 of the stock where the cut begins (of the bore for a boring cut), in %2")
                 .arg(XIs(c), Unit(c));
         }),
    Edit("StartpointZ", {528, 111, 121, 21}, "0.0", &F::StartpointZ,
         [](const Tip& c) {
             return QStringLiteral("Start point Z: where along the work the cut begins, in %1").arg(Unit(c));
         }),
    Label("Label4", {320, 148, 45, 13}, "End Point", &F::Label4),
    Edit("EndpointX", {392, 143, 121, 21}, "0.0", &F::EndpointX,
         [](const Tip& c) { return QStringLiteral("End point X: the finished %1, in %2").arg(XIs(c), Unit(c)); }),
    Edit("EndpointZ", {528, 143, 121, 21}, "0.0", &F::EndpointZ,
         [](const Tip& c) {
             return QStringLiteral("End point Z: where the cut ends, at the shoulder, in %1").arg(Unit(c));
         }),
    Options("FeedRateMode", {48, 248, 185, 65}, " Feed Rate Mode ", {"Units Per Minute", "Units Per Revolution"},
            &F::FeedRateMode,
            [](const Tip&) {
                return QStringLiteral("Whether the feed is per minute (G94) or per revolution of the spindle (G95)");
            }),
    Label("Label5", {48, 60, 111, 13}, "Line Number Increment", &F::Label5, false),
    Edit(
        "LineNumberIncrement", {184, 55, 65, 21}, "1", &F::LineNumberIncrement,
        [](const Tip&) {
            return QStringLiteral(
                "How much each block number is above the one before: 10 numbers the blocks N10, N20, N30...");
        },
        false),
    Label("Label6", {320, 211, 44, 13}, "Feedrate", &F::Label6),
    Edit("Feedrate", {392, 208, 121, 21}, "1", &F::Feedrate,
         [](const Tip& c) {
             // The unit and the feed mode vary independently, so this one pattern covers four
             // wordings, for example "in inches per minute (G94)".
             return QStringLiteral("Feed of the cutting moves (G01), in %1 per %2")
                 .arg(Unit(c), c.PerRevolution ? QStringLiteral("revolution of the spindle (G95)")
                                               : QStringLiteral("minute (G94)"));
         }),
    Edit("ClearanceX", {392, 176, 121, 21}, "1", &F::ClearanceX,
         [](const Tip& c) {
             // The third part carries its own leading space and is empty in radius mode, so no
             // stray space is left at the end. Diameter mode in inches ends "in inches on the
             // diameter (1 is 0.5 per side)", radius mode in millimetres ends "in mm per side (on
             // the radius)".
             return QStringLiteral(
                        "Clearance in X: how far off the work the tool comes back between passes, in %1 %2%3")
                 .arg(Unit(c), OnX(c), c.Diameter ? QStringLiteral(" (1 is 0.5 per side)") : QString());
         }),
    Edit("ClearanceZ", {528, 176, 121, 21}, "1", &F::ClearanceZ,
         [](const Tip& c) {
             // Names no diameter or radius, unlike the X clearance: the mode changes only how X is
             // counted, and a Z length stays as typed.
             return QStringLiteral("Clearance in Z: how far before the start point each pass begins, and how far "
                                   "the tool lifts off at its end, in %1")
                 .arg(Unit(c));
         }),
    Label("Label7", {321, 179, 48, 13}, "Clearance", &F::Label7),
    Edit("RoughingDOC", {448, 240, 121, 21}, "0.5", &F::RoughingDOC,
         [](const Tip& c) {
             // The two modes have whole texts of their own because only the diameter one needs the
             // halving example: 1.5 on the diameter is 1.5 / 2 = 0.75 off each side.
             return c.Diameter ? QStringLiteral("Roughing depth of cut: how much each roughing pass takes off, in %1 "
                                                "on the diameter (1.5 takes 0.75 off each side)")
                                     .arg(Unit(c))
                               : QStringLiteral("Roughing depth of cut: how much each roughing pass takes off, in %1 "
                                                "per side (on the radius)")
                                     .arg(Unit(c));
         }),
    Label("Label8", {320, 243, 112, 13}, "Roughing Depth Of Cut", &F::Label8),
    Edit("FinishDOC", {448, 272, 121, 21}, "0.05", &F::FinishDOC,
         [](const Tip& c) {
             // One typed value serves both axes, but only X is halved in diameter mode: 0.05
             // leaves 0.025 on each side and still 0.05 in Z. In radius mode both are 0.05.
             return c.Diameter ? QStringLiteral("Finishing allowance: what the roughing leaves for the finishing cut, "
                                                "in %1: on the diameter in X (0.05 leaves 0.025 on each side), and as "
                                                "given in Z at the shoulder")
                                     .arg(Unit(c))
                               : QStringLiteral("Finishing allowance: what the roughing leaves for the finishing cut, "
                                                "in %1: per side in X (on the radius), and the same in Z at the "
                                                "shoulder")
                                     .arg(Unit(c));
         }),
    Label("Label9", {320, 275, 92, 13}, "Finish Depth of Cut", &F::Label9),
    Label("Label10", {8, 319, 137, 13}, "Header (omit block numbers)", &F::Label10),
    Lines("Header", {8, 338, 305, 103}, &F::Header,
          [](const Tip&) {
              return QStringLiteral("Lines put at the start of the program as they are, before the units and modes "
                                    "are set: a tool change and the spindle start, e.g. T1 M6 and S800 M3");
          }),
    Label("Label11", {320, 320, 134, 13}, "Footer (omit block numbers)", &F::Label11),
    Lines("Footer", {320, 336, 331, 105}, &F::Footer,
          [](const Tip&) {
              return QStringLiteral(
                  "Lines put at the end of the program as they are: e.g. M5 to stop the spindle and M30 to end the "
                  "program");
          }),
};

// The machine set-up's group, to the right of the inputs and as high as they are.
constexpr std::string_view SetupGroup = "GroupBox1";
// With its top at 8 and a height of MemoTop - 14, the group ends at MemoTop - 6, which leaves 6
// free above the output box.
constexpr TPlace SetupGroupPlace{667, 8, 264, MemoTop - 14};

// Each field's caption in the group, in the order of SetupRows; a check box's caption is its own.
struct TSetupCaption {
    // Used only by the compile-time check below; the layout picks captions by index, not by this
    // name.
    std::string_view Field;
    std::string_view Caption;
};
constexpr TSetupCaption SetupCaptions[] = {
    {"ProgramNumber", "Program Number"},
    {"ToolNumber", "Tool Number"},
    {"ToolOffset", "Tool Offset"},
    {"SpindleSpeed", "Spindle Speed (rpm)"},
    {"SurfaceSpeed", "Surface Speed"},
    {"MaxSpindleSpeed", "Max. Spindle Speed"},
    {"SpindleDirection", "Spindle Direction"},
    {"FinishFeedrate", "Finishing Feedrate"},
    {"FinishSpeed", "Finishing Speed"},
    {"Coolant", "Coolant"},
    {"Return", "Return at the End"},
    {"ParkX", "Park Position X"},
    {"ParkZ", "Park Position Z"},
    {"ProgramEnd", "End the program with M30"},
};
// Guards the pairing by index: a field added, removed or moved in SetupRows without the same
// change here stops the build instead of putting a caption beside the wrong control. The sizes are
// compared first, and && skips the loop when they differ, so it never reads past the shorter list.
static_assert(std::size(SetupCaptions) == SetupRows.size() && [] {
    for (std::size_t i = 0; i < SetupRows.size(); ++i)
        if (SetupCaptions[i].Field != SetupRows[i].Name)
            return false;
    return true;
}());

// The group, then a row for each set-up field in its order: a caption on the left and the control on the right, a
// check box across both.
std::vector<TControlRow> SetupLayout()
{
    std::vector<TControlRow> rows;
    // The group's row goes in first, ahead of the rows that name it as their Parent.
    TControlRow group{TControlKind::Group, SetupGroup, SetupGroupPlace, " Machine Set-up "};
    group.Member = &F::GroupBox1;
    rows.push_back(group);
    // Places inside the group count from its own corner. Row i starts at 22 + 29 * i, so the last
    // of the fourteen starts at 22 + 13 * 29 = 399 and a 21-high box there ends at 420. Controls
    // end at 124 + 130 = 254, within the group's width of 264. Another field needs 29 more in
    // height, which the group takes from MemoTop.
    constexpr int top = 22, pitch = 29, captionLeft = 8, captionWidth = 110, controlLeft = 124, controlWidth = 130;
    // The labels are numbered on from the inputs' last one.
    static const std::vector<std::string> labelNames = [] {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < SetupRows.size(); ++i)
            names.push_back("Label" + std::to_string(12 + i));
        return names;
    }();
    for (std::size_t i = 0; i < SetupRows.size(); ++i) {
        const TSetupRow& field = SetupRows[i];
        const int y = top + static_cast<int>(i) * pitch;
        const std::string_view caption = SetupCaptions[i].Caption;
        // A fresh row for each field, so nothing carries over from the one before. Member is not
        // set: these controls are found by name, and Setup points at the field's own entry in
        // SetupRows.
        TControlRow control{};
        control.Name = field.Name;
        control.Parent = SetupGroup;
        control.Setup = &field;
        switch (field.Kind) {
        case TInputKind::Check:
            control.Kind = TControlKind::Check;
            // The width is 124 + 130 - 8 = 246, from the captions' left edge to the controls'
            // right edge. Starting 2 lower centres the 17-high box in the 21 that an edit box
            // takes.
            control.Place = {captionLeft, y + 2, controlLeft + controlWidth - captionLeft, 17};
            control.Text = caption;
            rows.push_back(control);
            // Goes on to the next field of the loop, not just out of the switch, so the separate
            // label below is not added: the check box already shows the caption itself.
            continue;
        case TInputKind::Choice:
            control.Kind = TControlKind::List;
            control.Place = {controlLeft, y, controlWidth, 21};
            break;
        case TInputKind::WholeNumber:
        case TInputKind::Number:
        // Grouped with the numbers, so a set-up field of this kind would get a one-line edit box,
        // not a multi-line one.
        case TInputKind::Lines:
            control.Kind = TControlKind::Edit;
            control.Place = {controlLeft, y, controlWidth, 21};
            break;
        }
        // Starting 4 lower centres the 13-high label against its 21-high control. The label's row
        // is put in just before the control's.
        TControlRow label{TControlKind::Label, labelNames[i], {captionLeft, y + 4, captionWidth, 13}, caption};
        label.Parent = SetupGroup;
        rows.push_back(label);
        rows.push_back(control);
    }
    return rows;
}

}  // namespace

std::span<const TControlRow> FormLayout()
{
    // Built once, on the first call, and never changed afterwards, so the span and pointers to its
    // rows stay valid for the rest of the run.
    static const std::vector<TControlRow> rows = [] {
        std::vector<TControlRow> all(std::begin(Rows), std::end(Rows));
        const std::vector<TControlRow> setup = SetupLayout();
        // The set-up rows follow all the inputs, so the group comes straight after the footer box.
        all.insert(all.end(), setup.begin(), setup.end());
        return all;
    }();
    return rows;
}

}  // namespace cylgen
