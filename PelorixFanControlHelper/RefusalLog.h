#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "PelorixFanControlHelper/HelperClock.h"

namespace pelorix::helper {

// Logs refused clients at a bounded rate: any local user can connect as often as it likes, and
// a line per refusal would let it fill the system log and slow down the helper's accepting.
// Up to linesPerWindow lines go out per window; the rest are counted, and the next line that goes
// out is preceded by how many were left out.
class RefusalLog {
public:
    static constexpr int linesPerWindow = 10;
    static constexpr std::chrono::seconds window{60};

    RefusalLog(HelperClock& clock, std::function<void(const std::string&)> write)
        : clock_(clock), write_(std::move(write)) {}

    // line is built only when it goes out.
    void refused(const std::function<std::string()>& line);

private:
    HelperClock& clock_;
    std::function<void(const std::string&)> write_;
    std::chrono::nanoseconds windowStart_{0};
    bool started_ = false;
    int linesInWindow_ = 0;
    std::int64_t leftOut_ = 0;
};

}  // namespace pelorix::helper
