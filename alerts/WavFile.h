#pragma once

#include <cstdint>
#include <istream>

// The layout of a WAV file's samples, as far as playback needs it.
struct SWavFormat {
    bool isFloat = false; // IEEE float samples, else integer PCM
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;     // bytes per frame (one sample of every channel)
    uint64_t dataBytes = 0; // of the sample data, cut to what the file holds
};

// Reads the RIFF header and chunks up to the sample data and leaves `in` at
// its first byte. Accepts integer PCM of 8, 16, 24 or 32 bits and float of
// 32 or 64 bits, plain or in the extensible format, 1 to 8 channels. False
// for anything else, or a damaged or cut header.
bool ReadWavHeader(std::istream& in, SWavFormat& format);
