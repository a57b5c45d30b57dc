/*
 * Streams the location XML once and turns the city elements it accepts into WorldClockCity values.
 * LocationReader keeps a stack of scopes: a region, country or state starts from its parent's
 * values and drops its own on exit, so a city sees the zone hint and country code in force where
 * it stands. readCity gathers a city's child elements and cityFrom decides whether they are
 * enough. Because values are copied on entry, a hint or code has to come before the nested
 * elements that are to inherit it.
 */
#include "Pelorix/world-clocks/LocationDatabase.h"

#include <QXmlStreamReader>
#include <charconv>
#include <optional>
#include <string>

#include "Pelorix/readers/UTF8Text.h"

namespace pelorix {

namespace {

// What an element of the region, country and state nesting hands down to the cities inside it.
struct Scope {
    std::string zoneHint;
    std::string countryCode;
};

// What one city element states itself; an empty zoneHint means the enclosing scope's hint applies.
struct CityFields {
    std::optional<std::string> name;
    std::string zoneHint;
    std::optional<std::pair<double, double>> coordinates;
};

std::string text(const QString& value) {
    return value.toStdString();
}

// The whole text must be one number, so "39.9x" gives none. from_chars ignores the program's
// locale, so the decimal separator is a point everywhere.
std::optional<double> decimal(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "39.928889 116.388333": latitude and longitude in decimal degrees, north and east positive.
std::optional<std::pair<double, double>> coordinatesFrom(const std::string& text) {
    const auto start = text.find_first_not_of(" \t\n");
    // For "39.928889 116.388333" start is 0, gap 9, second 10 and end 19. In blank text start is
    // npos, and searching from there gives npos as well. A third number would stay in the
    // longitude's part, which decimal then refuses.
    const auto gap = text.find_first_of(" \t\n", start);
    if (start == std::string::npos || gap == std::string::npos) return std::nullopt;
    const auto second = text.find_first_not_of(" \t\n", gap);
    const auto end = text.find_last_not_of(" \t\n");
    if (second == std::string::npos) return std::nullopt;
    auto latitude = decimal(std::string_view(text).substr(start, gap - start));
    auto longitude = decimal(std::string_view(text).substr(second, end + 1 - second));
    if (!latitude || !longitude) return std::nullopt;
    return std::pair{*latitude, *longitude};
}

std::optional<WorldClockCity> cityFrom(const CityFields& fields, const Scope& scope, const TimeZoneLinks& links) {
    const std::string& hint = fields.zoneHint.empty() ? scope.zoneHint : fields.zoneHint;
    if (!fields.name || hint.empty() || !fields.coordinates) return std::nullopt;
    WorldClockCity city{*fields.name, resolveTimeZoneLink(hint, links), scope.countryCode, fields.coordinates->first,
                        fields.coordinates->second};
    if (!isValidUTF8(city.name) || !city.isValid()) return std::nullopt;
    return city;
}

class LocationReader {
public:
    // Neither the XML nor the links are copied, so both must outlive the reader.
    LocationReader(std::string_view xml, const TimeZoneLinks& links)
        : reader_(QByteArray::fromRawData(xml.data(), qsizetype(xml.size()))), links_(links) {}

    std::vector<WorldClockCity> read() {
        // The empty scope at the bottom is never changed or popped, so back() is valid even
        // outside any region.
        std::vector<Scope> scopes{Scope{}};
        while (!reader_.atEnd()) {
            const auto token = reader_.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const auto name = reader_.name();
                if (name == u"city") {
                    readCity(scopes.back());
                } else if (name == u"region" || name == u"country" || name == u"state") {
                    Scope inner = scopes.back();
                    // A country without an iso-code leaves its cities' code empty instead of
                    // passing on one from outside.
                    if (name == u"country") inner.countryCode.clear();
                    scopes.push_back(std::move(inner));
                } else if (name == u"tz-hint" && scopes.size() > 1) {
                    scopes.back().zoneHint = text(reader_.readElementText());
                } else if (name == u"iso-code" && scopes.size() > 1) {
                    scopes.back().countryCode = text(reader_.readElementText());
                } else if (name == u"location" || name == u"named-timezone") {
                    // Skipped whole, so that a tz-hint inside it cannot replace the surrounding
                    // scope's.
                    reader_.skipCurrentElement();
                }
            } else if (token == QXmlStreamReader::EndElement) {
                const auto name = reader_.name();
                if ((name == u"region" || name == u"country" || name == u"state") && scopes.size() > 1) {
                    scopes.pop_back();
                }
            }
        }
        // An error also ends the loop above, and the cities read before it are dropped.
        if (reader_.hasError()) return {};
        return std::move(cities_);
    }

private:
    void readCity(const Scope& scope) {
        CityFields fields;
        std::optional<std::string> localisedName;
        // Each branch must consume its child up to the end tag; otherwise that tag would be taken
        // for the city's own and end the loop early.
        while (reader_.readNextStartElement()) {
            const auto name = reader_.name();
            if (name == u"_name") {
                // Replaces a name found earlier, whereas a name element only fills a gap.
                fields.name = text(reader_.readElementText());
            } else if (name == u"name") {
                // The untranslated name is the one without a language; a localised one only
                // when there is nothing else.
                const bool localised = reader_.attributes().hasAttribute(QStringLiteral("xml:lang"));
                // The attribute is looked up first because reading the text moves the reader on.
                // The text is read even when it is then dropped, to get past the element.
                std::string value = text(reader_.readElementText());
                if (!localised && !fields.name) fields.name = std::move(value);
                if (localised && !localisedName) localisedName = std::move(value);
            } else if (name == u"coordinates") {
                fields.coordinates = coordinatesFrom(text(reader_.readElementText()));
            } else if (name == u"tz-hint") {
                fields.zoneHint = text(reader_.readElementText());
            } else {
                reader_.skipCurrentElement();
            }
        }
        if (!fields.name) fields.name = std::move(localisedName);
        if (auto city = cityFrom(fields, scope, links_)) cities_.push_back(std::move(*city));
    }

    QXmlStreamReader reader_;
    const TimeZoneLinks& links_;
    std::vector<WorldClockCity> cities_;
};

}  // namespace

std::vector<WorldClockCity> parseLocationDatabase(std::string_view xml, const TimeZoneLinks& links) {
    return LocationReader(xml, links).read();
}

}  // namespace pelorix
