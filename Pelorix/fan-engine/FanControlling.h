#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include "Pelorix/fan-control/FanControlFailure.h"
#include "platform/Task.h"

namespace pelorix {

// How a fan-control request failed, as the engine publishes it.
struct FanControlError : std::exception {
    explicit FanControlError(FanControlFailure failure) : failure(failure) {}
    const char* what() const noexcept override { return "fan control failed"; }

    FanControlFailure failure;
};

// The failure a caught request error names; an error of any other kind counts as unavailable.
inline FanControlFailure fanControlFailureOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const FanControlError& known) {
        return known.failure;
    } catch (...) {
        return FanControlFailure::unavailable;
    }
}

// The engine's way to the privileged helper. Fan ids are the helper's fan indexes (0 to 9).
// Every request throws FanControlError when it is not carried out. Main thread only.
class FanControlling {
public:
    virtual ~FanControlling() = default;

    virtual platform::Task<void> hold(std::int64_t fanID, std::int64_t rpm) = 0;
    // The helper's curve session (1 or more).
    virtual platform::Task<std::int64_t> beginCurve(std::int64_t fanID) = 0;
    virtual platform::Task<void> updateCurve(std::int64_t fanID, std::int64_t session, std::int64_t sequence,
                                             std::int64_t capturedAt, std::int64_t rpm) = 0;
    virtual platform::Task<void> release(std::int64_t fanID) = 0;
    virtual platform::Task<void> releaseAll() = 0;
    // Drops the connection at once: outstanding requests fail with connectionLost, and the
    // connection-lost handler is not called.
    virtual void disconnect() = 0;
    // A stored record says fans may still be held from an earlier run.
    virtual void markControlRequested() = 0;
    // Called after the connection ended on its own or a request timed out.
    virtual void setConnectionLost(std::function<void()> handler) = 0;
};

}  // namespace pelorix
