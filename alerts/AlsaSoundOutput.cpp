/*
 * Plays alert sounds on ALSA's default device. PlayWav streams a WAV file's sample data and
 * PlayTone synthesises a faded 16-bit mono sine. Both hand Play a callback that fills one chunk at
 * a time. Play opens the device and writes chunks until the callback returns 0 or `stop` is set,
 * then drains or drops what is queued. The constructor installs a silent ALSA error handler.
 */
#include "alerts/AlsaSoundOutput.h"
#include "alerts/WavFile.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <cstdarg>
#include <fstream>
#include <functional>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

constexpr int kToneRate = 44100;
constexpr unsigned kLatencyUs = 200000;
constexpr std::size_t kChunkFrames = 2048;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_format_t AlsaFormatOf(const SWavFormat& f) {
    // Float data is 64-bit or 32-bit by its width. Integer widths other than 8, 16 and 24 fall to
    // signed 32-bit, and only 8-bit samples are unsigned, as in WAV files.
    if (f.isFloat)
        return f.bitsPerSample == 64 ? SND_PCM_FORMAT_FLOAT64_LE : SND_PCM_FORMAT_FLOAT_LE;
    switch (f.bitsPerSample) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    default:
        return SND_PCM_FORMAT_S32_LE;
    }
}

// Opens the default device for the format and feeds it chunks from `next`
// (frames written into the buffer; 0 at the end) until the end or `stop`.
bool Play(snd_pcm_format_t format, int channels, int rate, int frameBytes,
          const std::function<std::size_t(char* buffer, std::size_t maxFrames)>& next,
          const std::atomic<bool>& stop) {
    snd_pcm_t* pcm = nullptr;
    // Opened non-blocking so a busy device fails at once instead of waiting. It is then switched
    // back to blocking, so that snd_pcm_writei waits for room in the buffer.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return false;
    bool ok = snd_pcm_nonblock(pcm, 0) == 0 &&
              snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED,
                                 static_cast<unsigned>(channels), static_cast<unsigned>(rate), 1,
                                 kLatencyUs) == 0;
    // One chunk of frames: for 16-bit stereo (4 bytes a frame) this is 2048 × 4 = 8192 bytes.
    std::vector<char> buffer(kChunkFrames * static_cast<std::size_t>(frameBytes));
    while (ok && !stop.load()) {
        const std::size_t frames = next(buffer.data(), kChunkFrames);
        if (frames == 0)
            break;
        const char* data = buffer.data();
        std::size_t left = frames;
        while (left > 0 && !stop.load()) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm, data, left);
            if (written < 0)
                written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
            if (written < 0) {
                ok = false;
                break;
            }
            // A short write moves past only the frames written, and the inner loop writes the
            // rest.
            data += static_cast<std::size_t>(written) * static_cast<std::size_t>(frameBytes);
            left -= static_cast<std::size_t>(written);
        }
    }
    // On stop, the queued audio is discarded so the sound ends at once. Otherwise drain waits
    // until it has played out.
    if (stop.load())
        snd_pcm_drop(pcm);
    else if (ok)
        snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return ok;
}

} // namespace

CAlsaSoundOutput::CAlsaSoundOutput() {
    static std::once_flag once;
    // The error handler is global to the library, so it is set once however many outputs are
    // built.
    std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
}

bool CAlsaSoundOutput::PlayWav(const std::string& file, const std::atomic<bool>& stop) {
    std::ifstream in(file, std::ios::binary);
    SWavFormat format;
    if (!in || !ReadWavHeader(in, format))
        return false;
    uint64_t left = format.dataBytes;
    const auto next = [&](char* buffer, std::size_t maxFrames) -> std::size_t {
        // Reads whole frames only, up to the data bytes still left, so anything after the data
        // chunk is never played. A short read yields got / blockAlign frames, rounded down.
        const uint64_t want =
            std::min<uint64_t>(left, maxFrames * static_cast<uint64_t>(format.blockAlign));
        in.read(buffer, static_cast<std::streamsize>(want));
        const auto got = static_cast<uint64_t>(in.gcount());
        left -= got;
        return static_cast<std::size_t>(got / static_cast<uint64_t>(format.blockAlign));
    };
    return Play(AlsaFormatOf(format), format.channels, format.sampleRate, format.blockAlign, next,
                stop);
}

bool CAlsaSoundOutput::PlayTone(int hz, int ms, const std::atomic<bool>& stop) {
    // Frames in the tone: 500 ms gives 44100 × 500 / 1000 = 22050.
    const std::size_t total =
        static_cast<std::size_t>(kToneRate) * static_cast<std::size_t>(ms) / 1000;
    const std::size_t fade = kToneRate / 200; // 5 ms ramps: no clicks
    std::size_t done = 0;
    const auto next = [&](char* buffer, std::size_t maxFrames) -> std::size_t {
        auto* samples = reinterpret_cast<int16_t*>(buffer);
        std::size_t count = 0;
        for (; count < maxFrames && done < total; ++count, ++done) {
            // The gain rises over the first 220 frames and falls over the last 220. At done = 110
            // it is 0.5, giving a peak of 6000 out of 16-bit range.
            const double ramp = std::min(
                {1.0, static_cast<double>(done) / fade, static_cast<double>(total - done) / fade});
            const double t = static_cast<double>(done) / kToneRate;
            samples[count] =
                static_cast<int16_t>(12000.0 * ramp * std::sin(2 * std::numbers::pi * hz * t));
        }
        return count;
    };
    return Play(SND_PCM_FORMAT_S16_LE, 1, kToneRate, 2, next, stop);
}
