#include "app/StartupRepair.h"

#include "base/PathJoin.h"
#include "config/GeneralData.h"
#include "files/SegmentCache.h"
#include "files/Sweeps.h"
#include "log/EventLog.h"
#include "media/AviMerge.h"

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
    if (general.m_videoDir.empty()) {
        return result;
    }
    for (const SSweepFile& file : ListSweepFiles(general.m_videoDir, ".avi")) {
        if (!IsCutRecording(file.path)) {
            continue;
        }
        const int frames = RepairCutRecording(file.path);
        if (frames < 0) {
            result.failed.push_back(file.path);
            log.AddLogLine("Local", "Failed to repair the video file " + file.path +
                                        ", cut off when the last run ended");
            continue;
        }
        result.repaired.push_back(file.path);
        log.AddLogLine("Local", "Repaired the video file " + file.path +
                                    ", cut off when the last run ended: " + std::to_string(frames) +
                                    " frames");
    }
    return result;
}
