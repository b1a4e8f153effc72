#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Follows a multipart (MJPEG) stream on its way to FFmpeg's reader, which
// keeps each part whole in memory, as long as the camera declares or keeps
// sending it. A part that declares, or grows to, more than the cap is refused
// before the reader has asked for that memory. Lines are split where the
// reader splits them (CR, LF, CR LF or NUL); a part starts at a line that
// begins with "--", and a body without a Content-Length ends where the reader
// ends it, at CR LF "--".
class CMjpegPartGuard {
public:
    explicit CMjpegPartGuard(std::size_t maxPartBytes) : m_max(maxPartBytes) {}

    // The next bytes of the stream; false once a part has broken the cap,
    // and from then on.
    bool Take(const std::uint8_t* data, std::size_t size);
    bool Refused() const { return m_refused; }

private:
    enum class EState { Lines, Body, ScanBody };

    void TakeLineByte(std::uint8_t byte);
    void EndLine();
    void Count(std::size_t bytes);

    const std::size_t m_max;
    EState m_state = EState::Lines;
    bool m_refused = false;
    // Between a boundary line and the empty line that ends the part's header.
    bool m_inHeader = false;
    bool m_afterCr = false;
    // The reader looks at the first 127 bytes of a line only.
    std::string m_line;
    long long m_declared = -1;
    long long m_bodyLeft = 0;
    // How much of CR LF "--" the body has just shown.
    int m_matched = 0;
    std::size_t m_partBytes = 0;
};
