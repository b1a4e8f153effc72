#pragma once

#include <atomic>
#include <string>

// The machine's sound output. Both calls play to the end and then return;
// they end early, as soon as they can, once `stop` becomes true. They return
// false when nothing could be played (no sound device, a file that is missing
// or not a WAV file).
class CSoundOutput {
public:
    virtual ~CSoundOutput() = default;
    virtual bool PlayWav(const std::string& file, const std::atomic<bool>& stop) = 0;
    // A sine tone of `hz` for `ms` milliseconds.
    virtual bool PlayTone(int hz, int ms, const std::atomic<bool>& stop) = 0;
};
