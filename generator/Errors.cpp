#include "generator/Errors.h"

namespace cylgen {

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (text.empty())
        return text;
    // The last byte of a UTF-8 text is ASCII or belongs to a character far above 46.
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (last > 46)
        text += '.';
    return text;
}

}  // namespace cylgen
