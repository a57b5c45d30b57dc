#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelorix {

// One row of the city database's cities table, as stored; the catalog decides which rows name a
// place. A NULL text reads as none.
struct CityDatabaseRow {
    std::optional<std::string> name;
    std::optional<std::string> timeZone;
    std::optional<std::string> countryCode;
    double latitude = 0;
    double longitude = 0;
};

// The table's rows in order, read with SQLite. It lives in its own shared module
// (libpelorix-city-database.so), loaded only when the catalog is first read (the date settings
// page), so SQLite stays out of a program that never opens it; the module's one entry,
// `pelorix_city_database_rows`, calls this. None when the file cannot be opened or queried, or a
// row fails to step.
std::optional<std::vector<CityDatabaseRow>> readCityDatabaseRows(const std::filesystem::path& database);

// The entry's name and type, shared by the module and its loader.
inline constexpr const char* cityDatabaseModuleName = "pelorix-city-database";
inline constexpr const char* cityDatabaseModuleEntry = "pelorix_city_database_rows";
using CityDatabaseModuleEntry = void(const std::filesystem::path*, std::optional<std::vector<CityDatabaseRow>>*);

}  // namespace pelorix
