#include "capture/FfmpegLogMask.h"

#include "capture/StreamUrl.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace {

void MaskingCallback(void* context, int level, const char* format, va_list args) {
    if (level > av_log_get_level()) {
        return;
    }
    // FFmpeg builds one line from several calls; whether this one starts a
    // line is the state it keeps between them.
    thread_local int printPrefix = 1;
    char line[2048];
    av_log_format_line2(context, level, format, args, line, sizeof line, &printPrefix);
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
