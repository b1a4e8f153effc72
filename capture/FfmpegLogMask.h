#pragma once

// FFmpeg writes its own error lines to standard error, and some of them quote
// the URL it was given, which for a network camera holds the login. From the
// first call on, every FFmpeg line of the process has the login of any URL it
// quotes masked (StreamUrl.h). Safe to call more than once.
void InstallFfmpegLogMask();
