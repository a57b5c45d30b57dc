#include "platform/FreedMemory.h"

#include <malloc.h>

namespace pelorix::platform {

void returnFreedMemoryToTheSystem() {
    // 0: keep no pad at the top of the heap; glibc also releases whole free pages inside it.
    (void)malloc_trim(0);
}

}  // namespace pelorix::platform
