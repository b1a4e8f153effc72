#pragma once

#include "base/Clock.h"
#include "base/Frame.h"
#include "capture/IpCamera.h"
#include "net/HttpAuth.h"
#include "net/HttpNameLookup.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// What Latest handed over.
struct SIpLatest {
    bool m_hasPicture = false;    // a picture was copied into the caller's frame
    bool m_fresh = false;         // the most recent completed fetch succeeded
    std::uint64_t m_sequence = 0; // counts pictures received; a change means a new one
    SFrameSize m_size{0, 0};      // of the newest picture, copied or not; 0 x 0 before one
};

// Fetches one network camera's pictures on its own thread and keeps the
// newest, so that a dead or slow camera never holds up the caller's tick or
// the other cameras: the tick only copies what is already there.
class CIpCameraWorker {
public:
    // width x height: the size every picture is stretched to; a side below 1
    // keeps each picture at the size the camera sends it, which may change
    // from one picture to the next. intervalMs: time between the starts of
    // two fetches (a slower fetch is followed at once by the next), in
    // clock's time. The socket time-outs of a fetch are real time whatever
    // the clock.
    CIpCameraWorker(const SIpCameraSettings& settings, int width, int height,
                    const SIpFetchOptions& options = {}, int intervalMs = 100,
                    CClock& clock = SystemClock());
    ~CIpCameraWorker();
    CIpCameraWorker(const CIpCameraWorker&) = delete;
    CIpCameraWorker& operator=(const CIpCameraWorker&) = delete;

    // Runs on the worker thread after every completed fetch, with its
    // outcome; set it before Start. It must be quick and must not call Stop.
    void SetOnFetched(std::function<void(bool ok)> callback);

    // Starts fetching; false when the picture buffers (HasBuffers), the
    // thread or its wake-up could not be made.
    bool Start();
    // Ends a fetch in progress at once and joins the thread.
    void Stop();
    bool Running() const { return m_thread.joinable(); }
    // The buffers of a fixed frame size are made by the first Start; false
    // before it, and when that size is refused (FrameAlloc.h) or memory ran
    // out. Pictures at their own size get their buffers as they come: true.
    bool HasBuffers() const;
    // The most recent completed fetch succeeded (false before the first one
    // and once stopped): the camera is delivering.
    bool Fresh() const;

    // Copies the newest picture into frame without waiting for the network.
    // Nothing is copied (m_hasPicture false) before the first picture or when
    // width x height differs from the newest picture's size.
    SIpLatest Latest(std::uint8_t* frame, int width, int height) const;
    // As Latest, but copies only while the most recent completed fetch
    // succeeded: a dead camera's last picture is not handed out as current.
    SIpLatest LatestFresh(std::uint8_t* frame, int width, int height) const;
    // As LatestFresh, for a frame of frameBytes that holds a picture of any
    // size up to that: m_size tells which size was copied, or would have been.
    SIpLatest LatestFresh(std::uint8_t* frame, std::size_t frameBytes) const;
    // The outcome of the most recent completed fetch.
    SIpFetchResult LastResult() const;

private:
    void Run();
    // exact: the size the caller's frame has, or 0 x 0 when any size up to
    // frameBytes fits.
    SIpLatest Copy(std::uint8_t* frame, std::size_t frameBytes, SFrameSize exact,
                   bool freshOnly) const;

    const SIpCameraSettings m_settings;
    const SFrameSize m_wanted; // kOwnPictureSize: each picture as it comes
    const SIpFetchOptions m_options;
    const int m_intervalMs;
    std::function<void(bool)> m_onFetched;
    CClockWaiter m_pause; // between two fetches; Stop cuts it short

    int m_wakeFd = -1; // eventfd: readable = stop now
    std::thread m_thread;
    CHttpAuthCache m_authCache;   // worker thread only
    CHttpNameLookup m_nameLookup; // worker thread only; outlives Stop and Start

    mutable std::mutex m_mutex;
    bool m_stop = false;
    std::vector<std::uint8_t> m_front; // newest picture, under m_mutex
    SFrameSize m_frontSize{0, 0};      // its size, under m_mutex
    std::vector<std::uint8_t> m_back;  // worker thread only (and Start)
    bool m_hasPicture = false;
    bool m_fresh = false;
    std::uint64_t m_sequence = 0;
    SIpFetchResult m_lastResult;
};
