#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "Pelorix/fan-control/CoolingPreset.h"
#include "Pelorix/fan-control/FanTemperatureCurve.h"
#include "Pelorix/fan-control/ObservedFan.h"

namespace pelorix {

// How one fan of the Custom preset is controlled. Stored as its display text.
enum class FanControlMode { automatic, manual, curve };

inline constexpr std::array<FanControlMode, 3> allFanControlModes{FanControlMode::automatic, FanControlMode::manual,
                                                                  FanControlMode::curve};

constexpr std::string_view rawValue(FanControlMode mode) {
    switch (mode) {
        case FanControlMode::automatic: return "Automatic";
        case FanControlMode::manual: return "Manual";
        case FanControlMode::curve: return "Temperature Curve";
    }
    return "Automatic";
}

// Whether a saved curve may be resumed after a restart. Stored as the case name.
enum class FanCurveRestoration { eligible, stopped, fault, interrupted, hardwareChanged };

constexpr std::string_view rawValue(FanCurveRestoration restoration) {
    switch (restoration) {
        case FanCurveRestoration::eligible: return "eligible";
        case FanCurveRestoration::stopped: return "stopped";
        case FanCurveRestoration::fault: return "fault";
        case FanCurveRestoration::interrupted: return "interrupted";
        case FanCurveRestoration::hardwareChanged: return "hardwareChanged";
    }
    return "eligible";
}

// The machine, fan and source a curve was made for; compared as a whole.
struct FanCurveBinding {
    std::string machineID;
    std::string fanID;
    std::string sourceID;
    std::string sourceName;
    std::int64_t sourceCategory = 0;
    std::int64_t minimumRPM = 0;
    std::int64_t maximumRPM = 0;

    // The binding for a curve on this machine, fan and source; none without a machine identity
    // or when the fan has no controllable range. The name is the reading's own name.
    static std::optional<FanCurveBinding> make(const std::optional<std::string>& machineID, const ObservedFan& fan,
                                               const ControlTemperatureReading& source);

    friend bool operator==(const FanCurveBinding&, const FanCurveBinding&) = default;
};

struct SavedFanCurve {
    FanTemperatureCurve curve;
    FanCurveBinding binding;
    FanCurveRestoration restoration = FanCurveRestoration::eligible;

    friend bool operator==(const SavedFanCurve&, const SavedFanCurve&) = default;
};

using SavedFanCurves = std::map<std::string, SavedFanCurve>;

// The only fan-control state that outlives a run, stored as "FanControlState.json".
struct FanControlRecord {
    std::int64_t version = 1;
    SavedFanCurves curves;
    std::set<std::string> unfinishedFanIDs;
    std::optional<std::map<std::string, FanControlMode>> customModes;
    std::optional<SavedFanCurves> customCurves;
    std::optional<CoolingPreset> preset;

    // Version 1 with nothing in it: what a first run starts from.
    static FanControlRecord empty() { return {}; }

    // Whether the record may be saved, and whether a loaded one may be handed out.
    bool isValid() const;
    static bool areCurvesValid(const SavedFanCurves& curves);

    friend bool operator==(const FanControlRecord&, const FanControlRecord&) = default;
};

// A document that is not a readable record: a missing required member, a value of the wrong JSON
// type or an unknown enumeration text.
struct FanControlRecordDecodingError {
    std::string description;
    friend bool operator==(const FanControlRecordDecodingError&, const FanControlRecordDecodingError&) = default;
};

// A record with a text that is not valid UTF-8, which JSON cannot carry.
struct FanControlRecordEncodingError {
    std::string description;
    friend bool operator==(const FanControlRecordEncodingError&, const FanControlRecordEncodingError&) = default;
};

// Compact JSON; absent optional members are left out, never written as null.
std::variant<std::string, FanControlRecordEncodingError> encodeFanControlRecord(const FanControlRecord& record);
// Members in any order; unknown members ignored; a null optional member reads as absent.
std::variant<FanControlRecord, FanControlRecordDecodingError> decodeFanControlRecord(std::string_view json);

}  // namespace pelorix
