#pragma once

#include "media/RecordFrameSource.h"
#include "net/HttpAuth.h"

#include <map>
#include <mutex>
#include <string>

class CDeviceSet;

// The recorder's frames: a local camera's from its device's current-frame
// buffer (filled by the display clock), a network camera's from its running
// source's newest picture, or when it has none fetched from the camera on the
// recording clock's thread with short time-outs.
class CDeviceRecordFrames : public CRecordFrameSource {
public:
    explicit CDeviceRecordFrames(const CDeviceSet& devices);

    SFrameSize FrameSize(const CCameraData& camera) const override;
    bool CopyFrame(const CCameraData& camera, std::vector<uint8_t>& frame,
                   SFrameSize& size) override;

    // The time-outs of one network camera fetch: a camera that does not
    // answer holds the other slots' frames up at most this long.
    static constexpr int kFetchTimeoutMs = 1000;

private:
    bool FetchNetworkFrame(const CCameraData& camera, std::vector<uint8_t>& frame,
                           SFrameSize& size);

    const CDeviceSet& m_devices;
    // The cameras' login challenges, by URL; only the recording clock uses them.
    std::mutex m_authMutex;
    std::map<std::string, CHttpAuthCache> m_auth;
};
