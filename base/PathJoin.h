#pragma once

#include <string>
#include <string_view>

// Joins a folder and a name with one "/", never doubling it. An empty folder
// gives the name alone.
inline std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}
