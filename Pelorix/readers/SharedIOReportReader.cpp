#include "Pelorix/readers/SharedIOReportReader.h"

#include <utility>

namespace pelorix {

SharedIOReportReader::SharedIOReportReader(ReaderFactory makeReader, const platform::Clock& clock)
    : clock_(clock), makeReader_(std::move(makeReader)) {}

std::int64_t SharedIOReportReader::now() const { return static_cast<std::int64_t>(clock_.monotonicMilliseconds()); }

void SharedIOReportReader::addConsumer() {
    std::lock_guard guard(lock_);
    consumers_ += 1;
}

void SharedIOReportReader::removeConsumer() {
    std::lock_guard guard(lock_);
    if (consumers_ <= 1) {
        consumers_ = 0;
        reader_.reset();
        cached_.reset();
    } else {
        consumers_ -= 1;
    }
}

IOReportSnapshot SharedIOReportReader::snapshot() { return trySnapshot().take(); }

IOReportSnapshotResult SharedIOReportReader::trySnapshot() {
    std::lock_guard guard(lock_);
    const std::int64_t t = now();
    if (consumers_ >= 1 && cached_ && cached_->capturedAt) {
        // A negative age (a reading stamped by a clock ahead of ours) never counts as fresh.
        const std::int64_t age = t - *cached_->capturedAt;
        if (age >= 0 && age < freshnessMilliseconds) return {*cached_, std::nullopt};
    }

    std::unique_ptr<IOReportSnapshotReading> oneShot;
    IOReportSnapshotReading* reader = reader_.get();
    if (!reader) {
        auto made = makeReader_();
        if (!made) return IOReportSnapshotResult::failed(IOReportReaderError(IOReportReaderErrorKind::unsupportedArchitecture));
        if (consumers_ >= 1) {
            reader_ = std::move(made);
            reader = reader_.get();
        } else {
            oneShot = std::move(made);
            reader = oneShot.get();
        }
    }

    IOReportSnapshotResult result;
    try {
        result = reader->trySnapshot();
    } catch (...) {
        cached_.reset();
        throw;
    }
    if (!result.snapshot) {
        cached_.reset();
        return result;
    }
    if (!result.snapshot->capturedAt) result.snapshot->capturedAt = t;
    if (consumers_ >= 1) cached_ = result.snapshot;
    return result;
}

}  // namespace pelorix
