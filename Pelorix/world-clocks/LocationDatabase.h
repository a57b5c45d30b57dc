#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "Pelorix/world-clocks/WorldClock.h"
#include "Pelorix/world-clocks/WorldClockCatalog.h"

namespace pelorix {

// The desktop's location database: the XML list of regions, countries, states and cities the
// desktop's own world clocks and weather read. Its cities are the system's city database here.
// Where the desktop keeps it (the libgweather-4-common package).
inline const std::filesystem::path systemLocationDatabase{"/usr/share/libgweather-4/Locations.xml"};

// Its cities in document order, each with its English name, the nearest zone hint (its own, its
// state's or its country's) resolved through the links, its country's two-letter code and its
// coordinates. Weather stations are not places to pick. Cities without a name, a zone or
// coordinates are left out; a document that is not well-formed XML gives nothing at all, as a
// damaged database table does.
std::vector<WorldClockCity> parseLocationDatabase(std::string_view xml, const TimeZoneLinks& links);

}  // namespace pelorix
