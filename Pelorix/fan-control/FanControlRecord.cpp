/*
 * Converts the fan-control record to and from JSON and judges whether a record is acceptable.
 * Decoding runs through recordFromJson and small typed readers that throw Unreadable on a wrong
 * shape; decodeFanControlRecord catches that and returns an error value. Shape and meaning are
 * kept apart: neither decoding nor encoding calls isValid, so a record that decodes can still
 * break the rules on identifiers, speeds or presets until a caller asks. Encoding writes the same
 * member names that decoding looks up.
 */
#include "Pelorix/fan-control/FanControlRecord.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace pelorix {

namespace {

using Json = nlohmann::json;

// Applies to each collection of a record by itself, not to their sum.
constexpr std::size_t maximumFanEntries = fanControlMaximumFans;

// Any shape error while reading; turned into the decoding error at the top.
struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An explicit null counts as present here and is refused by the type test that follows in the
// callers. The result refers into object, which must outlive it.
const Json& required(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) throw Unreadable(std::string("missing member \"") + key + "\"");
    return *found;
}

// Treats a missing member and an explicit null alike, so "preset": null decodes as no preset.
const Json* optionalMember(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

const Json& objectValue(const Json& json, const char* what) {
    if (!json.is_object()) throw Unreadable(std::string(what) + " is not an object");
    return json;
}

std::string text(const Json& object, const char* key) {
    const auto& value = required(object, key);
    if (!value.is_string()) throw Unreadable(std::string("\"") + key + "\" is not a string");
    return value.get<std::string>();
}

// Whole numbers are accepted too: 80 and 80.0 both read as 80.
double number(const Json& object, const char* key) {
    const auto& value = required(object, key);
    if (!value.is_number()) throw Unreadable(std::string("\"") + key + "\" is not a number");
    return value.get<double>();
}

std::int64_t integer(const Json& object, const char* key) {
    const auto& value = required(object, key);
    // The unsigned test comes first: is_number_integer() also holds for unsigned values, which
    // would wrap above the 64-bit signed range.
    if (value.is_number_unsigned()) {
        // The parser holds non-negative whole numbers as unsigned, so 1500 comes here and -5 goes
        // to the next branch. 9223372036854775808 is one too large and falls through to the throw,
        // as does 1500.0, which is held as floating point.
        if (value.get<std::uint64_t>() <= std::uint64_t(INT64_MAX)) return value.get<std::int64_t>();
    } else if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    throw Unreadable(std::string("\"") + key + "\" is not a 64-bit integer");
}

// Compares against rawValue of each case, so reading accepts exactly the words that encoding
// writes. A non-string and an unknown word end in the same error.
template <class E, std::size_t N>
E enumeration(const Json& value, const std::array<E, N>& cases, const char* what) {
    if (value.is_string()) {
        auto word = value.get<std::string>();
        for (auto candidate : cases) {
            if (rawValue(candidate) == word) return candidate;
        }
    }
    throw Unreadable(std::string("unknown ") + what);
}

// A restoration left out of this list could still be written by curvesJson but would fail to read
// back.
constexpr std::array<FanCurveRestoration, 5> allRestorations{
    FanCurveRestoration::eligible, FanCurveRestoration::stopped, FanCurveRestoration::fault,
    FanCurveRestoration::interrupted, FanCurveRestoration::hardwareChanged};

// The initialisers are positional and must follow the field order of the structs. The source
// identifier is stored in both curve and binding; whether the two agree is left to
// isSavedCurveValid.
SavedFanCurve savedCurveFromJson(const Json& json) {
    objectValue(json, "saved curve");
    const auto& curve = objectValue(required(json, "curve"), "curve");
    const auto& binding = objectValue(required(json, "binding"), "binding");
    return SavedFanCurve{
        FanTemperatureCurve{text(curve, "sourceID"), number(curve, "startTemperature"),
                            number(curve, "fullSpeedTemperature")},
        FanCurveBinding{text(binding, "machineID"), text(binding, "fanID"), text(binding, "sourceID"),
                        text(binding, "sourceName"), integer(binding, "sourceCategory"), integer(binding, "minimumRPM"),
                        integer(binding, "maximumRPM")},
        enumeration(required(json, "restoration"), allRestorations, "restoration"),
    };
}

// The member name becomes the map key without being compared with the binding's fanID;
// areCurvesValid does that later.
SavedFanCurves curvesFromJson(const Json& json, const char* what) {
    SavedFanCurves curves;
    for (const auto& [fanID, saved] : objectValue(json, what).items()) curves.emplace(fanID, savedCurveFromJson(saved));
    return curves;
}

Json curvesJson(const SavedFanCurves& curves) {
    // Starts as an object, not the default null, so an empty map is written as {}. As null,
    // "curves" would be refused on reading and "customCurves" would come back unset instead of
    // empty.
    Json object = Json::object();
    for (const auto& [fanID, saved] : curves) {
        object[fanID] = Json{
            {"curve",
             {{"sourceID", saved.curve.sourceID},
              {"startTemperature", saved.curve.startTemperature},
              {"fullSpeedTemperature", saved.curve.fullSpeedTemperature}}},
            {"binding",
             {{"machineID", saved.binding.machineID},
              {"fanID", saved.binding.fanID},
              {"sourceID", saved.binding.sourceID},
              {"sourceName", saved.binding.sourceName},
              {"sourceCategory", saved.binding.sourceCategory},
              {"minimumRPM", saved.binding.minimumRPM},
              {"maximumRPM", saved.binding.maximumRPM}}},
            {"restoration", rawValue(saved.restoration)},
        };
    }
    return object;
}

FanControlRecord recordFromJson(const Json& json) {
    objectValue(json, "record");
    FanControlRecord record;
    // Any 64-bit version decodes; isValid is what insists on 1.
    record.version = integer(json, "version");
    record.curves = curvesFromJson(required(json, "curves"), "curves");
    const auto& unfinished = required(json, "unfinishedFanIDs");
    if (!unfinished.is_array()) throw Unreadable("\"unfinishedFanIDs\" is not an array");
    for (const auto& fanID : unfinished) {
        if (!fanID.is_string()) throw Unreadable("\"unfinishedFanIDs\" holds a non-string");
        record.unfinishedFanIDs.insert(fanID.get<std::string>());
    }
    if (const auto* modes = optionalMember(json, "customModes")) {
        std::map<std::string, FanControlMode> customModes;
        for (const auto& [fanID, mode] : objectValue(*modes, "customModes").items()) {
            customModes.emplace(fanID, enumeration(mode, allFanControlModes, "fan control mode"));
        }
        record.customModes = std::move(customModes);
    }
    if (const auto* curves = optionalMember(json, "customCurves")) {
        record.customCurves = curvesFromJson(*curves, "customCurves");
    }
    if (const auto* preset = optionalMember(json, "preset")) {
        record.preset = enumeration(*preset, allCoolingPresets, "preset");
    }
    return record;
}

// Ties the map key, the binding and the curve to the same fan and source. Equal speed bounds pass,
// so 3000 to 3000 is accepted, while a minimum of 0 or a minimum of 3000 with a maximum of 2000 is
// not.
bool isSavedCurveValid(const std::string& fanID, const SavedFanCurve& saved) {
    const auto& binding = saved.binding;
    return isCanonicalFanID(fanID) && fanID == binding.fanID && saved.curve.isValid() &&
           saved.curve.sourceID == binding.sourceID && !binding.machineID.empty() && 0 < binding.minimumRPM &&
           binding.minimumRPM <= binding.maximumRPM && binding.maximumRPM <= fanControlMaximumRPM;
}

bool isPresetValid(const FanControlRecord& record) {
    if (!record.preset || *record.preset == CoolingPreset::custom) return true;
    // The custom curves must be present but may be empty, whereas the active curves need at least
    // one entry.
    if (usesTemperatureCurve(*record.preset)) return record.customCurves.has_value() && !record.curves.empty();
    return false;  // Automatic and Full Blast are never stored
}

}  // namespace

// Copies the fan's range and the source's name and category as they are at this moment. Without a
// machine identifier or a controllable range there is no binding, since isSavedCurveValid demands
// both an identifier and speed bounds.
std::optional<FanCurveBinding> FanCurveBinding::make(const std::optional<std::string>& machineID,
                                                     const ObservedFan& fan, const ControlTemperatureReading& source) {
    if (!machineID || machineID->empty()) return std::nullopt;
    auto range = fan.controllableRPMRange();
    if (!range) return std::nullopt;
    return FanCurveBinding{*machineID, fan.id, source.id, source.name, source.category, range->lower, range->upper};
}

bool FanControlRecord::areCurvesValid(const SavedFanCurves& curves) {
    if (curves.size() > maximumFanEntries) return false;
    for (const auto& [fanID, saved] : curves) {
        if (!isSavedCurveValid(fanID, saved)) return false;
    }
    return true;
}

bool FanControlRecord::isValid() const {
    if (version != 1) return false;
    if (!isPresetValid(*this)) return false;
    if (customModes) {
        if (customModes->size() > maximumFanEntries) return false;
        // Only the identifiers are tested, as decoding has already matched each mode to a known
        // case.
        for (const auto& [fanID, mode] : *customModes) {
            if (!isCanonicalFanID(fanID)) return false;
        }
    }
    if (!areCurvesValid(curves)) return false;
    // Unset custom curves are judged as an empty map, which passes.
    if (!areCurvesValid(customCurves.value_or(SavedFanCurves{}))) return false;
    if (unfinishedFanIDs.size() > maximumFanEntries) return false;
    for (const auto& fanID : unfinishedFanIDs) {
        if (!isCanonicalFanID(fanID)) return false;
    }
    return true;
}

std::variant<std::string, FanControlRecordEncodingError> encodeFanControlRecord(const FanControlRecord& record) {
    Json json{{"version", record.version},
              {"curves", curvesJson(record.curves)},
              {"unfinishedFanIDs", record.unfinishedFanIDs}};
    // Unset members are left out, while a set but empty map is written as {}, so the difference
    // survives a round trip.
    if (record.customModes) {
        Json modes = Json::object();
        for (const auto& [fanID, mode] : *record.customModes) modes[fanID] = rawValue(mode);
        json["customModes"] = std::move(modes);
    }
    if (record.customCurves) json["customCurves"] = curvesJson(*record.customCurves);
    if (record.preset) json["preset"] = rawValue(*record.preset);
    // dump() throws a type_error when a string is not valid UTF-8, for example in a sensor name;
    // the caller gets it as an error value.
    try {
        return json.dump();
    } catch (const Json::type_error& error) {
        return FanControlRecordEncodingError{std::string("the fan-control state cannot be written: ") + error.what()};
    }
}

std::variant<FanControlRecord, FanControlRecordDecodingError> decodeFanControlRecord(std::string_view json) {
    // With exceptions off, malformed text gives a discarded value instead of a throw.
    Json document = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return FanControlRecordDecodingError{"the fan-control state is not JSON"};
    try {
        return recordFromJson(document);
    } catch (const Unreadable& error) {
        return FanControlRecordDecodingError{std::string("the fan-control state is unreadable: ") + error.what()};
    } catch (const Json::exception& error) {
        // Catches errors the JSON library itself raises while values are read. They do not derive
        // from Unreadable and would otherwise leave this function as exceptions.
        return FanControlRecordDecodingError{std::string("the fan-control state is unreadable: ") + error.what()};
    }
}

}  // namespace pelorix
