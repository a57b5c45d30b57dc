/*
 * Pairs each fan-control failure with its fixed user-facing line, in a constexpr function that
 * returns views of string literals, so a result stays valid for the whole run of the program.
 */
#pragma once

#include <string_view>

namespace pelorix {

// The one fan-control error the engine publishes.
enum class FanControlFailure {
    unavailable,  // also any error that is none of the others
    invalidRange,
    connectionLost,
    timedOut,
    releaseFailed,
    storageFailed,
    curveExpired,
    thermalPressure,
};

// The line every view and reason shows for the failure, word for word.
constexpr std::string_view failureText(FanControlFailure failure) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new failure that has no line yet.
    switch (failure) {
        case FanControlFailure::unavailable: return "Fan Control unavailable. Try again or remove the helper.";
        case FanControlFailure::invalidRange: return "This fan\u2019s hardware range is unavailable.";
        case FanControlFailure::connectionLost:
            return "Fan Control lost its connection. System control is unconfirmed; try again.";
        case FanControlFailure::timedOut:
            return "The Fan Control Helper did not respond. System control is unconfirmed; try again.";
        case FanControlFailure::releaseFailed:
            return "Automatic fan control could not be confirmed. Remove the Fan Control Helper and enable Fan "
                   "Control again. If that fails, restart your computer to restore it.";
        case FanControlFailure::storageFailed:
            return "Fan Control settings could not be saved or verified. Try again before applying a curve.";
        case FanControlFailure::curveExpired:
            return "Temperature Curve stopped because its control input expired. Apply it again to resume.";
        case FanControlFailure::thermalPressure:
            return "Custom fan control stopped because the system reported high thermal pressure. Wait for it to "
                   "subside, then apply again.";
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast. It
    // repeats the line for unavailable, so the two need to be changed together.
    return "Fan Control unavailable. Try again or remove the helper.";
}

}  // namespace pelorix
