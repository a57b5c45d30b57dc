#include "Pelorix/readers/NetworkTopProcessesModel.h"

#include <cmath>
#include <unordered_map>

#include "Pelorix/readers/TopProcessRanking.h"

namespace pelorix {

namespace {

bool isUsableRate(double rate) {
    return std::isfinite(rate) && rate >= 0;
}

}  // namespace

TopProcessesState NetworkTopProcessesModel::topProcesses(const NetworkProcessBandwidthSnapshot& snapshot) const {
    std::unordered_map<std::int32_t, int> occurrences;
    for (const auto& process : snapshot.processes) ++occurrences[process.processIdentifier];

    std::vector<TopProcessCandidate> candidates;
    for (const auto& process : snapshot.processes) {
        if (process.processIdentifier < 0) return TopProcessesState::unavailable();
        const double up = process.uploadBytesPerSecond;
        const double down = process.downloadBytesPerSecond;
        if (!isUsableRate(up) || !isUsableRate(down) || !std::isfinite(up + down)) {
            return TopProcessesState::unavailable();
        }
        // Any local user can give a process a blank name; a repeated id cannot be told apart.
        // Either entry is left out rather than blanking the whole list.
        const auto name = trimmedProcessName(process.name);
        if (name.empty() || occurrences[process.processIdentifier] > 1) continue;
        if (process.processIdentifier == excludedProcessIdentifier || !(up + down > 0)) continue;
        candidates.push_back(
            {TopProcess{{process.processIdentifier, 0}, std::string(name), {TopProcessMeasurement::Network{up, down}}},
             up + down});
    }
    return rankTopProcesses(std::move(candidates));
}

}  // namespace pelorix
