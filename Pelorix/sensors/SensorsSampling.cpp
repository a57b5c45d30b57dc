/*
 * Runs two sampling engines, one for temperatures and one for hardware rows, and joins their
 * latest results into one published state. Each delivery replaces its half of the stored pair and
 * publishes a fresh merge, which ages the rows against the current time. The samplers must be
 * prepared before they are sampled, since preparation supplies the reader for the run. A
 * generation number, raised by every stop, keeps results of an ended run out of the next one.
 */
#include "Pelorix/sensors/SensorsSampling.h"

#include <cmath>

namespace pelorix {

namespace {

// A row keeps its value only if its age and its measurement interval, when it has one, both fit
// the limit. At 10000, an ordinary row captured at 4000 is 6000 old and still fresh, while one
// captured at 3999 is made unavailable; a drive row has 30000. A capture time later than now also
// fails, as its negative age would otherwise pass the limit.
SensorMeasurement agedRow(const SensorMeasurement& row, std::int64_t now) {
    const std::int64_t limit = row.id.starts_with(sensor_ids::diskTemperaturePrefix)
                                   ? SensorsSampling::driveFreshnessMilliseconds
                                   : SensorsSampling::freshnessMilliseconds;
    const bool fresh = now >= row.capturedAt && now - row.capturedAt <= limit &&
                       (!row.intervalMilliseconds || (*row.intervalMilliseconds >= 1 && *row.intervalMilliseconds <= limit));
    return fresh ? SensorMeasurement::sanitizedTemperature(row) : row.madeUnavailable(now);
}

}  // namespace

std::int64_t monotonicMilliseconds() {
    return static_cast<std::int64_t>(platform::SystemClock::shared().monotonicMilliseconds());
}

void TemperatureSensorSampler::prepare() { snapshotReader = makeReader ? makeReader() : nullptr; }

SensorsState TemperatureSensorSampler::sample() {
    if (!snapshotReader) return SensorsState::unavailable();
    // finish takes the same lock, so the session is not reset in the middle of this read.
    std::lock_guard guard(snapshotReader->lock());
    try {
        auto read = snapshotReader->tryReadSnapshot();
        if (read.snapshot) return SensorsState::known(std::move(*read.snapshot));
        // A failure without an error object counts as unavailable; only an explicit unsupported
        // error gives the unsupported state.
        return read.error && read.error->kind() == TemperatureSourceError::Kind::unsupported
                   ? SensorsState::unsupported()
                   : SensorsState::unavailable();
    } catch (const std::exception&) {
        return SensorsState::unavailable();
    }
}

void TemperatureSensorSampler::finish() {
    if (!snapshotReader) return;
    std::lock_guard guard(snapshotReader->lock());
    snapshotReader->resetSession();
}

void HardwareSensorSampler::prepare() {
    if (!reader) return;
    reader = std::make_shared<HardwareSensorReader>(reader->makeFreshCopy());
    reader->beginSampling();
}

HardwareSensorSampler::State HardwareSensorSampler::sample() {
    if (!reader) return {};
    std::lock_guard guard(reader->lock());
    return reader->readMeasurements();
}

void HardwareSensorSampler::finish() {
    if (reader) reader->finishSampling();
}

void SensorsSampling::start(Publish publish) {
    stop();
    // The callback and the generation are set before the engines start, so a result delivered
    // during their start is already accepted.
    update_ = std::move(publish);
    const std::uint64_t generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    temperatures_->start([this, alive, generation](const SensorsState& state) {
        // alive_ holds the only lasting reference, so the weak pointer expires with this object
        // and the test keeps a late callback from touching freed members.
        if (!alive.expired()) receiveTemperature(state, generation);
    });
    hardware_->start([this, alive, generation](const std::vector<SensorMeasurement>& rows) {
        if (!alive.expired()) receiveHardware(rows, generation);
    });
}

void SensorsSampling::stop() {
    // Raised before the engines stop, so a result they deliver while stopping is already outdated
    // and dropped.
    ++generation_;
    temperatures_->stop();
    hardware_->stop();
    latestTemperature_ = SensorsState::collecting();
    latestHardware_.clear();
    update_ = nullptr;
}

void SensorsSampling::receiveTemperature(const SensorsState& state, std::uint64_t generation) {
    if (generation != generation_) return;
    latestTemperature_ = state;
    publishMerged();
}

void SensorsSampling::receiveHardware(const std::vector<SensorMeasurement>& measurements, std::uint64_t generation) {
    if (generation != generation_) return;
    latestHardware_ = measurements;
    publishMerged();
}

void SensorsSampling::publishMerged() {
    if (!update_) return;
    update_(merged(latestTemperature_, latestHardware_, now_()));
}

SensorsState SensorsSampling::merged(const SensorsState& temperature, const std::vector<SensorMeasurement>& hardware,
                                     std::int64_t now) {
    TemperatureSensorSnapshot base;
    switch (temperature.kind()) {
        // An unsupported temperature source decides the whole state, even when hardware rows
        // exist. While it is collecting or unavailable, hardware rows alone are enough for a known
        // state built on an empty snapshot.
        case SensorsState::Kind::unsupported: return SensorsState::unsupported();
        case SensorsState::Kind::collecting:
        case SensorsState::Kind::unavailable:
            if (hardware.empty()) return temperature;
            break;
        case SensorsState::Kind::known: base = *temperature.snapshot(); break;
    }
    std::vector<SensorMeasurement> rows;
    rows.reserve(base.additionalMeasurements.size() + hardware.size());
    for (const auto& row : base.additionalMeasurements) rows.push_back(agedRow(row, now));
    for (const auto& row : hardware) rows.push_back(agedRow(row, now));
    base.additionalMeasurements = std::move(rows);

    const auto& stamp = base.capture;
    const bool stampSurvives =
        stamp && stamp->milliseconds >= 0 && stamp->milliseconds <= now && now - stamp->milliseconds <= captureStampLimitMilliseconds;
    // A stamp aged 14999 survives and one aged 15000 does not; a missing stamp counts as stale.
    // Sensors and fans stay listed without values, and the additional rows are untouched because
    // they were aged by their own capture times.
    if (!stampSurvives) {
        base.capture.reset();
        for (auto& sensor : base.sensors) sensor.celsius.reset();
        for (auto& fan : base.fans) {
            fan.speedRPM.reset();
            fan.minimumRPM.reset();
            fan.maximumRPM.reset();
        }
    }
    return SensorsState::known(std::move(base));
}

}  // namespace pelorix
