#include "capture/StreamUrl.h"
#include "capture/StreamFailure.h"
#include "capture/StreamLag.h"

#include <gtest/gtest.h>

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

TEST(StreamUrl, RtspIsToldByItsScheme) {
    EXPECT_TRUE(IsRtspUrl("rtsp://cam/live"));
    EXPECT_TRUE(IsRtspUrl("  RTSPS://cam/live"));
    EXPECT_FALSE(IsRtspUrl("http://cam/rtsp://x"));
    EXPECT_FALSE(IsRtspUrl("192.168.1.20/snapshot.jpg"));
}

TEST(StreamUrl, ALoginWrittenIntoTheUrlIsSplitOffDecoded) {
    const struct {
        const char* url;
        bool found;
        const char* rest;
        const char* user;
        const char* password;
    } cases[] = {
        {"http://cam/snap.jpg", false, "http://cam/snap.jpg", "", ""},
        {"http://gate:Open%3ASesame@cam:81/snap.jpg", true, "http://cam:81/snap.jpg", "gate",
         "Open:Sesame"},
        // The last '@' before the path ends the login; '%' without hex stays.
        {"http://a:b@c@cam/x?next=y@z", true, "http://cam/x?next=y@z", "a", "b@c"},
        {"cam@host/x", true, "host/x", "cam", ""},
        {"http://u:100%@cam", true, "http://cam", "u", "100%"},
        {"http://cam/a@b", false, "http://cam/a@b", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const SUrlLogin login = SplitUrlLogin(c.url);
        EXPECT_EQ(login.found, c.found);
        EXPECT_EQ(login.url, c.rest);
        EXPECT_EQ(login.user, c.user);
        EXPECT_EQ(login.password, c.password);
    }
}

TEST(StreamUrl, OnlySchemesACameraReaderSpeaksAreReadable) {
    const struct {
        const char* url;
        bool readable;
    } cases[] = {
        {"http://cam/snap.jpg", true},   {" HTTP://cam/snap.jpg", true},
        {"rtsps://cam/live", true},      {"192.168.1.20/snapshot.jpg", true},
        {"cam/cgi?next=http://x", true}, {"cam:8080/a://b", true},
        {"https://cam/snap.jpg", false}, {"ftp://cam/snap.jpg", false},
        {"rtmp://cam/live", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsReadableCameraUrl(c.url), c.readable) << c.url;
    }
}

TEST(StreamUrl, CredentialsAreMaskedWhereverAUrlIsShown) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"rtsp://admin:pa55@10.0.0.9:554/live", "rtsp://***@10.0.0.9:554/live"},
        // A password with '@' in it: the last one ends the login.
        {"rtsp://admin:p@ss@cam/live", "rtsp://***@cam/live"},
        {"http://cam/snap.jpg?user=a@b", "http://cam/snap.jpg?user=a@b"},
        {"admin:pw@192.168.1.20/video", "***@192.168.1.20/video"},
        {"rtsp://cam/live", "rtsp://cam/live"},
        {"Opening 'rtsp://u:p@h/x' failed, then http://v:w@k",
         "Opening 'rtsp://***@h/x' failed, then http://***@k"},
        // A password typed with a space in it, alone and inside a line.
        {"rtsp://admin:pass word@cam/live", "rtsp://***@cam/live"},
        {"No picture from http://u:a b@cam/x: refused",
         "No picture from http://***@cam/x: refused"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MaskCredentials(c.text), c.shown) << c.text;
    }
}

TEST(StreamUrl, LoginAndPortAreAddedForFfmpeg) {
    struct Case {
        const char* url;
        const char* user;
        const char* password;
        int port;
        const char* result;
    };
    const Case cases[] = {
        {"rtsp://cam/live", "admin", "p:w@/x", 80, "rtsp://admin:p%3Aw%40%2Fx@cam/live"},
        // The record's port applies to RTSP only when it is not the HTTP default.
        {"rtsp://cam/live", "", "", 8554, "rtsp://cam:8554/live"},
        {"rtsp://cam:554/live", "", "", 8554, "rtsp://cam:554/live"},
        {"rtsp://old:pw@cam/live", "new", "", 80, "rtsp://new:@cam/live"},
        {"rtsp://old:pw@cam/live", "", "", 80, "rtsp://old:pw@cam/live"},
        {"rtsp://old:p%3Aw@cam/live", "", "", 80, "rtsp://old:p%3Aw@cam/live"},
        {"rtsp://viewer@cam/live", "", "", 80, "rtsp://viewer@cam/live"},
        {"rtsp://old:pass word 100%@cam/live", "", "", 80,
         "rtsp://old:pass%20word%20100%25@cam/live"},
        {" 192.168.1.20/video ", "", "", 8080, "http://192.168.1.20:8080/video"},
        {"http://[fe80::1]:81/video", "", "", 80, "http://[fe80::1]:81/video"},
        {"http://[fe80::1]/video", "", "", 8080, "http://[fe80::1]:8080/video"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StreamUrlWithLogin(c.url, c.user, c.password, c.port), c.result) << c.url;
    }
}

TEST(StreamFailure, FfmpegErrorsMapToWhatTheUserCanActOn) {
    struct Case {
        int error;
        EStreamFailure failure;
    };
    const Case cases[] = {
        {AVERROR(ECONNREFUSED), EStreamFailure::Unreachable},
        {AVERROR(EHOSTUNREACH), EStreamFailure::Unreachable},
        {AVERROR(ENETUNREACH), EStreamFailure::Unreachable},
        {AVERROR(ETIMEDOUT), EStreamFailure::Unreachable},
        {AVERROR_EXIT, EStreamFailure::NoAnswer},
        {AVERROR_HTTP_UNAUTHORIZED, EStreamFailure::LoginRefused},
        {AVERROR_DECODER_NOT_FOUND, EStreamFailure::CodecUnsupported},
        {AVERROR_STREAM_NOT_FOUND, EStreamFailure::NoVideoStream},
        {AVERROR_INVALIDDATA, EStreamFailure::Unreadable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StreamFailureOfError(c.error), c.failure) << c.error;
        EXPECT_STRNE(StreamFailureText(c.failure), "");
    }
    EXPECT_STREQ(StreamFailureText(EStreamFailure::None), "");
}

TEST(StreamLag, SlowReaderIsBehindAndCatchesUp) {
    using S = CStreamLag::Seconds;
    CStreamLag lag;
    // In step with a 10 fps camera: never behind, even with a little jitter.
    double t = 100.0;
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(lag.Update(S(i * 0.1), S(t + i * 0.1 + (i % 3) * 0.05)));
    }
    // The reader takes 0.15 s per 0.1 s of video: behind once the gap passes 1 s.
    double read = t + 5.0;
    double stream = 5.0;
    int frames = 0;
    while (!lag.Update(S(stream), S(read)) && frames < 100) {
        stream += 0.1;
        read += 0.15;
        ++frames;
    }
    EXPECT_TRUE(lag.Behind());
    EXPECT_GT(frames, 15);
    EXPECT_LT(frames, 30);
    // Dropping frames, it reads packets faster than they were made: caught
    // up once the gap is back under a quarter second.
    while (lag.Update(S(stream), S(read)) && frames < 200) {
        stream += 0.1;
        read += 0.01;
        ++frames;
    }
    EXPECT_FALSE(lag.Behind());
    EXPECT_LT(lag.Lag().count(), 0.25);
}

TEST(StreamLag, CameraClockDriftAndJumpsAreNotLag) {
    using S = CStreamLag::Seconds;
    CStreamLag lag;
    // A camera whose clock runs 0.5% slow, for an hour.
    for (int i = 0; i < 36000; ++i) {
        ASSERT_FALSE(lag.Update(S(i * 0.1 * 0.995), S(i * 0.1))) << i;
    }
    // The camera restarts its counter.
    EXPECT_FALSE(lag.Update(S(0.0), S(3600.1)));
    EXPECT_FALSE(lag.Update(S(0.1), S(3600.2)));
}
