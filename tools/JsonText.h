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
