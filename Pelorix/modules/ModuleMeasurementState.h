#pragma once

#include <concepts>
#include <optional>

#include "platform/Uuid.h"

namespace pelorix {

// The published state of a module, as a contract over a value type S:
//   S::Measurement            one sample of the module (a value type with equality)
//   S::collecting()           the state shown before the first measurement
//   S::unavailable()          the state shown when the module cannot measure
//   s.measurement()           the sample when the state holds a usable one, std::nullopt otherwise
//   s.isHardwareMissing()     the hardware does not exist on this machine (battery, sensors)
template <typename S>
concept ModuleMeasurementState = std::copyable<S> && std::equality_comparable<S> && requires(const S& state) {
    typename S::Measurement;
    requires std::equality_comparable<typename S::Measurement>;
    { S::collecting() } -> std::same_as<S>;
    { S::unavailable() } -> std::same_as<S>;
    { state.measurement() } -> std::same_as<std::optional<typename S::Measurement>>;
    { state.isHardwareMissing() } -> std::same_as<bool>;
};

// A state that says something (a usable measurement, the collecting placeholder, missing
// hardware) is published as it is; anything else is shown as unavailable.
template <ModuleMeasurementState S>
S normalizedForPublishing(const S& state) {
    if (state.measurement().has_value() || state == S::collecting() || state.isHardwareMissing()) return state;
    return S::unavailable();
}

// A state whose sample carries top processes (processor, memory, disk):
//   s.processCollectionID()   the popover collection the sample's top processes belong to; none
//                             when the state has no measurement or its sample carries none
//   s.withoutTopProcesses()   the state with its sample's top processes collecting and its
//                             collection identifier cleared; states without a sample unchanged
template <typename S>
concept ProcessUsageMeasurementState = ModuleMeasurementState<S> && requires(const S& state) {
    { state.processCollectionID() } -> std::same_as<std::optional<platform::Uuid>>;
    { state.withoutTopProcesses() } -> std::same_as<S>;
};

}  // namespace pelorix
