#pragma once

#include "base/Clock.h"

#include <chrono>
#include <string>

// FFmpeg writes its own error lines to standard error, and some of them quote
// the URL it was given, which for a network camera holds the login. From the
// first call on, every FFmpeg line of the process has the login of any URL it
// quotes masked (StreamUrl.h), and their number is limited (CLogLineLimit):
// a broken camera that is read again and again would otherwise fill the
// terminal or the journal. Safe to call more than once.
void InstallFfmpegLogMask();

// At most kLinesPerWindow lines per window of time; the lines held back are
// counted and told in one line before the next line that is let through.
class CLogLineLimit {
public:
    static constexpr int kLinesPerWindow = 20;
    static constexpr std::chrono::seconds kWindow{10};

    // Whether a line that begins at `now` may be written. When it may and
    // lines were held back since the last one written, `held` tells how many
    // (else 0).
    bool Allow(CClock::MonoTime now, int& held);

private:
    CClock::MonoTime m_windowStart{};
    bool m_started = false;
    int m_written = 0;
    int m_held = 0;
};

// "FFmpeg: N more lines not shown (...)", for `held` lines held back.
std::string HeldLinesText(int held);
