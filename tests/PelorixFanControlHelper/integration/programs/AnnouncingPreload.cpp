// A library the test injects with LD_PRELOAD into the stand-in application: code of the user's
// choosing running inside the installed program. It only announces itself.
#include <unistd.h>

__attribute__((constructor)) static void announcePreload() {
    const char text[] = "preloaded\n";
    [[maybe_unused]] const auto written = write(STDOUT_FILENO, text, sizeof text - 1);
}
