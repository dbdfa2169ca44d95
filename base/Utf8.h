// UTF-8: reading and writing one character, repairing foreign bytes and counting characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cylgen {

// The character of the well-formed sequence that starts at byte `i`, and `i` moved past it; for a sequence
// that is not well-formed, -1 and `i` moved past its maximal ill-formed subpart (at least one byte). Overlong
// forms, surrogates and values above U+10FFFF are ill-formed.
long NextUtf8Character(std::string_view text, std::size_t& i);

// Appends the character as UTF-8 (1 to 4 bytes).
void AppendUtf8(std::string& out, char32_t c);

// The text with every byte sequence that is not well-formed UTF-8 replaced by U+FFFD, one replacement per
// maximal ill-formed subpart.
std::string ToValidUtf8(std::string_view text);

// Whether the text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// The number of bytes of the first `chars` characters of a UTF-8 text (all of it when shorter). A character
// starts at every byte that is not a continuation byte.
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t chars);

// The one character of a well-formed UTF-8 text of exactly one character; -1 for anything else.
long SingleUtf8Character(std::string_view text);

} // namespace cylgen
