#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// ASCII letters lower-cased, every other byte kept, so UTF-8 passes through.
std::string ToLowerAscii(std::string_view text);

// The text without leading and trailing characters of `chars`.
std::string Trim(std::string_view text, std::string_view chars = " \t\r\n\f\v");

// Equal when ASCII letters are compared without case.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// Position of the first match of needle, ASCII case ignored; npos when none.
std::size_t FindNoCase(std::string_view text, std::string_view needle);
