/*
 * Turns the records of a CalendarStore into event snapshots and leads a shown event back to the
 * calendar program. A fetch reaches the store, reads its calendars, then collects each interval's
 * events once each, and registers their locators to obtain the identifiers the events carry. A
 * later reveal goes from such an identifier to its locator, asks the store again, and picks the
 * event or just the agenda's day. The asynchronous work mostly runs in free coroutines that own
 * their shared pointers and watch the provider's stop token, so they do not depend on the provider
 * staying alive.
 */
#include "Pelorix/calendar/CalendarStoreEventProvider.h"

#include <algorithm>
#include <unordered_set>

namespace pelorix {
namespace {

// The locator travels with its event because identifiers are obtained later, for all kept events
// in one call.
struct Candidate {
    EventLocator locator;
    Event event;  // everything but the id
};

bool isPresent(const std::optional<std::string>& text) { return text && !text->empty(); }

ConnectedCalendar connectedCalendar(const StoreCalendar& calendar) {
    return {calendar.id, calendar.title, calendar.accountTitle,
            calendar.color.value_or(CalendarStoreEventProvider::fallbackColor)};
}

// The event's own URL comes first and must be recognised as a whole; location and then notes are
// searched as free text. A URL that is no meeting link does not end the search. The loop goes over
// pointers because a braced list of the optionals would copy both texts.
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

// None when the record has no identity or its calendar is not among those given, so each shown
// event belongs to a listed calendar. A successful identityOf also guarantees that calendarID is
// set, which the search below relies on. A missing or empty title becomes "Untitled".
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

// Spaces, control bytes, quotes and angle brackets end a link. The cast matters where char is
// signed: bytes of non-ASCII UTF-8 text would be negative and fail the first comparison, but as
// unsigned values they stay part of the link.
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

}  // namespace

// A record without a uid still gets an identity and can be shown, but its three identifiers stay
// absent, so forIdentity gives no lookup and a reveal falls back to the agenda's day.
std::optional<CalendarEventIdentity> identityOf(const StoreEvent& event) {
    if (!isPresent(event.calendarID) || !event.startDate || !event.endDate) {
        return std::nullopt;
    }
    CalendarEventIdentity identity;
    if (event.uid) {
        // The recurrence id tells apart occurrences that share a uid: uid "u1" with recurrence id
        // "r7" becomes "u1:r7", while the other two identifiers stay "u1".
        identity.eventIdentifier = event.recurrenceID ? *event.uid + ":" + *event.recurrenceID : *event.uid;
        identity.calendarItemIdentifier = event.uid;
        identity.externalIdentifier = event.uid;
    }
    identity.connectedCalendarIdentifier = *event.calendarID;
    identity.startDate = *event.startDate;
    identity.endDate = *event.endDate;
    identity.occurrenceDate = event.occurrenceDate;
    identity.isAllDay = event.isAllDay;
    // One sign of recurrence is enough, since an expanded occurrence may carry only its date. A
    // record with rules but no occurrence date counts as recurring too, and then forIdentity finds
    // no lookup for it.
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
        // Goes on behind the whole run just read, including the trimmed punctuation. The loop's
        // increment then skips the byte that ended the run, which cannot start a link.
        at = end;
    }
    return std::nullopt;
}

namespace {

// What the store holds for a lookup; used to find a shown event again.
platform::Task<std::vector<CalendarEventIdentity>> identitiesFor(std::shared_ptr<CalendarStore> store,
                                                                 CalendarEventLookup lookup, std::stop_token stop) {
    std::vector<CalendarEventIdentity> found;
    std::vector<std::vector<StoreEvent>> batches;
    if (lookup.kind == CalendarEventLookup::Kind::oneOff) {
        batches.push_back(co_await store->eventsWithUID(lookup.connectedCalendarIdentifier, lookup.externalIdentifier, stop));
    } else {
        std::vector<std::string> calendarIDs(1, lookup.connectedCalendarIdentifier);
        for (const DateInterval& interval : lookup.dateIntervals) {
            batches.push_back(co_await store->events(interval, calendarIDs, stop));
        }
    }
    for (const std::vector<StoreEvent>& events : batches) {
        for (const StoreEvent& event : events) {
            std::optional<CalendarEventIdentity> identity = identityOf(event);
            if (identity && identity->externalIdentifier == lookup.externalIdentifier &&
                identity->connectedCalendarIdentifier == lookup.connectedCalendarIdentifier &&
                std::find(found.begin(), found.end(), *identity) == found.end()) {
                found.push_back(std::move(*identity));
            }
        }
    }
    co_return found;
}

// Where the calendar program should go for a shown event: the event itself when the store still
// holds exactly that event plainly, else the agenda's day.
platform::Task<CalendarRevealTarget> revealTargetFor(std::shared_ptr<CalendarStore> store,
                                                     std::shared_ptr<CalendarDays> days,
                                                     std::optional<EventLocator> locator, CalendarInstant agendaDay,
                                                     std::stop_token stop) {
    if (!locator) {
        co_return CalendarRevealTarget::agendaDay(agendaDay);
    }
    std::optional<CalendarEventLookup> lookup = CalendarEventLookup::forIdentity(locator->identity, *days);
    if (!lookup) {
        co_return CalendarRevealTarget::agendaDay(agendaDay);
    }
    std::vector<CalendarEventIdentity> candidates = co_await identitiesFor(store, std::move(*lookup), stop);
    if (stop.stop_requested()) {
        throw platform::TaskCancelled{};
    }
    std::optional<CalendarEventReference> reference = resolveEventReference(candidates, *locator, *days);
    // A recurring event goes to the agenda's day even when its occurrence was found; only one-off
    // events are revealed themselves.
    if (!reference || locator->identity.isRecurring) {
        co_return CalendarRevealTarget::agendaDay(agendaDay);
    }
    // The event is one-off here, so only its times decide: 22:00 to 02:00 the next day asks for
    // the event on the agenda's day, 9:00 to 10:00 for the event itself.
    if (locator->identity.spansMultipleDays(*days)) {
        co_return CalendarRevealTarget::eventOnAgendaDay(*reference, agendaDay);
    }
    co_return CalendarRevealTarget::event(*reference, agendaDay);
}

platform::Task<EventRevealOutcome> revealLocated(std::shared_ptr<CalendarStore> store, std::shared_ptr<CalendarDays> days,
                                                 std::shared_ptr<CalendarAutomating> automation,
                                                 std::optional<EventLocator> locator, CalendarInstant agendaDay,
                                                 std::stop_token stop) {
    CalendarRevealTarget target = co_await revealTargetFor(store, days, std::move(locator), agendaDay, stop);
    co_return co_await automation->reveal(std::move(target));
}

// Parameters are taken by value because the coroutine may outlive its caller's variables; the
// shared pointers keep both stores alive across each wait.
platform::Task<std::unique_ptr<EventSnapshotDelivery>> fetchFromStore(std::shared_ptr<CalendarStore> store,
                                                                      std::shared_ptr<EventLocatorStore> locatorStore,
                                                                      platform::MainQueue* mainQueue,
                                                                      std::vector<DateInterval> intervals,
                                                                      std::stop_token stop) {
    const bool reached = co_await store->reach(stop);
    // Tested before the result of reach, so a stopped fetch ends as cancelled and is not reported
    // as denied access.
    if (stop.stop_requested()) {
        throw platform::TaskCancelled{};
    }
    if (!reached) {
        throw EventProviderFailure{EventProviderError::accessDenied};
    }
    std::vector<ConnectedCalendar> calendars;
    std::vector<std::string> calendarIDs;
    for (const StoreCalendar& calendar : store->calendars()) {
        calendars.push_back(connectedCalendar(calendar));
        calendarIDs.push_back(calendar.id);
    }
    std::vector<Candidate> kept;
    // An event from 23:00 to 01:00 overlaps both the interval of its first day and that of the
    // next; only its first appearance is kept. The set spans all intervals, so it has to live
    // outside the loop.
    std::unordered_set<EventLocator, EventLocatorHash> seen;
    for (const DateInterval& interval : intervals) {
        // Empty or reversed intervals are not put to the store. If no interval remains, the
        // snapshot still lists the calendars, without events.
        if (interval.end <= interval.start) {
            continue;
        }
        std::vector<StoreEvent> events = co_await store->events(interval, calendarIDs, stop);
        if (stop.stop_requested()) {
            throw platform::TaskCancelled{};
        }
        for (const StoreEvent& storeEvent : events) {
            std::optional<Candidate> candidate = candidateOf(storeEvent, calendars);
            if (candidate && seen.insert(candidate->locator).second) {
                kept.push_back(std::move(*candidate));
            }
        }
    }
    // Identifiers are registered only once nothing can interrupt the fetch any more, so a
    // superseded or stopped fetch leaves no pending identifiers behind.
    std::vector<EventLocator> locators;
    // Locators are listed in the order of kept, because identifiers[i] is given to kept[i] below.
    // Nothing may be dropped or reordered between the two loops.
    for (const Candidate& candidate : kept) {
        locators.push_back(candidate.locator);
    }
    std::vector<std::string> identifiers = locatorStore->registerLocators(locators);
    EventSnapshot snapshot{{}, std::move(calendars)};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i].event.id = identifiers[i];
        snapshot.events.push_back(std::move(kept[i].event));
    }
    // Passes the delivery's outcome to the locator store for exactly the identifiers of this
    // fetch. It owns what it needs, so it can run after the provider is gone.
    auto finish = [locatorStore, identifiers](EventSnapshotDisposition disposition) {
        locatorStore->finish(identifiers, disposition);
    };
    co_return std::make_unique<EventSnapshotDelivery>(std::move(snapshot), std::move(finish), mainQueue);
}

}  // namespace

CalendarStoreEventProvider::CalendarStoreEventProvider(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

// Only signals the reads in flight and does not wait for them; they hold their own references to
// the store.
CalendarStoreEventProvider::~CalendarStoreEventProvider() { lifetime_.request_stop(); }

// Also granted while the store is still being reached, since isReachable turns false only once it
// is known to be out of reach.
CalendarAccessState CalendarStoreEventProvider::accessState() const {
    return dependencies_.store->isReachable() ? CalendarAccessState::granted : CalendarAccessState::denied;
}

platform::Task<bool> CalendarStoreEventProvider::requestAccess() {
    // The local copy lives in the coroutine's frame and keeps the store alive during the wait,
    // even if the provider is destroyed meanwhile.
    std::shared_ptr<CalendarStore> store = dependencies_.store;
    co_return co_await store->reach(lifetime_.get_token());
}

platform::Task<std::unique_ptr<EventSnapshotDelivery>> CalendarStoreEventProvider::fetchSnapshot(
    std::vector<DateInterval> intervals) {
    return fetchFromStore(dependencies_.store, locatorStore_, dependencies_.mainQueue, std::move(intervals),
                          lifetime_.get_token());
}

EventChangeStream CalendarStoreEventProvider::changes() {
    // The box breaks a circle of needs: make wants the function that ends the observation, but
    // observing needs the feed that make returns. It starts empty and receives the store's token
    // below; resetting it drops the token, which ends the store's calls.
    auto registration = std::make_shared<std::shared_ptr<void>>();
    auto [stream, feed] = EventChangeStream::make([registration] { registration->reset(); });
    // The store's callback holds the feed weakly, so observing does not keep it alive and a change
    // arriving after its end is ignored.
    std::weak_ptr<EventChangeStream::Feed> weakFeed = feed;
    *registration = dependencies_.store->observeChanges([weakFeed] {
        if (auto live = weakFeed.lock()) {
            live->signal();
        }
    });
    // A structured binding is not moved implicitly on return, so std::move is needed to avoid a
    // copy.
    return std::move(stream);
}

platform::Task<void> CalendarStoreEventProvider::openCalendar(CalendarInstant at) {
    std::shared_ptr<CalendarAutomating> automation = dependencies_.calendarAutomation;
    co_await automation->openCalendar(at);
}

PreparedEventReveal CalendarStoreEventProvider::prepareReveal(const EventRevealRequest& request) {
    // The shown event is looked up now; the store is asked about it when the reveal runs.
    std::optional<EventLocator> locator = locatorStore_->locator(request.eventID);
    // Captures copies instead of this, so the reveal may run after the provider is destroyed; its
    // stop token is then already requested, and a store lookup ends with TaskCancelled. The lambda
    // is no coroutine itself: it passes the values to revealLocated, whose frame keeps them even
    // if the lambda goes away first.
    return PreparedEventReveal{[store = dependencies_.store, days = dependencies_.days,
                                automation = dependencies_.calendarAutomation, locator,
                                agendaDay = request.agendaDay, stop = lifetime_.get_token()] {
        return revealLocated(store, days, automation, locator, agendaDay, stop);
    }};
}

}  // namespace pelorix
