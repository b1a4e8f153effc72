#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Frames and reads one answer of a camera. Fed the bytes received so far, it
// says when the answer is whole, so that a server which keeps the connection
// open after a sized or chunked body does not stall the reader. An answer
// that does not begin with "HTTP" is a bare picture that ends when the peer
// closes.
class CHttpResponse {
public:
    enum class EState { NeedMore, Complete, Malformed };

    // bytes: everything received so far (a prefix of the previous call's
    // bytes); eof: the peer has closed.
    EState Update(const std::string& bytes, bool eof);

    bool HasStatusLine() const { return m_hasStatusLine; }
    // The status code, 0 for a bare answer.
    int Status() const { return m_status; }
    // The first header of that name (case-insensitive), "" when absent.
    std::string Header(const std::string& name) const;
    std::vector<std::string> Headers(const std::string& name) const;
    // Valid once Update returned Complete; chunked bodies are joined.
    const std::string& Body() const { return m_body; }

    // Whether the answer read so far ends only when the peer closes: a bare
    // picture, or a 2xx body with neither a length nor chunking.
    bool EndsAtClose() const;
    // The Content-Length of a 2xx answer whose head is read; -1 when none.
    long long BodyLength() const;
    // Takes what arrived as the whole answer when its end is the close and
    // the peer fell silent instead; Body() then holds those bytes and
    // EndedBySilence() says they may be cut. False for any other answer.
    bool EndBySilence(const std::string& bytes);
    bool EndedBySilence() const { return m_endedBySilence; }

private:
    EState ParseHead(const std::string& bytes);
    EState BodyState(const std::string& bytes, bool eof);
    EState Dechunk(const std::string& bytes);

    // A chunk-size line longer than this is not a chunked body.
    static constexpr std::size_t kMaxChunkLine = 1024;

    bool m_decided = false;
    bool m_hasStatusLine = false;
    bool m_headParsed = false;
    std::size_t m_scanned = 0;
    std::size_t m_bodyStart = 0;
    int m_status = 0;
    long long m_contentLength = -1;
    bool m_chunked = false;
    std::size_t m_chunkPos = 0;
    bool m_inTrailer = false;
    bool m_endedBySilence = false;
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::string m_body;
};
