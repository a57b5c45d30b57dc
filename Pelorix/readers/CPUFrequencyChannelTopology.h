#pragma once

namespace pelorix {

// Whether the processor has two cluster kinds with their own frequency tables or three. The
// processor monitor reads it; it lives here because the readers' frequency tables carry it.
struct CPUFrequencyChannelTopology {
    enum class Kind { efficiencyAndPerformance, efficiencyPerformanceAndSuper };
};

}  // namespace pelorix
