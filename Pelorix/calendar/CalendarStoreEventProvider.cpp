#include "Pelorix/calendar/CalendarStoreEventProvider.h"

#include <algorithm>
#include <unordered_set>

namespace pelorix {
namespace {

struct Candidate {
    EventLocator locator;
    Event event;  // everything but the id
};

bool isPresent(const std::optional<std::string>& text) { return text && !text->empty(); }

ConnectedCalendar connectedCalendar(const StoreCalendar& calendar) {
    return {calendar.id, calendar.title, calendar.accountTitle,
            calendar.color.value_or(CalendarStoreEventProvider::fallbackColor)};
}

std::optional<MeetingLink> meetingLinkOf(const StoreEvent& event) {
    if (event.url) {
        if (std::optional<MeetingLink> link = MeetingLink::recognise(*event.url)) {
            return link;
        }
    }
    for (const std::optional<std::string>* text : {&event.location, &event.notes}) {
        if (*text) {
            if (std::optional<MeetingLink> link = meetingLinkInText(**text)) {
                return link;
            }
        }
    }
    return std::nullopt;
}

std::optional<Candidate> candidateOf(const StoreEvent& event, const std::vector<ConnectedCalendar>& calendars) {
    std::optional<CalendarEventIdentity> identity = identityOf(event);
    if (!identity) {
        return std::nullopt;
    }
    auto calendar = std::find_if(calendars.begin(), calendars.end(),
                                 [&](const ConnectedCalendar& known) { return known.id == *event.calendarID; });
    if (calendar == calendars.end()) {
        return std::nullopt;
    }
    Event shown{{},
                isPresent(event.title) ? *event.title : std::string("Untitled"),
                identity->startDate,
                identity->endDate,
                event.isAllDay,
                *calendar,
                meetingLinkOf(event)};
    return Candidate{EventLocator{*identity}, std::move(shown)};
}

bool isUrlByte(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F && c != '<' && c != '>' && c != '"' && c != '\'' && c != '`';
}

bool startsWithHttps(std::string_view text) {
    constexpr std::string_view scheme = "https://";
    if (text.size() < scheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != scheme[i]) {
            return false;
        }
    }
    return true;
}

platform::Task<EventRevealOutcome> revealWith(std::shared_ptr<CalendarAutomating> automation,
                                              CalendarRevealTarget target) {
    co_return co_await automation->reveal(std::move(target));
}

}  // namespace

std::optional<CalendarEventIdentity> identityOf(const StoreEvent& event) {
    if (!isPresent(event.calendarID) || !event.startDate || !event.endDate) {
        return std::nullopt;
    }
    CalendarEventIdentity identity;
    if (event.uid) {
        identity.eventIdentifier = event.recurrenceID ? *event.uid + ":" + *event.recurrenceID : *event.uid;
        identity.calendarItemIdentifier = event.uid;
        identity.externalIdentifier = event.uid;
    }
    identity.connectedCalendarIdentifier = *event.calendarID;
    identity.startDate = *event.startDate;
    identity.endDate = *event.endDate;
    identity.occurrenceDate = event.occurrenceDate;
    identity.isAllDay = event.isAllDay;
    identity.isRecurring = event.occurrenceDate.has_value() || event.hasRecurrenceRules || event.isDetached;
    identity.isDetached = event.isDetached;
    return identity;
}

std::optional<MeetingLink> meetingLinkInText(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!startsWithHttps(text.substr(at))) {
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && isUrlByte(text[end])) {
            ++end;
        }
        std::string_view link = text.substr(at, end - at);
        // Sentence punctuation after a link is not part of it.
        while (!link.empty() && std::string_view(".,;:!?)]}").find(link.back()) != std::string_view::npos) {
            link.remove_suffix(1);
        }
        if (std::optional<MeetingLink> meeting = MeetingLink::recognise(link)) {
            return meeting;
        }
        at = end;
    }
    return std::nullopt;
}

CalendarStoreEventProvider::CalendarStoreEventProvider(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

CalendarAccessState CalendarStoreEventProvider::accessState() const {
    return dependencies_.store->isReachable() ? CalendarAccessState::granted : CalendarAccessState::denied;
}

platform::Task<bool> CalendarStoreEventProvider::requestAccess() {
    co_return accessState() == CalendarAccessState::granted;
}

platform::Task<std::unique_ptr<EventSnapshotDelivery>> CalendarStoreEventProvider::fetchSnapshot(
    std::vector<DateInterval> intervals) {
    CalendarStore& store = *dependencies_.store;
    if (!store.isReachable()) {
        throw EventProviderFailure{EventProviderError::accessDenied};
    }
    std::vector<ConnectedCalendar> calendars;
    std::vector<std::string> calendarIDs;
    for (const StoreCalendar& calendar : store.calendars()) {
        calendars.push_back(connectedCalendar(calendar));
        calendarIDs.push_back(calendar.id);
    }
    std::vector<Candidate> kept;
    std::unordered_set<EventLocator, EventLocatorHash> seen;
    for (const DateInterval& interval : intervals) {
        if (interval.end <= interval.start) {
            continue;
        }
        for (const StoreEvent& storeEvent : store.events(interval, calendarIDs)) {
            std::optional<Candidate> candidate = candidateOf(storeEvent, calendars);
            if (candidate && seen.insert(candidate->locator).second) {
                kept.push_back(std::move(*candidate));
            }
        }
    }
    std::vector<EventLocator> locators;
    for (const Candidate& candidate : kept) {
        locators.push_back(candidate.locator);
    }
    std::vector<std::string> identifiers = locatorStore_->registerLocators(locators);
    EventSnapshot snapshot{{}, std::move(calendars)};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i].event.id = identifiers[i];
        snapshot.events.push_back(std::move(kept[i].event));
    }
    std::shared_ptr<EventLocatorStore> locatorStore = locatorStore_;
    auto finish = [locatorStore, identifiers](EventSnapshotDisposition disposition) {
        locatorStore->finish(identifiers, disposition);
    };
    co_return std::make_unique<EventSnapshotDelivery>(std::move(snapshot), std::move(finish), dependencies_.mainQueue);
}

EventChangeStream CalendarStoreEventProvider::changes() {
    auto registration = std::make_shared<std::shared_ptr<void>>();
    auto [stream, feed] = EventChangeStream::make([registration] { registration->reset(); });
    std::weak_ptr<EventChangeStream::Feed> weakFeed = feed;
    *registration = dependencies_.store->observeChanges([weakFeed] {
        if (auto live = weakFeed.lock()) {
            live->signal();
        }
    });
    return std::move(stream);
}

platform::Task<void> CalendarStoreEventProvider::openCalendar(CalendarInstant at) {
    std::shared_ptr<CalendarAutomating> automation = dependencies_.calendarAutomation;
    co_await automation->openCalendar(at);
}

std::vector<CalendarEventIdentity> CalendarStoreEventProvider::identities(const CalendarEventLookup& lookup) {
    std::vector<CalendarEventIdentity> found;
    auto collect = [&](const std::vector<StoreEvent>& events) {
        for (const StoreEvent& event : events) {
            std::optional<CalendarEventIdentity> identity = identityOf(event);
            if (identity && identity->externalIdentifier == lookup.externalIdentifier &&
                identity->connectedCalendarIdentifier == lookup.connectedCalendarIdentifier &&
                std::find(found.begin(), found.end(), *identity) == found.end()) {
                found.push_back(std::move(*identity));
            }
        }
    };
    if (lookup.kind == CalendarEventLookup::Kind::oneOff) {
        collect(dependencies_.store->eventsWithUID(lookup.connectedCalendarIdentifier, lookup.externalIdentifier));
        return found;
    }
    for (const DateInterval& interval : lookup.dateIntervals) {
        collect(dependencies_.store->events(interval, {lookup.connectedCalendarIdentifier}));
    }
    return found;
}

CalendarRevealTarget CalendarStoreEventProvider::revealTarget(const EventRevealRequest& request) {
    const CalendarDays& days = *dependencies_.days;
    std::optional<EventLocator> locator = locatorStore_->locator(request.eventID);
    if (!locator) {
        return CalendarRevealTarget::agendaDay(request.agendaDay);
    }
    std::optional<CalendarEventLookup> lookup = CalendarEventLookup::forIdentity(locator->identity, days);
    if (!lookup) {
        return CalendarRevealTarget::agendaDay(request.agendaDay);
    }
    std::optional<CalendarEventReference> reference = resolveEventReference(identities(*lookup), *locator, days);
    if (!reference || locator->identity.isRecurring) {
        return CalendarRevealTarget::agendaDay(request.agendaDay);
    }
    if (locator->identity.spansMultipleDays(days)) {
        return CalendarRevealTarget::eventOnAgendaDay(*reference, request.agendaDay);
    }
    return CalendarRevealTarget::event(*reference, request.agendaDay);
}

PreparedEventReveal CalendarStoreEventProvider::prepareReveal(const EventRevealRequest& request) {
    CalendarRevealTarget target = revealTarget(request);
    std::shared_ptr<CalendarAutomating> automation = dependencies_.calendarAutomation;
    return PreparedEventReveal{[automation, target] { return revealWith(automation, target); }};
}

}  // namespace pelorix
