#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pelorix::platform {

// Where the system keeps one file per named zone.
inline const std::filesystem::path systemZoneDirectory{"/usr/share/zoneinfo"};

// Whether the text can name a zone file: relative, plain name pieces only, so it never reaches
// outside the zone folder ("Europe/Berlin", "Etc/GMT+5", not "../x" or "/etc/passwd").
bool isZoneFileName(const std::string& name);

// The name of the zone the program runs in, as the C library chooses it: TZ when it names a
// zone file (":Europe/Berlin", "Europe/Berlin" or a path into the zone folder; set but empty is
// UTC), else the zone /etc/localtime links to, else the first line of /etc/timezone. Empty when
// none names a zone, as for a rule written into TZ ("CET-1CEST,M3.5.0,M10.5.0/3"). `root`
// stands for the file system's root, so tests can use a small tree.
std::string systemTimeZoneIdentifier(const std::optional<std::string>& tzVariable,
                                     const std::filesystem::path& root = "/");
// The same for this process, read afresh on every call so a change of zone applies.
std::string currentTimeZoneIdentifier();

}  // namespace pelorix::platform
