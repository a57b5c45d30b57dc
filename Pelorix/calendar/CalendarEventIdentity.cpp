/*
 * Decides whether an event read earlier can still be pinned down among the store's records.
 * CalendarEventLookup::forIdentity turns a remembered identity into a query. The records found for
 * it reach resolveEventReference as candidates, and it passes them to the one-off or the recurring
 * matcher. A reference comes back only when a single distinct candidate agrees on identifiers,
 * flags and times; doubt gives none rather than a best guess. Day questions go through
 * CalendarDays, so all-day matches depend on the zone it applies.
 */
#include "Pelorix/calendar/CalendarEventIdentity.h"

#include <algorithm>
#include <functional>

namespace pelorix {
namespace {

// The shifted seed makes the result depend on the order of the calls, so two fields that swap
// their values generally give another hash.
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::size_t hashOf(const std::optional<std::string>& text) {
    return text ? std::hash<std::string>{}(*text) : 0x51ed270b;
}

std::size_t hashOf(CalendarInstant instant) { return std::hash<long long>{}(instant.time_since_epoch().count()); }

bool isPresent(const std::optional<std::string>& text) { return text && !text->empty(); }

// Two absent values do not match here, although optional's own == would call them equal: a missing
// identifier proves nothing.
bool equalPresent(const std::optional<std::string>& candidate, const std::optional<std::string>& wanted) {
    return candidate && candidate == wanted;
}

// Keeps the first of each group of equal identities, in their order. The search is linear, so the
// cost grows with the square of the distinct identities.
std::vector<CalendarEventIdentity> distinct(std::vector<CalendarEventIdentity> identities) {
    std::vector<CalendarEventIdentity> kept;
    for (CalendarEventIdentity& identity : identities) {
        if (std::find(kept.begin(), kept.end(), identity) == kept.end()) {
            kept.push_back(std::move(identity));
        }
    }
    return kept;
}

// Copies of one record count once, but two that differ in even one field give none, as does an
// empty list.
std::optional<CalendarEventIdentity> only(std::vector<CalendarEventIdentity> candidates) {
    candidates = distinct(std::move(candidates));
    if (candidates.size() != 1) {
        return std::nullopt;
    }
    return candidates.front();
}

// All-day events are compared by calendar day, so ends at 00:00 and 01:00 of one day agree; timed
// events must agree to the clock's tick. Only l's all-day flag is read, so both callers make sure
// m has the same flag first.
bool sameTimes(const CalendarEventIdentity& m, const CalendarEventIdentity& l, const CalendarDays& days) {
    if (l.isAllDay) {
        return days.isSameDay(l.startDate, m.startDate) && days.isSameDay(l.endDate, m.endDate);
    }
    return m.startDate == l.startDate && m.endDate == l.endDate;
}

// Uniqueness is tested on external identifier and calendar alone, before the other fields. Two
// records sharing both, one at 9:00 and one at 14:00, therefore give none even when l fits the
// first exactly.
std::optional<CalendarEventIdentity> oneOffMatch(const std::vector<CalendarEventIdentity>& candidates,
                                                 const CalendarEventIdentity& l, const CalendarDays& days) {
    std::vector<CalendarEventIdentity> kept;
    for (const CalendarEventIdentity& m : candidates) {
        if (equalPresent(m.externalIdentifier, l.externalIdentifier) &&
            m.connectedCalendarIdentifier == l.connectedCalendarIdentifier) {
            kept.push_back(m);
        }
    }
    std::optional<CalendarEventIdentity> m = only(std::move(kept));
    if (!m || !equalPresent(m->eventIdentifier, l.eventIdentifier) ||
        !equalPresent(m->calendarItemIdentifier, l.calendarItemIdentifier) || m->isAllDay != l.isAllDay ||
        m->isRecurring || m->isDetached || !sameTimes(*m, l, days)) {
        return std::nullopt;
    }
    return m;
}

// Occurrences of a series can share their external identifier, so here the occurrence date, flags
// and times narrow the candidates before uniqueness is tested. The two remaining identifiers are
// checked afterwards: survivors that differ only in those count as ambiguous and give none.
std::optional<CalendarEventIdentity> recurringMatch(const std::vector<CalendarEventIdentity>& candidates,
                                                    const CalendarEventIdentity& l, const CalendarDays& days) {
    if (!l.occurrenceDate) {
        return std::nullopt;
    }
    std::vector<CalendarEventIdentity> kept;
    for (const CalendarEventIdentity& m : candidates) {
        if (!equalPresent(m.externalIdentifier, l.externalIdentifier) ||
            m.connectedCalendarIdentifier != l.connectedCalendarIdentifier || !m.isRecurring ||
            m.isDetached != l.isDetached || !m.occurrenceDate || m.isAllDay != l.isAllDay) {
            continue;
        }
        bool sameOccurrence = l.isAllDay ? days.isSameDay(*l.occurrenceDate, *m.occurrenceDate)
                                         : *m.occurrenceDate == *l.occurrenceDate;
        if (sameOccurrence && sameTimes(m, l, days)) {
            kept.push_back(m);
        }
    }
    std::optional<CalendarEventIdentity> m = only(std::move(kept));
    if (!m || !equalPresent(m->eventIdentifier, l.eventIdentifier) ||
        !equalPresent(m->calendarItemIdentifier, l.calendarItemIdentifier)) {
        return std::nullopt;
    }
    return m;
}

}  // namespace

bool CalendarEventIdentity::spansMultipleDays(const CalendarDays& days) const {
    if (isRecurring) {
        return true;
    }
    if (endDate <= startDate) {
        return false;
    }
    CalendarInstant lastCovered = endDate;
    // An end at 00:00 on the 4th covers nothing of the 4th, so it is moved to 00:00 on the 3rd,
    // and an event from 22:00 on the 3rd stays within one day. An end at 00:30 is kept and makes
    // that event span two. The step back goes through the day before, not 24 hours, because days
    // with a clock change are shorter or longer. If either day cannot be formed, the end stays as
    // it is.
    if (isAllDay || days.isStartOfDay(endDate)) {
        if (std::optional<DateInterval> endDay = days.dayContaining(endDate)) {
            // The day before the end's day, at the end's time of day.
            if (std::optional<DateInterval> dayBefore = days.dayContaining(endDay->start - std::chrono::seconds(1))) {
                lastCovered = dayBefore->start + (endDate - endDay->start);
            }
        }
    }
    return !days.isSameDay(startDate, lastCovered);
}

// Covers every field that equality compares. A field added to CalendarEventIdentity can be left
// out here at the price of more collisions, but one that equality ignores must not be added, or
// equal locators could hash apart.
std::size_t EventLocatorHash::operator()(const EventLocator& locator) const {
    const CalendarEventIdentity& identity = locator.identity;
    std::size_t seed = 0;
    combine(seed, hashOf(identity.eventIdentifier));
    combine(seed, hashOf(identity.calendarItemIdentifier));
    combine(seed, hashOf(identity.externalIdentifier));
    combine(seed, std::hash<std::string>{}(identity.connectedCalendarIdentifier));
    combine(seed, hashOf(identity.startDate));
    combine(seed, hashOf(identity.endDate));
    combine(seed, identity.occurrenceDate ? hashOf(*identity.occurrenceDate) : 0x2545f491);
    combine(seed, (identity.isAllDay ? 1u : 0u) | (identity.isRecurring ? 2u : 0u) | (identity.isDetached ? 4u : 0u));
    return seed;
}

std::optional<CalendarEventLookup> CalendarEventLookup::forIdentity(const CalendarEventIdentity& identity,
                                                                    const CalendarDays& days) {
    if (!isPresent(identity.externalIdentifier) || identity.connectedCalendarIdentifier.empty()) {
        return std::nullopt;
    }
    if (!identity.isRecurring) {
        return CalendarEventLookup{Kind::oneOff, *identity.externalIdentifier, identity.connectedCalendarIdentifier, {}};
    }
    if (!identity.occurrenceDate) {
        return std::nullopt;
    }
    std::optional<DateInterval> occurrenceDay = days.dayContaining(*identity.occurrenceDate);
    std::optional<DateInterval> startDay = days.dayContaining(identity.startDate);
    if (!occurrenceDay || !startDay) {
        return std::nullopt;
    }
    // The occurrence date and the actual start may lie on different days. Occurrence date
    // Wednesday with a start on Monday gives two intervals, Monday then Wednesday after sorting;
    // when both fall on one day, that day is asked for once.
    std::vector<DateInterval> intervals{*occurrenceDay};
    if (*startDay != *occurrenceDay) {
        intervals.push_back(*startDay);
    }
    std::sort(intervals.begin(), intervals.end(),
              [](const DateInterval& a, const DateInterval& b) { return a.start < b.start; });
    return CalendarEventLookup{Kind::occurrence, *identity.externalIdentifier, identity.connectedCalendarIdentifier,
                               std::move(intervals)};
}

std::optional<CalendarEventReference> resolveEventReference(const std::vector<CalendarEventIdentity>& candidates,
                                                            const EventLocator& locator, const CalendarDays& days) {
    const CalendarEventIdentity& l = locator.identity;
    // The matchers rely on this check: equalPresent would accept two identifiers that are both
    // present but empty.
    if (!isPresent(l.eventIdentifier) || !isPresent(l.calendarItemIdentifier) || !isPresent(l.externalIdentifier) ||
        l.connectedCalendarIdentifier.empty()) {
        return std::nullopt;
    }
    std::optional<CalendarEventIdentity> match =
        l.isRecurring ? recurringMatch(candidates, l, days) : oneOffMatch(candidates, l, days);
    if (!match) {
        return std::nullopt;
    }
    return CalendarEventReference{*l.externalIdentifier, l.connectedCalendarIdentifier};
}

}  // namespace pelorix
