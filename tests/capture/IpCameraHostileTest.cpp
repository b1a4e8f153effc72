// Cameras that answer in ways meant to hold the fetch or fill the memory:
// each ends with a clear error, within its time-out, holding at most the
// 512 KB fetch buffer.
#include "capture/IpCamera.h"
#include "capture/IpCameraFixture.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace ipcamtest;
using std::chrono::steady_clock;

// An endless supply of one piece.
std::function<bool(std::string&)> Forever(const std::string& piece) {
    // Each call sets out to the same piece and returns true, so the server never runs out of data
    // to send.
    return [piece](std::string& out) {
        out = piece;
        return true;
    };
}

// Each case pairs a hostile reply with the error the fetch must end in. The fetch must return
// within 10 s and leave the frame untouched.
TEST(IpCameraHostileTest, EveryHostileAnswerEndsWithAClearError) {
    const std::string jpeg = CameraPicture();
    std::string lines;
    // 100 header lines of 42 bytes each, so each piece adds 4200 bytes of head that never reaches
    // its blank line.
    for (int i = 0; i < 100; ++i)
        lines += "X-Filler: " + std::string(30, 'a') + "\r\n";
    std::string chunks;
    // 500 one-byte chunks of 6 bytes each on the wire: 3000 bytes per piece.
    for (int i = 0; i < 500; ++i)
        chunks += "1\r\nx\r\n";
    const std::string noise(4096, '\x5a');

    struct SCase {
        const char* name;
        STestReply reply;
        EIpFetchError error;
    };
    std::vector<SCase> cases;
    // holdOpen keeps the connection open after the bytes are sent, and more supplies further
    // pieces. Cases use one or the other.
    auto add = [&](const char* name, std::string bytes, bool holdOpen,
                   std::function<bool(std::string&)> more, EIpFetchError error) {
        STestReply reply(std::move(bytes), holdOpen);
        reply.more = std::move(more);
        cases.push_back({name, reply, error});
    };
    add("a head that never ends", "HTTP/1.1 200 OK\r\n", false, Forever(lines),
        EIpFetchError::TooLarge);
    add("a head line that never ends", "HTTP/1.1 200 OK\r\nX-Filler: ", false, Forever(noise),
        EIpFetchError::TooLarge);
    add("a head that stops short of its end", "HTTP/1.1 200 OK\r\nContent-Type: image", true, {},
        EIpFetchError::Timeout);
    add("endless small chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", false,
        Forever(chunks), EIpFetchError::TooLarge);
    // The announced length alone is over the fetch buffer, so TooLarge is expected even while the
    // connection is held open.
    add("a huge Content-Length, held", "HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\n",
        true, {}, EIpFetchError::TooLarge);
    // 524289 is one byte more than 512 KB (524288), the smallest length the buffer refuses.
    add("a Content-Length over the buffer, held",
        "HTTP/1.1 200 OK\r\nContent-Length: 524289\r\n\r\n" + jpeg, true, {},
        EIpFetchError::TooLarge);
    // The picture sent falls short of the announced 90000 bytes. The held connection then goes
    // silent, and the short receive time-out ends the fetch.
    add("a sized body that stops short, held",
        "HTTP/1.1 200 OK\r\nContent-Length: 90000\r\n\r\n" + jpeg, true, {},
        EIpFetchError::Timeout);
    add("an unsized body kept open", "HTTP/1.1 200 OK\r\n\r\n" + jpeg.substr(0, jpeg.size() / 2),
        true, {}, EIpFetchError::Timeout);
    add("an unsized body that never ends", "HTTP/1.1 200 OK\r\n\r\n" + jpeg, false, Forever(noise),
        EIpFetchError::TooLarge);
    add("a bare picture that never ends", jpeg, false, Forever(noise), EIpFetchError::TooLarge);

    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTestHttpServer server([&](const std::string&, int) { return c.reply; });
        // Only the silence limit is shortened, to 1000 ms, so the held cases end quickly. Size
        // limits keep their real values.
        SIpFetchOptions options; // the real limits, but a short silence
        options.m_receiveTimeoutMs = 1000;
        Bytes frame = Prepared();
        SIpFetchResult result;
        const auto started = steady_clock::now();
        EXPECT_FALSE(
            FetchIpFrame(Camera(server.Port()), frame.data(), kWidth, kHeight, options, &result));
        EXPECT_EQ(result.m_error, c.error) << IpFetchErrorText(result.m_error);
        EXPECT_LT(steady_clock::now() - started, std::chrono::milliseconds(10000));
        EXPECT_EQ(frame, Prepared());
    }
}

// A camera that sends one byte a second never lets the silence time-out
// (3 s) pass; the whole exchange's limit of 15 s ends it.
TEST(IpCameraHostileTest, ADrippingCameraIsEndedByTheTotalTimeOut) {
    // A 100-byte body with a drip of 1000 ms. The fetch's 3 s silence time-out never passes
    // between bytes.
    CTestHttpServer server([](const std::string&, int) {
        STestReply reply("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 100\r\n"
                         "\r\n" +
                         std::string(100, '\xd8'));
        reply.drip = std::chrono::milliseconds(1000);
        return reply;
    });
    const SIpFetchOptions options; // the real time-outs
    // The test depends on the default total limit being exactly 15000 ms. The time taken is then
    // expected between 14.5 s and 30 s.
    ASSERT_EQ(options.m_totalTimeoutMs, 15000);
    Bytes frame = Prepared();
    SIpFetchResult result;
    const auto started = steady_clock::now();
    EXPECT_FALSE(
        FetchIpFrame(Camera(server.Port()), frame.data(), kWidth, kHeight, options, &result));
    const auto took = steady_clock::now() - started;
    EXPECT_EQ(result.m_error, EIpFetchError::Timeout) << IpFetchErrorText(result.m_error);
    // The HTTP layer must report the time-out too, not only the fetch result.
    EXPECT_EQ(result.m_httpError, EHttpError::Timeout);
    EXPECT_GE(took, std::chrono::milliseconds(14500));
    EXPECT_LT(took, std::chrono::milliseconds(30000));
    EXPECT_EQ(frame, Prepared());
}

} // namespace
