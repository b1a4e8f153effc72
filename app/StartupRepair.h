#pragma once

#include <string>
#include <vector>

class CEventLog;
class CGeneralData;

// What a start found left behind by a run that died (killed, crashed, power
// cut) while it recorded.
struct SStartupRepair {
    // Pre-event segments of the cache folder, deleted.
    int segmentsRemoved = 0;
    // Files of merges cut off (B + "H.avi" beside the whole recording B.avi),
    // deleted.
    int mergesRemoved = 0;
    // Recordings of the video folder cut off without their index, finished.
    std::vector<std::string> repaired;
    // Cut recordings that could not be finished (left as they are).
    std::vector<std::string> failed;
};

// Runs once at start-up, before any recording or segment is opened (the
// one-copy lock keeps every other Vigilo away): deletes the segments of the
// program folder's cache, which no recording of this run owns yet, and
// in m_videoDir deletes what merges that were cut off wrote and finishes each
// recording that was being written when the program died
// (RepairCutRecording), with one log line per file.
SStartupRepair RunStartupRepair(const CGeneralData& general, const std::string& programFolder,
                                CEventLog& log);
