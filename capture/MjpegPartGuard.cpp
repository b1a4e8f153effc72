/*
 * Watches a multipart MJPEG byte stream and refuses it once a part grows past a byte cap. Take
 * runs a three-state machine whose state lasts across calls, so the stream may arrive in chunks of
 * any size. In Lines, bytes are split into lines, and EndLine reads boundary and header lines. At
 * a header's end, EndLine picks Body to count down a declared length, or ScanBody to look for CR
 * LF "--". Count adds every byte to the current part and sets the refusal, which nothing clears.
 */
#include "capture/MjpegPartGuard.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace {

constexpr std::size_t kReaderLineBytes = 127;
constexpr char kBodyEnd[] = "\r\n--";
constexpr int kBodyEndBytes = 4;

// An all-blank line trims to empty and so ends a header, and "Content-Length: 10  " is read
// without its trailing blanks.
std::string TrimRight(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

} // namespace

// m_partBytes is reset only when a boundary line starts a part, so header lines count toward the
// cap along with the body.
void CMjpegPartGuard::Count(std::size_t bytes) {
    m_partBytes += bytes;
    if (m_partBytes > m_max) {
        m_refused = true;
    }
}

bool CMjpegPartGuard::Take(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    // Once refused, the rest of the buffer is left unread.
    while (at < size && !m_refused) {
        switch (m_state) {
        case EState::Body: {
            // A declared body is read whole, whatever it holds.
            const std::size_t take = std::min(size - at, static_cast<std::size_t>(m_bodyLeft));
            Count(take);
            at += take;
            m_bodyLeft -= static_cast<long long>(take);
            if (m_bodyLeft == 0) {
                m_state = EState::Lines;
            }
            break;
        }
        case EState::ScanBody: {
            const char c = static_cast<char>(data[at++]);
            Count(1);
            if (c == kBodyEnd[m_matched]) {
                ++m_matched;
            } else {
                // A mismatching CR restarts the match at 1, so "\r\r\n--" still matches: CR gives
                // 1, CR gives 1 again, then LF, '-' and '-' give 2, 3 and 4.
                m_matched = c == kBodyEnd[0] ? 1 : 0;
            }
            if (m_matched == kBodyEndBytes) {
                // The reader stops before CR LF; "--" starts the next line.
                m_matched = 0;
                m_state = EState::Lines;
                m_line = "--";
            }
            break;
        }
        case EState::Lines:
            Count(1);
            TakeLineByte(data[at++]);
            break;
        }
    }
    return !m_refused;
}

void CMjpegPartGuard::TakeLineByte(std::uint8_t byte) {
    // Without this, the LF of "Content-Type: x\r\n" would make a second, empty line and end the
    // header too early.
    if (byte == '\n' && m_afterCr) {
        m_afterCr = false; // the second half of CR LF
        return;
    }
    m_afterCr = byte == '\r';
    if (byte == '\r' || byte == '\n' || byte == 0) {
        EndLine();
        return;
    }
    // Bytes past the limit are dropped but still counted, and a long line that begins with "--"
    // still starts a part.
    if (m_line.size() < kReaderLineBytes) {
        m_line.push_back(static_cast<char>(byte));
    }
}

void CMjpegPartGuard::EndLine() {
    // m_line is cleared after the move because a moved-from string has no set contents.
    const std::string line = TrimRight(std::move(m_line));
    m_line.clear();
    if (!m_inHeader) {
        // Outside a header, only a line that begins with "--" matters. It forgets the previous
        // part's length and byte count.
        if (line.rfind("--", 0) == 0) {
            m_inHeader = true;
            m_declared = -1;
            m_partBytes = 0;
        }
        return;
    }
    if (line.empty()) {
        m_inHeader = false;
        m_afterCr = false;
        // A length of zero, or none at all, leaves the body to be scanned for its end.
        if (m_declared > 0) {
            m_state = EState::Body;
            m_bodyLeft = m_declared;
        } else {
            m_state = EState::ScanBody;
            m_matched = 0;
        }
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos ||
        strcasecmp(line.substr(0, colon).c_str(), "Content-Length") != 0) {
        return;
    }
    const char* value = line.c_str() + colon + 1;
    // strtoll skips any further whitespace and stops at the first non-digit, so "512 bytes" gives
    // 512 and text with no digits gives 0.
    while (*value == ' ') {
        ++value;
    }
    errno = 0;
    const long long length = std::strtoll(value, nullptr, 10);
    // The reader takes the last length its header gives; any one too large
    // is refused at once.
    if (errno == ERANGE || length > static_cast<long long>(m_max)) {
        m_refused = true;
        return;
    }
    // A later Content-Length line overwrites an earlier one, and zero or less counts as
    // undeclared.
    m_declared = length > 0 ? length : -1;
}
