/*
 * Tests EvaluateScheduler, which walks a camera's m_schedulerList of "date|time|event|status"
 * lines. An entry fires when it is dated this minute and marked Ready; the evaluator acts on it
 * through CRecordingActions and rewrites its status to End. It returns how many entries fired. The
 * fixture holds one camera, Gate, shown in slot 3, and evaluates at 2009-03-07 08:05 plus a chosen
 * second. SSchedulerEntry splits and joins these lines.
 */
#include "TimeRulesTestSupport.h"

#include "config/SysData.h"
#include "detect/SchedulerRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CCalls = std::vector<std::string>;

// One camera, "Gate", shown in slot 3, evaluated at 2009-03-07 08:05:20.
class SchedulerRules : public ::testing::Test {
protected:
    SchedulerRules() {
        CCameraData camera;
        camera.m_name = "Gate";
        m_sys.AddCamera(camera);
    }

    // Returns the stored camera's list by reference, so assigning to it changes what
    // EvaluateScheduler reads and rewrites.
    std::vector<std::string>& List() { return m_sys.GetCamera(0).m_schedulerList; }

    // Any second of 08:05 matches the entries; 20 is only the default.
    int Evaluate(int second = 20) {
        return EvaluateScheduler(
            m_sys, 0, 3, SRuleTime::FromSeconds(LocalSeconds(2009, 3, 7, 8, 5, second)), m_actions);
    }

    CSysData m_sys;
    CRecordingActions m_actions;
};

TEST_F(SchedulerRules, EachEventActsAndLogsItsLine) {
    struct SCase {
        const char* event;
        bool monitoringEnabled;
        long monitorResult;
        CCalls calls;
    };
    // The log texts are matched exactly, including the lowercase "fire" in the email line and the
    // differing spaces around the dash in the stop lines.
    const SCase cases[] = {
        {"Fire Email Alert",
         true,
         0,
         {"log [Scheduler fire] Gate- Starts the sending email alert.", "fire email 3 scheduler"}},
        {"Fire FTP Alert",
         true,
         0,
         {"log [Scheduler Fire] Gate- Starts the ftp upload alert.", "fire ftp 3 scheduler"}},
        {"Fire URL Alert",
         true,
         0,
         {"log [Scheduler Fire] Gate- Starts the opening URL alert.", "fire url 3 scheduler"}},
        {"Fire Sound Alert",
         true,
         0,
         {"log [Scheduler Fire] Gate- Starts the playing sound alert.", "fire sound 3 scheduler"}},
        {"Fire Run Exe Alert",
         true,
         0,
         {"log [Scheduler Fire] Gate- Starts the running EXE alert.", "fire exe 3 scheduler"}},
        {"Fire Snapshot Alert",
         true,
         0,
         {"log [Scheduler Fire] Gate- Starts the taking snapshots alert.",
          "fire snapshot 3 scheduler"}},
        {"Fire Video Alert",
         true,
         0,
         {"log [Scheduler Fire] Gate- Starts the recording video alert.",
          "fire video 3 scheduler"}},
        {"Start Remote Video Monitoring",
         true,
         0,
         {"start 3", "refresh", "log [Scheduler Fire] Gate- Starts Remote Video Monitoring"}},
        {"Start Remote Video Monitoring",
         true,
         -1,
         {"start 3", "log [Scheduler Fire] Gate- Failed to start Remote Video Monitoring.Because "
                     "it is disable by Remote Video Monitoring Setting."}},
        {"Start Remote Video Monitoring", false, 0, {}},
        {"Stop Remote Video Monitoring",
         true,
         0,
         {"stop 3", "refresh", "log [Scheduler Fire] Gate - Stops Remote Video Monitoring"}},
        {"Stop Remote Video Monitoring",
         false,
         -1,
         {"stop 3", "log [Scheduler Fire] Gate - Failed to stop Remote Video Monitoring"}},
        {"Enable Remote Report",
         true,
         0,
         {"report on", "log [Scheduler Fire] Gate- Enable remote report services"}},
        {"Disable Remote Report",
         true,
         0,
         {"report off", "log [Scheduler Fire] Gate- Disable remote report services"}},
        {"Enable Remote Control",
         true,
         0,
         {"control on", "log [Scheduler Fire] Gate- Enable remote control services"}},
        {"Disable Remote Control",
         true,
         0,
         {"control off", "log [Scheduler Fire] Gate- Disable remote control services"}},
        {"fire sound alert", true, 0, {}},
        {"Reboot", true, 0, {}},
    };
    // Every case still returns 1 and ends its entry. This holds when monitoring is disabled and
    // nothing is called, when start fails, and for the unknown events "fire sound alert" and
    // "Reboot".
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.event) + (c.monitoringEnabled ? "" : ", monitoring disabled"));
        m_sys.m_remoteMonitor.m_monitoringEnabled = c.monitoringEnabled ? 1 : 0;
        // Fresh actions per case, and the start and stop results set here are what the recorded
        // start and stop calls return. A result of -1 leads to the failure log and no refresh.
        m_actions = CRecordingActions();
        m_actions.startResult = c.monitorResult;
        m_actions.stopResult = c.monitorResult;
        List() = {std::string("2009-03-07|08:05|") + c.event + "|Ready"};

        EXPECT_EQ(Evaluate(), 1);
        EXPECT_EQ(m_actions.calls, c.calls);
        EXPECT_EQ(List(), CCalls{std::string("2009-03-07|08:05|") + c.event + "|End"});
    }
}

TEST_F(SchedulerRules, FiresOnlyReadyEntriesOfThisMinuteOnce) {
    List() = {
        "2009-03-07|08:05|Fire Sound Alert|Ready",
        "2009-03-07|08:04|Fire Sound Alert|Ready",
        "2009-03-06|08:05|Fire Sound Alert|Ready",
        "2009-3-7|08:05|Fire Sound Alert|Ready",
        "2009-03-07|8:05|Fire Sound Alert|Ready",
        "2009-03-07|08:05|Fire Video Alert|End",
        "2009-03-07|08:05|Fire URL Alert|READY",
        "2009-03-07|08:05|Fire FTP Alert|Ready ",
        "2009-03-07|08:05|Fire FTP Alert",
        "garbage",
        "2009-03-07|08:05|Fire Snapshot Alert|rEaDy",
    };
    const CCalls before = List();
    // Only three lines fire. "READY" and "rEaDy" count, so the status is matched without regard to
    // case. Unpadded dates or hours, a wrong minute or day, "End", a trailing space, a missing
    // status and "garbage" do not.
    EXPECT_EQ(Evaluate(), 3);
    EXPECT_EQ(
        m_actions.calls,
        (CCalls{"log [Scheduler Fire] Gate- Starts the playing sound alert.",
                "fire sound 3 scheduler",
                "log [Scheduler Fire] Gate- Starts the opening URL alert.", "fire url 3 scheduler",
                "log [Scheduler Fire] Gate- Starts the taking snapshots alert.",
                "fire snapshot 3 scheduler"}));
    // Only the fired lines change, and each is rewritten with "End" whatever case its status had.
    CCalls after = before;
    after[0] = "2009-03-07|08:05|Fire Sound Alert|End";
    after[6] = "2009-03-07|08:05|Fire URL Alert|End";
    after[10] = "2009-03-07|08:05|Fire Snapshot Alert|End";
    EXPECT_EQ(List(), after);

    // The next second of the same minute finds nothing left to do.
    m_actions.calls.clear();
    // Same minute, one second later: the fired lines now read End, so nothing fires.
    EXPECT_EQ(Evaluate(21), 0);
    EXPECT_TRUE(m_actions.calls.empty());
}

TEST_F(SchedulerRules, OutOfRangeCameraDoesNothing) {
    List() = {"2009-03-07|08:05|Fire Sound Alert|Ready"};
    const SRuleTime now = SRuleTime::FromSeconds(LocalSeconds(2009, 3, 7, 8, 5));
    // With a single camera, index 1 and index -1 are both out of range and leave the list
    // untouched.
    EXPECT_EQ(EvaluateScheduler(m_sys, 1, 3, now, m_actions), 0);
    EXPECT_EQ(EvaluateScheduler(m_sys, -1, 3, now, m_actions), 0);
    EXPECT_TRUE(m_actions.calls.empty());
}

// An action that changes the list under the evaluation (a removal before the
// running entry) must still end the entry that fired, not its neighbour.
TEST_F(SchedulerRules, EndsTheFiredEntryWhenAnActionMovedIt) {
    class CRemovingActions : public CRecordingActions {
    public:
        explicit CRemovingActions(std::vector<std::string>& list) : m_list(list) {}
        // Each fire erases the list's first line, shifting everything under the running
        // evaluation.
        void FireAlert(EAlertKind kind, int slot, EVideoKind cause) override {
            CRecordingActions::FireAlert(kind, slot, cause);
            if (!m_list.empty()) {
                m_list.erase(m_list.begin());
            }
        }
        std::vector<std::string>& m_list;
    };
    // Trace: firing the sound entry removes that entry itself, leaving x, URL, y. The URL entry
    // still fires, and its fire removes x. Two fires are counted, and the URL line, not y, reads
    // End.
    List() = {"2009-03-07|08:05|Fire Sound Alert|Ready", "x",
              "2009-03-07|08:05|Fire URL Alert|Ready", "y"};
    CRemovingActions actions(List());
    EXPECT_EQ(EvaluateScheduler(m_sys, 0, 3, SRuleTime::FromSeconds(LocalSeconds(2009, 3, 7, 8, 5)),
                                actions),
              2);
    EXPECT_EQ(List(), (CCalls{"2009-03-07|08:05|Fire URL Alert|End", "y"}));
}

TEST(SchedulerEntry, SplitsAtTheFirstThreeBars) {
    // Only the first three bars split, so the rest, bar included, becomes the status, and Join
    // gives back the same line.
    const SSchedulerEntry e = SSchedulerEntry::Split("2009-03-07|08:05|Fire Sound Alert|Re|ady");
    EXPECT_EQ(e.date, "2009-03-07");
    EXPECT_EQ(e.time, "08:05");
    EXPECT_EQ(e.event, "Fire Sound Alert");
    EXPECT_EQ(e.status, "Re|ady");
    EXPECT_EQ(e.Join(), "2009-03-07|08:05|Fire Sound Alert|Re|ady");

    // Fields past the end of a short line are left empty.
    const SSchedulerEntry shortEntry = SSchedulerEntry::Split("2009-03-07|08:05");
    EXPECT_EQ(shortEntry.time, "08:05");
    EXPECT_EQ(shortEntry.event, "");
    EXPECT_EQ(shortEntry.status, "");
}

} // namespace
