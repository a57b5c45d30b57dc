#pragma once

// What the test's client programs share: connecting to the helper's socket and telling whether
// the helper served a request on it.

#include <cstring>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "shared/FanControlProtocol.h"

namespace pelorix::helper::testing {

inline int connectToHelper(const char* socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath, sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd;
}

// Sends a version query on fd and prints "served" when a reply comes back within 20 seconds,
// "refused" when the helper closes the connection or stays silent.
inline void reportWhetherServed(int fd) {
    const auto frame = shared::encodeRequest(shared::makeRequest(1, shared::FanControlMethod::version, {}));
    bool served = false;
    if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size())) {
        pollfd poller{fd, POLLIN, 0};
        char reply[shared::replyFrameSize];
        served = poll(&poller, 1, 20000) == 1 && recv(fd, reply, sizeof reply, MSG_WAITALL) == sizeof reply;
    }
    const std::string verdict = served ? "served\n" : "refused\n";
    [[maybe_unused]] const auto written = write(STDOUT_FILENO, verdict.data(), verdict.size());
}

}  // namespace pelorix::helper::testing
