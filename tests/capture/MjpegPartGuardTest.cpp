#include "capture/MjpegPartGuard.h"
#include "capture/FfmpegLogMask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::size_t kCap = 1000;

std::string Part(const std::string& body, const std::string& length = "") {
    std::string part = "--frame\r\nContent-Type: image/jpeg\r\n";
    if (!length.empty()) {
        part += "Content-Length: " + length + "\r\n";
    }
    return part + "\r\n" + body + "\r\n";
}

// Whole, and byte by byte: where the reads split the stream changes nothing.
bool Accepted(const std::string& stream) {
    CMjpegPartGuard whole(kCap);
    const bool wholeOk =
        whole.Take(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
    CMjpegPartGuard bytes(kCap);
    bool bytesOk = true;
    for (char c : stream) {
        const auto byte = static_cast<std::uint8_t>(c);
        bytesOk = bytes.Take(&byte, 1) && bytesOk;
    }
    EXPECT_EQ(wholeOk, bytesOk) << "split reads disagree";
    EXPECT_EQ(whole.Refused(), !wholeOk);
    return wholeOk;
}

} // namespace

TEST(MjpegPartGuard, RefusesAPartThatDeclaresOrGrowsPastTheCap) {
    const std::string big(kCap + 1, 'x');
    const std::string near(kCap - 100, 'x');
    const struct {
        const char* what;
        std::string stream;
        bool accepted;
    } cases[] = {
        {"parts within the cap, many of them", Part(near, "900") + Part(near) + Part(near, "900"),
         true},
        {"a declared length over the cap, before any body byte",
         "--frame\r\nContent-Length: 2000000000\r\n", false},
        {"a length too large for any number", Part("x", "99999999999999999999999"), false},
        {"a body without a length that never ends", Part(big), false},
        {"a body with a length that never ends", "--frame\r\nContent-Length: 900\r\n\r\n" + big,
         false},
        // A declared body is taken whole, whatever bytes it holds.
        {"a declared body may hold CR LF --",
         "--frame\r\nContent-Length: 900\r\n\r\n" + std::string(400, 'y') + "\r\n--" +
             std::string(496, 'y') + "\r\n" + Part(near),
         true},
        // A body without a length ends where the reader ends it.
        {"an undeclared body ends at CR LF --", Part(near) + Part(near) + Part(near), true},
        {"LF -- alone does not end an undeclared body",
         "--\r\n\r\n" + std::string(600, 'z') + "\n--\r\n\r\n" + std::string(600, 'z'), false},
        // The reader ends a line at a NUL too, so a length after one counts.
        {"a length behind a NUL in the header",
         std::string("--frame\r\nX-A: 1") + '\0' + "Content-Length: 5000\r\n\r\n", false},
        {"header names in any case", "--frame\r\ncontent-LENGTH:  5000\r\n\r\n", false},
        {"no boundary line: nothing is a part, and it cannot grow", "junk\r\n" + big, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Accepted(c.stream), c.accepted) << c.what;
    }
}

TEST(FfmpegLogLimit, HoldsBackAFloodAndTellsHowManyLinesWereHeld) {
    CLogLineLimit limit;
    const CClock::MonoTime start{};
    int held = -1;
    for (int i = 0; i < CLogLineLimit::kLinesPerWindow; ++i) {
        EXPECT_TRUE(limit.Allow(start + std::chrono::milliseconds(i), held));
        EXPECT_EQ(held, 0);
    }
    // 110 lines a second for 20 seconds, as a broken stream makes FFmpeg
    // write them: one more window's lines are shown.
    int shown = 0;
    int told = 0;
    const int flood = 2200;
    for (int i = 0; i < flood; ++i) {
        if (limit.Allow(start + std::chrono::milliseconds(100 + 9 * i), held)) {
            ++shown;
            told += held;
        }
    }
    EXPECT_EQ(shown, CLogLineLimit::kLinesPerWindow);

    // The first line after the flood tells how many are still untold:
    // every line held back is told once.
    ASSERT_TRUE(limit.Allow(start + std::chrono::seconds(60), held));
    EXPECT_EQ(told + held, flood - shown);
    EXPECT_GT(held, 0);
    EXPECT_EQ(HeldLinesText(held), "FFmpeg: " + std::to_string(held) +
                                       " more lines not shown (at most 20 are shown every 10 "
                                       "seconds)");
    EXPECT_TRUE(limit.Allow(start + std::chrono::seconds(61), held));
    EXPECT_EQ(held, 0);
}
