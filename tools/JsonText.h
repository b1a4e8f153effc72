#pragma once

// Valid UTF-8 is exactly what a JSON string can carry unchanged.
#include "base/Utf8.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Text helpers of the JSON form of the configuration.

// Two lower-case hex digits per byte.
std::string ToHex(std::span<const uint8_t> bytes);
std::string ToHex(std::string_view bytes);
// Upper- or lower-case digits; nullopt for odd lengths or other characters.
std::optional<std::string> FromHex(std::string_view digits);

// The deepest nesting of arrays and objects in a JSON text (brackets inside
// strings do not count), counted up to `limit` + 1 at most: the text is
// refused before it is parsed, so a hostile depth costs no stack.
int JsonNestingDepth(std::string_view text, int limit);
