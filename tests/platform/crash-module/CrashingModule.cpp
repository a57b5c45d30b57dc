// A library the crash-capture tests load after the capture is installed, to crash inside it.

extern "C" __attribute__((visibility("default"), noinline)) void pelorix_test_store(volatile int* where) {
    // The caller passes an address that is not mapped: the fault happens here, in this library.
    *where = 1;
}
