#pragma once

#include <cstdint>

// How a worker thread in a lower folder reports back to the controller: it
// posts one of the controller's numbered messages, which the controller's loop
// handles on its own thread. Post must be safe from any thread.
class CMessagePoster {
public:
    virtual ~CMessagePoster() = default;
    virtual void Post(unsigned message, intptr_t wParam = 0, intptr_t lParam = 0) = 0;
};
