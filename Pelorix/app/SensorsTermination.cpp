#include "Pelorix/app/SensorsTermination.h"

namespace pelorix {

platform::Task<void> SensorsTermination::prepareForTermination() {
    if (isTerminating_) co_return;
    isTerminating_ = true;
    if (releaseAllFans_) {
        try {
            co_await releaseAllFans_();
        } catch (...) {
            // Quitting goes on whatever the release reported.
        }
    }
}

}  // namespace pelorix
