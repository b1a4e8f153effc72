#pragma once

#include <chrono>

// Tells whether a stream reader has fallen behind the camera: the stream's
// own clock (packet times) against the arrival time of its packets. A reader
// that decodes slower than the camera sends sees the gap grow; it should then
// drop frames, not queue them. The baseline is the smallest gap seen, and it
// drifts towards the current gap slowly, so a camera whose clock runs a little
// slow is not taken for a slow reader.
class CStreamLag {
public:
    using Seconds = std::chrono::duration<double>;

    // Behind when the gap exceeds `behindAt`; caught up again below `caughtUpAt`.
    explicit CStreamLag(Seconds behindAt = Seconds(1.0), Seconds caughtUpAt = Seconds(0.25));

    void Reset();
    // One packet: its stream time and the reader's time when it was read
    // (any steady origin). Returns true while the reader is behind.
    bool Update(Seconds streamTime, Seconds readTime);
    bool Behind() const { return m_behind; }
    Seconds Lag() const { return m_lag; }

private:
    const Seconds m_behindAt;
    const Seconds m_caughtUpAt;
    bool m_started = false;
    bool m_behind = false;
    Seconds m_baseline{0};
    Seconds m_lastRead{0};
    Seconds m_lag{0};
};
