/*
 * Tests the alert dispatcher against two fakes: a controller that supplies each slot's switch,
 * camera, detector frames and newest picture, and a recorder that keeps every action and log line
 * in one ordered list. The fixture registers one camera in slot 0 and takes its first grey frame
 * as the motion reference. A manual clock and Run() drive a camera tick every 100 ms and the alert
 * second on each whole second. Each test changes the shown picture, ticks, and then checks the
 * recorded events, the lock table or the reference frame.
 */
#include "alerts/AlertDispatcher.h"
#include "base/Clock.h"
#include "config/SysData.h"
#include "detect/DeviceFrames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Size of slot 0's device; Grey() uses it for full-size pictures.
constexpr int kW = 64;
constexpr int kH = 48;

// Builds a solid picture of 3 bytes per pixel, e.g. 64 x 48 x 3 = 9216 bytes. The width is cast
// before multiplying so the product is computed in size_t.
std::vector<uint8_t> Grey(uint8_t value, int width = kW, int height = kH) {
    return std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 3, value);
}

// The controller as the dispatcher sees it: per slot a switch, a camera, the
// detector's frames and the newest picture the display refresh left.
class CFakeController : public CDispatchSlots, public CDispatchFrames {
public:
    // Every slot starts with camera -1, so a slot a test does not fill has no camera and the
    // dispatcher skips it.
    CFakeController() { camera.fill(-1); }

    bool IsAlertOn(int slot) const override { return on[slot]; }
    int CameraAt(int slot) const override { return camera[slot]; }
    CDeviceFrames* DetectorFrames(int slot) override { return frames[slot].get(); }
    // Counts each call so tests can prove the dispatcher never asked for a frame.
    bool TakeCurrentFrame(int slot) override {
        ++takes;
        CDeviceFrames& f = *frames[slot];
        // The picture is copied only when its byte count equals the device's. A slot never shown
        // (empty vector), or a picture left from before a resize, returns false and leaves
        // CurFrame untouched.
        if (newest[slot].size() != f.FrameBytes()) {
            return false;
        }
        std::copy(newest[slot].begin(), newest[slot].end(), f.CurFrame());
        return true;
    }
    bool IsCameraLost(int slot) const override { return lost[slot]; }

    std::array<bool, kSlotCount> on{};
    std::array<int, kSlotCount> camera{};
    std::array<bool, kSlotCount> lost{};
    // Null for slots without a device; DetectorFrames() then hands the dispatcher a null pointer.
    std::array<std::unique_ptr<CDeviceFrames>, kSlotCount> frames;
    std::array<std::vector<uint8_t>, kSlotCount> newest;
    int takes = 0;
};

// Every action and log line, in the order they happened.
class CEventRecorder : public CLocalActions, public CAlertRecorder, public CNetworkAlertActions {
public:
    int PlaySound(int slot) override { return Add("sound", slot); }
    int Snapshot(int slot) override { return Add("snapshot", slot); }
    int OpenUrl(int slot) override { return Add("url", slot); }
    int RunProgram(int slot) override { return Add("program", slot); }
    // The event carries the cause and length, e.g. "record motion 30" for a 30-second motion clip.
    void StartAlertRecording(int slot, EVideoKind cause, int seconds) override {
        Add(std::string("record ") + VideoKindName(cause) + " " + std::to_string(seconds), slot);
    }
    // Only counted, not added to events, so TakeEvents() comparisons never see these calls.
    void FinishDueRecordings(int slot) override { ++finishCalls[slot]; }
    void MailAlert(int slot, EVideoKind cause) override {
        Add(std::string("mail ") + VideoKindName(cause), slot);
    }
    void FtpAlert(int slot, EVideoKind cause) override {
        Add(std::string("ftp ") + VideoKindName(cause), slot);
    }

    // Slot 0 events stay bare ("sound"), while other slots get a suffix ("sound slot 3"). The
    // return value of 1 is what every local action hands back.
    int Add(const std::string& what, int slot) {
        events.push_back(what + (slot == 0 ? "" : " slot " + std::to_string(slot)));
        return 1;
    }

    std::vector<std::string> events;
    std::array<int, kSlotCount> finishCalls{};
};

// Camera "Door" in slot 0 with alert services on and no motion box ticked, a
// 64 x 48 device whose reference was taken from a grey picture.
class AlertDispatcherTest : public ::testing::Test {
protected:
    AlertDispatcherTest() {
        // Saturday 08:05:00 is the time the checked-hours test and the scheduler entries depend
        // on.
        m_clock.SetLocal(2026, 3, 7, 8, 5, 0); // a Saturday
        CCameraData door;
        door.m_name = "Door";
        door.SetWebcam();
        door.m_sensitivity = 9;                         // 10 %
        door.m_motionSound = door.m_motionSnapshot = 0; // each test ticks its own boxes
        // The index AddCamera returns becomes slot 0's camera, so Door() and the dispatcher see
        // the same entry.
        m_ctl.camera[0] = m_sys.AddCamera(door);
        m_ctl.on[0] = true;
        m_ctl.frames[0] = std::make_unique<CDeviceFrames>();
        m_ctl.frames[0]->Resize(kW, kH);
        m_dispatcher.SetRecorder(m_events);
        m_dispatcher.SetNetworkAlerts(m_events);
        // Grey 90 is shown and ticked once, so later tests compare against a reference whose bytes
        // are 90.
        Show(Grey(90));
        m_dispatcher.OnCameraTick(); // the first frame becomes the reference
    }

    CCameraData& Door() { return m_sys.GetCamera(0); }
    void Show(std::vector<uint8_t> frame) { m_ctl.newest[0] = std::move(frame); }
    // A picture unlike the one shown last (and the reference it left).
    void ShowChange() {
        // Alternates between 200 and 90, so each call differs from the previous picture, whichever
        // one the reference holds.
        m_bright = !m_bright;
        Show(Grey(m_bright ? 200 : 90));
    }
    // Returns the events and leaves the list empty, so each check sees only what happened since
    // the last one.
    std::vector<std::string> TakeEvents() { return std::exchange(m_events.events, {}); }
    // Virtual time: a camera tick every 100 ms and the alert second on every
    // whole second, after that second's tick.
    void Run(int ms) {
        // ms is walked in 100 ms steps; a value that is not a multiple of 100 rounds up to one
        // more tick.
        for (int t = 0; t < ms; t += 100) {
            m_clock.Advance(100);
            // m_elapsed accumulates across calls. With Run(400) then Run(100), the second call's
            // tick lands at 500 ms and no alert second fires. With Run(900) after that, the second
            // fires at 1000 ms.
            m_elapsed += 100;
            m_dispatcher.OnCameraTick();
            if (m_elapsed % 1000 == 0) {
                m_dispatcher.OnAlertSecond();
            }
        }
    }

    CManualClock m_clock;
    CSysData m_sys;
    CFakeController m_ctl;
    CAlertLockTable m_locks;
    CEventRecorder m_events;
    std::vector<std::string> m_log;
    // The controller is passed twice, as slots and as frames. The log lambda writes into the same
    // list as the actions, so log lines and actions interleave in the order they happened. This
    // member is declared after everything it refers to, so all of them are already constructed
    // when it is built.
    CAlertDispatcher m_dispatcher{SDispatcherParts{
        m_sys, m_clock, m_ctl, m_ctl, m_locks, m_events,
        [this](const std::string& text) { m_events.events.push_back("log " + text); }}};
    bool m_bright = false;
    long long m_elapsed = 0;
};

} // namespace

// Every box is ticked, yet the expected order is fixed: snapshot, FTP, URL, sound, program, mail,
// video. Each action follows its own log line.
TEST_F(AlertDispatcherTest, MotionStartsTheCheckedAlertsInTheirFixedOrderEachLoggedFirst) {
    Door().m_motionSound = Door().m_motionVideo = Door().m_motionSnapshot = 1;
    Door().m_motionEmail = Door().m_motionRunExe = Door().m_motionUrl = Door().m_motionFtp = 1;
    // Shows up as the 30 in "record motion 30".
    Door().m_alertType.m_videoDuration = 30;
    ShowChange();
    m_dispatcher.OnCameraTick();
    const std::vector<std::string> expected = {
        "log [Motion Detection] Door-starts the taking snapshots alert.", "snapshot",
        "log [Motion Detection] Door-starts the ftp upload alert.",       "ftp motion",
        "log [Motion Detection] Door-starts the opening URL alert.",      "url",
        "log [Motion Detection] Door-starts the playing sound alert.",    "sound",
        "log [Motion Detection] Door-starts the running EXE alert.",      "program",
        "log [Motion Detection] Door-starts the sending email alert.",    "mail motion",
        "log [Motion Detection] Door-starts the recording video alert.",  "record motion 30",
    };
    EXPECT_EQ(TakeEvents(), expected);
    // Each kind that started is now locked.
    EXPECT_TRUE(m_locks.AllLocked(0));
}

TEST_F(AlertDispatcherTest, TheMotionHookNamesTheSlotOnceForEachMotionThatStartsAlerts) {
    std::vector<int> marked;
    // The hook is called with the slot number only when a motion actually started at least one
    // alert.
    m_dispatcher.RuleHooks().motionStarted = [&](int slot) { marked.push_back(slot); };
    // Motion with no box ticked starts nothing, so nothing is marked.
    ShowChange();
    m_dispatcher.OnCameraTick();
    EXPECT_TRUE(marked.empty());

    Door().m_motionSound = Door().m_motionSnapshot = 1;
    ShowChange();
    m_dispatcher.OnCameraTick();
    EXPECT_EQ(marked, std::vector<int>({0}));
    // The locked kinds start nothing on the next motion: no mark either.
    ShowChange();
    m_dispatcher.OnCameraTick();
    EXPECT_EQ(marked, std::vector<int>({0}));
}

TEST_F(AlertDispatcherTest, MotionWithNoCheckBoxReplacesTheReferenceAndLogsNothing) {
    ShowChange();
    m_dispatcher.OnCameraTick();
    EXPECT_TRUE(TakeEvents().empty());
    const CDeviceFrames& frames = *m_ctl.frames[0];
    // With no box ticked, the changed picture becomes the new reference.
    EXPECT_TRUE(std::equal(m_ctl.newest[0].begin(), m_ctl.newest[0].end(), frames.RefFrame()));

    // Against the replaced reference the same picture is no motion: a box
    // ticked now has nothing to start.
    Door().m_motionSound = 1;
    // Same picture again without ShowChange(): compared with the replaced reference there is no
    // motion.
    m_dispatcher.OnCameraTick();
    EXPECT_TRUE(TakeEvents().empty());
}

// With all seven kinds locked, the slot is not examined at all.
TEST_F(AlertDispatcherTest, AllSevenLocksSetMeansNoDetectionAtAll) {
    Door().m_motionSound = 1;
    for (int k = 0; k < kAlertKindCount; ++k) {
        m_locks.Lock(0, static_cast<EAlertKind>(k));
    }
    const int takesBefore = m_ctl.takes;
    ShowChange();
    m_dispatcher.OnCameraTick();
    EXPECT_TRUE(TakeEvents().empty());
    // The frame is not even taken.
    EXPECT_EQ(m_ctl.takes, takesBefore) << "the frame was not even taken";
    // The reference stays at the fixture's Grey(90).
    EXPECT_EQ(m_ctl.frames[0]->RefFrame()[0], 90) << "the reference stays";
}

TEST_F(AlertDispatcherTest, TheCameraMustBeAvailableInAnyCaseEnabledAndFireByMotion) {
    struct SCase {
        const char* status;
        int enabled;
        int fireByMotion;
        bool fires;
    };
    // Only the status spelling, the enabled flag and the fire-by-motion flag vary. The expected
    // outcomes show the status matched without regard to case.
    const SCase cases[] = {
        {"Available", 1, 1, true},  {"AVAILABLE", 1, 1, true},  {"available", 1, 1, true},
        {"Not Found", 1, 1, false}, {"Available", 0, 1, false}, {"Available", 1, 0, false},
    };
    Door().m_motionSound = 1;
    for (const SCase& c : cases) {
        Door().m_status = c.status;
        Door().m_enabled = c.enabled;
        Door().m_fireByMotion = c.fireByMotion;
        // The sound lock a firing case leaves behind would silence the next case, so the table is
        // reset.
        m_locks = CAlertLockTable();
        ShowChange();
        m_dispatcher.OnCameraTick();
        const std::vector<std::string> events = TakeEvents();
        EXPECT_EQ(!events.empty(), c.fires) << c.status << " " << c.enabled << c.fireByMotion;
        // A skipped slot keeps its old reference; bring it in line for the next case.
        m_ctl.frames[0]->CopyCurrentToReference();
        std::copy(m_ctl.newest[0].begin(), m_ctl.newest[0].end(), m_ctl.frames[0]->CurFrame());
        m_ctl.frames[0]->CopyCurrentToReference();
    }
}

TEST_F(AlertDispatcherTest, ALockedSoundPlaysAgainAfterItsDelayWhileOtherArmedKindsStart) {
    Door().m_motionSound = 1;
    // With a 2-second delay, the sound lock set at 0.5 s is cleared by the alert seconds before
    // the motion at 4.0 s.
    Door().m_delaySound = 2;
    Run(400);
    ShowChange();
    Run(100); // motion at 0.5 s
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{
                  "log [Motion Detection] Door-starts the playing sound alert.", "sound"}));

    // Sound is still locked at 1.5 s, so only the newly ticked URL starts.
    Door().m_motionUrl = 1; // armed: it starts on the next motion
    Run(900);
    ShowChange();
    Run(100); // 1 s later
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"log [Motion Detection] Door-starts the opening URL alert.",
                                        "url"}));

    Door().m_motionUrl = 0;
    // Run(2400) takes the clock to 3.9 s; the next Run(100) ticks at 4.0 s.
    Run(2400);
    ShowChange();
    Run(100); // 3.5 s after the sound
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{
                  "log [Motion Detection] Door-starts the playing sound alert.", "sound"}));
}

TEST_F(AlertDispatcherTest, TheAlertSecondAgesLocksAndRefreshesTheReferenceWhileOneIsSet) {
    // With a delay of 3, the expected values show the lock surviving three alert seconds and
    // clearing on the fourth.
    Door().m_delaySnapshot = 3;
    m_locks.Lock(0, EAlertKind::Snapshot);
    // While a lock is set, each alert second takes the current picture in as the reference, so a
    // slow change like this never counts as motion.
    Show(Grey(120)); // a slow change, taken in by the refresh
    const int expectedLock[] = {1, 1, 1, 0};
    for (int second = 0; second < 4; ++second) {
        m_dispatcher.OnAlertSecond();
        EXPECT_EQ(m_locks.IsLocked(0, EAlertKind::Snapshot), expectedLock[second] == 1) << second;
    }
    EXPECT_EQ(m_ctl.frames[0]->RefFrame()[0], 120);

    Show(Grey(200));
    // Nothing is locked now, so the alert second leaves the reference at 120.
    m_dispatcher.OnAlertSecond(); // nothing locked: no refresh
    EXPECT_EQ(m_ctl.frames[0]->RefFrame()[0], 120);
}

TEST_F(AlertDispatcherTest, AnUnsetGridHourSuppressesMotionAlertsWhenOnlyCheckedHoursCount) {
    Door().m_motionSound = 1;
    Door().m_checkedHoursOnly = 1;
    ShowChange();
    m_dispatcher.OnCameraTick();
    // The suppressed tick leaves the reference as it was, so the same picture still differs from
    // it on the next tick.
    EXPECT_TRUE(TakeEvents().empty()) << "Saturday 08:00 is not checked";

    // Index 6 and hour 8 match the fixture's Saturday at 08:05.
    Door().m_alertHours[6][8] = 1;
    m_dispatcher.OnCameraTick();
    EXPECT_EQ(TakeEvents().size(), 2u) << "the same change, now in an allowed hour";
}

TEST_F(AlertDispatcherTest, ALostCameraIsNotExaminedAndItsFirstFrameBackBecomesTheReference) {
    Door().m_motionSound = 1;
    m_ctl.lost[0] = true;
    ShowChange(); // the frozen picture, or anything else, while lost
    const int takesBefore = m_ctl.takes;
    // Three ticks pass while the camera is lost, and no frame is requested.
    Run(300);
    EXPECT_EQ(m_ctl.takes, takesBefore);
    EXPECT_TRUE(TakeEvents().empty());

    m_ctl.lost[0] = false;
    Show(Grey(160)); // the scene has changed while the camera was away
    // The first tick after return takes 160 as the reference; the second finds no difference.
    m_dispatcher.OnCameraTick();
    m_dispatcher.OnCameraTick();
    EXPECT_TRUE(TakeEvents().empty()) << "no false alarm";
    EXPECT_EQ(m_ctl.frames[0]->RefFrame()[0], 160);

    Show(Grey(30));
    m_dispatcher.OnCameraTick();
    EXPECT_EQ(TakeEvents().size(), 2u) << "real motion afterwards still counts";
}

TEST_F(AlertDispatcherTest, ASizeChangeRecreatesTheReferenceFromTheCurrentFrame) {
    Door().m_motionSound = 1;
    // The device changes size under an existing reference, and the picture is given at the new
    // size so TakeCurrentFrame() accepts it.
    m_ctl.frames[0]->Resize(32, 24);
    Show(Grey(200, 32, 24));
    m_dispatcher.OnCameraTick();
    m_dispatcher.OnCameraTick();
    EXPECT_TRUE(TakeEvents().empty());
    // The reference is rebuilt from the current frame (200) and raises no alert.
    EXPECT_FALSE(m_ctl.frames[0]->ReferenceSizeChanged());
    EXPECT_EQ(m_ctl.frames[0]->RefFrame()[0], 200);
}

TEST_F(AlertDispatcherTest, SlotsWithoutServicesCameraOrDeviceAreSkipped) {
    Door().m_motionSound = 1;
    // Slot 1: services off. Slot 2: the same camera but no device.
    m_ctl.camera[1] = 0;
    m_ctl.frames[1] = std::make_unique<CDeviceFrames>();
    m_ctl.frames[1]->Resize(kW, kH);
    m_ctl.newest[1] = Grey(90);
    m_ctl.camera[2] = 0;
    m_ctl.on[2] = true;
    m_ctl.camera[3] = 7; // outside the camera table
    m_ctl.on[3] = true;
    m_dispatcher.OnCameraTick();
    m_ctl.newest[1] = Grey(220);
    // Slot 0 is switched off before its change, so no slot in this test may alert.
    m_ctl.on[0] = false;
    ShowChange();
    m_dispatcher.OnCameraTick();
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(AlertDispatcherTest, OnceASecondRecordingsFinishAndTheSchedulerRuns) {
    Door().m_schedulerEnabled = 1;
    // Both entries are due at the fixture's date and 08:05; the first fires the sound, the second
    // tries to start monitoring.
    Door().m_schedulerList = {"2026-03-07|08:05|Fire Sound Alert|Ready",
                              "2026-03-07|08:05|Start Remote Video Monitoring|Ready"};
    m_sys.m_remoteMonitor.m_monitoringEnabled = 1;
    m_ctl.camera[4] = 0; // services off: recordings end, no rules
    // The fixture's tick plus Run(800)'s eight make nine camera ticks. m_elapsed reaches only 900,
    // so Run() never calls OnAlertSecond() here.
    Run(800);
    EXPECT_TRUE(TakeEvents().empty()) << "the fixture's first tick was the first of ten";
    EXPECT_EQ(m_events.finishCalls[0], 0);
    // The tenth camera tick runs the once-a-second work: recordings finish and the scheduler runs.
    Run(100);
    EXPECT_EQ(m_events.finishCalls[0], 1);
    // Slot 4 has a camera with services off, and its recordings are still finished.
    EXPECT_EQ(m_events.finishCalls[4], 1);
    EXPECT_EQ(m_events.finishCalls[5], 0) << "empty slot";
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{
                  "log [Scheduler Fire] Door- Starts the playing sound alert.", "sound",
                  "log [Scheduler Fire] Door- Failed to start Remote Video "
                  "Monitoring.Because it is disable by Remote Video Monitoring Setting."}))
        << "no one starts monitoring: it fails";
    // A fired entry's last field turns from Ready to End.
    EXPECT_EQ(Door().m_schedulerList[0], "2026-03-07|08:05|Fire Sound Alert|End");
}
