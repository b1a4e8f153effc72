#pragma once

#include "net/SimpleBlockSocket.h"

#include <cstddef>
#include <memory>

// A connection socket that reads HTTP header lines. Bytes that arrive after
// the end of a line stay in a 1000-byte buffer for the next call, so two
// lines in one packet are both handed out.
class CSimpleHttpBlockSocket : public CSimpleBlockSocket {
public:
    static constexpr int kBufferSize = 1000;

    CSimpleHttpBlockSocket();

    // Copies the next line, line feed included, into `destination` (at most
    // size - 1 bytes and a NUL; the rest of a longer line is dropped) and
    // returns its length. "Socket ReadHeaderLine" when the peer closes first,
    // or when a line does not end within the buffer; receive errors and
    // time-outs as Receive.
    int ReadHeaderLine(char* destination, int size, int timeoutSeconds);

    // Bytes received but not yet handed out.
    int Buffered() const { return m_count; }

private:
    std::unique_ptr<char[]> m_buffer;
    int m_count = 0;
};
