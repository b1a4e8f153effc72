#include "capture/IpCameraWorker.h"

#include "base/Frame.h"
#include "base/ThreadName.h"
#include "capture/FrameAlloc.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include <sys/eventfd.h>
#include <unistd.h>

CIpCameraWorker::CIpCameraWorker(const SIpCameraSettings& settings, int width, int height,
                                 const SIpFetchOptions& options, int intervalMs, CClock& clock)
    : m_settings(settings),
      m_wanted(width > 0 && height > 0 ? SFrameSize{width, height} : kOwnPictureSize),
      m_options(options), m_intervalMs(intervalMs > 0 ? intervalMs : 0), m_pause(clock) {}

CIpCameraWorker::~CIpCameraWorker() {
    Stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void CIpCameraWorker::SetOnFetched(std::function<void(bool ok)> callback) {
    m_onFetched = std::move(callback);
}

bool CIpCameraWorker::Start() {
    if (m_thread.joinable())
        return true;
    // Made here, not in the constructor: a frame size too large for memory
    // makes a source that fails to open, not an exception in its owner.
    if (!IsOwnPictureSize(m_wanted) && m_back.empty()) {
        std::vector<std::uint8_t> front;
        std::vector<std::uint8_t> back;
        if (!TryResizeFrame(front, m_wanted) || !TryResizeFrame(back, m_wanted))
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_front.swap(front);
        m_back.swap(back);
    }
    if (m_wakeFd < 0) {
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd < 0)
            return false;
    } else {
        // Drain the wake-up left by an earlier Stop.
        eventfd_t value = 0;
        [[maybe_unused]] const int rc = eventfd_read(m_wakeFd, &value);
    }
    try {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = false;
        }
        m_pause.Rearm();
        m_thread = std::thread(&CIpCameraWorker::Run, this);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void CIpCameraWorker::Stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_pause.Interrupt();
    // Wakes a fetch blocked in lookup, connect or receive.
    eventfd_write(m_wakeFd, 1);
    m_thread.join();
    // The picture stays available, but nothing vouches for it any more.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fresh = false;
}

SIpLatest CIpCameraWorker::Latest(std::uint8_t* frame, int width, int height) const {
    return Copy(frame, SFrameSize{width, height}.Bytes(), {width, height}, false);
}

SIpLatest CIpCameraWorker::LatestFresh(std::uint8_t* frame, int width, int height) const {
    return Copy(frame, SFrameSize{width, height}.Bytes(), {width, height}, true);
}

SIpLatest CIpCameraWorker::LatestFresh(std::uint8_t* frame, std::size_t frameBytes) const {
    return Copy(frame, frameBytes, {0, 0}, true);
}

SIpLatest CIpCameraWorker::Copy(std::uint8_t* frame, std::size_t frameBytes, SFrameSize exact,
                                bool freshOnly) const {
    SIpLatest latest;
    std::lock_guard<std::mutex> lock(m_mutex);
    latest.m_fresh = m_fresh;
    latest.m_sequence = m_sequence;
    if (!m_hasPicture)
        return latest;
    latest.m_size = m_frontSize;
    const bool fits = exact.Bytes() > 0 ? exact == m_frontSize : frameBytes >= m_frontSize.Bytes();
    if ((m_fresh || !freshOnly) && frame && fits) {
        std::memcpy(frame, m_front.data(), m_frontSize.Bytes());
        latest.m_hasPicture = true;
    }
    return latest;
}

bool CIpCameraWorker::HasBuffers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return IsOwnPictureSize(m_wanted) || !m_front.empty();
}

bool CIpCameraWorker::Fresh() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fresh;
}

SIpFetchResult CIpCameraWorker::LastResult() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastResult;
}

void CIpCameraWorker::Run() {
    SetThreadName("ipcam-fetch");
    SIpFetchOptions options = m_options;
    options.m_cancelFd = m_wakeFd;
    options.m_authCache = &m_authCache;
    options.m_nameLookup = &m_nameLookup;
    // Until the first picture, the camera may turn out to be a stream.
    options.m_detectStream = true;
    for (;;) {
        const CClock::MonoTime started = m_pause.Clock().Monotonic();
        SIpFetchResult result;
        // Asked of the camera itself: this worker is the running source a
        // one-picture fetch of the camera would come back to.
        SFrameSize size{0, 0};
        const bool ok = RequestIpPicture(m_settings, m_wanted, m_back, size, options, &result);
        if (ok)
            options.m_detectStream = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            if (ok) {
                m_front.swap(m_back);
                m_frontSize = size;
                m_hasPicture = true;
                ++m_sequence;
            }
            m_fresh = ok;
            m_lastResult = result;
        }
        if (m_onFetched) {
            // Nothing may leave this thread as an exception.
            try {
                m_onFetched(ok);
            } catch (...) {
            }
        }
        // A stream is not fetched picture by picture: its owner reads it.
        if (result.m_error == EIpFetchError::StreamAnswer)
            return;
        if (!m_pause.WaitUntil(started + std::chrono::milliseconds(m_intervalMs)))
            return;
    }
}
