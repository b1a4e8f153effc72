/*
 * Fakes the recorder's frame source and event sink. CFakeRecordFrames hands out pattern frames; a
 * test can change their seed and size, and whether network cameras answer. CFakeRecorderEvents
 * records each callback as a counter or a list entry. Write failures and merge results are kept
 * under a mutex with a condition variable, so a test can block until a number of merges have
 * ended. LosslessCamera builds an FFV1 webcam for exact frame comparison.
 */
#pragma once

// Stand-ins for the recorder's controller side: frames from no device, the
// controller's log and timers as plain records.
#include "config/CameraData.h"
#include "media/AviTestUtil.h"
#include "media/RecordFrameSource.h"
#include "media/VideoRecorder.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Pattern frames of one size; network cameras answer when told to.
class CFakeRecordFrames : public CRecordFrameSource {
public:
    // Every camera gets the same size, whatever its settings.
    SFrameSize FrameSize(const CCameraData&) const override { return m_size; }
    bool CopyFrame(const CCameraData& camera, std::vector<uint8_t>& frame,
                   SFrameSize& size) override {
        // Only network cameras can be made to fail, by clearing m_networkAnswers; webcams always
        // get a frame.
        if (camera.IsNetworkCamera() && !m_networkAnswers.load())
            return false;
        frame = PatternFrame(m_size, m_seed.load());
        size = m_size;
        // m_copies counts successful copies only.
        ++m_copies;
        return true;
    }

    SFrameSize m_size{64, 48};
    std::atomic<int> m_seed{0};
    std::atomic<bool> m_networkAnswers{true};
    std::atomic<int> m_copies{0};
};

class CFakeRecorderEvents : public CRecorderEvents {
public:
    // Log and the three counters take no lock, unlike the failure and merge lists.
    void Log(const std::string& text) override { m_log.push_back(text); }
    void RecordClockStarted() override { ++m_clockStarts; }
    void SpaceCheckWanted() override { ++m_spaceChecks; }
    void RotationWanted() override { ++m_rotations; }
    void WriteFailed(int slot, EVideoKind kind, const std::string& path) override {
        std::lock_guard lock(m_mutex);
        m_failures.push_back({slot, kind, path});
    }
    void MergeEnded(int result, int slot) override {
        std::lock_guard lock(m_mutex);
        m_merges.push_back({result, slot});
        m_changed.notify_all();
    }

    // Waits (bounded) until `count` merges ended.
    bool WaitForMerges(std::size_t count) {
        std::unique_lock lock(m_mutex);
        // Returns false if fewer than `count` merges have ended within 30 seconds.
        return m_changed.wait_for(lock, std::chrono::seconds(30),
                                  [&] { return m_merges.size() >= count; });
    }

    struct SFailure {
        int slot;
        EVideoKind kind;
        std::string path;
    };
    std::vector<std::string> m_log;
    int m_clockStarts = 0;
    int m_spaceChecks = 0;
    int m_rotations = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SFailure> m_failures;
    // Each entry is (result, slot), in the order the merges ended.
    std::vector<std::pair<int, int>> m_merges;
};

// A camera that records losslessly, so frames can be compared exactly.
inline CCameraData LosslessCamera(const std::string& name, bool caption = true) {
    CCameraData camera;
    camera.m_name = name;
    camera.SetWebcam();
    camera.m_captureIndex = 0;
    camera.m_codecName = "FFV1 Lossless";
    camera.m_codecHandler = MakeFourCC("FFV1");
    camera.m_codecType = MakeFourCC("vidc");
    // Only the camera name follows `caption`; date and time stay off.
    camera.m_showCameraName = caption ? 1 : 0;
    camera.m_showDate = 0;
    camera.m_showTime = 0;
    return camera;
}
