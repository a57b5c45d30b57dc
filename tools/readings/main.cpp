// pelorix-readings: one reading of every measurement reader on this machine, as JSON on
// standard output, to compare with what the system's own tools report. A reader that fails
// shows {"error": ...} in its place; the others are still read.
#include <exception>
#include <iostream>

#include "Pelorix/readers/SharedIOReportReader.h"
#include "platform/readers/LinuxCPUSnapshotReader.h"
#include "platform/readers/LinuxDiskSnapshotReader.h"
#include "platform/readers/LinuxMemorySnapshotReader.h"
#include "platform/readers/LinuxNetworkInterfaceSnapshotReader.h"
#include "tools/readings/ReadingsJSON.h"

namespace {

using JSON = nlohmann::ordered_json;

template <typename Read>
JSON section(Read read) {
    try {
        return read();
    } catch (const std::exception& error) {
        return {{"error", error.what()}};
    }
}

}  // namespace

int main() {
    using namespace pelorix;
    JSON readings;
    readings["processor"] = section([] { return tools::toJSON(platform::LinuxCPUSnapshotReader().read()); });
    readings["memory"] = section([] { return tools::toJSON(platform::LinuxMemorySnapshotReader().read()); });
    readings["disk"] = section([] { return tools::toJSON(platform::LinuxDiskSnapshotReader().read()); });
    readings["interfaces"] =
        section([] { return tools::toJSON(platform::LinuxNetworkInterfaceSnapshotReader().read()); });
    readings["residency"] = {
        {"cpuStats", section([] { return tools::toJSON(SharedIOReportReader::cpuStats().snapshot()); })},
        {"gpuStats", section([] { return tools::toJSON(SharedIOReportReader::gpuStats().snapshot()); })},
        {"energyModel", section([] { return tools::toJSON(SharedIOReportReader::energyModel().snapshot()); })},
    };
    readings["processes"] = section([] { return tools::processesSection(); });
    std::cout << readings.dump(2) << '\n';
    return 0;
}
