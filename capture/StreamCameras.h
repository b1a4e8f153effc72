#pragma once

#include "base/Frame.h"

#include <cstdint>
#include <string>

class CCaptureSource;

// The stream cameras open in this process, by camera: a one-picture fetch of
// such a camera (a snapshot, a recording's frame) takes the running stream's
// newest frame instead of a JPEG request the camera does not answer, and
// without a second stream session, which many cameras limit.

// The key of a camera: its URL, login and port as the record holds them.
std::string StreamCameraKey(const std::string& url, const std::string& user,
                            const std::string& password, int port);

void RegisterStreamCamera(const std::string& key, CCaptureSource* source);
// Returns once no grab of this source is running.
void UnregisterStreamCamera(const std::string& key, const CCaptureSource* source);

// The newest frame of the camera's running stream, stretched to size into
// frame (frame layout). False when no stream of the camera is open or it has
// no current frame.
bool GrabStreamCameraFrame(const std::string& key, std::uint8_t* frame, SFrameSize size);
