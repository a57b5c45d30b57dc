#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Pelorix/readers/NettopNetworkProcessBandwidthParser.h"
#include "Pelorix/readers/NettopProcessTransporting.h"
#include "Pelorix/readers/NetworkProcessBandwidth.h"
#include "platform/Clock.h"

namespace pelorix {

enum class NetworkProcessBandwidthReadError { collecting, unavailable };

using NetworkProcessBandwidthReadResult =
    std::variant<NetworkProcessBandwidthSnapshot, NetworkProcessBandwidthReadError>;

// Per-process network traffic from the bandwidth tool. The tool runs only while a consumer (an
// open network popover) wants it; its output is parsed line by line and the latest complete
// sample is answered at once. Output older than 3 s, no sample within 4 s of a launch, the tool
// ending, or output it cannot parse stop the tool; a read then relaunches it, at most every 5 s.
//
// Every callback carries the generation of its launch, so output of a replaced tool is ignored.
// Transports are stopped only after the lock is released: stopping may wait for the process,
// and the process's own callbacks need the lock.
class NettopNetworkProcessBandwidthReader : public std::enable_shared_from_this<NettopNetworkProcessBandwidthReader> {
public:
    using TransportFactory = std::function<std::unique_ptr<NettopProcessTransporting>()>;

    static std::shared_ptr<NettopNetworkProcessBandwidthReader> make(const platform::Clock& clock,
                                                                     TransportFactory transportFactory);
    ~NettopNetworkProcessBandwidthReader();

    NettopNetworkProcessBandwidthReader(const NettopNetworkProcessBandwidthReader&) = delete;
    NettopNetworkProcessBandwidthReader& operator=(const NettopNetworkProcessBandwidthReader&) = delete;

    void acquireConsumer();
    void releaseConsumer();
    // Never waits for the tool.
    NetworkProcessBandwidthReadResult read();

    static constexpr double maximumSnapshotAge = 3.0;
    static constexpr double collectionTimeout = 4.0;
    static constexpr double relaunchBackoff = 5.0;
    static constexpr std::size_t maximumLineBufferBytes = 1'048'576;

private:
    using Detached = std::unique_ptr<NettopProcessTransporting>;

    NettopNetworkProcessBandwidthReader(const platform::Clock& clock, TransportFactory transportFactory);

    double clockSeconds() const;
    void resetCollectionLocked();
    // Forgets what the current launch of the tool has produced.
    void clearOutputLocked();
    Detached detachTransportLocked(bool markUnavailable);
    // Returns a transport to stop when its start failed.
    Detached launchTransportLocked(double now);
    NetworkProcessBandwidthReadResult decideReadLocked(double now, std::vector<Detached>& toStop);
    Detached handleOutputLocked(std::string_view chunk, std::uint64_t generation);
    // False when the line is not UTF-8 or does not parse: only a restart of the tool recovers.
    bool consumeLine(std::string_view line);

    void onData(std::string_view chunk, std::uint64_t generation);
    void onExit(std::uint64_t generation);

    const platform::Clock& clock_;
    const TransportFactory transportFactory_;

    std::mutex lock_;
    std::int64_t activeConsumerCount_ = 0;
    std::uint64_t generation_ = 0;
    std::unique_ptr<NettopProcessTransporting> transport_;
    NettopNetworkProcessBandwidthParser parser_;
    std::string lineBuffer_;
    std::optional<NetworkProcessBandwidthSnapshot> latestSnapshot_;
    std::optional<double> latestSnapshotAt_;
    std::optional<double> collectionStartedAt_;
    std::optional<double> lastLaunchAttemptAt_;
    bool isUnavailable_ = false;
};

}  // namespace pelorix
