/*
 * Builds the preset plan in two passes over the fans: the first refuses repeated identifiers, the
 * second stores each range, so one unsuitable fan voids the whole profile.
 */
#include "Pelorix/fan-control/CoolingProfile.h"

namespace pelorix {

std::optional<CoolingProfile> CoolingProfile::make(const std::optional<std::string>& hardwareModel,
                                                   std::span<const ObservedFan> fans) {
    if (!hardwareModel || hardwareModel->empty()) return std::nullopt;
    if (fans.empty() || fans.size() > fanControlMaximumFans) return std::nullopt;
    std::map<std::string, RPMRange> ranges;
    for (const auto& fan : fans) {
        if (ranges.contains(fan.id)) return std::nullopt;
        ranges.emplace(fan.id, RPMRange{});
    }
    for (const auto& fan : fans) {
        auto range = fan.controllableRPMRange();
        if (!isCanonicalFanID(fan.id) || !range) return std::nullopt;
        ranges[fan.id] = *range;
    }
    std::string source(presetSourceID);
    // Gentle rises from 80 to full speed at 110, Aggressive from 70 to 100, ten degrees sooner on
    // the same source.
    return CoolingProfile{*hardwareModel, source, std::move(ranges), FanTemperatureCurve{source, 80, 110},
                          FanTemperatureCurve{source, 70, 100}};
}

}  // namespace pelorix
