#include "platform/readers/LinuxProcessUsageSnapshotReader.h"

#include "platform/readers/LinuxProcessUsageLoader.h"
#include "platform/readers/SerialWorkerThread.h"

namespace pelorix::platform {

namespace {

// The reader is declared after its thread, so it is destroyed first at exit; queued scans hold
// it only weakly.
struct SharedInstance {
    SerialWorkerThread refreshThread{"process-usage"};
    std::shared_ptr<SharedProcessUsageSnapshotReader> reader = SharedProcessUsageSnapshotReader::make(
        [loader = LinuxProcessUsageLoader()]() mutable { return loader.load(); }, SystemClock::shared(),
        [this](std::function<void()> job) { refreshThread.submit(std::move(job)); });
};

}  // namespace

std::shared_ptr<SharedProcessUsageSnapshotReader> LinuxProcessUsageSnapshotReader::shared() {
    static SharedInstance instance;
    return instance.reader;
}

}  // namespace pelorix::platform
