#include "PelorixFanControlHelper/HelperSystemError.h"

#include <sys/epoll.h>

namespace pelorix::helper {

void watchReadable(int epollFD, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    checkedSystemCall(epoll_ctl(epollFD, EPOLL_CTL_ADD, fd, &event), "epoll_ctl");
}

}  // namespace pelorix::helper
