/*
 * Carries out a camera slot's alert actions that act on this machine: playing a sound, taking a
 * snapshot, opening a URL and starting a program. Most actions look up the slot's camera through
 * CameraOfSlot and write a "Local" log line. Every snapshot goes through Save. Save takes the
 * picture from a network fetch, a running network source for web pictures, or a local capture
 * device, and hands it to the media writer. When asked, it stores the path as the slot's last
 * snapshot under m_pathsMutex. The free-space guard runs before alert and button snapshots, never
 * inside Save.
 */
#include "alerts/LocalAlerts.h"

#include "alerts/ArgumentSplit.h"
#include "base/PathJoin.h"
#include "capture/CaptureSource.h"
#include "config/SysData.h"
#include "files/OutputNames.h"
#include "log/EventLog.h"
#include "media/Snapshot.h"

#include <cstdio>
#include <vector>

// An invalid slot gives null before the slot table is read; a valid one is looked up by the camera
// index the controller's table holds for it.
CCameraData* CLocalAlerts::CameraOfSlot(int slot) {
    return IsValidSlot(slot) ? m_s.sysData.FindCamera(m_s.slotCamera[slot]) : nullptr;
}

void CLocalAlerts::Log(const std::string& text) {
    m_s.log.AddLogLine("Local", text);
}

// The fallback sound is demosnd.wav in the sysdata folder under the program folder.
std::string CLocalAlerts::DemoSoundPath() const {
    return JoinPath(JoinPath(m_s.programFolder, "sysdata"), "demosnd.wav");
}

int CLocalAlerts::PlaySoundAlert(int slot, const std::string& file) {
    // A negative slot plays `file` or the alarm with no camera lookup; only -2 writes a log line,
    // so -1 and any other negative slot leave no trace in the log.
    if (slot < 0) {
        const bool logged = slot == -2;
        if (!file.empty()) {
            m_s.sound.PlayFile(file);
            if (logged)
                Log("Test service - Play the sound file:" + file);
        } else {
            m_s.sound.PlayAlarm();
            if (logged)
                Log("Test service - Play the computer alarm");
        }
        // A negative slot reports 1 whatever the player does, since nothing it returns is checked.
        return 1;
    }
    const CCameraData* camera = CameraOfSlot(slot);
    if (camera == nullptr)
        return 0;
    // Sound source 1 selects the WAV file; any other value plays the computer alarm.
    if (camera->m_alertType.m_soundSource == 1) {
        // An empty WAV box falls back to the demo sound, not to the alarm.
        const std::string wav =
            camera->m_alertType.m_wavFile.empty() ? DemoSoundPath() : camera->m_alertType.m_wavFile;
        m_s.sound.PlayFile(wav);
        Log("Alert service - Play the sound file:" + wav);
    } else {
        m_s.sound.PlayAlarm();
        Log("Alert service - Play the computer alarm");
    }
    return 1;
}

// Short only when the check is switched on (value 1) and IsBelowThreshold, given the free KB of
// the snapshot folder's volume and the limit in MB, says so.
bool CLocalAlerts::SnapshotSpaceShort() const {
    const CGeneralData& general = m_s.sysData.m_general;
    return general.m_snapshotFreeSpaceCheck == 1 &&
           IsBelowThreshold(m_s.freeSpace.FreeKB(general.m_snapshotDir),
                            general.m_snapshotFreeSpaceMB);
}

std::string CLocalAlerts::SpaceShortText() const {
    char text[128];
    // snprintf truncates to the 128-byte buffer instead of overflowing it; an int threshold keeps
    // the text well under that size.
    std::snprintf(text, sizeof text,
                  "Failed to snapshot because the free space is less than  %d MB",
                  m_s.sysData.m_general.m_snapshotFreeSpaceMB);
    return text;
}

int CLocalAlerts::SnapshotAlert(int slot, const std::string& folder) {
    if (CameraOfSlot(slot) == nullptr)
        return 0;
    // A refused alert snapshot says why, or a full disk would go unnoticed.
    if (SnapshotSpaceShort()) {
        Log("Alert service - " + SpaceShortText());
        return 0;
    }
    // On a result of 1, TakeSnapshot has just stored the new path, so the logged name is this
    // snapshot's file.
    if (TakeSnapshot(slot, folder) == 1) {
        Log("Alert service - Snap the shot to the file:" + LastSnapshotPath(slot));
        return 1;
    }
    // A failed snapshot names no file, even when the slot keeps an older one.
    Log("Alert service - Snap the shot to the file: failed");
    return 0;
}

int CLocalAlerts::OpenUrlAlert(int slot) {
    const CCameraData* camera = CameraOfSlot(slot);
    if (camera == nullptr)
        return 0;
    const std::string& url = camera->m_alertType.m_url;
    // An empty URL is logged as a failure, and the opener is never called with it.
    if (url.empty()) {
        Log("Alert service - Open the url link: failed");
        return 0;
    }
    m_s.urlOpener.Open(url);
    Log("Alert service - Open the url link:" + url);
    return 1;
}

int CLocalAlerts::RunProgramAlert(int slot, const std::string& path, const std::string& params) {
    std::string program = path;
    std::string parameters = params;
    // Slot -1 uses the caller's path and params; any other slot takes them from its camera, and a
    // slot without a camera returns 0 before any log line.
    if (slot != -1) {
        const CCameraData* camera = CameraOfSlot(slot);
        if (camera == nullptr)
            return 0;
        program = camera->m_alertType.m_exePath;
        parameters = camera->m_alertType.m_exeParams;
    }
    // An empty program is never launched and is logged as failed, the same as a launch the
    // launcher refuses.
    if (!program.empty() && m_s.launcher.Launch(program, SplitArguments(parameters))) {
        Log("Alert service - Run program " + program);
        return 1;
    }
    Log("Alert service - Run program " + program + " failed.");
    return 0;
}

long CLocalAlerts::OnSnapshotButton(int slot) {
    // These cases return 0, the same value as a taken snapshot, without taking anything or
    // logging.
    if (slot == -1 || m_s.sysData.GetCameraCount() == 0)
        return 0;
    if (SnapshotSpaceShort()) {
        // The refusal is logged without the "Alert service" prefix; LogSnapshotButton then adds
        // its own line for the -1.
        Log(SpaceShortText());
        return -1;
    }
    // A snapshot that could not be taken is reported as such by the button.
    return TakeSnapshot(slot, "") == 1 ? 0 : -1;
}

void CLocalAlerts::LogSnapshotButton(int slot, long result) {
    const CCameraData* camera = CameraOfSlot(slot);
    const std::string name = camera != nullptr ? camera->m_name : std::string();
    // Only -1 is worded as failure; any other result reads as success, and an unknown slot logs
    // with an empty camera name.
    Log("Take the snapshot for the camera - " + name +
        (result == -1 ? " failed." : " successfully."));
}

namespace {

// The source's newest frame; a second try when its size changed meanwhile.
bool GrabNewest(CCaptureSource& source, std::vector<uint8_t>& frame, SFrameSize& size) {
    // Starts from the size the source reports now; the buffer is sized from it.
    size = source.Size();
    // At most two grabs: the first at the reported size, the second at the size the failed grab
    // returned.
    for (int attempt = 0; attempt < 2; ++attempt) {
        frame.resize(size.Bytes());
        // A size of zero bytes means there is no picture yet, so no grab is tried.
        if (frame.empty())
            return false;
        SFrameSize newest;
        // Success needs both a result of 1 and a returned size that exactly fills the buffer; a
        // larger or smaller frame counts as a miss.
        if (source.GrabFrameWithSize(frame.data(), frame.size(), newest) == 1 &&
            newest.Bytes() == frame.size()) {
            size = newest;
            return true;
        }
        // A failed grab at an unchanged size would fail again, so the loop stops at once.
        if (newest == size)
            return false;
        // For example, with the buffer sized for 640x480 and the source now reporting 1280x720,
        // the second pass resizes the buffer and tries again at that size.
        size = newest;
    }
    return false;
}

} // namespace

int CLocalAlerts::SaveSnapshot(const std::string& path, int slot, bool remember) {
    // Plain snapshots are never web pictures and carry no JPEG copy.
    return Save(path, slot, remember, false, nullptr);
}

int CLocalAlerts::SaveWebPicture(const std::string& path, int slot, SJpegCopy& copy) {
    // Cleared first, so no earlier picture's bytes remain when this save gives up before reaching
    // the writer.
    copy.bytes.clear();
    return Save(path, slot, false, true, &copy);
}

int CLocalAlerts::Save(const std::string& path, int slot, bool remember, bool web,
                       SJpegCopy* copy) {
    const CCameraData* live = CameraOfSlot(slot);
    if (live == nullptr)
        return 0;
    // The caption is drawn from a copy: the settings may change meanwhile.
    const CCameraData camera = *live;
    std::vector<uint8_t> frame;
    SSnapshotFrame shot;
    // Web pictures of a network camera come from the running network source instead of a fetch.
    if (camera.IsNetworkCamera() && web) {
        CCaptureSource* source = m_s.devices.NetworkSource(camera);
        if (source == nullptr || !source->IsOpened() || !GrabNewest(*source, frame, shot.size))
            return 0;
    } else if (camera.IsNetworkCamera()) {
        // Fetched straight at the picture's size: no second scaling.
        shot.size = SnapshotOutputSize(camera.m_snapshotSize);
        // The buffer is sized before the fetch, which writes into it at the snapshot's output
        // size.
        frame.resize(shot.size.Bytes());
        if (!m_s.ipFetcher.Fetch(camera, frame.data(), shot.size))
            return 0;
    } else {
        const int device = camera.m_captureIndex;
        // A local camera indexes the device table by its capture index; anything outside
        // 0..kSlotCount-1 gives 0.
        if (device < 0 || device >= kSlotCount)
            return 0;
        CCaptureSource* source = m_s.devices.Source(device);
        if (source == nullptr || !source->IsOpened() || !GrabNewest(*source, frame, shot.size))
            return 0;
        // RenderView works on the grabbed frame with the camera's view type; what it returns
        // becomes the shot's upside-down flag.
        shot.upsideDown =
            m_s.devices.RenderView(device, camera.m_viewType, frame.data(), shot.size);
    }
    // The pointer stays valid because the frame is not resized again before the writer reads it.
    shot.bgr = frame.data();

    // The caption uses the copied settings and the clock's local time; `copy` is null except for
    // web pictures.
    const int saved = ::SaveSnapshot(path, camera, shot, m_s.clock.LocalTime(), copy);
    if (!remember) {
        // Calls that do not remember return without taking the lock, so they never touch or wait
        // on the path table.
        return saved;
    }
    std::lock_guard<std::mutex> lock(m_pathsMutex);
    // A failed write clears the path, so LastSnapshotPath never names an unwritten file; the
    // earlier returns leave the old path in place.
    m_lastSnapshotPath[slot] = saved == 1 ? path : std::string();
    return saved;
}

int CLocalAlerts::TakeSnapshot(int slot, const std::string& folder) {
    // The name is built from the general settings, the slot, the folder and the clock;
    // SaveSnapshot's default `remember` stores it.
    return SaveSnapshot(MakeSnapshotFileName(m_s.sysData.m_general, slot, folder, m_s.clock), slot);
}

std::string CLocalAlerts::LastSnapshotPath(int slot) const {
    if (!IsValidSlot(slot))
        return {};
    // Locked because SaveSnapshot may store a path from another thread at the same time.
    std::lock_guard<std::mutex> lock(m_pathsMutex);
    return m_lastSnapshotPath[slot];
}
