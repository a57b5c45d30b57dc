#pragma once

#include <concepts>
#include <cstddef>

#include "Pelorix/modules/ModuleMeasurementState.h"

namespace pelorix {

// What the history of a module keeps (a traits type, never instantiated):
//   M::State                                  the module's state
//   M::historyCapacity                        how many measurements the history retains
//   M::isSameSeries(newMeasurement, last)     false makes the history restart with the new one
template <typename M>
concept ModuleHistoryMetric =
    ModuleMeasurementState<typename M::State> &&
    requires(const typename M::State::Measurement& newest, const typename M::State::Measurement& last) {
        { M::historyCapacity } -> std::convertible_to<std::size_t>;
        { M::isSameSeries(newest, last) } -> std::same_as<bool>;
    };

}  // namespace pelorix
