#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Text helpers of the JSON form of the configuration.

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF):
// exactly what a JSON string can carry unchanged.
bool IsValidUtf8(std::string_view text);

// Two lower-case hex digits per byte.
std::string ToHex(std::span<const uint8_t> bytes);
std::string ToHex(std::string_view bytes);
// Upper- or lower-case digits; nullopt for odd lengths or other characters.
std::optional<std::string> FromHex(std::string_view digits);

// Code points of a valid UTF-8 text.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view codePoints);
