#pragma once

#include "config/MaskImage.h"

#include <string>

class CCameraData;

// Where a camera's detection mask and light-switch guard are kept: the
// settings file's format is fixed, so they live beside it, in "masks/" in
// the settings file's folder, as files named by the camera's identity:
//   masks/cam-<16 hex digits>.pgm        the mask, a binary PGM of 0 and 255
//   masks/cam-<16 hex digits>.lightswitch the guard's percentage, as text
// A missing file means no mask, or the guard off.
class CCameraMaskFiles {
public:
    static constexpr const char* kFolderName = "masks";
    // Frame sides past this are not a camera's: a file that claims them is refused.
    static constexpr int kMaxSide = 16384;

    // `programFolder` is the folder of the settings file.
    explicit CCameraMaskFiles(std::string programFolder);

    // A name that follows the camera through renames and reorders: a hash of
    // when it was created, its kind and what it is opened with (the device
    // id of a capture device, the URL of a network camera). None of those
    // can be changed without making it another picture.
    static std::string Identity(const CCameraData& camera);

    std::string Folder() const;
    std::string MaskPath(const CCameraData& camera) const;
    std::string LightSwitchPath(const CCameraData& camera) const;

    // False with `error` set when the file is there but unreadable or not a
    // mask; a missing file is no mask (true, `image` left invalid).
    bool LoadMask(const CCameraData& camera, SMaskImage& image, std::string& error) const;
    // Replaces the mask file as a whole or not at all; an image that ignores
    // nothing removes it.
    bool StoreMask(const CCameraData& camera, const SMaskImage& image, std::string& error) const;
    bool ClearMask(const CCameraData& camera, std::string& error) const;

    // 0 (off) when there is no file or it holds no percentage from 0 to 100.
    int LoadLightSwitch(const CCameraData& camera) const;
    // 0 removes the file.
    bool StoreLightSwitch(const CCameraData& camera, int percent, std::string& error) const;

    // PGM (binary P5 or plain P2, 8 or 16 bits) to a mask: pixels darker than
    // half the maximum are ignored. False with a reason for anything else.
    static bool ParsePgm(const std::string& bytes, SMaskImage& image, std::string& error);
    static std::string WritePgm(const SMaskImage& image);

private:
    std::string m_programFolder;
};
