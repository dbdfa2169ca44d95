// The window's client area as one table: every control in the order it is made, which is also the order the
// Tab key goes through them, with its place in pixels, its first text and its tooltip. An input's control is
// named as its input (InputRows, generator/Inputs.h), which is how the window finds it; a control the form
// reaches by name in its code is a member of TFormControls as well. A new control, or a group of them, is a
// row each; the window makes, names, places and orders them from here. The machine set-up's controls stand
// in a group of their own beside the inputs, one row for each field of SetupRows (generator/MachineSetup.h),
// named as its field and after the inputs in the Tab order.
#pragma once

#include "generator/MachineSetup.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace cylgen {

struct TFormControls;
class TRadioGroup;

// The client area below the menu bar, and where the program box begins in it: the box fills the rest. The
// inputs stand in the first 659 pixels, the machine set-up's group to their right.
inline constexpr int ClientWidth = 939;
inline constexpr int ClientHeight = 682;
inline constexpr int MemoTop = 447;

// The choices the tooltips name: the unit, diameter or radius, the feed mode.
struct TToolTipChoices {
    bool Inches = false;
    bool Diameter = true;
    bool PerRevolution = false;
    bool operator==(const TToolTipChoices&) const = default;
};

// A control's tooltip for the choices made now.
using ToolTipText = QString (*)(const TToolTipChoices& choices);

enum class TControlKind : std::uint8_t {
    Output,   // the program box: lines not wrapped, docked below MemoTop and following the window's size
    Lines,    // a box of header or footer lines, wrapped to its width
    Edit,     // a one-line edit box of any length
    Label,    // a caption, at least as wide as its text; never takes the keyboard focus
    Check,    // a check box
    Options,  // an option group of two items, the first chosen
    Group,    // a frame with a caption, holding the rows that name it as their parent
    List,     // a drop-down list of a set-up field's items, the first chosen
};

// A rectangle in the pixels of the client area, or of the group the control stands in.
struct TPlace {
    int Left, Top, Width, Height;
};

// The form's member that holds a control: its type is the control's.
using TControlMember = std::variant<std::monostate, QPlainTextEdit * TFormControls::*, QLineEdit * TFormControls::*,
                                    QLabel * TFormControls::*, QCheckBox * TFormControls::*,
                                    TRadioGroup * TFormControls::*, QGroupBox * TFormControls::*>;

struct TControlRow {
    TControlKind Kind;
    std::string_view Name;  // the object name
    TPlace Place;
    std::string_view Text;  // an edit box's first text; a label's, check box's or option group's caption
    std::array<std::string_view, 2> Items{};  // an option group's items
    bool Enabled = true;                      // before the check boxes' rules first run
    TControlMember Member{};                  // none: the control is found by its name
    ToolTipText ToolTip = nullptr;            // none: no tooltip
    std::string_view Parent{};                // the group the control stands in; empty: the client area
    // The set-up field the control holds, named as it; its items and its tooltip are the field's.
    const TSetupRow* Setup = nullptr;
};

// Every control of the client area, in the order in which it is made and taken by the Tab key.
std::span<const TControlRow> FormLayout();

}  // namespace cylgen
