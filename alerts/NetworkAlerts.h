#pragma once

#include "alerts/AlertClipRecorder.h"
#include "alerts/AlertTestButtons.h"
#include "alerts/NetworkJobRunner.h"
#include "alerts/SendMailJob.h"
#include "base/Limits.h"
#include "files/OutputNames.h"
#include "net/FtpClient.h"
#include "net/SMTPConnection.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CAlertType;
class CClock;
class CEventLog;
class CLocalAlerts;
class CSysData;

// What the e-mail and FTP alerts use; the controller owns every piece.
struct SNetworkAlertServices {
    CSysData& sysData;
    // The cameras of the slots and the snapshot writer.
    CLocalAlerts& local;
    CEventLog& log;
    // Snapshot names.
    const CClock& clock;
    CNetworkJobRunner& runner;
    // The clients' settings, copied into every job. Their clock, if any, must
    // outlive the workers: leave it null (the system's) outside tests.
    SSMTPOptions smtp;
    SFtpOptions ftp;
};

// The log texts of a finished clip: after a merge (message 2219) or from the
// once-a-second step that ends a clip without one.
enum class EClipTexts { Merge, Dispatcher };

// What a "Test" button of the e-mail or FTP page gets at once.
struct SNetworkTestStart {
    // The test runs; its outcome comes later through the callback.
    bool started = false;
    // Otherwise the message box text (nothing was sent).
    std::string text;
};

// The e-mail and FTP alerts of the cameras and their test buttons. Every
// method runs on the controller's thread: snapshots are written here, the
// network dialogue runs on the runner's workers, and the log lines and
// message boxes follow on this thread when the runner delivers the outcome.
class CNetworkAlerts {
public:
    // A message box to show without waiting for it (title, text).
    using NoticeFn = std::function<void(const std::string& title, const std::string& text)>;
    using TestDoneFn = std::function<void(const SAlertTestResult&)>;

    explicit CNetworkAlerts(SNetworkAlertServices services) : m_s(std::move(services)) {}

    // Without a recorder, video alerts cannot start.
    void SetRecorder(CAlertClipRecorder* recorder) { m_recorder = recorder; }
    void SetNotice(NoticeFn notice) { m_notice = std::move(notice); }

    // The e-mail alert of the slot's camera, for a recording kind motion,
    // period or scheduler: a clip recorded and mailed when it ends, or a new
    // snapshot mailed now. 1 when the clip or the mail was started.
    int MailAlert(int slot, EVideoKind kind);
    // The FTP alert, likewise.
    int FtpAlert(int slot, EVideoKind kind);

    // A merge put the pre-event video in front of the slot's finished clip of
    // `kind` (message 2219); `file` is the merged clip, "" for the clip's own
    // name. Runs what the clip was recorded for, with the merge's lines.
    void RecordingFinished(EVideoKind kind, int slot, const std::string& file);
    // Mails and/or uploads the slot's finished clip of `kind` if it was
    // recorded for that; the success lines use `texts`. Returns the number
    // of jobs started. Each clip's actions run once.
    int FinishClip(EVideoKind kind, int slot, const std::string& file, EClipTexts texts);
    // Whether a clip of that kind waits to be mailed or uploaded.
    bool HasPendingClip(int slot, EVideoKind kind) const;

    // The e-mail page's "Test" with the page's fields in `page`, for the
    // camera of `slot`: the refusals of incomplete pages at once, else the
    // outcome text through `done` once the mail went out or failed.
    SNetworkTestStart TestMail(int slot, const CAlertType& page, TestDoneFn done);
    // The FTP page's "Test": a new snapshot uploaded with the page's fields.
    SNetworkTestStart TestFtp(int slot, const CAlertType& page, TestDoneFn done);

private:
    using Finish = std::function<void(const SNetworkJobOutcome&)>;
    struct SPendingClip {
        std::string file;
        bool email = false;
        bool ftp = false;
    };

    int StartClip(int slot, EVideoKind kind, EPostAction action, int seconds, const char* purpose);
    // A new snapshot of the slot; its path, or "" when none could be taken.
    std::string NewSnapshot(int slot);
    void SendMail(const CAlertType& alert, const std::string& file, EMailTexts texts,
                  Finish finish);
    void Upload(const CAlertType& alert, int slot, const std::string& file, Finish finish);
    void Submit(CNetworkJobRunner::EQueue queue, CNetworkJobRunner::Work work,
                const char* refusedText, Finish finish);
    // The message box a failed connection asks for, and a failure's line.
    void Report(const char* service, const SNetworkJobOutcome& outcome);
    void Log(const std::string& text);
    // The clips of that slot and kind still to be sent, oldest first; null
    // for kinds that are no alert clips.
    std::vector<SPendingClip>* PendingOf(int slot, EVideoKind kind);

    SNetworkAlertServices m_s;
    CAlertClipRecorder* m_recorder = nullptr;
    NoticeFn m_notice;
    // Per slot, for the motion, period and scheduler clips. A clip may end
    // (and wait for its merge) while the next of its kind records already.
    std::array<std::array<std::vector<SPendingClip>, 3>, kSlotCount> m_pending{};
};
