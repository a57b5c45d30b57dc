#pragma once

#include <functional>

namespace pelorix {

// What a module controller holds as its sampling engine, over one State type.
template <typename State>
class ModuleSampling {
public:
    using Publish = std::function<void(const State&)>;

    virtual ~ModuleSampling() = default;

    virtual State placeholderState() const = 0;
    // Begins a new sampling run; publish is called on the main thread with each state of this run.
    virtual void start(Publish publish) = 0;
    // Ends the current run; once stop() has returned on the main thread, no state of that run is
    // published.
    virtual void stop() = 0;
};

}  // namespace pelorix
