/*
 * Reads the cities table of an SQLite file into memory and hands it out through one entry with C
 * linkage. A read-only connection runs a single statement to its end, and both are released before
 * the outcome is judged. The caller gets the complete table or nothing.
 */
#include "Pelorix/world-clocks/city-database/CityDatabaseRows.h"

#include <sqlite3.h>

#include <string_view>

namespace pelorix {

namespace {

constexpr std::string_view cityQuery =
    "SELECT name, timezonename, COALESCE(locale_code, ''), latitude, longitude\nFROM cities";

// The type is checked first, because a later conversion could change what it reports. The length
// is asked after the text, so it counts the bytes of the UTF-8 form.
std::optional<std::string> columnText(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int length = sqlite3_column_bytes(statement, column);
    return bytes == nullptr ? std::string() : std::string(bytes, std::size_t(length));
}

}  // namespace

std::optional<std::vector<CityDatabaseRow>> readCityDatabaseRows(const std::filesystem::path& database) {
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it still has to be
        // closed.
        sqlite3_close(connection);
        return std::nullopt;
    }
    if (connection == nullptr) return std::nullopt;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, cityQuery.data(), int(cityQuery.size()), &statement, nullptr) != SQLITE_OK ||
        statement == nullptr) {
        sqlite3_finalize(statement);
        sqlite3_close(connection);
        return std::nullopt;
    }
    std::vector<CityDatabaseRow> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        rows.push_back({columnText(statement, 0), columnText(statement, 1), columnText(statement, 2),
                        sqlite3_column_double(statement, 3), sqlite3_column_double(statement, 4)});
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    // The loop also ends on an error, and a partly read table must not pass for a complete one.
    if (step != SQLITE_DONE) return std::nullopt;
    return rows;
}

}  // namespace pelorix

extern "C" __attribute__((visibility("default"))) void pelorix_city_database_rows(
    const std::filesystem::path* database, std::optional<std::vector<pelorix::CityDatabaseRow>>* rows) {
    *rows = pelorix::readCityDatabaseRows(*database);
}
