#include "monitor/WebFiles.h"

#include "base/Limits.h"
#include "base/PathJoin.h"
#include "config/RemoteMonitorData.h"
#include "files/AtomicFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string PageTemplateName(int monitoredSlots, int browserWay) {
    const int cameras = std::clamp(monitoredSlots, 1, kSlotCount);
    const int way = browserWay < 1 || browserWay > 6 ? 1 : browserWay;
    return "camera" + std::to_string(cameras) + "-" + std::to_string(way) + ".htm";
}

bool WriteWebFiles(const std::string& programFolder, const CRemoteMonitorData& settings,
                   int monitoredSlots) {
    const std::string templates = JoinPath(programFolder, "sysdata");
    const std::string& home = settings.m_homeDir;
    if (!ReplaceFileWithCopy(
            JoinPath(templates, PageTemplateName(monitoredSlots, settings.m_browserWay)),
            JoinPath(home, "default.htm"))) {
        return false;
    }
    if (settings.m_authEnabled == 1) {
        for (const char* page : {"auth_first.htm", "auth_again.htm"}) {
            if (!ReplaceFileWithCopy(JoinPath(templates, page), JoinPath(home, page))) {
                return false;
            }
        }
    }
    return true;
}
