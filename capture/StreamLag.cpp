#include "capture/StreamLag.h"

#include <algorithm>

namespace {

// How fast the baseline follows a growing gap, in seconds per second: far
// below the growth of a reader that is really too slow (tenths of a second
// per second), far above the drift of a camera's clock.
constexpr double kBaselineDrift = 0.01;
// A jump in the stream's clock (a camera restarting its counter) this large
// starts the measure afresh.
constexpr double kClockJump = 10.0;

} // namespace

CStreamLag::CStreamLag(Seconds behindAt, Seconds caughtUpAt)
    : m_behindAt(behindAt), m_caughtUpAt(caughtUpAt) {}

void CStreamLag::Reset() {
    m_started = false;
    m_behind = false;
    m_lag = Seconds(0);
}

bool CStreamLag::Update(Seconds streamTime, Seconds readTime) {
    const Seconds gap = readTime - streamTime;
    if (!m_started || (gap - m_baseline).count() > kClockJump ||
        (m_baseline - gap).count() > kClockJump) {
        m_started = true;
        m_baseline = gap;
        m_lastRead = readTime;
        m_behind = false;
        m_lag = Seconds(0);
        return false;
    }
    const Seconds elapsed = readTime - m_lastRead;
    m_lastRead = readTime;
    if (gap < m_baseline) {
        m_baseline = gap;
    } else if (elapsed.count() > 0) {
        m_baseline = std::min(gap, m_baseline + elapsed * kBaselineDrift);
    }
    m_lag = gap - m_baseline;
    if (m_behind) {
        m_behind = m_lag >= m_caughtUpAt;
    } else {
        m_behind = m_lag > m_behindAt;
    }
    return m_behind;
}
