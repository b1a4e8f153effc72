#pragma once

#include <chrono>
#include <string>

// `vigilo --check-camera`: one look at a network camera without a window, so
// that a camera set up with vigilo-config (a service's cameras) can be tried
// before the program relies on it. Reads the settings, never writes them, and
// takes no instance lock: a running Vigilo is not disturbed.
struct SCameraCheck {
    // 0: a picture came; 1: the settings cannot be read; 2: no such network
    // camera; 3: the camera gave no picture (the text says why).
    int m_exitCode = 0;
    std::string m_text; // one line, login masked
};

// `which` is a stored camera's number (1 = the first of the camera table) or
// a camera URL; a picture is written as a JPEG to `saveTo` unless it is "".
SCameraCheck CheckCamera(const std::string& programFolder, const std::string& which,
                         const std::string& saveTo,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));
