#pragma once

#include <cstddef>
#include <utility>

namespace pelorix::platform {

// A signal stack of the calling thread's own for as long as the object lives. A thread that
// overflows its stack has no room left to run a signal handler on, so without one a crash there
// ends the process before the crash handler can write its record. A thread that already has an
// alternate stack (one a sanitizer runtime gave it) keeps it and nothing is added. The stack is
// mapped with a guard page below it, so a handler that overflows it faults instead of writing
// over other memory. Create it first thing in a thread's body, on that thread.
class AlternateSignalStack {
public:
    AlternateSignalStack();
    ~AlternateSignalStack();
    AlternateSignalStack(const AlternateSignalStack&) = delete;
    AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

    // Whether this object installed a stack (false when the thread had one or none could be mapped).
    bool isInstalled() const { return mapping_ != nullptr; }

private:
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
};

// A thread body that runs `body` with an alternate signal stack of its own: every thread the
// program starts goes through this, so a crash on any of them is recorded.
//   std::thread(withAlternateSignalStack([this] { run(); }))
template <typename Body>
auto withAlternateSignalStack(Body body) {
    return [body = std::move(body)]() mutable {
        const AlternateSignalStack signalStack;
        body();
    };
}

}  // namespace pelorix::platform
