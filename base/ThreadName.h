#pragma once

#include <string>
#include <string_view>

// The kernel keeps at most this many characters of a thread's name.
constexpr std::size_t kThreadNameMax = 15;

// Names the calling thread after its job (and camera), e.g. "cam3-decode",
// so that `top -H` and `perf` tell the threads apart. Longer names are cut
// to kThreadNameMax characters.
void SetThreadName(std::string_view name);

// The calling thread's name, as the kernel reports it.
std::string CurrentThreadName();
