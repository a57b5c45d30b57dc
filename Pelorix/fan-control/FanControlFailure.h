#pragma once

namespace pelorix {

// Why fan control could not do what was asked.
enum class FanControlFailure {
    unavailable,
    invalidRange,
    connectionLost,
    timedOut,
    releaseFailed,
    storageFailed,
    curveExpired,
    thermalPressure,
};

}  // namespace pelorix
