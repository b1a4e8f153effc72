#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 as Vigilo stores and shows every text. Strict decoding: no overlong
// forms, no surrogates, nothing above U+10FFFF.

// Appends one code point (the caller keeps it within U+10FFFF).
void AppendUtf8(std::string& out, uint32_t codePoint);

bool IsValidUtf8(std::string_view text);

// Code points of the text; an invalid byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view codePoints);

// Little-endian UTF-16 units, up to the first zero unit, as UTF-8. A lone
// surrogate cannot be expressed in UTF-8 and becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view units);

// The longest prefix of at most maxBytes bytes that does not end inside a
// character, so that a cut text stays valid UTF-8.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);

// The text made safe to print on a terminal: control characters (C0, DEL and
// the C1 range) and bytes that are not UTF-8 become "\xNN" escapes, so a
// stored name cannot move the cursor or change the terminal's state. Other
// characters, line breaks included, are escaped too unless keepNewlines.
std::string EscapeForTerminal(std::string_view text, bool keepNewlines = false);
