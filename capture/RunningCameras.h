#pragma once

#include "base/Frame.h"

#include <cstdint>
#include <string>

class CCaptureSource;

// The network cameras running in this process, JPEG and stream alike, by
// camera: a one-picture fetch of such a camera (a snapshot, a recording's
// frame) takes the running source's newest frame, with no wait for the
// network, no JPEG request a stream camera does not answer, and no second
// stream session, which many cameras limit.

// The key of a camera: its URL, login and port as the record holds them.
std::string RunningCameraKey(const std::string& url, const std::string& user,
                             const std::string& password, int port);

// A camera may run in more than one source at once (its live source and a
// settings preview): each is listed until it leaves.
void RegisterRunningCamera(const std::string& key, CCaptureSource* source);
// Returns once no grab of this source is running.
void UnregisterRunningCamera(const std::string& key, const CCaptureSource* source);

// The newest current frame of the camera's running source, stretched to size
// into frame (frame layout). False when no source of the camera runs or none
// has a current frame (a JPEG camera whose latest fetch failed has none).
bool GrabRunningCameraFrame(const std::string& key, std::uint8_t* frame, SFrameSize size);
