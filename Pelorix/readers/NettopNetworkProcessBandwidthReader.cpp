#include "Pelorix/readers/NettopNetworkProcessBandwidthReader.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Pelorix/readers/UTF8Text.h"

namespace pelorix {

std::shared_ptr<NettopNetworkProcessBandwidthReader> NettopNetworkProcessBandwidthReader::make(
    const platform::Clock& clock, TransportFactory transportFactory) {
    return std::shared_ptr<NettopNetworkProcessBandwidthReader>(
        new NettopNetworkProcessBandwidthReader(clock, std::move(transportFactory)));
}

NettopNetworkProcessBandwidthReader::NettopNetworkProcessBandwidthReader(const platform::Clock& clock,
                                                                         TransportFactory transportFactory)
    : clock_(clock), transportFactory_(std::move(transportFactory)) {}

NettopNetworkProcessBandwidthReader::~NettopNetworkProcessBandwidthReader() {
    Detached transport;
    {
        std::lock_guard guard(lock_);
        transport = std::move(transport_);
    }
    if (transport) transport->stop();
}

double NettopNetworkProcessBandwidthReader::clockSeconds() const {
    return clock_.secondsSinceBoot();
}

void NettopNetworkProcessBandwidthReader::acquireConsumer() {
    Detached failed;
    {
        std::lock_guard guard(lock_);
        if (activeConsumerCount_++ != 0) return;
        resetCollectionLocked();
        failed = launchTransportLocked(clockSeconds());
    }
    if (failed) failed->stop();
}

void NettopNetworkProcessBandwidthReader::releaseConsumer() {
    Detached detached;
    {
        std::lock_guard guard(lock_);
        if (activeConsumerCount_ <= 0) return;
        if (--activeConsumerCount_ != 0) return;
        detached = detachTransportLocked(false);
        resetCollectionLocked();
    }
    if (detached) detached->stop();
}

NetworkProcessBandwidthReadResult NettopNetworkProcessBandwidthReader::read() {
    const double now = clockSeconds();
    std::vector<Detached> toStop;
    NetworkProcessBandwidthReadResult decision;
    {
        std::lock_guard guard(lock_);
        decision = decideReadLocked(now, toStop);
    }
    for (auto& transport : toStop) {
        if (transport) transport->stop();
    }
    return decision;
}

void NettopNetworkProcessBandwidthReader::clearOutputLocked() {
    parser_ = {};
    lineBuffer_.clear();
    latestSnapshot_.reset();
    latestSnapshotAt_.reset();
    collectionStartedAt_.reset();
}

void NettopNetworkProcessBandwidthReader::resetCollectionLocked() {
    clearOutputLocked();
    lastLaunchAttemptAt_.reset();
    isUnavailable_ = false;
}

NettopNetworkProcessBandwidthReader::Detached NettopNetworkProcessBandwidthReader::detachTransportLocked(
    bool markUnavailable) {
    ++generation_;
    Detached detached = std::move(transport_);
    clearOutputLocked();
    isUnavailable_ = markUnavailable;
    return detached;
}

NettopNetworkProcessBandwidthReader::Detached NettopNetworkProcessBandwidthReader::launchTransportLocked(double now) {
    lastLaunchAttemptAt_ = now;
    const std::uint64_t generation = ++generation_;
    transport_ = transportFactory_();
    clearOutputLocked();
    collectionStartedAt_ = now;

    std::weak_ptr<NettopNetworkProcessBandwidthReader> weakSelf = weak_from_this();
    auto onData = [weakSelf, generation](std::string_view chunk) {
        if (auto self = weakSelf.lock()) self->onData(chunk, generation);
    };
    auto onExit = [weakSelf, generation] {
        if (auto self = weakSelf.lock()) self->onExit(generation);
    };
    if (!transport_ || transport_->start(std::move(onData), std::move(onExit))) {
        collectionStartedAt_.reset();
        isUnavailable_ = true;
        return std::move(transport_);
    }
    return nullptr;
}

NetworkProcessBandwidthReadResult NettopNetworkProcessBandwidthReader::decideReadLocked(double now,
                                                                                        std::vector<Detached>& toStop) {
    if (activeConsumerCount_ <= 0) return NetworkProcessBandwidthReadError::unavailable;
    if (latestSnapshot_) {
        if (latestSnapshotAt_) {
            // `now` is read before the lock, so a sample stored in between is younger than the
            // read itself; that is the freshest output there is, not stale output.
            const double age = std::max(0.0, now - *latestSnapshotAt_);
            if (age <= maximumSnapshotAge) return *latestSnapshot_;
        }
        toStop.push_back(detachTransportLocked(true));  // the output went stale
    } else if (collectionStartedAt_ && now - *collectionStartedAt_ >= collectionTimeout) {
        toStop.push_back(detachTransportLocked(true));  // no sample since the launch
    }
    if (!isUnavailable_) return NetworkProcessBandwidthReadError::collecting;
    if (transport_) return NetworkProcessBandwidthReadError::unavailable;
    if (lastLaunchAttemptAt_) {
        const double sinceLaunch = now - *lastLaunchAttemptAt_;
        if (!std::isfinite(sinceLaunch) || sinceLaunch < relaunchBackoff) {
            return NetworkProcessBandwidthReadError::unavailable;
        }
    }
    if (auto failed = launchTransportLocked(now)) toStop.push_back(std::move(failed));
    return NetworkProcessBandwidthReadError::unavailable;
}

void NettopNetworkProcessBandwidthReader::onData(std::string_view chunk, std::uint64_t generation) {
    Detached detached;
    {
        std::lock_guard guard(lock_);
        detached = handleOutputLocked(chunk, generation);
    }
    if (detached) detached->stop();
}

void NettopNetworkProcessBandwidthReader::onExit(std::uint64_t generation) {
    Detached detached;
    {
        std::lock_guard guard(lock_);
        if (generation == generation_) detached = detachTransportLocked(true);
    }
    if (detached) detached->stop();
}

NettopNetworkProcessBandwidthReader::Detached NettopNetworkProcessBandwidthReader::handleOutputLocked(
    std::string_view chunk, std::uint64_t generation) {
    if (generation != generation_ || activeConsumerCount_ <= 0) return nullptr;
    if (chunk.empty()) return detachTransportLocked(true);  // the output ended

    lineBuffer_.append(chunk);
    if (lineBuffer_.size() > maximumLineBufferBytes) return detachTransportLocked(true);

    std::size_t consumed = 0;
    for (auto end = lineBuffer_.find('\n'); end != std::string::npos; end = lineBuffer_.find('\n', consumed)) {
        const std::string_view line(lineBuffer_.data() + consumed, end - consumed);
        consumed = end + 1;
        if (!consumeLine(line)) return detachTransportLocked(true);
    }
    lineBuffer_.erase(0, consumed);
    return nullptr;
}

bool NettopNetworkProcessBandwidthReader::consumeLine(std::string_view line) {
    if (!isValidUTF8(line)) return false;
    auto result = parser_.consume(line);
    if (std::holds_alternative<NettopNetworkProcessBandwidthParseError>(result)) return false;
    if (auto& snapshot = std::get<std::optional<NetworkProcessBandwidthSnapshot>>(result)) {
        latestSnapshot_ = std::move(*snapshot);
        latestSnapshotAt_ = clockSeconds();
        collectionStartedAt_.reset();
        isUnavailable_ = false;
    }
    return true;
}

}  // namespace pelorix
