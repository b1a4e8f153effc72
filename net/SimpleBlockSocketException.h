#pragma once

#include <cstddef>
#include <exception>
#include <string>

// What a failing call of the blocking socket layer throws: a short operation
// name and the socket error number at the moment of the failure (0 when the
// call failed without one, as a time-out or a closed peer does).
class CSimpleBlockSocketException : public std::exception {
public:
    // The error number is taken from errno now.
    explicit CSimpleBlockSocketException(std::string operation);
    CSimpleBlockSocketException(std::string operation, int errorCode);

    const std::string& Operation() const { return m_operation; }
    int ErrorCode() const { return m_errorCode; }

    // "<operation>   Error Code No:#<code>", or "<operation> Error" when the
    // code is 0, cut to capacity - 1 characters and NUL-terminated.
    bool GetErrorMessage(char* buffer, std::size_t capacity) const;
    std::string ErrorMessage() const;
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_operation;
    int m_errorCode = 0;
    std::string m_message;
};
