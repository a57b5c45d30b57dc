#include "PelorixFanControlHelper/RefusalLog.h"

namespace pelorix::helper {

void RefusalLog::refused(const std::function<std::string()>& line) {
    const auto now = clock_.now();
    if (!started_ || now - windowStart_ >= window) {
        started_ = true;
        windowStart_ = now;
        linesInWindow_ = 0;
    }
    if (linesInWindow_ >= linesPerWindow) {
        ++leftOut_;
        return;
    }
    ++linesInWindow_;
    if (leftOut_ > 0) {
        write_(std::to_string(leftOut_) + " more refused clients were not logged");
        leftOut_ = 0;
    }
    write_(line());
}

}  // namespace pelorix::helper
