/*
 * Writes the embedded demo WAV only when nothing exists at its path. A failed folder creation is
 * not checked on its own; it shows up in WriteFileAtomically's result.
 */
#include "alerts/DemoSound.h"

#include "base/PathJoin.h"
#include "files/AtomicFile.h"

#include <filesystem>
#include <system_error>

bool InstallDemoSound(const std::string& programFolder) {
    const std::string folder = JoinPath(programFolder, "sysdata");
    const std::string path = JoinPath(folder, "demosnd.wav");
    std::error_code error;
    if (std::filesystem::exists(path, error))
        return true;
    std::filesystem::create_directories(folder, error);
    return WriteFileAtomically(path, kDemoSoundWav, kDemoSoundWavSize);
}
