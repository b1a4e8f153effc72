/*
 * Checks CHttpResponse::Update, which is given all bytes received so far plus whether the peer has
 * closed, and returns NeedMore, Complete or Malformed. The cases cover framing by Content-Length,
 * chunked coding, close of connection and bare bytes with no status line. Check feeds each case
 * whole and then one byte at a time, so split points cannot change the result. Further tests read
 * repeated and folded headers, and use EndBySilence to settle an answer whose peer stops sending
 * without closing.
 */
#include "net/HttpResponse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using EState = CHttpResponse::EState;

// One framing case, giving the bytes, whether the peer closed after them, and the state, status
// and body expected at the end.
struct CFramingCase {
    const char* name;
    std::string bytes;
    bool eof;     // the peer closed after the bytes
    EState state; // after all bytes
    int status;
    std::string body; // when Complete
};

// Feeds the bytes whole, then once more a byte at a time as a slow peer would;
// both must agree, and the byte-wise feed must not finish early.
void Check(const CFramingCase& c) {
    SCOPED_TRACE(c.name);
    CHttpResponse whole;
    EXPECT_EQ(whole.Update(c.bytes, c.eof), c.state);
    if (c.state == EState::Complete) {
        EXPECT_EQ(whole.Status(), c.status);
        EXPECT_EQ(whole.Body(), c.body);
    }

    CHttpResponse slow;
    std::string received;
    EState state = EState::NeedMore;
    // Update always gets the whole buffer received so far, not just the new byte. Feeding stops at
    // the first state other than NeedMore.
    for (std::size_t i = 0; i < c.bytes.size() && state == EState::NeedMore; ++i) {
        received += c.bytes[i];
        state = slow.Update(received, false);
    }
    // The close is reported once, after every byte, and only if the bytes alone did not settle the
    // answer.
    if (state == EState::NeedMore && c.eof)
        state = slow.Update(received, true);
    EXPECT_EQ(state, c.state);
    if (c.state == EState::Complete) {
        EXPECT_EQ(slow.Body(), c.body);
        EXPECT_EQ(received.size(), c.bytes.size()); // not done before the last byte
    }
}

TEST(HttpResponseTest, FramesAnswers) {
    const CFramingCase cases[] = {
        {"sized", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", false, EState::Complete, 200,
         "abc"},
        {"sized, short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabc", false, EState::NeedMore,
         0, ""},
        {"sized, cut by close", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabc", true,
         EState::Malformed, 0, ""},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=1\r\nde\r\n0\r\n"
         "Trailer: t\r\n\r\n",
         false, EState::Complete, 200, "abcde"},
        {"chunked, bare line feeds",
         "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\nA\n0123456789\n0\n\n", false,
         EState::Complete, 200, "0123456789"},
        {"chunked, cut by close",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", true,
         EState::Malformed, 0, ""},
        {"chunked, bad size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
         EState::Malformed, 0, ""},
        {"chunked, data overruns its size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", false,
         EState::Malformed, 0, ""},
        {"ends with close", "HTTP/1.0 200 OK\r\n\r\nxyz", true, EState::Complete, 200, "xyz"},
        {"ends with close, still open", "HTTP/1.0 200 OK\r\n\r\nxyz", false, EState::NeedMore, 0,
         ""},
        {"bare picture", "\xff\xd8\xff\xe0rest", true, EState::Complete, 0, "\xff\xd8\xff\xe0rest"},
        {"bare picture, still open", "\xff\xd8\xff\xe0rest", false, EState::NeedMore, 0, ""},
        {"head with bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 1\n\nx", false,
         EState::Complete, 200, "x"},
        {"refusal needs no body", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 99\r\n\r\n", false,
         EState::Complete, 401, ""},
        {"no status code", "HTTP/1.1 OK\r\n\r\n", false, EState::Malformed, 0, ""},
        {"conflicting lengths",
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", false,
         EState::Malformed, 0, ""},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\nabc", false,
         EState::Malformed, 0, ""},
        {"head cut by close", "HTTP/1.1 200 OK\r\nContent-Le", true, EState::Malformed, 0, ""},
        {"nothing at all", "", true, EState::Complete, 0, ""},
    };
    for (const auto& c : cases)
        Check(c);

    // Bytes after a sized body are not part of the picture.
    CHttpResponse extra;
    // Bytes beyond Content-Length are left out of the body without making the answer malformed.
    EXPECT_EQ(extra.Update("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcjunk", false),
              EState::Complete);
    EXPECT_EQ(extra.Body(), "abc");
}

TEST(HttpResponseTest, ReadsRepeatedAndFoldedHeaders) {
    CHttpResponse response;
    // The indented line continues the previous header and is joined to it with one space. The
    // second header name differs only in case. The line without a colon is skipped rather than
    // rejected.
    ASSERT_EQ(response.Update("HTTP/1.1 401 No\r\nWWW-Authenticate: Digest realm=\"a\",\r\n"
                              "  nonce=\"n\"\r\nwww-authenticate: Basic realm=\"b\"\r\n"
                              "broken line\r\n\r\n",
                              false),
              EState::Complete);
    EXPECT_TRUE(response.HasStatusLine());
    EXPECT_EQ(response.Status(), 401);
    const auto values = response.Headers("WWW-Authenticate");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], "Digest realm=\"a\", nonce=\"n\"");
    EXPECT_EQ(values[1], "Basic realm=\"b\"");
    // A header that is absent reads as an empty string.
    EXPECT_EQ(response.Header("content-length"), "");
}

// A peer that falls silent instead of closing: only an answer whose end is
// the close may be taken as it stands, and it says so.
TEST(HttpResponseTest, SilenceEndsOnlyAnAnswerThatEndsAtTheClose) {
    const struct {
        const char* name;
        std::string bytes;
        bool ended;
        std::string body;
        // -1 means no length is known: the body is unsized or chunked, or the head has not ended.
        long long length; // BodyLength() once the head is read
    } cases[] = {
        {"unsized", "HTTP/1.1 200 OK\r\n\r\n\xff\xd8xyz", true, "\xff\xd8xyz", -1},
        {"bare picture", "\xff\xd8\xff\xe0rest", true, "\xff\xd8\xff\xe0rest", -1},
        {"sized, short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", false, "", 9},
        {"chunked, short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nab", false,
         "", -1},
        {"head not ended", "HTTP/1.1 200 OK\r\nX: y", false, "", -1},
        {"too little to tell", "\xff\xd8", false, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHttpResponse response;
        ASSERT_EQ(response.Update(c.bytes, false), EState::NeedMore);
        EXPECT_EQ(response.BodyLength(), c.length);
        // EndBySilence takes the same buffer again and decides whether it may be treated as
        // complete. EndedBySilence then reports that decision.
        EXPECT_EQ(response.EndBySilence(c.bytes), c.ended);
        EXPECT_EQ(response.EndedBySilence(), c.ended);
        if (c.ended) {
            EXPECT_EQ(response.Body(), c.body);
        }
    }
}

} // namespace
