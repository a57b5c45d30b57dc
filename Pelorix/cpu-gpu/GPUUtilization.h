#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/readers/IOReportSnapshot.h"
#include "platform/Clock.h"

namespace pelorix {

struct GPUUtilizationSample {
    double utilizationFraction = 0;
    std::string hardwareIdentifier;

    // Finite, within 0 to 1, and tied to known hardware.
    bool isValid() const;

    friend bool operator==(const GPUUtilizationSample&, const GPUUtilizationSample&) = default;
};

class GPUUtilizationState {
public:
    using Measurement = GPUUtilizationSample;
    enum class Kind { known, collecting, unavailable };

    static GPUUtilizationState known(GPUUtilizationSample sample) {
        return GPUUtilizationState(Kind::known, std::move(sample));
    }
    static GPUUtilizationState collecting() { return GPUUtilizationState(Kind::collecting); }
    static GPUUtilizationState unavailable() { return GPUUtilizationState(Kind::unavailable); }

    Kind kind() const { return kind_; }
    const GPUUtilizationSample* sample() const { return kind_ == Kind::known ? &sample_ : nullptr; }
    std::optional<GPUUtilizationSample> measurement() const;
    bool isHardwareMissing() const { return false; }

    friend bool operator==(const GPUUtilizationState&, const GPUUtilizationState&) = default;

private:
    explicit GPUUtilizationState(Kind kind, GPUUtilizationSample sample = {})
        : kind_(kind), sample_(std::move(sample)) {}
    Kind kind_;
    GPUUtilizationSample sample_;
};

// The share of time the graphics processor spent in active performance states between two
// successive snapshots. Owned by one sampler.
class GPUUtilizationModel {
public:
    struct Counter {
        std::string key;  // channel name, U+001F, state name
        std::uint64_t residency = 0;
        bool isActive = false;
        friend bool operator==(const Counter&, const Counter&) = default;
    };
    struct Reading {
        std::vector<Counter> counters;
        std::string hardwareIdentifier;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    GPUUtilizationState update(const IOReportSnapshot& snapshot);
    void clearBaseline() { baseline_.reset(); }
    bool hasBaseline() const { return baseline_.has_value(); }

    // None when the snapshot has no usable graphics channel.
    static std::optional<Reading> reading(const IOReportSnapshot& snapshot);

private:
    std::optional<Reading> baseline_;
};

// One graphics sample per second from the shared reader of graphics performance states.
struct GPUUtilizationSampler {
    using State = GPUUtilizationState;

    // The process-wide shared reader; it outlives every sampler.
    IOReportSnapshotReading* snapshotReader = nullptr;
    GPUUtilizationModel model;

    static platform::ContinuousDuration interval() { return std::chrono::seconds(1); }
    static GPUUtilizationState placeholderState() { return GPUUtilizationState::collecting(); }

    void prepare();
    GPUUtilizationState sample();
    void finish();
};

}  // namespace pelorix
