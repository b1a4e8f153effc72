#pragma once

#include "alerts/ProcessLauncher.h"
#include "alerts/SnapshotSources.h"
#include "alerts/SoundPlayer.h"
#include "alerts/UrlOpener.h"
#include "base/Clock.h"
#include "base/Limits.h"
#include "files/FreeSpace.h"

#include <array>
#include <mutex>
#include <string>

class CCameraData;
class CEventLog;
class CSysData;
struct SJpegCopy;

// What the local alert actions use; the controller owns every piece and
// they must outlive the actions.
struct SLocalAlertServices {
    CSysData& sysData;
    // The controller's slot table: slot -> camera index, or -1.
    const std::array<int, kSlotCount>& slotCamera;
    std::string programFolder;
    CEventLog& log;
    const CClock& clock;
    const CFreeSpaceQuery& freeSpace;
    CSoundPlayer& sound;
    CProcessLauncher& launcher;
    CUrlOpener& urlOpener;
    CSnapshotDevices& devices;
    CIpFrameFetcher& ipFetcher;
};

// The alert actions that act on this machine (sound, snapshot, URL, program),
// the snapshot writer of the cameras and the slots' last snapshot paths. Each
// action logs its line (source "Local") and returns 1 on success, 0 on
// failure. They run on the controller's thread; SaveSnapshot may also run on
// the web server's threads.
class CLocalAlerts {
public:
    explicit CLocalAlerts(SLocalAlertServices services) : m_s(std::move(services)) {}

    // The camera shown in `slot`, or null.
    CCameraData* CameraOfSlot(int slot);

    // Slot >= 0: the camera's WAV file (the demo sound when its box is
    // empty) or the computer alarm. Slot -2 (settings test): `file`, or the
    // alarm when it is empty. Slot -1 (motion preview): the same, not logged.
    // The sound plays on the player's thread; one asked for while another
    // plays is skipped. Returns 1 (0 for a slot with no camera).
    int PlaySoundAlert(int slot, const std::string& file);
    // A snapshot of the slot into `folder` (empty: the snapshot folder),
    // unless the snapshot volume is short of space (then 0, nothing logged).
    int SnapshotAlert(int slot, const std::string& folder);
    // Opens the camera's URL; 0 when it has none.
    int OpenUrlAlert(int slot);
    // Starts the camera's program (or, for slot -1, `path` with `params`),
    // the parameters split into arguments with shell-like quoting.
    int RunProgramAlert(int slot, const std::string& path, const std::string& params);

    // Writes the slot's current picture as a JPEG at `path` with its caption.
    // On success the slot's last snapshot path becomes `path`; when writing
    // failed it becomes empty; when there was no picture to take (no camera,
    // a closed source, a failed network fetch) it is left as it was.
    // With `remember` false (the web server's pictures, which are renamed into
    // place afterwards) the last snapshot path is left alone.
    int SaveSnapshot(const std::string& path, int slot, bool remember = true);
    // The web server's picture of the slot, as SaveSnapshot with `remember`
    // false, and the same picture encoded at `copy`'s quality into it for the
    // live streams. A network camera's picture is its running source's
    // newest: a fetch here would hold up the controller's thread every tick,
    // for seconds when the camera is down. 0 when there is none.
    int SaveWebPicture(const std::string& path, int slot, SJpegCopy& copy);
    // SaveSnapshot under a new snapshot name in `folder` (empty: the
    // snapshot folder).
    int TakeSnapshot(int slot, const std::string& folder);
    std::string LastSnapshotPath(int slot) const;

    // Message 2192, the snapshot button of a camera view: 0 for slot -1 or
    // when there are no cameras; -1 when the free-space guard refuses (and
    // logged) or the snapshot failed; 0 when it was taken.
    long OnSnapshotButton(int slot);
    // The button's own log line for the message's result.
    void LogSnapshotButton(int slot, long result);

private:
    void Log(const std::string& text);
    bool SnapshotSpaceShort() const;
    // The refusal of a snapshot for low space.
    std::string SpaceShortText() const;
    std::string DemoSoundPath() const;
    // The steps of SaveSnapshot and SaveWebPicture.
    int Save(const std::string& path, int slot, bool remember, bool web, SJpegCopy* copy);

    SLocalAlertServices m_s;
    mutable std::mutex m_pathsMutex;
    std::array<std::string, kSlotCount> m_lastSnapshotPath;
};
