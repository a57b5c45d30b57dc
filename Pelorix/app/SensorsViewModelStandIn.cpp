#include "Pelorix/app/SensorsViewModelStandIn.h"

namespace pelorix {

platform::Task<void> SensorsViewModel::prepareForTermination() {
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
