#pragma once

#include "config/MaskImage.h"

#include <iosfwd>
#include <string>
#include <vector>

// vigilo-config's commands for a camera's detection mask and light-switch
// guard, kept in masks/ beside the settings file:
//   mask set FILE CAMERA IMAGE   IMAGE a PGM or PNG; black is ignored
//   mask clear FILE CAMERA
//   lightswitch FILE CAMERA PERCENT   0 turns the guard off
// CAMERA is the camera's number in FILE's camera table, counted from 1.
class CMaskCommands {
public:
    // True when `args` is one of these commands (then `exitCode` is set).
    static bool Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    int& exitCode);

    // An image file's bytes as a mask: a PGM, or a PNG (any colour type,
    // taken as grey). False with the reason for anything else.
    static bool DecodeImage(const std::string& bytes, SMaskImage& image, std::string& error);
};
