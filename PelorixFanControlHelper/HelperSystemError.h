#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace pelorix::helper {

// A system call the helper's plumbing needs (sockets, epoll, timers, signals) failed.
class HelperSystemError : public std::runtime_error {
public:
    HelperSystemError(const std::string& call, int errnoCode)
        : std::runtime_error(call + ": " + std::strerror(errnoCode)), errnoCode_(errnoCode) {}

    int errnoCode() const { return errnoCode_; }

private:
    int errnoCode_;
};

// Passes a system call's non-negative result through; throws with errno when it is negative.
inline int checkedSystemCall(int result, const char* call) {
    if (result < 0) throw HelperSystemError(call, errno);
    return result;
}

// Adds fd to an epoll set for readability; throws HelperSystemError.
void watchReadable(int epollFD, int fd);

}  // namespace pelorix::helper
