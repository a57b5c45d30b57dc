#pragma once

namespace pelorix::platform {

// Hands the pages of heap memory that is free again back to the system. The allocator keeps
// freed memory for later allocations, so the resident size of a program stays at its highest
// after a window that held several megabytes is gone; call it once after such a window went,
// not per frame (it walks the whole heap).
void returnFreedMemoryToTheSystem();

}  // namespace pelorix::platform
