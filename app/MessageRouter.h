#pragma once

#include <cstdint>
#include <functional>
#include <map>

// The controller's command messages, each routed to the handler of the
// component that owns it. Components add their own routes, so the controller
// does not grow a branch for every subsystem's messages.
class CMessageRouter {
public:
    using Handler = std::function<long(intptr_t wParam, intptr_t lParam)>;

    // Gives `message` to `handler`. A message has one owner: a second route
    // for it is refused (false) and the first one stays.
    bool Add(unsigned message, Handler handler);
    bool Handles(unsigned message) const;
    // Runs the message's handler and returns its result; a message no
    // component owns (yet) is ignored and returns 0.
    long Route(unsigned message, intptr_t wParam, intptr_t lParam) const;

private:
    std::map<unsigned, Handler> m_routes;
};
