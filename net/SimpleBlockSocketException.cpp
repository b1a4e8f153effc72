/*
 * Builds the text of a socket-layer exception from the operation name and error code once, at
 * construction, and keeps it so what() can return it without building anything; GetErrorMessage
 * instead formats a fresh copy into a caller's buffer.
 */
#include "net/SimpleBlockSocketException.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// errno is read as this constructor runs, so the exception must be built right after the failing
// call, before another call can change errno.
CSimpleBlockSocketException::CSimpleBlockSocketException(std::string operation)
    : CSimpleBlockSocketException(std::move(operation), errno) {}

CSimpleBlockSocketException::CSimpleBlockSocketException(std::string operation, int errorCode)
    : m_operation(std::move(operation)), m_errorCode(errorCode) {
    m_message = ErrorMessage();
}

std::string CSimpleBlockSocketException::ErrorMessage() const {
    // The work area of the message is 200 bytes, as long operation names are
    // cut there too.
    char text[200];
    if (m_errorCode != 0) {
        std::snprintf(text, sizeof text, "%s   Error Code No:#%d", m_operation.c_str(),
                      m_errorCode);
    } else {
        std::snprintf(text, sizeof text, "%s Error", m_operation.c_str());
    }
    return text;
}

bool CSimpleBlockSocketException::GetErrorMessage(char* buffer, std::size_t capacity) const {
    if (buffer == nullptr || capacity == 0) {
        return true;
    }
    const std::string text = ErrorMessage();
    // One byte is kept for the NUL, so a capacity of 1 gives an empty string; a null buffer or
    // zero capacity writes nothing and still answers true.
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return true;
}
