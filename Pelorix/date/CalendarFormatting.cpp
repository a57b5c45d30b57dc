/*
 * Turns an instant into text, and a locale into weekday names, through ICU. Each call builds its
 * ICU locale afresh from the stored settings, and no formatter is kept between calls. The date and
 * time methods hand an ICU formatter to one shared helper, which puts the viewer's calendar and
 * zone on it, formats, and makes the special spaces plain. A failure that ICU reports through a
 * status gives an empty string or list.
 */
#include "Pelorix/date/CalendarFormatting.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <memory>

#include "Pelorix/world-clocks/IcuCalendar.h"

namespace pelorix {

namespace {

// ICU takes a double count of milliseconds from the Unix epoch: 1.5 seconds after it becomes
// 1500.0.
UDate icuDate(CalendarInstant instant) {
    return UDate(std::chrono::duration<double, std::milli>(instant.time_since_epoch()).count());
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

// Works on a copy, because findAndReplace edits its string in place and the argument may be a name
// inside ICU's own symbol table.
std::string utf8(const icu::UnicodeString& text) {
    icu::UnicodeString plain(text);
    plain.findAndReplace(icu::UnicodeString(UChar32(0x202F)), icu::UnicodeString(u' '));
    plain.findAndReplace(icu::UnicodeString(UChar32(0x00A0)), icu::UnicodeString(u' '));
    std::string result;
    plain.toUTF8String(result);
    return result;
}

// The locale's names for the calendar's own system (a Japanese calendar names its eras).
icu::Locale localeFor(const CalendarSettings& calendar, const LocaleSettings& locale) {
    icu::Locale result = worldclocks::icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    result.setKeywordValue("calendar", calendar.calendarIdentifier.c_str(), status);
    return result;
}

// Takes ownership of the formatter, so callers release theirs or pass a fresh one. Null gives an
// empty string.
std::string format(icu::DateFormat* formatter, CalendarInstant instant, const CalendarSettings& calendar) {
    if (!formatter) return {};
    std::unique_ptr<icu::DateFormat> owned(formatter);
    const auto viewer = worldclocks::viewerCalendar(calendar);
    owned->setCalendar(*viewer);
    // Must follow setCalendar: the formatter keeps its zone in its calendar, so replacing the
    // calendar later would replace the zone too.
    owned->setTimeZone(viewer->getTimeZone());
    icu::UnicodeString formatted;
    owned->format(icuDate(instant), formatted);
    return utf8(formatted);
}

}  // namespace

std::string CalendarFormatting::withPattern(CalendarInstant instant, std::string_view pattern) const {
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(unicode(pattern), localeFor(calendar_, locale_), status);
    if (U_FAILURE(status)) return {};
    return format(formatter.release(), instant, calendar_);
}

std::string CalendarFormatting::withTemplate(CalendarInstant instant, std::string_view skeleton) const {
    const icu::Locale locale = localeFor(calendar_, locale_);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    icu::UnicodeString compact = unicode(skeleton);
    // A skeleton names only fields, and the locale's pattern brings its own separators: "LLLL
    // yyyy" is looked up as "LLLLyyyy".
    compact.findAndReplace(" ", "");
    const icu::UnicodeString pattern = generator->getBestPattern(compact, status);
    if (U_FAILURE(status)) return {};
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    return format(formatter.release(), instant, calendar_);
}

// The ICU factory returns a new object that the caller owns, or null on failure; the helper
// handles both.
std::string CalendarFormatting::shortTime(CalendarInstant instant) const {
    return format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, localeFor(calendar_, locale_)), instant,
                  calendar_);
}

std::string CalendarFormatting::fullDate(CalendarInstant instant) const {
    return format(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, localeFor(calendar_, locale_)), instant,
                  calendar_);
}

std::vector<std::string> CalendarFormatting::shortWeekdaySymbols() const {
    return weekdaySymbols(icu::DateFormatSymbols::ABBREVIATED);
}

std::vector<std::string> CalendarFormatting::compactWeekdaySymbols() const {
    return weekdaySymbols(icu::DateFormatSymbols::SHORT);
}

std::vector<std::string> CalendarFormatting::weekdaySymbols(int width) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(localeFor(calendar_, locale_), status);
    if (U_FAILURE(status)) return {};
    int32_t count = 0;
    // The names belong to symbols, so they are copied out before it goes out of scope. With a
    // count of 8, indexes 1 to 7 give Sunday to Saturday.
    const icu::UnicodeString* names = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE,
                                                          static_cast<icu::DateFormatSymbols::DtWidthType>(width));
    std::vector<std::string> result;
    // The library's list is indexed by weekday number, so its first entry is an empty filler.
    for (int32_t index = 1; names && index < count; ++index) result.push_back(utf8(names[index]));
    return result;
}

}  // namespace pelorix
