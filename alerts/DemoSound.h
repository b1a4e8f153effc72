#pragma once

#include <cstddef>
#include <string>

// The demo alert sound that ships inside the program ("sysdata/demosnd.wav"
// in the source tree, made by sysdata/make-demosnd.py).
extern const unsigned char kDemoSoundWav[];
extern const std::size_t kDemoSoundWavSize;

// Writes the demo sound to the program folder's "sysdata/demosnd.wav" when
// that file is missing (a user's own file of that name is kept). Returns
// true when the file is there afterwards. Called once at start-up.
bool InstallDemoSound(const std::string& programFolder);
