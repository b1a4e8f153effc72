#include "base/ThreadName.h"

#include <pthread.h>

void SetThreadName(std::string_view name) {
    const std::string cut(name.substr(0, kThreadNameMax));
    // Fails only for a name that is too long, which the cut rules out.
    pthread_setname_np(pthread_self(), cut.c_str());
}

std::string CurrentThreadName() {
    char name[kThreadNameMax + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) {
        return {};
    }
    return name;
}
