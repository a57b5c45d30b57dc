#pragma once

namespace pelorix {

// Whether the processor has two cluster kinds with their own frequency tables or three; the
// processor monitor reads it from the performance-state channels.
struct CPUFrequencyChannelTopology {
    enum class Kind { efficiencyAndPerformance, efficiencyPerformanceAndSuper };
};

}  // namespace pelorix
