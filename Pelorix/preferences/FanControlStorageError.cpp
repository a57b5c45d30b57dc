/*
 * Turns the cause of a failed fan-control load or save into one line of text, with a separate
 * overload for each kind of cause the variant can hold.
 */
#include "Pelorix/preferences/FanControlStorageError.h"

namespace pelorix {

std::string FanControlStorageError::description() const {
    struct Describe {
        // Any value other than storageFailed shares one general text, so the exact failure is not
        // visible in the result.
        std::string operator()(FanControlFailure failure) const {
            return failure == FanControlFailure::storageFailed ? "the fan-control state could not be stored"
                                                               : "fan control failed";
        }
        std::string operator()(const FanControlRecordDecodingError& error) const { return error.description; }
        std::string operator()(const FanControlRecordEncodingError& error) const { return error.description; }
        std::string operator()(const platform::FileError& error) const { return error.description(); }
    };
    return std::visit(Describe{}, cause);
}

}  // namespace pelorix
