// Refusals of the monitoring server reach the event log once a minute per
// address and kind, with a count, in the clock's time.
#include "monitor/SecurityLog.h"

#include "MonitorServerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using EEvent = CSecurityLog::EEvent;

class SecurityLogTest : public ::testing::Test {
protected:
    std::vector<std::string> m_lines;
    CManualClock m_clock;
    CSecurityLog m_log{m_clock, [this](const std::string& text) { m_lines.push_back(text); }};
};

} // namespace

TEST_F(SecurityLogTest, OneLinePerAddressAndKindPerMinuteWithACount) {
    // A flood: 36,000 failed logins within the minute make one line.
    for (int i = 0; i < 36000; ++i) {
        m_log.Note(EEvent::FailedLogin, "10.0.0.9");
    }
    EXPECT_EQ(m_lines, std::vector<std::string>{"Failed login from IP:10.0.0.9"});
    // Other addresses and other kinds have their own lines.
    m_log.Note(EEvent::FailedLogin, "10.0.0.7");
    m_log.Note(EEvent::Forbidden, "10.0.0.9");
    ASSERT_EQ(m_lines.size(), 3u);
    EXPECT_EQ(m_lines[1], "Failed login from IP:10.0.0.7");
    EXPECT_EQ(m_lines[2], "Refused a request without login from IP:10.0.0.9 (403 Forbidden)");

    // Before the minute has passed nothing more is written...
    m_clock.Advance(59000);
    m_log.Flush();
    EXPECT_EQ(m_lines.size(), 3u);
    // ... after it, the next event writes the count, itself included.
    m_clock.Advance(1000);
    m_log.Note(EEvent::FailedLogin, "10.0.0.9");
    ASSERT_EQ(m_lines.size(), 4u);
    EXPECT_EQ(m_lines[3], "Failed login from IP:10.0.0.9 (36000 times in the last 60 seconds)");

    // Counts without a later event are written by the flush once their
    // minute has passed; addresses with nothing to tell are forgotten.
    m_log.Note(EEvent::FailedLogin, "10.0.0.9");
    m_clock.Advance(61000);
    m_log.Flush();
    ASSERT_EQ(m_lines.size(), 5u);
    EXPECT_EQ(m_lines[4], "Failed login from IP:10.0.0.9 (1 time in the last 61 seconds)");
    m_log.Note(EEvent::Forbidden, "10.0.0.9");
    EXPECT_EQ(m_lines.back(), "Refused a request without login from IP:10.0.0.9 (403 Forbidden)")
        << "a new minute begins with a line at once";

    // The server's stop writes what is still counted.
    m_log.Note(EEvent::Forbidden, "10.0.0.9");
    m_log.Flush(true);
    EXPECT_EQ(m_lines.back(),
              "Refused a request without login from IP:10.0.0.9 (403 Forbidden) (1 time in the "
              "last 0 seconds)");
}

TEST_F(SecurityLogTest, EveryKindHasItsOwnPlainLine) {
    const struct {
        EEvent event;
        const char* text;
    } cases[] = {
        {EEvent::FailedLogin, "Failed login from IP:1.2.3.4"},
        {EEvent::LoginLocked,
         "Too many failed logins from IP:1.2.3.4; its logins are refused for a while"},
        {EEvent::Forbidden, "Refused a request without login from IP:1.2.3.4 (403 Forbidden)"},
        {EEvent::StreamsBusy, "Refused a live stream to IP:1.2.3.4: the camera has no free "
                              "stream place (503 Service Unavailable)"},
        {EEvent::ConnectionDropped, "Closed a connection from IP:1.2.3.4 before its request: "
                                    "the server had no free connection"},
    };
    for (const auto& c : cases) {
        m_log.Note(c.event, "1.2.3.4");
        EXPECT_EQ(m_lines.back(), c.text);
    }
}

TEST_F(SecurityLogTest, ManyAddressesShareOneEntryBeyondTheLimit) {
    for (std::size_t i = 0; i < CSecurityLog::kMaxEntries + 50; ++i) {
        m_log.Note(EEvent::ConnectionDropped,
                   "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256));
    }
    EXPECT_EQ(m_lines.size(), CSecurityLog::kMaxEntries + 1);
    EXPECT_EQ(m_lines.back(),
              CSecurityLog::Text(EEvent::ConnectionDropped, CSecurityLog::kOtherAddresses));
}

// Through the server: failed logins, the login lock and 403 refusals of a
// real client reach the event log, once each in the minute.
class SecurityLogServerTest : public MonitorServerFixture {};

TEST_F(SecurityLogServerTest, RefusalsOfRealRequestsAreLoggedOncePerMinute) {
    m_view.authEnabled = true;
    Start();
    for (int i = 0; i < 12; ++i) {
        Post("type=auth&user=admin&pass=wrong" + std::to_string(i) + "&\n");
        Get("/camera1.jpg");
    }
    auto count = [&](const std::string& text) {
        int n = 0;
        for (const std::string& line : LogTexts()) {
            n += line == text ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(count("Failed login from IP:127.0.0.1"), 1);
    EXPECT_EQ(count("Too many failed logins from IP:127.0.0.1; its logins are refused for a while"),
              1);
    EXPECT_EQ(count("Refused a request without login from IP:127.0.0.1 (403 Forbidden)"), 1);

    m_clock.Advance(60000);
    m_server->Security().Flush();
    EXPECT_EQ(count("Refused a request without login from IP:127.0.0.1 (403 Forbidden) (11 times "
                    "in the last 60 seconds)"),
              1);
}
