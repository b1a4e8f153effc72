#pragma once

#include <cstddef>
#include <string>

// Fills `data` from the system's secure random source (getrandom). False
// only when the source fails, which callers report rather than fall back.
bool SecureRandomBytes(void* data, std::size_t size);

// `bytes` secure random bytes as lower-case hex; "" when the source fails.
std::string SecureRandomHex(std::size_t bytes);
