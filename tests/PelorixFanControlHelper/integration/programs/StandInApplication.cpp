// Stands in for the installed application in the helper's peer-check tests. The test copies it
// to a root-owned folder and names that copy as the program the helper serves.
//   client <socket>  connects, asks for the version and prints "served" or "refused"
//   wait             does nothing until it is killed (at most a minute)
//   flood <socket> <write>  connects and hangs up without end (at most a minute); with write "1"
//                    it writes a byte first, so the helper must check the connection rather than
//                    find it abandoned
#include <string_view>

#include <unistd.h>

#include "tests/PelorixFanControlHelper/integration/programs/ClientProgramSupport.h"

int main(int argc, char** argv) {
    using namespace pelorix::helper::testing;
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "client" && argc == 3) {
        const int fd = connectToHelper(argv[2]);
        if (fd < 0) return 2;
        reportWhetherServed(fd);
        return 0;
    }
    if (mode == "flood" && argc == 4) {
        alarm(60);
        const bool writeFirst = std::string_view(argv[3]) == "1";
        for (;;) {
            const int fd = connectToHelper(argv[2]);
            const char byte = 0;
            if (fd >= 0 && writeFirst) [[maybe_unused]]
                const auto sent = send(fd, &byte, 1, MSG_NOSIGNAL);
            close(fd);
        }
    }
    if (mode == "wait") {
        alarm(60);
        for (;;) pause();
    }
    return 64;
}
