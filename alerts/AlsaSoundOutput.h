#pragma once

#include "alerts/SoundOutput.h"

// ALSA's default playback device. Opening it never waits for a busy device,
// and ALSA's own error messages are kept off standard error: a machine
// without sound is normal for a surveillance server.
class CAlsaSoundOutput : public CSoundOutput {
public:
    CAlsaSoundOutput();
    bool PlayWav(const std::string& file, const std::atomic<bool>& stop) override;
    bool PlayTone(int hz, int ms, const std::atomic<bool>& stop) override;
};
