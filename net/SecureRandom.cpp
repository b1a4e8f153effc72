/*
 * Fills buffers from getrandom and turns such bytes into lower-case hex text; SecureRandomHex
 * builds on SecureRandomBytes and yields "" whenever that fails.
 */
#include "net/SecureRandom.h"

#include <cerrno>
#include <vector>

#include <sys/random.h>

bool SecureRandomBytes(void* data, std::size_t size) {
    auto* out = static_cast<unsigned char*>(data);
    std::size_t filled = 0;
    while (filled < size) {
        // getrandom may return fewer bytes than asked, so each pass asks only for the rest, from
        // where the last stopped; a call cut short by a signal is retried.
        const ssize_t n = ::getrandom(out + filled, size - filled, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

std::string SecureRandomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (!SecureRandomBytes(raw.data(), raw.size())) {
        return "";
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes * 2);
    for (unsigned char byte : raw) {
        // Two digits per byte, high nibble first: byte 0x3c gives "3c".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}
