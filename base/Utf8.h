// UTF-8: reading and writing one character, repairing foreign bytes and counting characters; the 8-bit Windows
// code page and UTF-16 turned into UTF-8 and back.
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

// Bytes of the Windows code page 1252 as UTF-8: 0x80 to 0x9F as that code page maps them (its five unused
// codes to the C1 controls of the same value), every other byte as the Latin-1 character of its value.
std::string Windows1252ToUtf8(std::string_view bytes);

// The byte order of a text that starts with the UTF-16 byte-order mark.
enum class Utf16Order { None, LittleEndian, BigEndian };
Utf16Order Utf16ByteOrderMarkOf(std::string_view bytes);

// UTF-16 bytes in the given order (no byte-order mark) as UTF-8; an unpaired surrogate and an odd last byte
// each become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, Utf16Order order);
// A well-formed UTF-8 text as UTF-16 bytes in the given order, without byte-order mark.
std::string Utf8ToUtf16(std::string_view text, Utf16Order order);

}  // namespace cylgen
