/*
 * Cleans up after a run that died while recording. It empties the program folder's pre-event
 * cache, then walks the .avi files of the video folder. There it deletes leftover merge outputs
 * and repairs recordings cut off without their index. Each action adds to the SStartupRepair tally
 * and writes one event-log line.
 */
#include "app/StartupRepair.h"

#include "base/PathJoin.h"
#include "config/GeneralData.h"
#include "files/SegmentCache.h"
#include "files/Sweeps.h"
#include "log/EventLog.h"
#include "media/AviMerge.h"

#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The merged file a merge writes beside its recording, B + "H.avi": left
// behind only when the merge was cut off, and then the recording is still
// whole beside it.
bool IsMergeLeftover(const std::string& path) {
    constexpr std::string_view kTail = "H.avi";
    // A path no longer than the tail itself, such as "H.avi", is not taken as a leftover.
    if (path.size() <= kTail.size() ||
        path.compare(path.size() - kTail.size(), kTail.size(), kTail) != 0) {
        return false;
    }
    // For "/v/cam1H.avi" the file checked is "/v/cam1.avi"; the leftover counts only when that
    // file exists as a regular file.
    const std::string recording = path.substr(0, path.size() - kTail.size()) + ".avi";
    struct stat info {};
    return ::stat(recording.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

SStartupRepair RunStartupRepair(const CGeneralData& general, const std::string& programFolder,
                                CEventLog& log) {
    SStartupRepair result;
    // A fresh cache owns no segment: every one on disk is a dead run's.
    result.segmentsRemoved = CSegmentCache().RemoveUnowned(JoinPath(programFolder, "cache"));
    if (result.segmentsRemoved > 0) {
        const int count = result.segmentsRemoved;
        log.AddLogLine("Local",
                       "Deleted " + std::to_string(count) +
                           (count == 1 ? " pre-event video segment" : " pre-event video segments") +
                           " left by the last run");
    }
    // Without a video folder the sweep is skipped, but the cache clean-up above has already run.
    if (general.m_videoDir.empty()) {
        return result;
    }
    for (const SSweepFile& file : ListSweepFiles(general.m_videoDir, ".avi")) {
        // Merge leftovers are tested first, so such a file is never passed to the repair. One that
        // cannot be unlinked is left on disk, neither counted nor logged.
        if (IsMergeLeftover(file.path)) {
            if (::unlink(file.path.c_str()) == 0) {
                ++result.mergesRemoved;
                log.AddLogLine("Local", "Deleted the file " + file.path +
                                            " of a merge cut off when the last run ended");
            }
            continue;
        }
        if (!IsCutRecording(file.path)) {
            continue;
        }
        const int frames = RepairCutRecording(file.path);
        // A negative frame count means the repair failed; the file stays as it is and its path
        // goes to `failed`.
        if (frames < 0) {
            result.failed.push_back(file.path);
            log.AddLogLine("Local", "Failed to repair the video file " + file.path +
                                        ", cut off when the last run ended");
            continue;
        }
        result.repaired.push_back(file.path);
        log.AddLogLine("Local", "Repaired the video file " + file.path +
                                    ", cut off when the last run ended: " + std::to_string(frames) +
                                    (frames == 1 ? " frame" : " frames"));
    }
    return result;
}
