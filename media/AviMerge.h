#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// What one merge joins: the pre-event segments before a recording and the
// recording itself, into one AVI file that then replaces the recording.
struct SMergeJob {
    std::string sourcePath;    // the recording that just ended
    std::string segmentFolder; // where the cache writes its segments
    int slot = -1;
    uint32_t codecHandler = 0; // the camera's codes, kept for diagnosis
    uint32_t codecType = 0;
    std::string category;  // "motion", "period", "scheduler", or "" for a manual recording
    int preSeconds = 0;    // segments looked for: the seconds before the start
    int64_t startTime = 0; // the recording's start, seconds since 1970
};

// The inputs of a merge, oldest first: the segment files of the seconds
// startTime - preSeconds .. startTime - 1 named in the fixed "C" format in
// the segment folder, then the recording.
std::vector<std::string> MergeInputs(const SMergeJob& job);
// The merged file's temporary name beside the recording: B + "H." + E, B the
// name up to its first ".".
std::string MergedPathOf(const std::string& sourcePath);

struct SMergeStats {
    int frames = 0;
    // Per input: its frames are in the merged file.
    std::vector<bool> included;
};

// Joins `inputs` into `output`: the first input's headers, then every
// input's frame chunks copied unchanged, and an "idx1" index with absolute
// offsets. The first input must be readable; a later one that cannot be
// read, whose stream differs from the first or that holds more than one
// RIFF list is left out. Returns false, with `output` removed, when the
// first input is unusable or writing fails.
bool MergeAviFiles(const std::vector<std::string>& inputs, const std::string& output,
                   SMergeStats* stats = nullptr);

// A recording cut off by the death of the program that wrote it: one of our
// one-stream AVI files whose index or sizes were never written.
bool IsCutRecording(const std::string& path);

// Finishes a cut recording the way a merge writes its file: the index rebuilt
// from the whole frame chunks on disk (a chunk cut off by the end is left
// out), the header's sizes and counts set. Written beside it and renamed over
// it, keeping its modification time, so a crash in the middle leaves the old
// file. Returns the frames it holds, or -1 when it is not a cut recording or
// could not be rewritten (the file is then as it was).
int RepairCutRecording(const std::string& path);

enum class EMergeOutcome {
    Merged,         // the recording now holds the segments' frames and its own
    NothingToMerge, // no usable segment: the recording is as it was
    Failed,         // the recording is as it was
};

// The whole job: merges the inputs beside the recording under a temporary
// name and renames the result over the recording, so that a crash leaves the
// old or the new file, never part of one. The recording is left untouched
// when no segment is found, when the first segment found cannot be read or
// when the recording itself cannot be taken whole.
EMergeOutcome RunMergeJob(const SMergeJob& job);

// The merge ended: result 2, 3 or 4 for a "period", "scheduler" or "motion"
// recording, 1 for any other, 0 on failure; slot on success, else 0.
using MergeEndedFn = std::function<void(int result, int slot)>;
int MergeResultCode(const std::string& category);

// One merge on its own thread; it reports its end through `ended`, from
// that thread. The owner keeps it until Finished() and then
// Join()s it; the destructor waits for a merge still running.
class CAviMergeThread {
public:
    CAviMergeThread(SMergeJob job, MergeEndedFn ended);
    ~CAviMergeThread();
    CAviMergeThread(const CAviMergeThread&) = delete;
    CAviMergeThread& operator=(const CAviMergeThread&) = delete;

    // False when the thread could not be created.
    bool Start();
    bool Finished() const { return m_finished.load(); }
    void Join();
    const SMergeJob& Job() const { return m_job; }

private:
    SMergeJob m_job;
    MergeEndedFn m_ended;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
};
