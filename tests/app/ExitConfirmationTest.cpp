/*
 * Pairs every combination of the three running services with the exact prompt ExitConfirmationText
 * must return, so the wording of each combination is pinned down. With nothing running the prompt
 * is a plain question built from the program name. Otherwise the stopped parts are listed in a
 * fixed order: recording, then monitoring, then alerts. The shown cases put "and" only before the
 * alert services.
 */
#include "app/ExitConfirmation.h"

#include <gtest/gtest.h>

TEST(ExitConfirmationTest, NamesWhatTheExitStops) {
    struct SCase {
        bool recording, monitoring, alerts;
        const char* text;
    };
    // The strings are compared byte for byte, so the punctuation, spacing and wording must stay
    // exactly as written.
    const SCase cases[] = {
        {false, false, false, "Would you exit Vigilo ?"},
        {true, false, false,
         "If you exits,the video record job will be stopped,do you want to exit?"},
        {false, true, false,
         "If you exits,the Remote Video Monitoring will be stopped,do you want to exit?"},
        {false, false, true,
         "If you exits,the alert services will be stopped,do you want to exit?"},
        {true, false, true,
         "If you exits,the video record job,and the alert services will be stopped,do you want to "
         "exit?"},
        {true, true, false,
         "If you exits,the video record job,the Remote Video Monitoring will be stopped,do you "
         "want "
         "to exit?"},
        {false, true, true,
         "If you exits,the Remote Video Monitoring,and the alert services will be stopped,do you "
         "want to exit?"},
        {true, true, true,
         "If you exits,the video record job,the Remote Video Monitoring,and the alert services "
         "will "
         "be stopped,do you want to exit?"},
    };
    for (const auto& c : cases) {
        // The streamed flags name the failing case, for example 101 for recording and alerts
        // without monitoring.
        EXPECT_EQ(ExitConfirmationText(c.recording, c.monitoring, c.alerts, "Vigilo"), c.text)
            << c.recording << c.monitoring << c.alerts;
    }
}
