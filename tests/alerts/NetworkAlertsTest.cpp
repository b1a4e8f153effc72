/*
 * Tests the e-mail and FTP alerts end to end against local SMTP and FTP peer processes. Alerts
 * queue jobs on a network job runner whose workers post a message when they end. Settle() waits
 * for each post and delivers the outcome on the test thread, and only then do log lines and
 * notices appear. Snapshot alerts take the picture from the grey still source on device 0. Video
 * alerts start a clip on the fake recorder and send it only when RecordingFinished or FinishClip
 * reports that clip's end. Further cases cover remote file naming and the settings page's test
 * mail and test upload.
 */
#include "alerts/NetworkAlerts.h"
#include "alerts/AlertTestSupport.h"
#include "alerts/FtpUploadJob.h"
#include "alerts/NetworkAlertTestSupport.h"
#include "support/ProtocolPeers.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Json = nlohmann::json;

// Generous 20-second limits for the normal cases; the stalled-server case builds its own shorter
// reply timeout.
SSMTPOptions QuickSmtp() {
    SSMTPOptions options;
    options.m_replyTimeoutMs = 20000;
    options.m_connectTimeoutMs = 20000;
    options.m_localHostName = "vigilo-test";
    return options;
}

SFtpOptions QuickFtp() {
    SFtpOptions options;
    options.m_timeoutMs = 20000;
    options.m_dataConnectTimeoutMs = 20000;
    return options;
}

// The Door camera of AlertsTest with its e-mail and FTP alerts on workers
// that report to a poster the test waits on.
class NetworkAlertsTest : public AlertsTest {
protected:
    NetworkAlertsTest() {
        // Device 0 needs an open source, or every snapshot alert returns 0.
        AttachGrey();
        m_net.SetRecorder(&m_recorder);
        // Notices are kept as "title: text" so a case can compare them whole.
        m_net.SetNotice([this](const std::string& title, const std::string& text) {
            m_notices.push_back(title + ": " + text);
        });
    }

    // Delivers the workers' outcomes until none is left.
    void Settle() {
        // Loops while the runner has unfinished jobs. Each pass waits, by default up to 60 s, for
        // a post not seen yet, then delivers what has finished. A post that never comes fails the
        // test instead of hanging it.
        while (m_runner.Busy() > 0) {
            ASSERT_TRUE(m_poster.WaitForPost()) << "a job did not end";
            m_runner.DeliverFinished();
        }
    }

    CAlertType& Alert() { return Door().m_alertType; }

    bool Logged(const std::string& text) const {
        const std::vector<std::string> texts = LogTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // The newest snapshot in the snapshot folder.
    std::string OnlySnapshot() const {
        // Returns a path only when the folder holds exactly one file; none, or more than one,
        // gives an empty string. Cases that reuse the folder therefore recreate it first.
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_sys.m_general.m_snapshotDir))
            found.push_back(entry.path().string());
        return found.size() == 1 ? found[0] : std::string();
    }

    CWaitingPoster m_poster;
    // The runner posts this message number, which the snapshot-mail test expects exactly once.
    CNetworkJobRunner m_runner{m_poster, 2248};
    CFakeClipRecorder m_recorder{m_root.Path()};
    std::vector<std::string> m_notices;
    // Declared after the recorder and poster-backed runner it uses, so both exist when it is
    // built.
    CNetworkAlerts m_net{
        SNetworkAlertServices{m_sys, m_alerts, m_log, m_clock, m_runner, QuickSmtp(), QuickFtp()}};
};

// The mail of an alert as the server's email package read it.
void ExpectAlertMail(const Json& got, const std::string& attachment) {
    ASSERT_TRUE(got.is_object()) << "no message arrived";
    EXPECT_EQ(got["login"], "cam@vigilo.test");
    EXPECT_EQ(got["mail_from"], "cam@vigilo.test");
    // The envelope takes the addresses from the "Name <addr>; addr" list with the names dropped.
    // The To header keeps them joined by commas, and Reply-To is the first recipient.
    EXPECT_EQ(got["rcpt_tos"], Json({"alice@example.test", "bob@example.test"}));
    EXPECT_EQ(got["from"], "cam@vigilo.test");
    EXPECT_EQ(got["to"], "Alice <alice@example.test>, bob@example.test");
    EXPECT_EQ(got["reply_to"], "Alice <alice@example.test>");
    EXPECT_EQ(got["subject"], "Email From Vigilo 10.1");
    EXPECT_EQ(got["x_mailer"], "CSMTPConnection v2.17");
    EXPECT_EQ(got["body"], "Motion at the door.\n");
    ASSERT_EQ(got["attachments"].size(), 1u);
    EXPECT_EQ(got["attachments"][0]["filename"],
              std::filesystem::path(attachment).filename().string());
    // The attachment's bytes must match the local file, not only its name.
    EXPECT_EQ(ReadWholeFile(got["attachments"][0]["path"]), ReadWholeFile(attachment));
}

} // namespace

TEST_F(NetworkAlertsTest, ASnapshotAlertIsMailedOnAWorker) {
    CSmtpPeer peer({"--user", "cam@vigilo.test"});
    PointMailAt(Alert(), peer.Port());

    // Returns 1 once the snapshot is written; the mail itself goes out on a worker.
    ASSERT_EQ(m_net.MailAlert(0, EVideoKind::Motion), 1);
    const std::string snapshot = OnlySnapshot();
    ASSERT_FALSE(snapshot.empty());
    // The call only wrote the snapshot; the line follows the mail.
    EXPECT_TRUE(LogTexts().empty());
    Settle();

    ExpectAlertMail(peer.Message(1), snapshot);
    EXPECT_EQ(LogTexts(),
              std::vector<std::string>(
                  {"Alert service - Send the email with the snapshot file " + snapshot}));
    EXPECT_TRUE(m_notices.empty());
    EXPECT_EQ(m_poster.Messages(), std::vector<unsigned>({2248u}));
}

// Each case is a failure: with no server address only the snapshot line is logged. A refused
// connection adds an error line and a notice. A wrong password adds the error line but no notice.
TEST_F(NetworkAlertsTest, MailThatCannotGoOutIsLoggedWithItsReason) {
    CSmtpPeer peer({"--user", "cam@vigilo.test"});
    const struct {
        const char* name;
        std::string server;
        int port;
        std::string password;
        const char* failure; // the extra line's start; null for none
        const char* notice;
    } cases[] = {
        // Nothing to send to: the snapshot line only.
        {"no server", "", 25, "secret", nullptr, nullptr},
        {"refused connection", "127.0.0.1", ClosedTestPort(), "secret",
         "Alert service - Cannot connect to the SMTP Email Server! (",
         "Corvane Webcam Message: Failed to connect with the SMTP server"},
        {"wrong password", "127.0.0.1", peer.Port(), "wrong",
         "Alert service - Cannot connect to the SMTP Email Server! (", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.DiscardUnsaved();
        m_notices.clear();
        // Emptied each case so OnlySnapshot() finds this case's picture alone.
        std::filesystem::remove_all(m_sys.m_general.m_snapshotDir);
        std::filesystem::create_directories(m_sys.m_general.m_snapshotDir);
        PointMailAt(Alert(), c.port);
        Alert().m_mailServer = c.server;
        Alert().m_mailPassword = c.password;

        ASSERT_EQ(m_net.MailAlert(0, EVideoKind::Motion), 1);
        Settle();
        const std::vector<std::string> texts = LogTexts();
        // A failure adds exactly one line after the snapshot line.
        ASSERT_EQ(texts.size(), c.failure ? 2u : 1u);
        EXPECT_EQ(texts[0],
                  "Alert service - Send the email with the snapshot file " + OnlySnapshot());
        if (c.failure) {
            EXPECT_EQ(texts[1].rfind(c.failure, 0), 0u) << texts[1];
        }
        EXPECT_EQ(m_notices,
                  c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
    }
    // No case got a message through to the peer.
    EXPECT_FALSE(peer.Message(1).is_object());
}

TEST_F(NetworkAlertsTest, AnAlertWithoutAPictureSendsNothing) {
    CSmtpPeer peer({"--user", "cam@vigilo.test"});
    PointMailAt(Alert(), peer.Port());
    // With the source closed there is no picture, so both alerts return 0 before queuing any job.
    m_devices.Source(0)->Close();
    EXPECT_EQ(m_net.MailAlert(0, EVideoKind::Motion), 0);
    EXPECT_EQ(m_net.FtpAlert(0, EVideoKind::Motion), 0);
    // Slot 7 holds -1 from the fixture, so it has no camera.
    EXPECT_EQ(m_net.MailAlert(7, EVideoKind::Motion), 0); // an empty slot
    EXPECT_EQ(m_runner.Busy(), 0u);
    EXPECT_TRUE(LogTexts().empty());
}

// The cases show how the remote name is built. When the prefix is used and not empty, the name is
// prefix, slot + 1 and the local extension, e.g. slot 4 with "Webcam" gives Webcam5.jpg. Otherwise
// the local file name is kept. The folder is joined with a single slash, and an empty folder gives
// the bare name.
TEST(FtpRemoteNameTest, FolderAndPrefix) {
    const struct {
        const char* dir;
        int usePrefix;
        const char* prefix;
        int slot;
        const char* local;
        const char* remote;
    } cases[] = {
        {"/cam", 1, "Webcam", 4, "/s/5-20110305-090702.jpg", "/cam/Webcam5.jpg"},
        {"/cam/", 1, "Webcam", 0, "/s/1-20110305-090702.jpg", "/cam/Webcam1.jpg"},
        {"/cam", 0, "Webcam", 4, "/s/5-20110305-090702.jpg", "/cam/5-20110305-090702.jpg"},
        {"/cam", 1, "", 4, "/s/5-20110305-090702.jpg", "/cam/5-20110305-090702.jpg"},
        {"", 1, "Door", 15, "/s/16-0305-090702.jpg", "Door16.jpg"},
        {"up", 0, "Webcam", 2, "3-0305-090702.jpg", "up/3-0305-090702.jpg"},
        // A clip keeps its kind of file under the prefix name.
        {"/cam", 1, "Webcam", 4, "/v/5-20110305-090702M.avi", "/cam/Webcam5.avi"},
    };
    for (const auto& c : cases) {
        CAlertType alert;
        alert.m_ftpDir = c.dir;
        alert.m_ftpUsePrefix = c.usePrefix;
        alert.m_ftpPrefix = c.prefix;
        EXPECT_EQ(FtpRemoteName(alert, c.slot, c.local), c.remote) << c.local;
    }
}

TEST_F(NetworkAlertsTest, ASnapshotAlertIsUploaded) {
    CFtpPeer peer;
    std::filesystem::create_directory(peer.Root("cam"));
    // Slot 4 shows the same camera, so the snapshot name starts with "5-" and the remote name ends
    // in 5.
    m_slots[4] = m_slots[0]; // the Door camera is shown in the fifth slot too
    PointFtpAt(Alert(), peer.Port());
    Alert().m_ftpDir = "/cam";
    Alert().m_ftpUsePrefix = 1;

    ASSERT_EQ(m_net.FtpAlert(4, EVideoKind::Motion), 1);
    EXPECT_TRUE(LogTexts().empty());
    Settle();
    const std::string snapshot = OnlySnapshot();
    EXPECT_EQ(std::filesystem::path(snapshot).filename().string().rfind("5-", 0), 0u);
    ASSERT_TRUE(std::filesystem::exists(peer.Root("cam/Webcam5.jpg")));
    EXPECT_EQ(ReadWholeFile(peer.Root("cam/Webcam5.jpg")), ReadWholeFile(snapshot));
    EXPECT_EQ(LogTexts(), std::vector<std::string>(
                              {"Alert service - FTP upload : snap shot the file" + snapshot}));
}

// Login fails with 530 for a wrong password; for the read-only user STOR fails with 550.
TEST_F(NetworkAlertsTest, FailedUploadsAreLoggedAsFailed) {
    CFtpPeer peer;
    const struct {
        const char* user;
        const char* password;
        const char* reason; // start of the second line
    } cases[] = {
        {"vigilo", "wrong", "Alert service - Log to the FTP server failed. (530 "},
        // Writing is refused: STOR fails and nothing arrives.
        {"reader", "secret", "Alert service - Upload the file to the server failed. (550 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        m_log.DiscardUnsaved();
        PointFtpAt(Alert(), peer.Port());
        Alert().m_ftpUser = c.user;
        Alert().m_ftpPassword = c.password;
        ASSERT_EQ(m_net.FtpAlert(0, EVideoKind::Period), 1);
        Settle();
        const std::vector<std::string> texts = LogTexts();
        ASSERT_EQ(texts.size(), 2u);
        // The first line names the snapshot the alerts took and ends in " failed.".
        EXPECT_EQ(texts[0], "Alert service - FTP upload : snap shot the file" +
                                m_alerts.LastSnapshotPath(0) + " failed.");
        EXPECT_EQ(texts[1].rfind(c.reason, 0), 0u) << texts[1];
    }
    // Neither case left any file on the server.
    EXPECT_TRUE(std::filesystem::is_empty(peer.Root("")));
}

TEST_F(NetworkAlertsTest, AVideoMailIsSentWhenItsRecordingHasEnded) {
    CSmtpPeer peer({"--user", "cam@vigilo.test"});
    PointMailAt(Alert(), peer.Port());
    Alert().m_mailAttachment = 1;
    Alert().m_mailVideoDuration = 20;

    // With the video attachment chosen, no snapshot is taken. A 20-second email clip is started
    // instead and armed as pending.
    ASSERT_EQ(m_net.MailAlert(0, EVideoKind::Motion), 1);
    ASSERT_EQ(m_recorder.m_starts.size(), 1u);
    EXPECT_EQ(m_recorder.m_starts[0].kind, EVideoKind::Motion);
    EXPECT_EQ(m_recorder.m_starts[0].action, EPostAction::Email);
    EXPECT_EQ(m_recorder.m_starts[0].seconds, 20);
    const std::string clip = m_recorder.LastVideoFile(0);
    EXPECT_EQ(LogTexts(),
              std::vector<std::string>({"Alert service - Start to record the video file " + clip +
                                        " which will be sent by email after finishing "
                                        "the record"}));
    EXPECT_TRUE(m_net.HasPendingClip(0, EVideoKind::Motion));
    EXPECT_EQ(m_runner.Busy(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(m_sys.m_general.m_snapshotDir));

    // A manual recording's end, or a failed merge, is not this clip's end.
    m_net.RecordingFinished(EVideoKind::Video, 0, "other.avi");
    m_net.RecordingFinished(EVideoKind::Cache, 0, "");
    EXPECT_TRUE(m_net.HasPendingClip(0, EVideoKind::Motion));

    // End() hands over the running file and clears it, so the next start writes a new clip.
    m_net.RecordingFinished(EVideoKind::Motion, 0, m_recorder.End());
    EXPECT_FALSE(m_net.HasPendingClip(0, EVideoKind::Motion));
    // The send line is logged only once the mail has been delivered.
    EXPECT_EQ(LogTexts().size(), 1u); // not before the mail went out
    Settle();
    ExpectAlertMail(peer.Message(1), clip);
    EXPECT_EQ(LogTexts().back(),
              "Alert service [Motion Detection] - Send the email with the video file " + clip);

    // Each clip is sent once.
    m_net.RecordingFinished(EVideoKind::Motion, 0, clip);
    EXPECT_EQ(m_runner.Busy(), 0u);

    // A clip that ended waits for its merge while the next one records: each
    // is sent when its own end is reported.
    ASSERT_EQ(m_net.MailAlert(0, EVideoKind::Motion), 1);
    const std::string first = m_recorder.End();
    ASSERT_EQ(m_net.MailAlert(0, EVideoKind::Motion), 1);
    const std::string second = m_recorder.End();
    ASSERT_NE(first, second);
    m_net.RecordingFinished(EVideoKind::Motion, 0, first);
    Settle();
    EXPECT_TRUE(m_net.HasPendingClip(0, EVideoKind::Motion));
    m_net.RecordingFinished(EVideoKind::Motion, 0, second);
    Settle();
    EXPECT_FALSE(m_net.HasPendingClip(0, EVideoKind::Motion));
    // Message 1 was the earlier clip, so these are the second and third mails.
    EXPECT_EQ(ReadWholeFile(peer.Message(2)["attachments"][0]["path"]), ReadWholeFile(first));
    EXPECT_EQ(ReadWholeFile(peer.Message(3)["attachments"][0]["path"]), ReadWholeFile(second));
    EXPECT_EQ(LogTexts().back(),
              "Alert service [Motion Detection] - Send the email with the video file " + second);
}

TEST_F(NetworkAlertsTest, OneClipServesBothTheMailAndTheUpload) {
    CSmtpPeer smtp({"--user", "cam@vigilo.test"});
    CFtpPeer ftp;
    PointMailAt(Alert(), smtp.Port());
    PointFtpAt(Alert(), ftp.Port());
    Alert().m_mailAttachment = 1;
    Alert().m_ftpFileType = 1;

    // The dispatcher's order: FTP first, then e-mail, on the same recording.
    ASSERT_EQ(m_net.FtpAlert(0, EVideoKind::Period), 1);
    ASSERT_EQ(m_net.MailAlert(0, EVideoKind::Period), 1);
    const std::string clip = m_recorder.LastVideoFile(0);
    EXPECT_EQ(LogTexts().front(), "Alert service - Start to record the video file " + clip +
                                      " which will be upload to the FTP server after finishing "
                                      "the record");
    // One reported end serves both pending jobs, and 2 is returned for the two jobs queued.
    EXPECT_EQ(m_net.FinishClip(EVideoKind::Period, 0, m_recorder.End(), EClipTexts::Dispatcher), 2);
    Settle();
    EXPECT_EQ(ReadWholeFile(ftp.Root(std::filesystem::path(clip).filename().string())),
              ReadWholeFile(clip));
    ExpectAlertMail(smtp.Message(1), clip);
    const std::vector<std::string> texts = LogTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "[Period Alert Service] - FTP upload : the video file-" + clip),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "[Period Alert Service] - Send the email with the video file " + clip),
              texts.end());

    // A recording that cannot start says so and arms nothing.
    m_log.DiscardUnsaved();
    // A refused start returns 0, logs the failure line without a file name and leaves nothing
    // pending.
    m_recorder.m_refuse = true;
    EXPECT_EQ(m_net.FtpAlert(0, EVideoKind::Scheduler), 0);
    EXPECT_EQ(LogTexts(),
              std::vector<std::string>({"Alert service - Start to record the video file "
                                        "which will be upload to the FTP server after "
                                        "finishing the record failed."}));
    EXPECT_FALSE(m_net.HasPendingClip(0, EVideoKind::Scheduler));
}

// When the page's settings fail a check, nothing is started: the reason comes back at once, with
// no outcome and no log line. Otherwise the outcome arrives later through the callback.
TEST_F(NetworkAlertsTest, TestMailChecksThePageAndReportsTheOutcome) {
    CSmtpPeer peer({"--user", "cam@vigilo.test"});
    CSmtpPeer stalled({"--user", "cam@vigilo.test", "--stall-data"});
    const struct {
        const char* name;
        std::string server;
        int port;
        std::string recipient;
        int attachment;
        SNetworkTestStart start;
        SAlertTestResult outcome;
    } cases[] = {
        {"no server",
         "",
         peer.Port(),
         "a@example.test",
         0,
         {false, "Please fill the Mail Server Address."},
         {}},
        {"with a scheme",
         "HTTP://127.0.0.1",
         peer.Port(),
         "a@example.test",
         0,
         {false, "Please delete http:// from the Mail Server Address."},
         {}},
        {"no recipient",
         "127.0.0.1",
         peer.Port(),
         "",
         0,
         {false, "Please fill the Recipient Email Address."},
         {}},
        {"no clip yet",
         "127.0.0.1",
         peer.Port(),
         "a@example.test",
         1,
         {false, "The camera has no recorded video file to send yet."},
         {}},
        {"sent",
         "127.0.0.1",
         peer.Port(),
         "a@example.test",
         0,
         {true, ""},
         {true, "Send the email successfully."}},
        {"no connection",
         "127.0.0.1",
         ClosedTestPort(),
         "a@example.test",
         0,
         {true, ""},
         {false, "Cannot connect to the SMTP Email Server!"}},
        {"message not taken",
         "127.0.0.1",
         stalled.Port(),
         "a@example.test",
         0,
         {true, ""},
         {false, "Successfully connect to the SMTP Email Server, but the server do not accept "
                 "your email setting.Please ensure your input is correct."}},
    };
    // The stalled server is given up on quickly.
    CNetworkAlerts impatient{SNetworkAlertServices{m_sys, m_alerts, m_log, m_clock, m_runner,
                                                   [] {
                                                       // A 300 ms reply limit lets the stalled peer's case
                                                       // end quickly instead of waiting 20 s.
                                                       SSMTPOptions o = QuickSmtp();
                                                       o.m_replyTimeoutMs = 300;
                                                       return o;
                                                   }(),
                                                   QuickFtp()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.DiscardUnsaved();
        CAlertType page;
        PointMailAt(page, c.port);
        page.m_mailServer = c.server;
        page.m_mailRecipient = c.recipient;
        // Attachment 1 asks for a video; in the "no clip yet" case the slot has none, so the check
        // refuses.
        page.m_mailAttachment = c.attachment;
        std::vector<SAlertTestResult> outcomes;
        const SNetworkTestStart start =
            impatient.TestMail(0, page, [&](const SAlertTestResult& r) { outcomes.push_back(r); });
        EXPECT_EQ(start.started, c.start.started);
        EXPECT_EQ(start.text, c.start.text);
        Settle();
        if (!start.started) {
            EXPECT_TRUE(outcomes.empty());
            EXPECT_TRUE(LogTexts().empty());
            continue;
        }
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].fired, c.outcome.fired);
        EXPECT_EQ(outcomes[0].text, c.outcome.text);
        // Each started test logs the snapshot it sent first.
        EXPECT_EQ(LogTexts().front(), "Test service - Send the email with the snapshot file " +
                                          m_alerts.LastSnapshotPath(0));
    }

    // The video choice sends the slot's last clip.
    m_log.DiscardUnsaved();
    // Called on the fake directly so the slot has a last clip without any alert.
    m_recorder.StartAlertClip(0, EVideoKind::Motion, EPostAction::Email, 10);
    const std::string clip = m_recorder.End();
    CAlertType page;
    PointMailAt(page, peer.Port());
    page.m_mailRecipient = "a@example.test";
    page.m_mailAttachment = 1;
    std::vector<SAlertTestResult> outcomes;
    ASSERT_TRUE(
        m_net.TestMail(0, page, [&](const SAlertTestResult& r) { outcomes.push_back(r); }).started);
    Settle();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].fired);
    EXPECT_EQ(LogTexts(), std::vector<std::string>(
                              {"Test service - Send the email with the video file " + clip}));
    // The earlier "sent" case was message 1, so this is message 2.
    EXPECT_EQ(ReadWholeFile(peer.Message(2)["attachments"][0]["path"]), ReadWholeFile(clip));
}

TEST_F(NetworkAlertsTest, TestFtpReportsTheOutcome) {
    CFtpPeer peer;
    const struct {
        const char* user;
        const char* password;
        SAlertTestResult outcome;
        const char* ending;
    } cases[] = {
        {"vigilo", "secret", {true, "FTP Upload successfully."}, " successfully."},
        {"vigilo", "wrong", {false, "Log to the FTP server failed."}, " failed."},
        {"reader", "secret", {false, "Upload the file to the server failed."}, " failed."},
    };
    for (const auto& c : cases) {
        // The same user and password cases as the alert uploads; here the outcome text and the log
        // line's ending are checked.
        SCOPED_TRACE(c.user + std::string("/") + c.password);
        m_log.DiscardUnsaved();
        CAlertType page;
        PointFtpAt(page, peer.Port());
        page.m_ftpUser = c.user;
        page.m_ftpPassword = c.password;
        std::vector<SAlertTestResult> outcomes;
        ASSERT_TRUE(
            m_net.TestFtp(0, page, [&](const SAlertTestResult& r) { outcomes.push_back(r); })
                .started);
        Settle();
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].fired, c.outcome.fired);
        EXPECT_EQ(outcomes[0].text, c.outcome.text);
        const std::string snapshot = m_alerts.LastSnapshotPath(0);
        EXPECT_EQ(LogTexts().front(),
                  "Test service - FTP upload : snap shot the file" + snapshot + c.ending);
        // Only a successful upload leaves the snapshot on the server under its local name.
        if (c.outcome.fired) {
            const std::string stored = peer.Root(std::filesystem::path(snapshot).filename());
            EXPECT_EQ(ReadWholeFile(stored), ReadWholeFile(snapshot));
        }
    }

    // With no picture the test is refused at once; the empty callback is never called.
    m_devices.Source(0)->Close();
    const SNetworkTestStart refused = m_net.TestFtp(0, CAlertType(), {});
    EXPECT_FALSE(refused.started);
    EXPECT_EQ(refused.text, "Cannot take a snapshot of the camera to send.");
}
