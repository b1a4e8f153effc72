#include "capture/FfmpegLogMask.h"

#include "capture/StreamUrl.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::mutex g_limitMutex;
CLogLineLimit g_limit;

void MaskingCallback(void* context, int level, const char* format, va_list args) {
    if (level > av_log_get_level()) {
        return;
    }
    // FFmpeg builds one line from several calls; whether this one starts a
    // line is the state it keeps between them, and a line held back is held
    // back whole.
    thread_local int printPrefix = 1;
    thread_local bool holding = false;
    const bool startsLine = printPrefix != 0;
    char line[2048];
    av_log_format_line2(context, level, format, args, line, sizeof line, &printPrefix);
    if (startsLine) {
        int held = 0;
        {
            std::lock_guard<std::mutex> lock(g_limitMutex);
            holding = !g_limit.Allow(SystemClock().Monotonic(), held);
        }
        if (held > 0) {
            std::fputs((HeldLinesText(held) + "\n").c_str(), stderr);
        }
    }
    if (holding) {
        return;
    }
    // Only quoted URLs are masked: "[rtsp @ 0x...]" is no login.
    const std::string text = line;
    std::fputs(text.find("://") == std::string::npos ? line : MaskCredentials(text).c_str(),
               stderr);
}

} // namespace

void InstallFfmpegLogMask() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(MaskingCallback); });
}

bool CLogLineLimit::Allow(CClock::MonoTime now, int& held) {
    held = 0;
    if (!m_started || now - m_windowStart >= kWindow) {
        m_started = true;
        m_windowStart = now;
        m_written = 0;
    }
    if (m_written >= kLinesPerWindow) {
        ++m_held;
        return false;
    }
    ++m_written;
    held = m_held;
    m_held = 0;
    return true;
}

std::string HeldLinesText(int held) {
    return "FFmpeg: " + std::to_string(held) + (held == 1 ? " more line" : " more lines") +
           " not shown (at most " + std::to_string(CLogLineLimit::kLinesPerWindow) +
           " are shown every " + std::to_string(CLogLineLimit::kWindow.count()) + " seconds)";
}
