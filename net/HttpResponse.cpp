/*
 * Parses an HTTP answer step by step from a growing byte buffer. Update is called with the whole
 * buffer each time bytes arrive, and first decides from four bytes whether the peer speaks HTTP at
 * all. ParseHead then finds the end of the head and reads the status and headers once, and
 * BodyState judges completeness from chunked coding, Content-Length or the close. m_scanned,
 * m_bodyStart and m_chunkPos index that same buffer, so each call must pass it with the earlier
 * bytes unchanged and only new ones appended. EndBySilence lets a time-out stand in for the close.
 */
#include "net/HttpResponse.h"

#include "base/StringUtil.h"

#include <cctype>
#include <cstring>

namespace {

constexpr std::string_view kHeaderSpace = " \t\r";

// Parses a whole decimal number without sign; -1 when it is not one or too big.
long long ParseLength(const std::string& text) {
    // At most 15 digits keeps the value below 10^15, well inside long long. A sign or an inner
    // blank gives -1.
    if (text.empty() || text.size() > 15)
        return -1;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// Names are stored in lower case, so the lookup ignores case. The first match wins, and a missing
// header gives "".
std::string CHttpResponse::Header(const std::string& name) const {
    const std::string key = ToLowerAscii(name);
    for (const auto& [headerName, value] : m_headers) {
        if (headerName == key)
            return value;
    }
    return "";
}

// Every value under the name, in arrival order.
std::vector<std::string> CHttpResponse::Headers(const std::string& name) const {
    const std::string key = ToLowerAscii(name);
    std::vector<std::string> values;
    for (const auto& [headerName, value] : m_headers) {
        if (headerName == key)
            values.push_back(value);
    }
    return values;
}

bool CHttpResponse::EndsAtClose() const {
    // Nothing is known before the first bytes are judged. A peer that sent no status line is read
    // to the close. An HTTP answer ends at the close only when it is a 2xx other than 204, with
    // neither chunking nor a length.
    if (!m_decided)
        return false;
    if (!m_hasStatusLine)
        return true;
    return m_headParsed && m_status >= 200 && m_status <= 299 && m_status != 204 && !m_chunked &&
           m_contentLength < 0;
}

long long CHttpResponse::BodyLength() const {
    // -1 means unknown: no head yet, no body expected, a chunked body, or no Content-Length.
    const bool carriesBody = m_status >= 200 && m_status <= 299 && m_status != 204;
    return m_headParsed && carriesBody && !m_chunked ? m_contentLength : -1;
}

bool CHttpResponse::EndBySilence(const std::string& bytes) {
    // Replays the buffer as if the peer had closed. The answer is marked only when nothing but the
    // close could end it and it then parses whole.
    if (!EndsAtClose() || Update(bytes, true) != EState::Complete)
        return false;
    m_endedBySilence = true;
    return true;
}

CHttpResponse::EState CHttpResponse::Update(const std::string& bytes, bool eof) {
    if (!m_decided) {
        // Fewer than four bytes cannot be judged until the peer closes. At the close, a short
        // buffer simply fails the HTTP test.
        if (bytes.size() < 4 && !eof)
            return EState::NeedMore;
        m_decided = true;
        m_hasStatusLine = bytes.compare(0, 4, "HTTP") == 0;
    }
    if (!m_hasStatusLine) {
        if (!eof)
            return EState::NeedMore;
        // Without a status line, the whole stream from the first byte becomes the body.
        m_body = bytes;
        return EState::Complete;
    }
    if (!m_headParsed) {
        const EState head = ParseHead(bytes);
        if (head == EState::Malformed)
            return head;
        if (head == EState::NeedMore)
            return eof ? EState::Malformed : EState::NeedMore;
    }
    return BodyState(bytes, eof);
}

CHttpResponse::EState CHttpResponse::ParseHead(const std::string& bytes) {
    // The head ends at the first line feed followed by an empty line; a bare
    // "\n\n" is accepted too, from servers that skip the carriage returns.
    std::size_t end = std::string::npos;
    // Scanning resumes at m_scanned, so a head that arrives slowly is not rescanned from the
    // start.
    for (std::size_t i = m_scanned; i < bytes.size(); ++i) {
        if (bytes[i] != '\n')
            continue;
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            end = i + 2;
            break;
        }
        if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
            end = i + 3;
            break;
        }
    }
    if (end == std::string::npos) {
        // Backs up two bytes, so a terminator split between reads, "\n\r" now and "\n" next time,
        // is still found.
        m_scanned = bytes.size() > 2 ? bytes.size() - 2 : 0;
        return EState::NeedMore;
    }
    m_bodyStart = end;
    m_chunkPos = end;
    m_headParsed = true;

    std::size_t pos = 0;
    const std::size_t lineEnd = bytes.find('\n');
    const std::string statusLine = Trim(bytes.substr(0, lineEnd), kHeaderSpace);
    // "HTTP/1.1 200 OK": the code is the three digits after the first space.
    const std::size_t space = statusLine.find(' ');
    // For "HTTP/1.1 200 OK" the space is at 8, so the line needs 12 characters and digits at 9 to
    // 11. A fourth digit, or other text right after the code, is rejected below.
    if (space == std::string::npos || statusLine.size() < space + 4)
        return EState::Malformed;
    m_status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(statusLine[i])))
            return EState::Malformed;
        m_status = m_status * 10 + (statusLine[i] - '0');
    }
    if (statusLine.size() > space + 4 && statusLine[space + 4] != ' ')
        return EState::Malformed;

    pos = lineEnd + 1;
    // Header lines run from after the status line up to the blank line that ends the head. A line
    // holding only blanks ends the loop.
    while (pos < m_bodyStart) {
        std::size_t next = bytes.find('\n', pos);
        const std::string line = bytes.substr(pos, next - pos);
        pos = next + 1;
        const std::string trimmed = Trim(line, kHeaderSpace);
        if (trimmed.empty())
            break;
        // A line that starts with a blank continues the previous header.
        if ((line[0] == ' ' || line[0] == '\t') && !m_headers.empty()) {
            m_headers.back().second += " " + trimmed; // folded continuation line
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            continue; // a broken header line tells us nothing; skip it
        m_headers.emplace_back(ToLowerAscii(Trim(line.substr(0, colon), kHeaderSpace)),
                               Trim(line.substr(colon + 1), kHeaderSpace));
    }

    // Repeated Content-Length headers must agree. A value that is not a plain number, or two
    // values that differ, makes the answer malformed.
    for (const std::string& value : Headers("content-length")) {
        const long long length = ParseLength(value);
        if (length < 0 || (m_contentLength >= 0 && length != m_contentLength))
            return EState::Malformed;
        m_contentLength = length;
    }
    const std::string coding = ToLowerAscii(Header("transfer-encoding"));
    // Chunked counts only as the last coding, so "gzip, chunked" is chunked but "chunked, gzip" is
    // not.
    m_chunked = coding.size() >= 7 && coding.compare(coding.size() - 7, 7, "chunked") == 0;
    return EState::Complete;
}

CHttpResponse::EState CHttpResponse::BodyState(const std::string& bytes, bool eof) {
    // Only a 2xx answer carries a picture; for any other the head says it all,
    // and waiting for its body could only stall on a server that keeps it open.
    if (m_status < 200 || m_status > 299 || m_status == 204) {
        m_body.clear();
        return EState::Complete;
    }
    if (m_chunked) {
        const EState state = Dechunk(bytes);
        // A chunked body cut off by the close is malformed.
        return state == EState::NeedMore && eof ? EState::Malformed : state;
    }
    if (m_contentLength >= 0) {
        const auto length = static_cast<std::size_t>(m_contentLength);
        // Bytes beyond the stated length are ignored.
        if (bytes.size() - m_bodyStart >= length) {
            m_body = bytes.substr(m_bodyStart, length);
            return EState::Complete;
        }
        return eof ? EState::Malformed : EState::NeedMore;
    }
    // With neither a length nor chunking, the body ends at the close.
    if (!eof)
        return EState::NeedMore;
    m_body = bytes.substr(m_bodyStart);
    return EState::Complete;
}

CHttpResponse::EState CHttpResponse::Dechunk(const std::string& bytes) {
    // Resumes where the last call stopped, so a body that arrives in many small
    // reads is walked once.
    for (;;) {
        // Each pass reads one size line and then its chunk.
        const std::size_t lineEnd = bytes.find('\n', m_chunkPos);
        if (lineEnd == std::string::npos)
            return bytes.size() - m_chunkPos > kMaxChunkLine ? EState::Malformed : EState::NeedMore;
        const std::string line = Trim(bytes.substr(m_chunkPos, lineEnd - m_chunkPos), kHeaderSpace);
        if (m_inTrailer) {
            // Trailer lines up to an empty line end the message.
            m_chunkPos = lineEnd + 1;
            if (line.empty())
                return EState::Complete;
            continue;
        }
        const std::string sizeText = Trim(line.substr(0, line.find(';')), kHeaderSpace);
        // At most eight hex digits, so size stays within 32 bits. Any extension after ';' is
        // dropped.
        if (sizeText.empty() || sizeText.size() > 8)
            return EState::Malformed;
        std::size_t size = 0;
        for (char c : sizeText) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return EState::Malformed;
            const int lower = std::tolower(static_cast<unsigned char>(c));
            size =
                size * 16 + static_cast<std::size_t>(lower <= '9' ? lower - '0' : lower - 'a' + 10);
        }
        const std::size_t dataStart = lineEnd + 1;
        // A zero size ends the data, and the trailer lines follow.
        if (size == 0) {
            m_inTrailer = true;
            m_chunkPos = dataStart;
            continue;
        }
        // Data, then the line end that closes the chunk.
        std::size_t after = dataStart + size;
        // For "5\r\nhello\r\n", dataStart is 3 and after is 8. At least size + 1 bytes must follow
        // dataStart before bytes[after] can be read.
        if (bytes.size() < dataStart || bytes.size() - dataStart < size + 1)
            return EState::NeedMore;
        // The carriage return is optional, as in the head.
        if (bytes[after] == '\r') {
            ++after;
            if (after >= bytes.size())
                return EState::NeedMore;
        }
        if (bytes[after] != '\n')
            return EState::Malformed;
        m_body.append(bytes, dataStart, size);
        // m_chunkPos moves only past a whole chunk, so a partial one is examined again on the next
        // call.
        m_chunkPos = after + 1;
    }
}
