// The "Test" buttons of the e-mail and FTP settings pages.
#include "alerts/NetworkAlerts.h"

#include "base/StringUtil.h"
#include "config/AlertType.h"

namespace {

// Prefixes the test buttons' failure lines in Report.
constexpr const char* kTestService = "Test service";

// When the page's camera gives no picture (or no clip) to send.
constexpr const char* kNoSnapshotText = "Cannot take a snapshot of the camera to send.";
constexpr const char* kNoVideoText = "The camera has no recorded video file to send yet.";

} // namespace

SNetworkTestStart CNetworkAlerts::TestMail(int slot, const CAlertType& page, TestDoneFn done) {
    // The checks run in order, and the first that fails becomes the message box text, with nothing
    // sent.
    if (page.m_mailServer.empty())
        return {false, "Please fill the Mail Server Address."};
    if (StartsWithNoCase(page.m_mailServer, "http://"))
        return {false, "Please delete http:// from the Mail Server Address."};
    if (page.m_mailRecipient.empty())
        return {false, "Please fill the Recipient Email Address."};

    std::string file;
    std::string line;
    // Attachment value 1 sends the slot's last recorded video, which needs a recorder; otherwise a
    // new snapshot is taken.
    if (page.m_mailAttachment == 1) {
        file = m_recorder != nullptr ? m_recorder->LastVideoFile(slot) : "";
        if (file.empty())
            return {false, kNoVideoText};
        line = "Test service - Send the email with the video file " + file;
    } else {
        file = NewSnapshot(slot);
        if (file.empty())
            return {false, kNoSnapshotText};
        line = "Test service - Send the email with the snapshot file " + file;
    }
    // The mail uses the page's fields rather than the camera's stored settings.
    SendMail(page, file, EMailTexts::Test,
             [this, line, done = std::move(done)](const SNetworkJobOutcome& outcome) {
                 Log(line);
                 Report(kTestService, outcome);
                 // `done` is optional; it gets the outcome's ok flag and text.
                 if (done)
                     done({outcome.ok, outcome.text});
             });
    // `started` only means the job was handed off; its result comes later through `done`.
    return {true, {}};
}

SNetworkTestStart CNetworkAlerts::TestFtp(int slot, const CAlertType& page, TestDoneFn done) {
    // The FTP test checks no fields first; only a missing snapshot refuses it at once.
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
