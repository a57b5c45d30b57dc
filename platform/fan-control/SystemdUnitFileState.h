#pragma once

#include <string>

namespace pelorix::platform {

// How systemd has the helper's unit installed, as the system bus reports it.
enum class UnitFileState { enabled, disabled, masked, notFound };

// Reads the unit's file state from systemd over the system bus (GetUnitFileState). Blocks for
// the bus round trip (at most about a second): call it off the main thread. No bus, no systemd
// or an unknown unit all read as notFound; states other than the three named read as disabled.
UnitFileState readUnitFileState(const std::string& unitName);

// The reading of one GetUnitFileState answer ("enabled", "enabled-runtime", "masked", ...).
UnitFileState unitFileStateFromText(const std::string& text);

}  // namespace pelorix::platform
