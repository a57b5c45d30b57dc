#pragma once

#include <stdexcept>

namespace pelorix::smc {

// Hardware failures of the SMC layers, in their declared order.
enum class AppleSMCFailure {
    smcServiceUnavailable,
    smcConnectionUnavailable,
    smcEnumerationUnavailable,
    smcTransportUnavailable,
    writeFailed,
};

const char* describe(AppleSMCFailure failure);

// Thrown by the SMC connection and fan control. errnoCode is the return code of the system
// call or exchange that caused the failure, 0 when none did.
class AppleSMCError : public std::runtime_error {
public:
    explicit AppleSMCError(AppleSMCFailure failure, int errnoCode = 0)
        : std::runtime_error(describe(failure)), failure_(failure), errnoCode_(errnoCode) {}

    AppleSMCFailure failure() const { return failure_; }
    int errnoCode() const { return errnoCode_; }

private:
    AppleSMCFailure failure_;
    int errnoCode_;
};

}  // namespace pelorix::smc
