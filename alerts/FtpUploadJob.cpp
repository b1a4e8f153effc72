/*
 * Uploads one alert file to the camera's FTP server. FtpRemoteName builds the remote path from the
 * camera's folder, prefix and slot. FtpUploadJob logs on, puts the file and logs off, and returns
 * an outcome whose text names the failing step and whose detail holds the client's last reply.
 */
#include "alerts/FtpUploadJob.h"

#include "config/AlertType.h"

namespace {

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".jpg" for snapshots, ".avi" for clips: a clip stored under a picture's
// name would be unreadable to whatever shows the uploaded picture.
std::string ExtensionOf(const std::string& path) {
    const std::string name = BaseName(path);
    const std::size_t dot = name.find_last_of('.');
    // A name without a dot, or whose only dot is its first character, gets ".jpg"; "clip.avi"
    // keeps ".avi".
    return dot == std::string::npos || dot == 0 ? std::string(".jpg") : name.substr(dot);
}

std::string WithReason(const CFtpClient& client) {
    std::string reason = client.LastLine();
    if (!client.Detail().empty())
        reason += reason.empty() ? client.Detail() : " (" + client.Detail() + ")";
    return reason;
}

} // namespace

std::string FtpRemoteName(const CAlertType& alert, int slot, const std::string& localPath) {
    // With prefix "cam", slot 0 and "/v/a.avi" the name is "cam1.avi", and folder "up" makes it
    // "up/cam1.avi". Prefix use without prefix text keeps the local name.
    const std::string name =
        alert.m_ftpUsePrefix == 1 && !alert.m_ftpPrefix.empty()
            ? alert.m_ftpPrefix + std::to_string(slot + 1) + ExtensionOf(localPath)
            : BaseName(localPath);
    const std::string& folder = alert.m_ftpDir;
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

SNetworkJobOutcome FtpUploadJob(const CAlertType& alert, int slot, const std::string& localPath,
                                const SFtpOptions& options, const std::atomic<bool>& cancelled) {
    SNetworkJobOutcome outcome;
    // A job cancelled before it starts returns the outcome as constructed, with no text set.
    if (cancelled)
        return outcome;
    CFtpClient client(options);
    if (!client.LogOn(alert.m_ftpServer, alert.m_ftpPort, alert.m_ftpUser, alert.m_ftpPassword)) {
        outcome.text = kFtpLogOnFailedText;
        outcome.detail = WithReason(client);
        // LogOff runs even after a failed logon, so the client is closed on every path out.
        client.LogOff();
        return outcome;
    }
    if (cancelled) {
        client.LogOff();
        return outcome;
    }
    outcome.ok = client.PutFile(FtpRemoteName(alert, slot, localPath), localPath);
    if (outcome.ok) {
        outcome.text = kFtpUploadedText;
    } else {
        outcome.text = kFtpUploadFailedText;
        outcome.detail = WithReason(client);
    }
    client.LogOff();
    return outcome;
}
