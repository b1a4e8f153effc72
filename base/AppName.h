#pragma once

// The application's display name: the window title, the start and exit log
// lines, the single-instance message and the start-with-system entry.
inline constexpr const char* kAppName = "Vigilo";

// The title of every message box the program shows.
inline constexpr const char* kMessageBoxTitle = "Corvane Webcam Message";
