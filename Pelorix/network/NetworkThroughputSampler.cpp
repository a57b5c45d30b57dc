/*
 * Takes the top processes and then the interface counters and hands both to the speed model; a
 * failed process read costs only the process list, while a failed interface read makes the whole
 * sample unavailable.
 */
#include "Pelorix/network/NetworkThroughputSampler.h"

#include <exception>
#include <variant>

namespace pelorix {

TopProcessesState NetworkThroughputSampler::readTopProcesses() {
    NetworkProcessBandwidthReadResult result;
    try {
        result = snapshotReader->readProcessBandwidth();
    } catch (const std::exception&) {
        return TopProcessesState::unavailable();
    }
    if (const auto* snapshot = std::get_if<NetworkProcessBandwidthSnapshot>(&result)) {
        return topProcessesModel.topProcesses(*snapshot);
    }
    return std::get<NetworkProcessBandwidthReadError>(result) == NetworkProcessBandwidthReadError::collecting
               ? TopProcessesState::collecting()
               : TopProcessesState::unavailable();
}

NetworkThroughputState NetworkThroughputSampler::sample() {
    const TopProcessesState topProcesses = readTopProcesses();
    std::vector<NetworkInterfaceSnapshot> interfaces;
    try {
        interfaces = snapshotReader->readInterfaces();
    } catch (const std::exception&) {
        // Without a baseline the next good read starts over, so no rate is averaged across the
        // gap.
        model.reset();
        return NetworkThroughputState::unavailable();
    }
    // Read right after the counters, so the elapsed time matches their interval.
    return model.update(interfaces, topProcesses, clock->secondsSinceBoot());
}

}  // namespace pelorix
