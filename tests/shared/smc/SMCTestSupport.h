#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "shared/smc/AppleSMCFailure.h"

namespace pelorix::smc::testing {

// The kind of SMC failure the action throws.
inline AppleSMCFailure failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppleSMCError& error) {
        return error.failure();
    }
    ADD_FAILURE() << "no AppleSMCError";
    return AppleSMCFailure::smcServiceUnavailable;
}

}  // namespace pelorix::smc::testing
