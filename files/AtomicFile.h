#pragma once

#include <cstddef>
#include <string>

// Writes `bytes` to `path` through a hidden temporary file in the same folder
// that is renamed into place once complete, so that readers (the web server,
// the file manager) see the old file or the whole new one, never part of it,
// and a full disk leaves no truncated file behind. Returns false, with the
// temporary file removed and `path` untouched, when any step fails.
bool WriteFileAtomically(const std::string& path, const void* bytes, std::size_t size);

// Copies `from` over `to` through a temporary file and a rename, so a reader
// of `to` sees the old file or the whole copy. False when `from` is not a
// regular file or a step fails; `to` is then untouched.
bool ReplaceFileWithCopy(const std::string& from, const std::string& to);
