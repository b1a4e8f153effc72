#include "capture/RunningCameras.h"

#include "capture/CaptureSource.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

struct SRegistry {
    std::mutex mutex;
    // In the order they registered: the longest running first.
    std::map<std::string, std::vector<CCaptureSource*>> sources;
};

SRegistry& Registry() {
    // Never destroyed: a preview still running on a thread of its own when
    // the program exits leaves the list after the statics are gone.
    static SRegistry* registry = new SRegistry;
    return *registry;
}

// Both frames are bottom row first, so scaling them as they lie keeps the
// picture upright.
bool Stretch(const std::vector<std::uint8_t>& src, SFrameSize from, std::uint8_t* dst,
             SFrameSize to) {
    if (from == to) {
        std::memcpy(dst, src.data(), to.Bytes());
        return true;
    }
    SwsContext* scaler =
        sws_getContext(from.width, from.height, AV_PIX_FMT_BGR24, to.width, to.height,
                       AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (scaler == nullptr) {
        return false;
    }
    const std::uint8_t* srcPlanes[4] = {src.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {from.width * 3, 0, 0, 0};
    std::uint8_t* dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
    const int dstStride[4] = {to.width * 3, 0, 0, 0};
    const int rows = sws_scale(scaler, srcPlanes, srcStride, 0, from.height, dstPlanes, dstStride);
    sws_freeContext(scaler);
    return rows > 0;
}

// Its newest frame at whatever size it has now.
bool GrabNewest(CCaptureSource& source, std::vector<std::uint8_t>& newest, SFrameSize& grabbed) {
    grabbed = source.Size();
    newest.resize(grabbed.Bytes());
    if (source.GrabFrameWithSize(newest.data(), newest.size(), grabbed) == 1) {
        return true;
    }
    // The source changed size since Size() was read: once more at the new one.
    newest.resize(grabbed.Bytes());
    return source.GrabFrameWithSize(newest.data(), newest.size(), grabbed) == 1;
}

} // namespace

std::string RunningCameraKey(const std::string& url, const std::string& user,
                             const std::string& password, int port) {
    return url + '\n' + user + '\n' + password + '\n' + std::to_string(port);
}

void RegisterRunningCamera(const std::string& key, CCaptureSource* source) {
    SRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    std::vector<CCaptureSource*>& sources = registry.sources[key];
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
        sources.push_back(source);
    }
}

void UnregisterRunningCamera(const std::string& key, const CCaptureSource* source) {
    SRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.sources.find(key);
    if (found == registry.sources.end()) {
        return;
    }
    std::erase(found->second, source);
    if (found->second.empty()) {
        registry.sources.erase(found);
    }
}

bool GrabRunningCameraFrame(const std::string& key, std::uint8_t* frame, SFrameSize size) {
    if (frame == nullptr || size.width < 1 || size.height < 1) {
        return false;
    }
    SRegistry& registry = Registry();
    // Held through the grab: no source can be closed under it.
    std::lock_guard lock(registry.mutex);
    const auto found = registry.sources.find(key);
    if (found == registry.sources.end()) {
        return false;
    }
    std::vector<std::uint8_t> newest;
    for (CCaptureSource* source : found->second) {
        SFrameSize grabbed;
        if (GrabNewest(*source, newest, grabbed)) {
            return Stretch(newest, grabbed, frame, size);
        }
    }
    return false;
}
