#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "Pelorix/memory-disk-battery/BatterySample.h"
#include "platform/Clock.h"

namespace pelorix {

class BatteryState {
public:
    using Measurement = BatterySample;
    enum class Kind { known, collecting, noHardware, unavailable };

    static BatteryState known(BatterySample sample) { return BatteryState(Kind::known, sample); }
    static BatteryState collecting() { return BatteryState(Kind::collecting); }
    static BatteryState noHardware() { return BatteryState(Kind::noHardware); }
    static BatteryState unavailable() { return BatteryState(Kind::unavailable); }

    Kind kind() const { return kind_; }
    const BatterySample* sample() const { return kind_ == Kind::known ? &sample_ : nullptr; }
    // The sample when it is known and valid.
    std::optional<BatterySample> measurement() const;
    bool isHardwareMissing() const { return kind_ == Kind::noHardware; }

    friend bool operator==(const BatteryState& a, const BatteryState& b) {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::known || a.sample_ == b.sample_);
    }

private:
    explicit BatteryState(Kind kind, BatterySample sample = {}) : kind_(kind), sample_(sample) {}
    Kind kind_;
    BatterySample sample_;
};

// A read outcome as a state: no battery, a valid sample, or unavailable.
struct BatteryModel {
    BatteryState state(const std::optional<BatterySample>& sample) const;
};

// The battery every 30 seconds. A value the sampling engine copies into every run.
struct BatterySampler {
    using State = BatteryState;

    std::shared_ptr<const BatterySnapshotReading> snapshotReader;
    BatteryModel model;

    static platform::ContinuousDuration interval() { return std::chrono::seconds(30); }
    static BatteryState placeholderState() { return BatteryState::collecting(); }

    void prepare() {}
    BatteryState sample();
    void finish() {}
};

}  // namespace pelorix
