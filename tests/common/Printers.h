// How tests print the generator's inputs and a decimal separator in their failure messages.
#pragma once

#include "base/Utf8.h"
#include "generator/GCode.h"

#include <ostream>
#include <string>

namespace cylgen {

// "','" for the separator, as UTF-8.
inline std::string SeparatorText(DecimalSeparator sep)
{
    std::string s = "'";
    AppendUtf8(s, sep);
    return s + "'";
}

// The inputs as the settings file would name them, the texts quoted; header and footer as line counts.
inline void PrintTo(const TGCodeInputs& in, std::ostream* os)
{
    *os << "{";
    for (const TInputRow& row : InputRows) {
        *os << (&row == InputRows.data() ? "" : " ") << row.Name << " ";
        switch (row.Kind) {
        case TInputKind::Check: *os << in.*row.Check; break;
        case TInputKind::Choice: *os << in.*row.Choice; break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: *os << "\"" << in.*row.Text << "\""; break;
        case TInputKind::Lines: *os << (in.*row.Lines).size() << " lines"; break;
        }
    }
    *os << "}";
}

}  // namespace cylgen
