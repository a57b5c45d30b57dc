#pragma once

// JSON forms of the module vocabulary: a single string holding the raw value. Kept apart from
// ModuleIdentity.h so that only the code that stores or sends these values pulls in the JSON library.

#include <nlohmann/json.hpp>

#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "Pelorix/vocabulary/ModulePlacement.h"

namespace pelorix {

inline void to_json(nlohmann::json& json, ModuleIdentity identity) { json = std::string(rawValue(identity)); }

// Anything but one of the eight raw words fails with nlohmann::json::type_error or out_of_range.
inline void from_json(const nlohmann::json& json, ModuleIdentity& identity) {
    auto parsed = moduleIdentityFromRaw(json.get_ref<const std::string&>());
    if (!parsed) throw nlohmann::json::out_of_range::create(401, "unknown module identity", &json);
    identity = *parsed;
}

inline void to_json(nlohmann::json& json, ModulePlacement placement) { json = std::string(rawValue(placement)); }

inline void from_json(const nlohmann::json& json, ModulePlacement& placement) {
    auto parsed = modulePlacementFromRaw(json.get_ref<const std::string&>());
    if (!parsed) throw nlohmann::json::out_of_range::create(401, "unknown module placement", &json);
    placement = *parsed;
}

}  // namespace pelorix
