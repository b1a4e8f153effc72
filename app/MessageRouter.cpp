/*
 * Keeps one handler per message number in an ordered map: Add refuses empty handlers and second
 * owners, and Route calls the owner or returns 0.
 */
#include "app/MessageRouter.h"

bool CMessageRouter::Add(unsigned message, Handler handler) {
    if (!handler) {
        return false;
    }
    return m_routes.emplace(message, std::move(handler)).second;
}

bool CMessageRouter::Handles(unsigned message) const {
    return m_routes.count(message) != 0;
}

long CMessageRouter::Route(unsigned message, intptr_t wParam, intptr_t lParam) const {
    auto it = m_routes.find(message);
    return it == m_routes.end() ? 0 : it->second(wParam, lParam);
}
