#include "Pelorix/modules/ModuleSettingsAvailability.h"

#include <utility>

#include "platform/TaskErrors.h"

namespace pelorix {

platform::Task<void> ModuleSettingsAvailability::resolveIfNeeded() {
    auto keepAlive = weak_from_this().lock();
    Check check = std::exchange(resolveOnce_, nullptr);
    if (!check || !isEnabled()) co_return;

    bool available = true;
    try {
        available = co_await check();
    } catch (const platform::TaskCancelled&) {
        co_return;
    }
    auto cancellation = co_await platform::currentCancellation();
    if (cancellation.stop_requested() || !isEnabled()) co_return;
    if (available != isEnabled()) setEnabled(available);
}

}  // namespace pelorix
