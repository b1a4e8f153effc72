#pragma once

#include "alerts/SoundOutput.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The computer alarm: a 200 Hz tone of 300 ms.
constexpr int kAlarmHz = 200;
constexpr int kAlarmMs = 300;

// Plays alert sounds on its own thread, so that a long WAV file never holds
// up the controller's tick. One sound at a time: a sound asked for while
// another plays is skipped.
class CSoundPlayer {
public:
    explicit CSoundPlayer(CSoundOutput& output);
    // Cuts a playing sound short and ends the thread.
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // Each returns true when the sound was started, false when it was skipped
    // because another one plays.
    bool PlayFile(const std::string& file);
    bool PlayAlarm();

    bool IsPlaying() const;
    // Blocks until no sound plays.
    void WaitIdle();

private:
    struct SRequest {
        std::string file; // empty: the alarm tone
    };
    bool Start(SRequest request);
    void Run();

    CSoundOutput& m_output;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<SRequest> m_request;
    bool m_busy = false;
    bool m_quit = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
