#include "PelorixFanControlHelper/HelperListener.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "PelorixFanControlHelper/HelperSystemError.h"

namespace pelorix::helper {
namespace {

// The socket unit's Backlog=, so a bound socket queues as many connections as an activated one.
constexpr int listenBacklog = PELORIX_HELPER_SOCKET_BACKLOG;

long environmentNumber(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr) return -1;
    long value = -1;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc{} && end == view.data() + view.size() ? value : -1;
}

bool isSocketActivated() {
    return environmentNumber("LISTEN_PID") == static_cast<long>(getpid()) && environmentNumber("LISTEN_FDS") >= 1;
}

int bindSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw HelperSystemError("bind " + path, ENAMETOOLONG);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // A socket left behind by an earlier run is replaced; anything else at the path is not ours
    // to remove.
    struct stat existing {};
    if (lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) throw HelperSystemError("bind " + path, EEXIST);
        unlink(path.c_str());
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw HelperSystemError("socket", errno);
    // Anyone may connect: the peer check on every connection decides who is served.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0666) != 0 ||
        listen(fd, listenBacklog) != 0) {
        const int error = errno;
        close(fd);
        throw HelperSystemError("listen " + path, error);
    }
    return fd;
}

}  // namespace

int acquireListeningSocket(const std::string& path) {
    if (!isSocketActivated()) return bindSocket(path);
    // Children must not believe the descriptors are theirs.
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_FDNAMES");
    if (fcntl(socketActivationFD, F_SETFD, FD_CLOEXEC) != 0) throw HelperSystemError("fcntl", errno);
    return socketActivationFD;
}

}  // namespace pelorix::helper
