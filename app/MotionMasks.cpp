/*
 * Caches each camera's detection mask and light-switch percentage under the camera's file
 * identity, and reloads either one when its file stamp changes. Mask, LightSwitch and Follow all
 * pass through Current, which checks both files on every call. Store writes the files and drops
 * the entry, so the next call reads them back.
 */
#include "app/MotionMasks.h"

#include "config/CameraData.h"
#include "detect/DeviceFrames.h"

#include <sys/stat.h>

namespace {

// The file's change time and size folded into one stamp; 0 when it is missing.
int64_t FileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    // The stamp adds the change time in nanoseconds, the size and seven times the inode, so a
    // resize or a replaced file also shifts it; 0 is kept for a missing file.
    return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec + st.st_size +
           static_cast<int64_t>(st.st_ino) * 7;
}

} // namespace

CMotionMasks::CMotionMasks(std::string programFolder, LogFn log)
    : m_files(std::move(programFolder)), m_log(std::move(log)) {}

CMotionMasks::SEntry& CMotionMasks::Current(const CCameraData& camera) {
    // A new entry's stamps start at -1, which differs from both 0 and a real stamp, so the first
    // call reads both files.
    SEntry& entry = m_entries[CCameraMaskFiles::Identity(camera)];
    const int64_t maskStamp = FileStamp(m_files.MaskPath(camera));
    if (maskStamp != entry.maskStamp) {
        entry.maskStamp = maskStamp;
        entry.mask.reset();
        if (maskStamp != 0) {
            auto image = std::make_shared<SMaskImage>();
            std::string error;
            if (m_files.LoadMask(camera, *image, error)) {
                // A mask that loads but is not valid is dropped without a log line; a failed load
                // is logged once per stamp change.
                if (image->IsValid())
                    entry.mask = std::move(image);
            } else if (m_log) {
                m_log("[Motion Detection] " + camera.m_name +
                      "-the detection mask is not used: " + error);
            }
        }
    }
    const int64_t lightStamp = FileStamp(m_files.LightSwitchPath(camera));
    if (lightStamp != entry.lightStamp) {
        entry.lightStamp = lightStamp;
        entry.lightSwitch = lightStamp == 0 ? 0 : m_files.LoadLightSwitch(camera);
    }
    return entry;
}

std::shared_ptr<const SMaskImage> CMotionMasks::Mask(const CCameraData& camera) {
    return Current(camera).mask;
}

int CMotionMasks::LightSwitch(const CCameraData& camera) {
    return Current(camera).lightSwitch;
}

void CMotionMasks::Follow(const CCameraData& camera, CDeviceFrames& frames) {
    const SEntry& entry = Current(camera);
    frames.Mask().SetImage(entry.mask);
    frames.m_lightSwitchPercent = entry.lightSwitch;
}

std::string CMotionMasks::Store(const CCameraData& camera, const SMaskImage* mask,
                                int lightSwitch) {
    std::string error;
    // A null mask, or one that ignores nothing, clears the file; the guard is written only after
    // the mask step succeeds.
    const bool stored = mask != nullptr && mask->IgnoresAny()
                            ? m_files.StoreMask(camera, *mask, error)
                            : m_files.ClearMask(camera, error);
    if (!stored || !m_files.StoreLightSwitch(camera, lightSwitch, error))
        return error;
    // Read back at once: the detector and the views follow on their next picture.
    m_entries.erase(CCameraMaskFiles::Identity(camera));
    return "";
}
