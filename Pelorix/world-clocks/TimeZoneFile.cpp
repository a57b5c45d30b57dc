/*
 * Turns the bytes of a compiled zone file into transitions, local time types and footer text, and
 * separately parses such a footer into a yearly rule. readSystemZoneFile loads a bounded number of
 * bytes for parseTimeZoneFile, which reads a header and then its data block, twice for files with
 * 64-bit times. The footer is stored unparsed; parsePosixTimeZoneRule interprets it when a caller
 * asks. ByteReader and RuleReader both hold a view that shrinks as it is read, so the order of
 * calls has to follow the order of the format. Input that breaks a checked rule gives none, not a
 * partial result.
 */
#include "Pelorix/world-clocks/TimeZoneFile.h"

#include <array>
#include <fstream>

#include "platform/SystemTimeZone.h"

namespace pelorix {

namespace {

// Files larger than this are not zone files (the largest real one has a few kilobytes).
constexpr std::size_t maximumFileSize = 64 * 1024;
// Offsets beyond a day from UTC are not local times of any zone.
constexpr std::int32_t maximumOffset = 26 * 3600;
// Change times lie within a week either side of midnight (POSIX allows ±167 hours).
constexpr std::int32_t maximumChangeTime = 167 * 3600 + 59 * 60 + 59;

// Reads big-endian fields from the front of the bytes; every read fails once past the end.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    // A read that does not fit takes nothing and leaves the position as it was, so callers have to
    // stop at the first failure.
    bool skip(std::size_t count) {
        if (count > bytes_.size()) return false;
        bytes_.remove_prefix(count);
        return true;
    }
    // The result points into the caller's bytes and is valid only as long as they are.
    std::optional<std::string_view> take(std::size_t count) {
        if (count > bytes_.size()) return std::nullopt;
        const std::string_view taken = bytes_.substr(0, count);
        bytes_.remove_prefix(count);
        return taken;
    }
    std::optional<std::uint64_t> unsignedValue(std::size_t width) {
        const auto taken = take(width);
        if (!taken) return std::nullopt;
        std::uint64_t value = 0;
        // The bytes 00 00 0E 10 give 3600. Without the cast, a byte of 80 or more would be
        // sign-extended where char is signed and overwrite the higher bits.
        for (char byte : *taken) value = (value << 8) | static_cast<unsigned char>(byte);
        return value;
    }
    std::optional<std::int64_t> signedValue(std::size_t width) {
        const auto value = unsignedValue(width);
        if (!value) return std::nullopt;
        // Four bytes need their sign carried into 64 bits: FF FF F1 F0 reads as 4294963696 and
        // becomes -3600. Eight bytes already fill the result.
        if (width == 4) return std::int64_t(std::int32_t(std::uint32_t(*value)));
        return std::int64_t(*value);
    }
    std::string_view rest() const { return bytes_; }

private:
    std::string_view bytes_;
};

// In the order the header stores them, since readHeader fills the fields by position.
struct Counts {
    std::uint64_t utIndicators, standardIndicators, leapSeconds, transitions, types, abbreviationBytes;
};

struct Header {
    char version;
    Counts counts;
};

// Takes 44 bytes: the magic, the version, 15 that are passed over and six four-byte counts.
std::optional<Header> readHeader(ByteReader& reader) {
    const auto magic = reader.take(4);
    const auto version = reader.take(1);
    if (!magic || *magic != "TZif" || !version || !reader.skip(15)) return std::nullopt;
    std::array<std::uint64_t, 6> values{};
    for (auto& value : values) {
        const auto read = reader.unsignedValue(4);
        if (!read) return std::nullopt;
        value = *read;
    }
    return Header{(*version)[0], Counts{values[0], values[1], values[2], values[3], values[4], values[5]}};
}

// The size of a data block, or none when its counts contradict each other.
std::optional<std::uint64_t> blockSize(const Counts& counts, std::uint64_t timeWidth) {
    // Indicators are optional, but when present there is one for each type. With 8-byte times, two
    // transitions, two types, nine abbreviation bytes and nothing else make 2 * 9 + 2 * 6 + 9 = 39
    // bytes.
    if (counts.types == 0 || counts.abbreviationBytes == 0 ||
        (counts.utIndicators != 0 && counts.utIndicators != counts.types) ||
        (counts.standardIndicators != 0 && counts.standardIndicators != counts.types)) {
        return std::nullopt;
    }
    // Counts come from the file; each is below 2^32, so the sum cannot overflow 64 bits.
    return counts.transitions * (timeWidth + 1) + counts.types * 6 + counts.abbreviationBytes +
           counts.leapSeconds * (timeWidth + 4) + counts.standardIndicators + counts.utIndicators;
}

std::optional<TimeZoneFile> readBlock(ByteReader& reader, const Counts& counts, std::size_t timeWidth) {
    const auto size = blockSize(counts, timeWidth);
    // Checking the full size first keeps a huge count from driving the loops below. Blocks with
    // leap seconds are refused, so nothing lies between the abbreviations and the indicators.
    if (!size || *size > reader.rest().size() || counts.leapSeconds != 0) return std::nullopt;
    TimeZoneFile file;
    std::vector<std::int64_t> times;
    for (std::uint64_t i = 0; i < counts.transitions; ++i) {
        const auto at = reader.signedValue(timeWidth);
        // Times must strictly ascend; a repeated one is refused too.
        if (!at || (!times.empty() && *at <= times.back())) return std::nullopt;
        times.push_back(*at);
    }
    // The file stores all the times first and then all the type numbers, hence the second loop.
    for (std::int64_t at : times) {
        const auto type = reader.unsignedValue(1);
        // Users of the result index types with this number unchecked, so it has to be in range
        // here.
        if (!type || *type >= counts.types) return std::nullopt;
        file.transitions.push_back({at, std::size_t(*type)});
    }
    std::vector<std::uint64_t> abbreviationIndexes;
    for (std::uint64_t i = 0; i < counts.types; ++i) {
        const auto offset = reader.signedValue(4);
        const auto isDaylightSaving = reader.unsignedValue(1);
        const auto abbreviation = reader.unsignedValue(1);
        if (!offset || !isDaylightSaving || !abbreviation || *offset < -maximumOffset || *offset > maximumOffset ||
            *isDaylightSaving > 1 || *abbreviation >= counts.abbreviationBytes) {
            return std::nullopt;
        }
        file.types.push_back({std::int32_t(*offset), *isDaylightSaving == 1, {}});
        // The abbreviations follow the last type, so their positions are kept until then.
        abbreviationIndexes.push_back(*abbreviation);
    }
    const auto abbreviations = reader.take(counts.abbreviationBytes);
    if (!abbreviations) return std::nullopt;
    for (std::size_t i = 0; i < file.types.size(); ++i) {
        // Types may share text: in "CET", "CEST" with a zero byte after each, position 4 gives
        // "CEST" and position 5 "EST".
        const std::string_view from = abbreviations->substr(abbreviationIndexes[i]);
        file.types[i].abbreviation = std::string(from.substr(0, from.find('\0')));
    }
    // The size check above guarantees that these bytes are there.
    reader.skip(counts.standardIndicators + counts.utIndicators);
    return file;
}

}  // namespace

std::optional<TimeZoneFile> parseTimeZoneFile(std::string_view bytes) {
    ByteReader reader(bytes);
    const auto first = readHeader(reader);
    if (!first) return std::nullopt;
    if (first->version == '\0') return readBlock(reader, first->counts, 4);
    // Version 2 and later repeat the data with 64-bit times, then add the footer.
    const auto firstSize = blockSize(first->counts, 4);
    // The 32-bit block is passed over by its size alone; its times and types are not examined.
    if (!firstSize || *firstSize > reader.rest().size() || !reader.skip(*firstSize)) return std::nullopt;
    const auto second = readHeader(reader);
    if (!second) return std::nullopt;
    auto file = readBlock(reader, second->counts, 8);
    if (!file) return std::nullopt;
    const std::string_view rest = reader.rest();
    // The footer stands between two newlines, and "\n\n" gives an empty one. A missing footer is
    // accepted, but one without its closing newline makes the whole file fail.
    if (rest.size() >= 2 && rest.front() == '\n') {
        const auto end = rest.find('\n', 1);
        if (end == std::string_view::npos) return std::nullopt;
        file->footer = std::string(rest.substr(1, end - 1));
    }
    return file;
}

std::optional<TimeZoneFile> readSystemZoneFile(const std::string& identifier,
                                               const std::filesystem::path& zoneDirectory) {
    if (!platform::isZoneFileName(identifier)) return std::nullopt;
    std::ifstream stream(zoneDirectory / identifier, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string bytes(maximumFileSize, '\0');
    // A file shorter than the buffer sets the stream's fail bit, which is why only bad() is tested
    // below. A full buffer means the file may go on, so exactly 64 KiB is refused as well.
    stream.read(bytes.data(), std::streamsize(bytes.size()));
    const auto read = std::size_t(stream.gcount());
    if (stream.bad() || read >= maximumFileSize) return std::nullopt;
    bytes.resize(read);
    return parseTimeZoneFile(bytes);
}

// Looks only at the first four bytes, so readSystemZoneFile can still refuse a file that passes
// here.
bool hasSystemZoneFile(const std::string& identifier, const std::filesystem::path& zoneDirectory) {
    if (!platform::isZoneFileName(identifier)) return false;
    std::ifstream stream(zoneDirectory / identifier, std::ios::binary);
    char magic[4] = {};
    return stream.read(magic, sizeof magic) && std::string_view(magic, sizeof magic) == "TZif";
}

namespace {

// Reads a POSIX TZ rule from the front of the text.
class RuleReader {
public:
    explicit RuleReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return text_.empty(); }
    // Leaves the text untouched when another character is next, so it can also probe for optional
    // signs and separators.
    bool consume(char c) {
        if (text_.empty() || text_.front() != c) return false;
        text_.remove_prefix(1);
        return true;
    }
    bool nextIs(char c) const { return !text_.empty() && text_.front() == c; }

    // "CET" (three or more letters) or "<+0330>" (quoted: letters, digits, signs).
    std::optional<std::string> abbreviation() {
        std::size_t length = 0;
        if (consume('<')) {
            // In "<+0330>" the closing bracket is found at 5, after the opening one is gone. The
            // brackets are not part of the name, which needs three characters like an unquoted
            // one.
            const auto close = text_.find('>');
            if (close == std::string_view::npos || close < 3) return std::nullopt;
            for (char c : text_.substr(0, close)) {
                if (!isLetter(c) && !isDigit(c) && c != '+' && c != '-') return std::nullopt;
            }
            std::string name(text_.substr(0, close));
            text_.remove_prefix(close + 1);
            return name;
        }
        while (length < text_.size() && isLetter(text_[length])) ++length;
        if (length < 3) return std::nullopt;
        std::string name(text_.substr(0, length));
        text_.remove_prefix(length);
        return name;
    }

    // [+-]hh[:mm[:ss]] in seconds, with hours up to `maximumHours`.
    std::optional<std::int32_t> time(int maximumHours) {
        int sign = 1;
        if (consume('-')) {
            sign = -1;
        } else {
            consume('+');
        }
        const auto hours = number(maximumHours);
        if (!hours) return std::nullopt;
        std::int32_t seconds = *hours * 3600;
        if (consume(':')) {
            const auto minutes = number(59);
            if (!minutes) return std::nullopt;
            seconds += *minutes * 60;
            if (consume(':')) {
                const auto rest = number(59);
                if (!rest) return std::nullopt;
                seconds += *rest;
            }
        }
        // The sign covers minutes and seconds too: "-1:30" is -5400, not -1800.
        return sign * seconds;
    }

    // "Mm.w.d[/time]".
    std::optional<PosixTimeZoneRule::ChangeDate> changeDate() {
        if (!consume('M')) return std::nullopt;
        // All parts are read before any is checked, which works because a failed read takes
        // nothing and a single failure rejects the date.
        const auto month = number(12);
        const bool dot1 = consume('.');
        const auto week = number(5);
        const bool dot2 = consume('.');
        const auto weekday = number(6);
        if (!month || *month < 1 || !dot1 || !week || *week < 1 || !dot2 || !weekday) return std::nullopt;
        // Without a time the change is at 02:00. "M10.5.0/3" gives month 10, week 5, weekday 0 and
        // 10800 seconds.
        PosixTimeZoneRule::ChangeDate date{*month, *week, *weekday, 2 * 3600};
        if (consume('/')) {
            const auto at = time(167);
            if (!at || *at < -maximumChangeTime || *at > maximumChangeTime) return std::nullopt;
            date.secondsIntoDay = *at;
        }
        return date;
    }

private:
    static bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::optional<std::int32_t> number(int maximum) {
        std::size_t length = 0;
        std::int32_t value = 0;
        // Three digits are enough for 167 hours and keep the value far from overflow; a fourth
        // stays in the text.
        while (length < text_.size() && length < 3 && isDigit(text_[length])) {
            value = value * 10 + (text_[length] - '0');
            ++length;
        }
        if (length == 0 || value > maximum) return std::nullopt;
        text_.remove_prefix(length);
        return value;
    }

    std::string_view text_;
};

}  // namespace

// "CET-1CEST,M3.5.0,M10.5.0/3" gives a standard offset of 3600, a daylight one of 7200, and
// changes at 02:00 and 03:00. Empty text gives none, because a name is required.
std::optional<PosixTimeZoneRule> parsePosixTimeZoneRule(std::string_view text) {
    RuleReader reader(text);
    PosixTimeZoneRule rule;
    auto standardName = reader.abbreviation();
    auto standardOffset = standardName ? reader.time(24) : std::nullopt;
    if (!standardOffset) return std::nullopt;
    rule.standardAbbreviation = std::move(*standardName);
    rule.standardUTCOffset = -*standardOffset;  // POSIX counts west of UTC
    // A name and offset alone are a complete rule, with daylight left unset.
    if (reader.atEnd()) return rule;

    auto daylightName = reader.abbreviation();
    if (!daylightName) return std::nullopt;
    // Daylight-saving time is one hour ahead of standard unless an offset follows its name. That
    // offset may also lie below the standard one, as in "IST-1GMT0,M10.5.0,M3.5.0/1".
    PosixTimeZoneRule::Daylight daylight{std::move(*daylightName), rule.standardUTCOffset + 3600, {}, {}};
    if (!reader.nextIs(',')) {
        const auto offset = reader.time(24);
        if (!offset) return std::nullopt;
        daylight.utcOffset = -*offset;
    }
    // The dates are mandatory once a daylight-saving name is given, so "EST5EDT" alone is refused.
    if (!reader.consume(',')) return std::nullopt;
    const auto start = reader.changeDate();
    if (!start || !reader.consume(',')) return std::nullopt;
    const auto end = reader.changeDate();
    // Text left after the second date rejects the whole rule.
    if (!end || !reader.atEnd()) return std::nullopt;
    daylight.start = *start;
    daylight.end = *end;
    rule.daylight = std::move(daylight);
    return rule;
}

}  // namespace pelorix
