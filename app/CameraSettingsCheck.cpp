/*
 * Decides which alert kinds a camera actually uses, and checks an edited camera before it is
 * stored. Email and FTP alerts count as used when fired by motion or period, or by a scheduler
 * entry naming them; program and URL alerts count only by motion or period. CheckCameraSettings
 * gathers every error message first, and rewrites the edited server addresses only when none was
 * found. ResetCameraSettings keeps a camera's identity and returns the rest to defaults.
 */
#include "app/CameraSettingsCheck.h"

#include "base/StringUtil.h"
#include "capture/StreamUrl.h"

#include <cstddef>

namespace {

// The event part of a scheduler entry "date|time|event|status".
std::string_view SchedulerEvent(std::string_view entry) {
    // Skips the date and time fields: "d|t|Fire FTP Alert|on" gives "Fire FTP Alert"; an entry
    // with fewer than two bars gives an empty event, which matches none of the named events.
    for (int field = 0; field < 2; ++field) {
        const std::size_t bar = entry.find('|');
        if (bar == std::string_view::npos) {
            return {};
        }
        entry.remove_prefix(bar + 1);
    }
    // Without a status field, find gives npos and the rest of the entry is the event.
    return entry.substr(0, entry.find('|'));
}

bool SchedulerFires(const CCameraData& camera, std::string_view event) {
    for (const std::string& entry : camera.m_schedulerList) {
        if (SchedulerEvent(entry) == event) {
            return true;
        }
    }
    return false;
}

bool ByMotionOrPeriod(const CCameraData& camera, EAlertKind kind) {
    // Both the camera's switch and the kind's own flag must be 1; a flag of 2, or any other value,
    // counts as off.
    return (camera.m_fireByMotion == 1 && camera.MotionFlag(kind) == 1) ||
           (camera.m_fireByPeriod == 1 && camera.PeriodFlag(kind) == 1);
}

} // namespace

bool EmailAlertInUse(const CCameraData& camera) {
    return ByMotionOrPeriod(camera, EAlertKind::Email) ||
           SchedulerFires(camera, "Fire Email Alert");
}

bool FtpAlertInUse(const CCameraData& camera) {
    return ByMotionOrPeriod(camera, EAlertKind::Ftp) || SchedulerFires(camera, "Fire FTP Alert");
}

bool RunProgramAlertInUse(const CCameraData& camera) {
    return ByMotionOrPeriod(camera, EAlertKind::RunExe);
}

bool UrlAlertInUse(const CCameraData& camera) {
    return ByMotionOrPeriod(camera, EAlertKind::Url);
}

std::string NormalizeServerAddress(std::string_view server) {
    std::string normal = ToLowerAscii(server);
    if (normal.starts_with("http://")) {
        normal.erase(0, 7);
    }
    return normal;
}

std::string CheckCameraSettings(const CSysData& sysData, int cameraIndex, CCameraData& edited) {
    std::string errors;
    const std::string name = ToLowerAscii(edited.m_name);
    for (int i = 0; i < sysData.GetCameraCount(); ++i) {
        // Names are compared ignoring ASCII case, and the camera's own index is skipped; the first
        // clash adds one message and stops the search.
        if (i != cameraIndex && ToLowerAscii(sysData.m_cameras[i].m_name) == name) {
            errors += "Another camera already uses the same name. Please update Basic Tab -> "
                      "Name field.\n";
            break;
        }
    }

    // A server given as nothing but "http://" would be stored empty; it is
    // judged in the form it would be stored in.
    const bool emailInUse = EmailAlertInUse(edited);
    const bool ftpInUse = FtpAlertInUse(edited);
    const std::string mailServer = NormalizeServerAddress(edited.m_alertType.m_mailServer);
    const std::string ftpServer = NormalizeServerAddress(edited.m_alertType.m_ftpServer);
    if (emailInUse && mailServer.empty()) {
        errors += "Alert Tab -> Email Alert->The Email Server Address should not be empty.\n";
    }
    if (ftpInUse && ftpServer.empty()) {
        errors += "Alert Tab -> FTP Alert->The FTP Server Address should not be empty.\n";
    }
    if (RunProgramAlertInUse(edited) && edited.m_alertType.m_exePath.empty()) {
        errors += "Alert Tab -> Run EXE Alert->The file path should not be empty.\n";
    }
    if (UrlAlertInUse(edited) && edited.m_alertType.m_url.empty()) {
        errors += "Alert Tab -> URL Alert->URL Address should not be empty.\n";
    }
    // All missing-field messages are returned together, and edited is left untouched when any was
    // found.
    if (!errors.empty()) {
        return errors;
    }

    // Only the servers of alerts in use are rewritten; an unused one keeps its text as typed.
    if (emailInUse) {
        edited.m_alertType.m_mailServer = mailServer;
    }
    if (ftpInUse) {
        edited.m_alertType.m_ftpServer = ftpServer;
    }
    return {};
}

std::string ResetQuestionText(const std::string& cameraName) {
    return "Do you want to reset the settings of camera " + cameraName + "?";
}

void ResetCameraSettings(CCameraData& camera) {
    // Everything not copied below returns to CCameraData's defaults.
    CCameraData reset;
    reset.m_name = camera.m_name;
    // Without these the camera would lose its device or address for good:
    // binding only looks at webcams, and nothing else restores an IP URL.
    reset.m_type = camera.m_type;
    reset.m_deviceName = camera.m_deviceName;
    reset.m_deviceDisplayName = camera.m_deviceDisplayName;
    reset.m_deviceId = camera.m_deviceId;
    reset.m_captureIndex = camera.m_captureIndex;
    reset.m_ipUrl = camera.m_ipUrl;
    reset.m_ipPort = camera.m_ipPort;
    reset.m_ipUser = camera.m_ipUser;
    reset.m_ipPassword = camera.m_ipPassword;
    reset.m_status = camera.m_status;
    reset.m_createdTime = camera.m_createdTime;
    reset.m_reserved1 = camera.m_reserved1;
    reset.m_reserved2 = camera.m_reserved2;
    reset.m_reserved3 = camera.m_reserved3;
    reset.m_reserved4 = camera.m_reserved4;
    camera = reset;
}

SNetworkPreview PreviewNetworkCamera(const CCameraData& camera, std::chrono::milliseconds limit) {
    const SIpCameraSettings settings{camera.m_ipUrl, camera.m_ipPort, camera.m_ipUser,
                                     camera.m_ipPassword};
    // Only the address and login fields are passed on; the camera's other settings play no part in
    // the preview.
    return PreviewNetworkCamera(settings, kOwnPictureSize, limit);
}

std::string NetworkPreviewText(const CCameraData& camera, const SNetworkPreview& preview) {
    // A successful preview has no failure text, so an empty string comes back.
    if (preview.m_ok) {
        return {};
    }
    return "No picture from " + MaskCredentials(Trim(camera.m_ipUrl)) + ": " +
           preview.m_failureText;
}
