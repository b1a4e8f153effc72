#pragma once

class CDeviceFrames;

// What the dispatcher asks of the controller about a slot; the controller
// owns the slot table, the alert switches and the devices.
class CDispatchSlots {
public:
    virtual ~CDispatchSlots() = default;
    // The slot's alert services are on.
    virtual bool IsAlertOn(int slot) const = 0;
    // The camera index shown in the slot, -1 for an empty slot.
    virtual int CameraAt(int slot) const = 0;
};

// The frames of the slot's camera, as the detector works on them.
class CDispatchFrames {
public:
    virtual ~CDispatchFrames() = default;
    // The detector buffers of the camera's device; null when it has none.
    virtual CDeviceFrames* DetectorFrames(int slot) = 0;
    // Puts the camera's newest whole frame into the detector's current frame
    // (a network camera fetches one). False when there is none to take.
    virtual bool TakeCurrentFrame(int slot) = 0;
    // The camera's source lost its input: its last picture is frozen.
    virtual bool IsCameraLost(int slot) const = 0;
};
