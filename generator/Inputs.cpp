/*
 * Fills new records and reads number texts by the same InputRows, so a text that is no number
 * yields its input's starting value.
 */
#include "generator/Inputs.h"

namespace cylgen {

TGCodeInputs::TGCodeInputs()
{
    for (const TInputRow& row : InputRows) {
        switch (row.Kind) {
        case TInputKind::Check: this->*row.Check = row.FallbackValue != 0; break;
        case TInputKind::Choice: this->*row.Choice = static_cast<int>(row.FallbackValue); break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: this->*row.Text = row.Fallback; break;
        case TInputKind::Lines: break;  // no lines
        }
    }
}

double ReadInputNumber(const TGCodeInputs& inputs, std::string TGCodeInputs::*member, DecimalSeparator sep)
{
    // NumberRow throws std::invalid_argument for a member of another kind, such as
    // LineNumberIncrement.
    return SafeStrToFloat(inputs.*member, NumberRow(member).FallbackValue, sep);
}

}  // namespace cylgen
