#pragma once

#include <cstddef>
#include <string>

// Writes `bytes` to `path` through a hidden temporary file in the same folder
// that is renamed into place once complete, so that readers (the web server,
// the file manager) see the old file or the whole new one, never part of it,
// and a full disk leaves no truncated file behind. Returns false, with the
// temporary file removed and `path` untouched, when any step fails.
bool WriteFileAtomically(const std::string& path, const void* bytes, std::size_t size);
