/*
 * Ends a child process by polling after a termination request, with a forced kill as the fallback;
 * on return it has ended and been reaped.
 */
#include "platform/readers/GracefulChildStop.h"

namespace pelorix::platform {

void stopChildGracefully(ChildProcessControl& child, const Clock& clock) {
    if (child.hasExited()) return;
    child.requestTermination();
    const auto requestedAt = clock.now();
    while (!child.hasExited()) {
        if (clock.now() - requestedAt >= childTerminationGrace) {
            child.killAndReap();
            return;
        }
        child.pause(childExitPollInterval);
    }
}

}  // namespace pelorix::platform
