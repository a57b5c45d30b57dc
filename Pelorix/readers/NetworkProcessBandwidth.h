#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelorix {

// One process's traffic during one one-second sample of the bandwidth tool.
struct NetworkProcessBandwidth {
    std::int32_t processIdentifier = 0;
    std::string name;
    double uploadBytesPerSecond = 0;
    double downloadBytesPerSecond = 0;

    friend bool operator==(const NetworkProcessBandwidth&, const NetworkProcessBandwidth&) = default;
};

// One sample: ascending by process id, no process id twice.
struct NetworkProcessBandwidthSnapshot {
    std::vector<NetworkProcessBandwidth> processes;

    friend bool operator==(const NetworkProcessBandwidthSnapshot&, const NetworkProcessBandwidthSnapshot&) = default;
};

}  // namespace pelorix
