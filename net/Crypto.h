#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The few digests and encodings the network logins need (HTTP Basic and
// Digest with MD5 or SHA-256, SMTP AUTH LOGIN and CRAM-MD5), all taken from OpenSSL's libcrypto.
// Binary data travels in std::string / std::string_view as raw bytes.

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha256Digest = std::array<std::uint8_t, 32>;

// Standard Base64 with "=" padding, no line breaks.
std::string Base64Encode(std::string_view data);

// Decodes standard padded Base64 as Base64Encode writes it. Anything else
// (a length that is not a multiple of 4, a character outside the alphabet,
// white space, "=" anywhere but in the last one or two places) gives
// nullopt; an empty text decodes to an empty string.
std::optional<std::string> Base64Decode(std::string_view text);

// MD5 of data. nullopt only when the crypto library refuses MD5 (a system
// restricted to approved algorithms).
std::optional<Md5Digest> Md5(std::string_view data);
// The same as 32 lower-case hex digits; "" when MD5 is refused.
std::string Md5Hex(std::string_view data);

// SHA-256 of data. nullopt only when the crypto library fails.
std::optional<Sha256Digest> Sha256(std::string_view data);
// The same as 64 lower-case hex digits; "" on failure.
std::string Sha256Hex(std::string_view data);

// HMAC-MD5 of data under key (keys longer than 64 bytes are hashed first,
// as HMAC prescribes). nullopt / "" only when MD5 is refused.
std::optional<Md5Digest> HmacMd5(std::string_view key, std::string_view data);
std::string HmacMd5Hex(std::string_view key, std::string_view data);
