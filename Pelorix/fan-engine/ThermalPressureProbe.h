#pragma once

#include <functional>
#include <memory>

#include "platform/MainQueue.h"
#include "platform/TaskHandle.h"
#include "platform/WorkerThreads.h"

namespace pelorix {

// Answers "is the system under thermal pressure?" without touching a file on the main thread:
// a worker reads the state every two seconds and the answer is the last reading (none until the
// first: no pressure). Main thread only.
class ThermalPressureProbe {
public:
    using Reader = std::function<bool()>;

    ThermalPressureProbe(platform::MainQueue& mainQueue, platform::WorkerThreads& workers, Reader reader);
    ~ThermalPressureProbe();
    ThermalPressureProbe(const ThermalPressureProbe&) = delete;
    ThermalPressureProbe& operator=(const ThermalPressureProbe&) = delete;

    bool underPressure() const { return *underPressure_; }

private:
    std::shared_ptr<bool> underPressure_ = std::make_shared<bool>(false);
    platform::TaskHandle refresh_;
};

}  // namespace pelorix
