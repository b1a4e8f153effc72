#pragma once

#include "config/CameraMaskFiles.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class CCameraData;
class CDeviceFrames;

// The cameras' detection masks and light-switch guards as the running
// program uses them: read from masks/ beside the settings file, kept while
// their files do not change (a mask written by vigilo-config is followed
// within a tick), and written by the motion page's "OK" or "Apply".
class CMotionMasks {
public:
    using LogFn = std::function<void(const std::string& text)>;

    CMotionMasks(std::string programFolder, LogFn log);

    // The camera's mask, or null when it has none (or its file is refused,
    // which is logged once per change of the file).
    std::shared_ptr<const SMaskImage> Mask(const CCameraData& camera);
    // The guard's percentage, 0 when off.
    int LightSwitch(const CCameraData& camera);

    // Gives the detector's frames of the camera its mask and guard.
    void Follow(const CCameraData& camera, CDeviceFrames& frames);

    // Writes the camera's mask (null or one that ignores nothing removes it)
    // and guard. "" when done, else what went wrong.
    std::string Store(const CCameraData& camera, const SMaskImage* mask, int lightSwitch);

    const CCameraMaskFiles& Files() const { return m_files; }

private:
    struct SEntry {
        int64_t maskStamp = -1; // file change time in ns; 0 when there is no file
        int64_t lightStamp = -1;
        std::shared_ptr<const SMaskImage> mask;
        int lightSwitch = 0;
    };
    SEntry& Current(const CCameraData& camera);

    CCameraMaskFiles m_files;
    LogFn m_log;
    std::map<std::string, SEntry> m_entries;
};
