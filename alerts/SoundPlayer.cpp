/*
 * Plays one requested sound at a time on its own thread. Start stores the request and marks the
 * player busy under the mutex. The worker takes the request, plays it outside the lock, then
 * clears busy so WaitIdle returns.
 */
#include "alerts/SoundPlayer.h"

#include "base/ThreadName.h"

// The thread starts in the initializer list. m_thread is declared last, so every member the thread
// uses is already constructed.
CSoundPlayer::CSoundPlayer(CSoundOutput& output) : m_output(output), m_thread([this] { Run(); }) {}

CSoundPlayer::~CSoundPlayer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool CSoundPlayer::PlayFile(const std::string& file) {
    return Start({file});
}

bool CSoundPlayer::PlayAlarm() {
    return Start({});
}

bool CSoundPlayer::Start(SRequest request) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_busy || m_quit)
            return false;
        // Busy is set here, not by the worker, so a second request that arrives before the worker
        // wakes is already skipped.
        m_busy = true;
        m_request = std::move(request);
    }
    m_wake.notify_all();
    return true;
}

bool CSoundPlayer::IsPlaying() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_busy;
}

void CSoundPlayer::WaitIdle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy; });
}

void CSoundPlayer::Run() {
    SetThreadName("sound");
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_request.has_value(); });
        if (m_quit)
            break;
        const SRequest request = std::move(*m_request);
        m_request.reset();
        lock.unlock();
        // What the device made of it is not reported: the alert has already
        // been logged as played.
        if (request.file.empty())
            m_output.PlayTone(kAlarmHz, kAlarmMs, m_stop);
        else
            m_output.PlayWav(request.file, m_stop);
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
    // On quit, a pending request is dropped and busy is cleared, which releases any WaitIdle
    // callers.
    m_busy = false;
    m_idle.notify_all();
}
