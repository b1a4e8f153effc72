#pragma once

// Stand-ins for the devices the alert tests cannot have: a sound card, a
// desktop's URL handler, a capture device with a chosen picture.
#include "alerts/LocalAlerts.h"
#include "alerts/SnapshotSources.h"
#include "alerts/SoundOutput.h"
#include "base/Frame.h"
#include "capture/CaptureSource.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Records what it was asked to play. Closed, the gate holds every sound
// until it is opened or the player stops it.
class CFakeSoundOutput : public CSoundOutput {
public:
    bool PlayWav(const std::string& file, const std::atomic<bool>& stop) override {
        return Play("wav:" + file, stop);
    }
    bool PlayTone(int hz, int ms, const std::atomic<bool>& stop) override {
        return Play("tone:" + std::to_string(hz) + "/" + std::to_string(ms), stop);
    }

    void CloseGate() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = false;
    }
    void OpenGate() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = true;
        m_changed.notify_all();
    }
    // Blocks until a sound has begun.
    void WaitStarted(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_played.size() >= count; });
    }
    std::vector<std::string> Played() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_played;
    }
    bool StoppedEarly() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stoppedEarly;
    }

private:
    bool Play(const std::string& what, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_played.push_back(what);
        m_changed.notify_all();
        // The player sets `stop` under no lock of ours, so the wait re-checks
        // it whenever the gate changes and the player wakes us through Stop().
        while (!m_gateOpen && !stop.load())
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        m_stoppedEarly = !m_gateOpen && stop.load();
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_played;
    bool m_gateOpen = true;
    bool m_stoppedEarly = false;
};

class CFakeUrlOpener : public CUrlOpener {
public:
    bool Open(const std::string& url) override {
        m_opened.push_back(url);
        return true;
    }
    std::vector<std::string> m_opened;
};

// A capture source that hands out one fixed frame while open.
class CStillSource : public CCaptureSource {
public:
    CStillSource(std::vector<uint8_t> frame, SFrameSize size)
        : m_frame(std::move(frame)), m_frameSize(size) {}
    int Open(const std::string&) override {
        SetSize(m_frameSize);
        SetOpened(1);
        return 1;
    }
    int GrabFrameWithSize(uint8_t* buffer, std::size_t bytes, SFrameSize& size) override {
        size = m_frameSize;
        if (!IsOpened() || bytes < m_frame.size())
            return 0;
        std::memcpy(buffer, m_frame.data(), m_frame.size());
        return 1;
    }
    void Close() override { SetOpened(0); }

private:
    std::vector<uint8_t> m_frame;
    SFrameSize m_frameSize;
};

// The controller's device table as snapshots see it.
class CTestDevices : public CSnapshotDevices {
public:
    // Puts an opened source at `device`.
    CCaptureSource& Attach(int device, std::unique_ptr<CCaptureSource> source,
                           const std::string& id = "test") {
        m_sources[device] = std::move(source);
        m_sources[device]->Open(id);
        return *m_sources[device];
    }
    CCaptureSource* Source(int device) override { return m_sources[device].get(); }

private:
    std::array<std::unique_ptr<CCaptureSource>, 16> m_sources;
};

// A network camera that always (or never) has a picture of one colour.
class CFakeIpFetcher : public CIpFrameFetcher {
public:
    bool Fetch(const CCameraData&, uint8_t* frame, SFrameSize size) override {
        m_sizes.push_back(size);
        if (!m_ok)
            return false;
        for (std::size_t i = 0; i < size.Bytes(); i += 3) {
            frame[i] = 0;
            frame[i + 1] = 0;
            frame[i + 2] = 200;
        }
        return true;
    }
    bool m_ok = true;
    std::vector<SFrameSize> m_sizes;
};
