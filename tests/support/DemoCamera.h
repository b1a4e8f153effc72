#pragma once

// A webcam record bound to Demo Camera `scene` (1 to 4) as the device scan
// lists it; its alert settings are the record's defaults.
#include "config/CameraData.h"

#include <string>

inline CCameraData DemoCamera(const std::string& name, int scene) {
    CCameraData camera;
    camera.SetWebcam();
    camera.m_name = name;
    camera.m_deviceId = "demo://" + std::to_string(scene);
    camera.m_deviceDisplayName = "Demo Camera " + std::to_string(scene);
    camera.m_captureIndex = scene - 1;
    return camera;
}
