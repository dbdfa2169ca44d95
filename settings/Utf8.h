// UTF-8 helpers of the settings file: repairing foreign bytes and counting characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cylgen {

// The text with every byte sequence that is not well-formed UTF-8 replaced by U+FFFD, one replacement per
// maximal ill-formed subpart (overlong forms, surrogates and values above U+10FFFF count as ill-formed).
std::string ToValidUtf8(std::string_view text);

// Whether the text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// The number of bytes of the first `chars` characters of a well-formed UTF-8 text (all of it when shorter).
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t chars);

// The one character of a well-formed UTF-8 text of exactly one character; -1 for anything else.
long SingleUtf8Character(std::string_view text);

} // namespace cylgen
