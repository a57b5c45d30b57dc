#pragma once

#include <optional>

#include "Pelorix/modules/ModuleMeasurementState.h"

namespace pelorix {

// The state to publish while a top-process collection is current, for the modules whose samples
// carry top processes (processor, memory, disk). With a popover open only rows of the popover's
// own collection are ever published, and opening a popover (isCollecting true) always starts from
// collecting rows.
template <ProcessUsageMeasurementState S>
S stateForProcessCollection(const S& state, const std::optional<platform::Uuid>& currentCollection,
                            bool isCollecting) {
    if (!isCollecting) {
        if (!currentCollection.has_value()) return state;
        if (state.processCollectionID() == currentCollection) return state;
    }
    return state.withoutTopProcesses();
}

}  // namespace pelorix
