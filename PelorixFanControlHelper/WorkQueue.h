#pragma once

#include <functional>

namespace pelorix::helper {

// The helper's serial queue: work posted from any thread runs one item at a time, in order, on
// the one thread that also handles the expiry timer and SIGTERM.
class WorkQueue {
public:
    virtual ~WorkQueue() = default;
    virtual void post(std::function<void()> work) = 0;
};

}  // namespace pelorix::helper
