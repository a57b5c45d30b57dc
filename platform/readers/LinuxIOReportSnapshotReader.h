#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Pelorix/readers/IOReportSnapshot.h"
#include "platform/Clock.h"

namespace pelorix::platform {

// The Linux stand-in for the residency report, one channel group per reader:
// - "CPU Stats" / "CPU Complex Performance States": one channel per processor cluster
//   ("ECPU", "MCPU", "PCPU" from slowest to fastest; "PCPU" alone when all cores are alike),
//   merged from the cpufreq policies of its processors. The first state, "IDLE", is the mean
//   cpuidle residency of the cluster's processors; then one state per frequency of
//   stats/time_in_state, slowest first, with `activeStateFrequenciesMHz`. Residencies are in
//   microseconds. cpufreq counts wall time at each frequency, idle or not, so the active
//   states give the right average clock while the idle share is only an indication.
// - "GPU Stats" / "GPU Performance States": one channel per DRM card whose driver reports a
//   cumulative idle residency (i915 RC6, xe gt idle): "IDLE", then "ACTIVE" = time since boot
//   minus idle, with the current clock as its frequency when the driver offers it.
// - "Energy Model": "CPU Energy" (powercap "core" zones, else the packages) and "GPU Energy"
//   ("uncore" zones) in joules. The kernel's counters wrap at max_energy_range_uj, and only
//   root may read them on current kernels; unreadable zones are left out.
// A group with no source on this machine fails with IOReportReaderError(unsupportedArchitecture),
// a selection other than these three with invalidSelection: snapshot() throws them, trySnapshot()
// returns them, so a machine without the source costs no exception per tick. Reads are
// serialised on a lock.
//
// Which processors form which cluster, and which cpufreq and cpuidle files describe them,
// changes only with hardware: the processor group keeps that layout, with the residency files
// open, and looks it up again at most every 30 seconds (at once when a kept file fails). The
// graphics and energy groups keep their cards and zones in the same way, with the counters open.
class LinuxIOReportSnapshotReader final : public IOReportSnapshotReading {
public:
    explicit LinuxIOReportSnapshotReader(IOReportChannelSelection selection, std::string sysRoot = "/sys",
                                         const Clock& clock = SystemClock::shared());
    ~LinuxIOReportSnapshotReader() override;

    IOReportSnapshot snapshot() override;
    IOReportSnapshotResult trySnapshot() override;
    void addConsumer() override {}
    void removeConsumer() override {}

private:
    struct ProcessorLayout;
    std::unique_ptr<ProcessorLayout> readProcessorLayout() const;
    std::vector<IOReportChannelSnapshot> processorChannels();
    struct DeviceLayout;
    std::unique_ptr<DeviceLayout> readCards() const;
    std::unique_ptr<DeviceLayout> readPowercapZones() const;
    std::vector<IOReportChannelSnapshot> graphicsChannels();
    std::vector<IOReportChannelSnapshot> energyChannels();

    IOReportChannelSelection selection_;
    std::string sysRoot_;
    const Clock& clock_;
    std::mutex lock_;
    std::unique_ptr<class TopologyRecheck> layoutRecheck_;
    std::unique_ptr<ProcessorLayout> layout_;
    std::unique_ptr<DeviceLayout> devices_;
};

}  // namespace pelorix::platform
