#pragma once

namespace pelorix {

// One column of a status-item mini graph: the column (0 at the left) and its height as a fraction
// of the full height.
struct ModuleHistorySlot {
    int slotIndex = 0;
    double fraction = 0;
    friend bool operator==(const ModuleHistorySlot&, const ModuleHistorySlot&) = default;
};

}  // namespace pelorix
