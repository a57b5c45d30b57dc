// A local user's attempt to borrow the installed application's identity: connect to the helper
// first, then turn this very process (the pid the kernel recorded for the connection) into the
// installed application, while a child that inherited the socket does the talking.
//   connect-then-exec <socket> <installed program>
// The child prints "exec landed" once the exec happened, then "served" or "refused".
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "tests/PelorixFanControlHelper/integration/programs/ClientProgramSupport.h"

int main(int argc, char** argv) {
    using namespace pelorix::helper::testing;
    if (argc != 3) return 64;
    const int fd = connectToHelper(argv[1]);
    int execSignal[2];
    if (fd < 0 || pipe2(execSignal, O_CLOEXEC) != 0) return 2;

    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        close(execSignal[1]);
        // The write end closes when the parent's exec succeeds (or the parent dies).
        char ignored;
        while (read(execSignal[0], &ignored, 1) > 0) {
        }
        const char landed[] = "exec landed\n";
        [[maybe_unused]] const auto written = write(STDOUT_FILENO, landed, sizeof landed - 1);
        reportWhetherServed(fd);
        _exit(0);
    }
    close(execSignal[0]);
    execl(argv[2], argv[2], "wait", static_cast<char*>(nullptr));
    return 127;
}
