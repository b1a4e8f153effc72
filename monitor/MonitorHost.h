#pragma once

#include <string>

// What remote video monitoring needs from the controller that owns it: the
// slots' cameras, the picture writer, the picture timer, the user's message
// box and the event log. The controller's monitoring component implements
// it; everything is called on the controller's thread.
class CMonitorHost {
public:
    virtual ~CMonitorHost() = default;

    // The camera index the slot shows, -1 for an empty slot.
    virtual int CameraAt(int slot) const = 0;
    // The view slot the user works with.
    virtual int CurrentSlot() const = 0;
    // Writes the slot's current picture as a JPEG file at `path` (the
    // snapshot writer, full quality) and, from the same picture, the live
    // streams' lighter JPEG at `streamQuality` into `stream` (left empty by a
    // writer that makes none); false when there is no picture.
    virtual bool WritePicture(int slot, const std::string& path, int streamQuality,
                              std::string& stream) = 0;
    // Timer 1006, posting 2216 every `periodMs`.
    virtual void StartPictureTimer(long long periodMs) = 0;
    virtual void StopPictureTimer() = 0;
    // A message box titled "Corvane Webcam Message" with the information icon.
    virtual void ShowMessage(const std::string& text) = 0;
    // One event log line, source "Local".
    virtual void Log(const std::string& text) = 0;
    // After an automatic start or stop: the views show the new state.
    virtual void RefreshDisplay() = 0;
};
