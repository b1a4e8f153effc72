/*
 * Gathers a camera's alert delay for each kind and counts a slot's alert locks down once per
 * second.
 */
#include "app/AlertLocks.h"

#include "config/CameraData.h"

AlertDelays CameraAlertDelays(const CCameraData& camera) {
    return {camera.m_delayVideo, camera.m_delaySnapshot, camera.m_delaySound, camera.m_delayRunExe,
            camera.m_delayEmail, camera.m_delayFtp,      camera.m_delayUrl};
}

bool CountDownAlertLocks(std::array<int, kAlertKindCount>& lock,
                         std::array<int, kAlertKindCount>& age, const AlertDelays& delays) {
    bool anySet = false;
    for (int kind = 0; kind < kAlertKindCount; ++kind) {
        if (!lock[kind]) {
            continue;
        }
        anySet = true;
        age[kind] += 1;
        // If age starts at 0 and the delay is 2, the lock holds through ages 1 and 2 and is
        // released when age reaches 3.
        if (age[kind] > delays[kind]) {
            lock[kind] = 0;
        }
    }
    return anySet;
}
