/*
 * Classifies one battery read: an empty result means no hardware, an invalid sample or an
 * exception means unavailable, and anything else is known.
 */
#include "Pelorix/memory-disk-battery/BatteryState.h"

#include <exception>

namespace pelorix {

std::optional<BatterySample> BatteryState::measurement() const {
    // known() accepts any sample, so validity is checked here as well.
    if (kind_ != Kind::known || !sample_.isValid()) return std::nullopt;
    return sample_;
}

BatteryState BatteryModel::state(const std::optional<BatterySample>& sample) const {
    if (!sample) return BatteryState::noHardware();
    return sample->isValid() ? BatteryState::known(*sample) : BatteryState::unavailable();
}

BatteryState BatterySampler::sample() {
    try {
        return model.state(snapshotReader->read());
    } catch (const std::exception&) {
        return BatteryState::unavailable();
    }
}

}  // namespace pelorix
