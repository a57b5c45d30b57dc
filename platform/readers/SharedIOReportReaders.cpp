// The process-wide shared readers declared in Pelorix/readers/SharedIOReportReader.h. They
// live here because only the platform layer knows the Linux reader they create.
#include "Pelorix/readers/SharedIOReportReader.h"
#include "platform/readers/LinuxIOReportSnapshotReader.h"

namespace pelorix {

namespace {

SharedIOReportReader::ReaderFactory linuxReaderOf(const IOReportChannelSelection& selection) {
    return [selection] { return std::make_unique<platform::LinuxIOReportSnapshotReader>(selection); };
}

}  // namespace

SharedIOReportReader& SharedIOReportReader::cpuStats() {
    static SharedIOReportReader reader(linuxReaderOf(cpuStatsSelection));
    return reader;
}

SharedIOReportReader& SharedIOReportReader::gpuStats() {
    static SharedIOReportReader reader(linuxReaderOf(gpuStatsSelection));
    return reader;
}

SharedIOReportReader& SharedIOReportReader::energyModel() {
    static SharedIOReportReader reader(linuxReaderOf(energyModelSelection));
    return reader;
}

}  // namespace pelorix
