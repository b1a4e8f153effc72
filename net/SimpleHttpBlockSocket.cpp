/*
 * Hands out one line at a time from a fixed buffer owned by the object. The first m_count bytes of
 * it are received but not yet handed out; each call receives until a line feed is among them,
 * copies that line out, then shifts the rest to the front for the next call.
 */
#include "net/SimpleHttpBlockSocket.h"

#include "net/SimpleBlockSocketException.h"

#include <cstring>

CSimpleHttpBlockSocket::CSimpleHttpBlockSocket() : m_buffer(new char[kBufferSize]) {}

int CSimpleHttpBlockSocket::ReadHeaderLine(char* destination, int size, int timeoutSeconds) {
    char* buffer = m_buffer.get();
    const void* found = std::memchr(buffer, '\n', static_cast<size_t>(m_count));
    while (found == nullptr) {
        if (m_count >= kBufferSize) {
            // No room left for the rest of the line.
            throw CSimpleBlockSocketException("Socket ReadHeaderLine", 0);
        }
        const int received = Receive(buffer + m_count, kBufferSize - m_count, timeoutSeconds);
        if (received <= 0) {
            throw CSimpleBlockSocketException("Socket ReadHeaderLine", 0);
        }
        // Only the new bytes are searched, since the earlier ones held no line feed.
        found = std::memchr(buffer + m_count, '\n', static_cast<size_t>(received));
        m_count += received;
    }
    // The line feed is counted: "GET /\n" has its line feed at index 5, so the line is 6 bytes.
    const int lineLength = static_cast<int>(static_cast<const char*>(found) - buffer) + 1;
    int copied = 0;
    if (size > 0) {
        // The returned count is what was copied: a 6-byte line with size 6 copies 5 bytes,
        // dropping the line feed.
        copied = lineLength < size ? lineLength : size - 1;
        std::memcpy(destination, buffer, static_cast<size_t>(copied));
        destination[copied] = '\0';
    }
    // The whole line leaves the buffer even when only part of it was copied.
    m_count -= lineLength;
    std::memmove(buffer, buffer + lineLength, static_cast<size_t>(m_count));
    return copied;
}
