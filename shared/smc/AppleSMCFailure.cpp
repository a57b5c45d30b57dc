/*
 * Gives each failure value a fixed English text, which AppleSMCError hands to std::runtime_error
 * as its what() message; the return after the switch answers for a value outside the enumeration.
 */
#include "shared/smc/AppleSMCFailure.h"

namespace pelorix::smc {

const char* describe(AppleSMCFailure failure) {
    switch (failure) {
        case AppleSMCFailure::smcServiceUnavailable: return "SMC service unavailable";
        case AppleSMCFailure::smcConnectionUnavailable: return "SMC connection unavailable";
        case AppleSMCFailure::smcEnumerationUnavailable: return "SMC fan enumeration unavailable";
        case AppleSMCFailure::smcTransportUnavailable: return "SMC transport unavailable";
        case AppleSMCFailure::writeFailed: return "SMC write failed";
    }
    return "SMC failure";
}

}  // namespace pelorix::smc
