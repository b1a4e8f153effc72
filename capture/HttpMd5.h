#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// MD5 as HTTP Digest authentication needs it. Kept self-contained so the
// camera client does not pull in a crypto library for one legacy hash.
class CHttpMd5 {
public:
    CHttpMd5();
    void Update(const void* data, std::size_t size);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    // Ends the hash; the object must not be updated afterwards.
    void Final(std::uint8_t digest[16]);

    // Lower-case hex of the MD5 of text (the form Digest uses everywhere).
    static std::string Hex(std::string_view text);

private:
    void Block(const std::uint8_t* block);

    std::uint32_t m_state[4];
    std::uint64_t m_length = 0;
    std::uint8_t m_buffer[64];
    std::size_t m_buffered = 0;
};
