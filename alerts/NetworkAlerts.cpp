/*
 * Runs the e-mail and FTP alerts of the camera slots and the settings pages' test buttons. An
 * alert either sends a new snapshot right away, or starts an alert clip through the recorder and
 * keeps it in m_pending by slot and kind. When RecordingFinished or FinishClip later reports that
 * clip's end, the mail and upload jobs it was marked for start. Every job passes through Submit to
 * the runner's queue. Its Finish callback logs the outcome line and hands notices and failures to
 * Report. A refused submission still calls the callback, with a failure outcome.
 */
#include "alerts/NetworkAlerts.h"

#include "alerts/FtpUploadJob.h"
#include "alerts/LocalAlerts.h"
#include "base/AppName.h"
#include "base/StringUtil.h"
#include "config/AlertType.h"
#include "config/SysData.h"
#include "log/EventLog.h"

#include <algorithm>
#include <optional>

namespace {

// Service name that prefixes an alert's failure lines in Report.
constexpr const char* kAlertService = "Alert service";

// The success lines of a finished clip, by clip kind (motion, period,
// scheduler) and by who finished it.
struct SClipLines {
    const char* mail;
    const char* ftp;
};
// Indexed by ClipIndex (0 motion, 1 period, 2 scheduler); the video file's name is appended to the
// chosen line.
constexpr SClipLines kMergeLines[] = {
    {"Alert service [Motion Detection] - Send the email with the video file ",
     "Alert service [Motion Detection] - FTP upload : the video file-"},
    {"Alert service [Period] - Send the email with the video file ",
     "Alert service [Period] - FTP upload : the video file-"},
    {"Alert service [Scheduler] - Send the email with the video file ",
     "Alert service [Scheduler] - FTP upload : the video file:"},
};
// Same layout as kMergeLines, for clips ended by the once-a-second step.
constexpr SClipLines kDispatcherLines[] = {
    {"[Motion Detection Alert Service] - Send the email with the video file ",
     "[Motion Detection Alert Service] - FTP upload : the video file-"},
    {"[Period Alert Service] - Send the email with the video file ",
     "[Period Alert Service] - FTP upload : the video file-"},
    {"[Scheduler Alert Service] - Send the email with the video file ",
     "[Scheduler Alert Service] - FTP upload : the video file-"},
};

// 0 motion, 1 period, 2 scheduler; -1 for the kinds that are no alert clips.
int ClipIndex(EVideoKind kind) {
    switch (kind) {
    case EVideoKind::Motion:
        return 0;
    case EVideoKind::Period:
        return 1;
    case EVideoKind::Scheduler:
        return 2;
    default:
        // Any other kind gives -1, which PendingOf and HasPendingClip turn away.
        return -1;
    }
}

// Prefixes the failure lines of the test buttons in Report.
constexpr const char* kTestService = "Test service";

// When the page's camera gives no picture (or no clip) to send.
constexpr const char* kNoSnapshotText = "Cannot take a snapshot of the camera to send.";
constexpr const char* kNoVideoText = "The camera has no recorded video file to send yet.";

} // namespace

void CNetworkAlerts::Log(const std::string& text) {
    // Logged under the source "Local", the same as CLocalAlerts.
    m_s.log.AddLogLine("Local", text);
}

// A recording that never reported its end must not keep clips forever.
constexpr std::size_t kMaxPendingClips = 4;

std::vector<CNetworkAlerts::SPendingClip>* CNetworkAlerts::PendingOf(int slot, EVideoKind kind) {
    const int index = ClipIndex(kind);
    // Null for an invalid slot or a kind that ClipIndex maps to -1, so callers check once before
    // touching the array.
    if (!IsValidSlot(slot) || index < 0)
        return nullptr;
    return &m_pending[slot][index];
}

bool CNetworkAlerts::HasPendingClip(int slot, EVideoKind kind) const {
    const int index = ClipIndex(kind);
    // Repeats PendingOf's checks because PendingOf is not const.
    return IsValidSlot(slot) && index >= 0 && !m_pending[slot][index].empty();
}

std::string CNetworkAlerts::NewSnapshot(int slot) {
    // Named here rather than read back from the slot's last snapshot path,
    // which the web server's pictures may change in between.
    const std::string path = MakeSnapshotFileName(m_s.sysData.m_general, slot, "", m_s.clock);
    // An empty name or a save result other than 1 gives ""; a successful save also becomes the
    // slot's last snapshot path.
    if (path.empty() || m_s.local.SaveSnapshot(path, slot) != 1)
        return {};
    return path;
}

void CNetworkAlerts::Report(const char* service, const SNetworkJobOutcome& outcome) {
    // A notice goes out even with a successful outcome; with no notice handler set it is skipped.
    if (!outcome.notice.empty() && m_notice)
        m_notice(kMessageBoxTitle, outcome.notice);
    if (outcome.ok || outcome.text.empty())
        return;
    // For example, service "Alert service", text "T" and detail "D" log "Alert service - T (D)";
    // successful outcomes and outcomes without text log nothing here.
    std::string line = std::string(service) + " - " + outcome.text;
    if (!outcome.detail.empty())
        line += " (" + outcome.detail + ")";
    Log(line);
}

void CNetworkAlerts::Submit(CNetworkJobRunner::EQueue queue, CNetworkJobRunner::Work work,
                            const char* refusedText, Finish finish) {
    // An accepted job's callback comes later from the runner; a refused one runs below,
    // synchronously, with a refusal outcome.
    if (m_s.runner.Submit(queue, std::move(work), finish))
        return;
    SNetworkJobOutcome refused;
    refused.text = refusedText;
    refused.detail = "too many jobs are waiting for the server, or the program is closing";
    finish(refused);
}

void CNetworkAlerts::SendMail(const CAlertType& alert, const std::string& file, EMailTexts texts,
                              Finish finish) {
    // With no mail server the callback runs at once with a default-constructed outcome, and no
    // worker is used.
    if (alert.m_mailServer.empty()) {
        // Nothing to talk to: no worker needed.
        finish(SNetworkJobOutcome{});
        return;
    }
    Submit(
        CNetworkJobRunner::EQueue::Mail,
        [alert, file, texts, options = m_s.smtp](const std::atomic<bool>& cancelled) {
            return SendMailJob(alert, file, texts, options, cancelled);
        },
        kMailNoConnectionText, std::move(finish));
}

void CNetworkAlerts::Upload(const CAlertType& alert, int slot, const std::string& file,
                            Finish finish) {
    Submit(
        CNetworkJobRunner::EQueue::Ftp,
        [alert, slot, file, options = m_s.ftp](const std::atomic<bool>& cancelled) {
            return FtpUploadJob(alert, slot, file, options, cancelled);
        },
        kFtpLogOnFailedText, std::move(finish));
}

int CNetworkAlerts::StartClip(int slot, EVideoKind kind, EPostAction action, int seconds,
                              const char* purpose) {
    std::vector<SPendingClip>* pending = PendingOf(slot, kind);
    // A kind that is no alert clip returns 0 before the recorder is asked.
    if (pending == nullptr)
        return 0;
    const std::string file =
        m_recorder != nullptr ? m_recorder->StartAlertClip(slot, kind, action, seconds) : "";
    if (file.empty()) {
        Log(std::string("Alert service - Start to record the video file") + purpose + " failed.");
        return 0;
    }
    // A recording that already runs serves this action as well.
    auto clip = std::find_if(pending->begin(), pending->end(),
                             [&](const SPendingClip& c) { return c.file == file; });
    if (clip == pending->end()) {
        // At the limit of four, the oldest clip is dropped together with its pending actions
        // before the new one is added.
        if (pending->size() >= kMaxPendingClips)
            pending->erase(pending->begin());
        clip = pending->insert(pending->end(), SPendingClip{file});
    }
    (action == EPostAction::Email ? clip->email : clip->ftp) = true;
    Log("Alert service - Start to record the video file " + file + purpose);
    return 1;
}

int CNetworkAlerts::MailAlert(int slot, EVideoKind kind) {
    const CCameraData* camera = m_s.local.CameraOfSlot(slot);
    if (camera == nullptr)
        return 0;
    // The alert settings are copied once and used for the rest of this call.
    const CAlertType alert = camera->m_alertType;
    // Attachment value 1 means a video clip: nothing is sent now, and the mail follows when the
    // clip ends.
    if (alert.m_mailAttachment == 1)
        return StartClip(slot, kind, EPostAction::Email, alert.m_mailVideoDuration,
                         " which will be sent by email after finishing the record");
    const std::string path = NewSnapshot(slot);
    // When no snapshot could be taken, the alert returns 0 without a log line from here.
    if (path.empty())
        return 0;
    SendMail(alert, path, EMailTexts::Alert, [this, path](const SNetworkJobOutcome& outcome) {
        // This line is logged whatever the outcome; Report adds a failure's own line after it.
        Log("Alert service - Send the email with the snapshot file " + path);
        Report(kAlertService, outcome);
    });
    return 1;
}

int CNetworkAlerts::FtpAlert(int slot, EVideoKind kind) {
    const CCameraData* camera = m_s.local.CameraOfSlot(slot);
    if (camera == nullptr)
        return 0;
    const CAlertType alert = camera->m_alertType;
    // FTP file type 1 means a video clip, in the same way as the mail attachment setting.
    if (alert.m_ftpFileType == 1)
        return StartClip(slot, kind, EPostAction::Ftp, alert.m_ftpVideoDuration,
                         " which will be upload to the FTP server after finishing the record");
    const std::string path = NewSnapshot(slot);
    if (path.empty())
        return 0;
    Upload(alert, slot, path, [this, path](const SNetworkJobOutcome& outcome) {
        // The line gains " failed." only when the upload did not succeed.
        Log("Alert service - FTP upload : snap shot the file" + path +
            (outcome.ok ? "" : " failed."));
        Report(kAlertService, outcome);
    });
    return 1;
}

void CNetworkAlerts::RecordingFinished(EVideoKind kind, int slot, const std::string& file) {
    // Uses the merge's lines for the finished clip.
    FinishClip(kind, slot, file, EClipTexts::Merge);
}

int CNetworkAlerts::FinishClip(EVideoKind kind, int slot, const std::string& file,
                               EClipTexts texts) {
    std::vector<SPendingClip>* pending = PendingOf(slot, kind);
    // With nothing pending it returns 0 without looking up the camera.
    if (pending == nullptr || pending->empty())
        return 0;
    // The clip of that file; the oldest when the file got another name.
    auto found = std::find_if(pending->begin(), pending->end(),
                              [&](const SPendingClip& c) { return c.file == file; });
    // An unmatched name takes the oldest clip. For example, with [a, b] pending and file c, a's
    // actions run on c.
    if (found == pending->end())
        found = pending->begin();
    const SPendingClip clip = *found;
    // Erased before the camera check, so a clip whose slot lost its camera is dropped without
    // running its actions.
    pending->erase(found);
    const CCameraData* camera = m_s.local.CameraOfSlot(slot);
    if (camera == nullptr)
        return 0;
    // An empty file means the clip's own recorded name is sent.
    const std::string video = file.empty() ? clip.file : file;
    const SClipLines& lines =
        (texts == EClipTexts::Merge ? kMergeLines : kDispatcherLines)[ClipIndex(kind)];
    const CAlertType alert = camera->m_alertType;
    // Counts the jobs handed to Submit, 0 to 2; a refused submission still counts, since its
    // callback reports the refusal.
    int started = 0;
    if (clip.ftp) {
        Upload(alert, slot, video,
               [this, line = lines.ftp + video](const SNetworkJobOutcome& outcome) {
                   if (outcome.ok)
                       Log(line);
                   Report(kAlertService, outcome);
               });
        ++started;
    }
    if (clip.email) {
        SendMail(alert, video, EMailTexts::Alert,
                 [this, line = lines.mail + video](const SNetworkJobOutcome& outcome) {
                     if (outcome.ok)
                         Log(line);
                     Report(kAlertService, outcome);
                 });
        ++started;
    }
    return started;
}

SNetworkTestStart CNetworkAlerts::TestMail(int slot, const CAlertType& page, TestDoneFn done) {
    if (page.m_mailServer.empty())
        return {false, "Please fill the Mail Server Address."};
    if (StartsWithNoCase(page.m_mailServer, "http://"))
        return {false, "Please delete http:// from the Mail Server Address."};
    if (page.m_mailRecipient.empty())
        return {false, "Please fill the Recipient Email Address."};

    std::string file;
    std::string line;
    // Video mode sends the recorder's last video file for the slot and records nothing new; no
    // recorder counts as no video.
    if (page.m_mailAttachment == 1) {
        file = m_recorder != nullptr ? m_recorder->LastVideoFile(slot) : "";
        if (file.empty())
            return {false, kNoVideoText};
        line = "Test service - Send the email with the video file " + file;
    } else {
        // Snapshot mode takes a new snapshot, which also becomes the slot's last snapshot path.
        file = NewSnapshot(slot);
        if (file.empty())
            return {false, kNoSnapshotText};
        line = "Test service - Send the email with the snapshot file " + file;
    }
    // The page's fields stand in for the camera's stored alert settings.
    SendMail(page, file, EMailTexts::Test,
             [this, line, done = std::move(done)](const SNetworkJobOutcome& outcome) {
                 Log(line);
                 Report(kTestService, outcome);
                 if (done)
                     done({outcome.ok, outcome.text});
             });
    // `started` only means the job was handed off; a refused submission still reaches `done`
    // through the callback.
    return {true, {}};
}

SNetworkTestStart CNetworkAlerts::TestFtp(int slot, const CAlertType& page, TestDoneFn done) {
    // The FTP test checks no fields and takes a snapshot first; without one it is refused at once.
    const std::string path = NewSnapshot(slot);
    if (path.empty())
        return {false, kNoSnapshotText};
    Upload(page, slot, path,
           [this, path, done = std::move(done)](const SNetworkJobOutcome& outcome) {
               Log("Test service - FTP upload : snap shot the file" + path +
                   (outcome.ok ? " successfully." : " failed."));
               Report(kTestService, outcome);
               if (done)
                   done({outcome.ok, outcome.text});
           });
    return {true, {}};
}
