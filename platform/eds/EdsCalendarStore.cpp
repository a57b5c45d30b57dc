#include "platform/eds/EdsCalendarStore.h"

#include <libecal/libecal.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/world-clocks/TimeZoneFile.h"
#include "Pelorix/world-clocks/ZoneWallTime.h"
#include "platform/Reply.h"
#include "platform/SystemTimeZone.h"

namespace pelorix::platform {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

std::optional<std::string> text(const gchar* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<EventColor> colorFrom(const gchar* hexText) {
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    char end = 0;
    if (hexText == nullptr || std::sscanf(hexText, "#%2x%2x%2x%c", &red, &green, &blue, &end) != 3) {
        return std::nullopt;
    }
    return EventColor{red / 255.0, green / 255.0, blue / 255.0, 1.0};
}

// The system zone file a calendar zone stands for: its location, else its TZID without the
// prefix the calendar library writes ("/freeassociation.sourceforge.net/Europe/Berlin"); empty
// when neither names a zone file.
std::string zoneFileName(const ICalTimezone* zone) {
    for (const gchar* name : {i_cal_timezone_get_location(zone), i_cal_timezone_get_tzid(zone)}) {
        if (name == nullptr) continue;
        for (std::string_view candidate = name; !candidate.empty();) {
            if (isZoneFileName(std::string(candidate)) &&
                pelorix::hasSystemZoneFile(std::string(candidate), systemZoneDirectory)) {
                return std::string(candidate);
            }
            const auto slash = candidate.find('/');
            candidate = slash == std::string_view::npos ? std::string_view() : candidate.substr(slash + 1);
        }
    }
    return "";
}

// Dates and local times of one read turned into instants by the program's own zones: dates and
// floating times in the program's zone, other times in the zone they name. Each read has its own,
// as the store may call back on a thread of its own.
class WallTimeZones {
public:
    WallTimeZones(std::string programZone, ICalTimezone* libraryProgramZone)
        : programZone_(std::move(programZone)), libraryProgramZone_(libraryProgramZone) {}

    ICalTimezone* libraryProgramZone() const { return libraryProgramZone_; }

    // The zone for a time's wall clock; none for UTC and for zones without a system zone file,
    // which the calendar library converts itself.
    worldclocks::ZoneWallTimes* zoneOf(ICalTime* time) {
        const ICalTimezone* zone = i_cal_time_get_timezone(time);
        if (i_cal_time_is_date(time) || zone == nullptr) return named(programZone_);
        if (i_cal_time_is_utc(time)) return nullptr;
        return named(zoneFileName(zone));
    }

private:
    worldclocks::ZoneWallTimes* named(const std::string& identifier) {
        if (identifier.empty()) return nullptr;
        auto known = zones_.find(identifier);
        if (known == zones_.end()) known = zones_.emplace(identifier, worldclocks::ZoneWallTimes::forZone(identifier)).first;
        return known->second.get();
    }

    std::string programZone_;
    ICalTimezone* libraryProgramZone_;  // owned by the calendar library
    std::map<std::string, std::unique_ptr<worldclocks::ZoneWallTimes>> zones_;
};

worldclocks::WallTime wallTimeOf(ICalTime* time) {
    return {i_cal_time_get_year(time), i_cal_time_get_month(time),  i_cal_time_get_day(time),
            i_cal_time_get_hour(time), i_cal_time_get_minute(time), i_cal_time_get_second(time)};
}

// A date is the first moment of that day in the program's zone (its first valid moment when a
// change skips midnight); a local time is read as iCalendar reads it (a skipped time with the
// offset before the change, a repeated one at its first occurrence). `wall` replaces the time's
// own date and time of day when given.
CalendarInstant instantFrom(ICalTime* time, WallTimeZones& zones,
                            std::optional<worldclocks::WallTime> wall = std::nullopt) {
    if (worldclocks::ZoneWallTimes* zone = zones.zoneOf(time)) {
        const worldclocks::WallTime local = wall.value_or(wallTimeOf(time));
        const auto instant = i_cal_time_is_date(time) ? zone->startOfDay(local) : zone->instant(local);
        if (instant) return CalendarInstant(*instant);
    }
    ICalTimezone* zone = i_cal_time_get_timezone(time);
    if (i_cal_time_is_date(time) || zone == nullptr) {
        zone = zones.libraryProgramZone();  // dates and floating times are the user's local ones
    }
    return std::chrono::system_clock::from_time_t(i_cal_time_as_timet_with_zone(time, zone));
}

// The zone the rest of the program reads (TZ, else the system's zone), so dates and floating
// times land on the same local days as everywhere else; UTC when the calendar library knows no
// zone of that name. The program's own zones convert them; the calendar library expands
// recurrences in this one.
ICalTimezone* programZone() {
    const std::string identifier = currentTimeZoneIdentifier();
    ICalTimezone* zone = nullptr;
    if (!identifier.empty()) {
        zone = identifier == "UTC" || identifier == "Etc/UTC" ? i_cal_timezone_get_utc_timezone()
                                                              : i_cal_timezone_get_builtin_timezone(identifier.c_str());
    }
    if (zone == nullptr) zone = e_cal_util_get_system_timezone();
    return zone != nullptr ? zone : i_cal_timezone_get_utc_timezone();
}

// The end of an occurrence: its start plus the event's own length in absolute time, so an event
// across a clock change keeps its real end (01:30 to 04:00 on the night the clocks go forward is
// an hour and a half). All-day events keep their end date as the store reports it.
CalendarInstant occurrenceEnd(ICalComponent* component, ICalTime* start, CalendarInstant startInstant, ICalTime* end,
                              WallTimeZones& zones) {
    if (i_cal_time_is_date(start)) {
        return instantFrom(end, zones);
    }
    GObjectPtr<ICalTime> ownStart(i_cal_component_get_dtstart(component));
    GObjectPtr<ICalTime> ownEnd(i_cal_component_get_dtend(component));  // DTEND, or DTSTART plus DURATION
    if (!ownStart || !ownEnd || i_cal_time_is_null_time(ownEnd.get()) || i_cal_time_is_date(ownStart.get())) {
        return instantFrom(end, zones);
    }
    // A zone the component alone cannot name (one defined in the calendar) is the one the store
    // found for the occurrence.
    if (i_cal_time_get_timezone(ownStart.get()) == nullptr && i_cal_time_get_timezone(start) != nullptr) {
        i_cal_time_set_timezone(ownStart.get(), i_cal_time_get_timezone(start));
    }
    if (i_cal_time_get_timezone(ownEnd.get()) == nullptr && i_cal_time_get_timezone(start) != nullptr) {
        i_cal_time_set_timezone(ownEnd.get(), i_cal_time_get_timezone(start));
    }
    return startInstant + (instantFrom(ownEnd.get(), zones) - instantFrom(ownStart.get(), zones));
}

std::optional<std::string> propertyText(ICalComponent* component, ICalPropertyKind kind) {
    GObjectPtr<ICalProperty> property(i_cal_component_get_first_property(component, kind));
    if (!property) {
        return std::nullopt;
    }
    return text(i_cal_property_get_value_as_string(property.get()));
}

// An occurrence is known by its start.
void setOccurrenceIdentity(StoreEvent& event) {
    event.occurrenceDate = event.startDate;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%lld",
                  static_cast<long long>(std::chrono::system_clock::to_time_t(*event.startDate)));
    event.recurrenceID = stamp;
}

StoreEvent eventFrom(ICalComponent* component, const std::string& calendarID, ICalTime* start, ICalTime* end,
                     bool isInstance, WallTimeZones& zones) {
    StoreEvent event;
    event.calendarID = calendarID;
    event.uid = text(i_cal_component_get_uid(component));
    event.title = text(i_cal_component_get_summary(component));
    event.location = text(i_cal_component_get_location(component));
    event.notes = text(i_cal_component_get_description(component));
    event.url = propertyText(component, I_CAL_URL_PROPERTY);
    event.isAllDay = i_cal_time_is_date(start);
    event.startDate = instantFrom(start, zones);
    event.endDate = occurrenceEnd(component, start, *event.startDate, end, zones);
    event.hasRecurrenceRules = e_cal_util_component_has_recurrences(component);
    bool storedOverride = e_cal_util_component_has_property(component, I_CAL_RECURRENCEID_PROPERTY);
    event.isDetached = storedOverride && !event.hasRecurrenceRules && !isInstance;
    if (event.hasRecurrenceRules || storedOverride) {
        setOccurrenceIdentity(event);
    }
    return event;
}

struct CancelCall {
    GCancellable* cancellable;
    void operator()() const { g_cancellable_cancel(cancellable); }
};

// The cancellation of one store read: cancelled when the awaiting task is cancelled, when the
// caller stops, or when the read's frame ends first (a pending call then stops in the store).
class CallCancellation {
public:
    CallCancellation(std::stop_token task, std::stop_token caller)
        : cancellable_(g_cancellable_new()), task_(task), caller_(caller), onTask_(task, CancelCall{cancellable_.get()}),
          onCaller_(caller, CancelCall{cancellable_.get()}) {}
    ~CallCancellation() { g_cancellable_cancel(cancellable_.get()); }
    CallCancellation(const CallCancellation&) = delete;
    CallCancellation& operator=(const CallCancellation&) = delete;

    GCancellable* cancellable() const { return cancellable_.get(); }
    void throwIfStopped() const {
        if (task_.stop_requested() || caller_.stop_requested()) {
            throw TaskCancelled{};
        }
    }

private:
    GObjectPtr<GCancellable> cancellable_;
    std::stop_token task_;
    std::stop_token caller_;
    std::stop_callback<CancelCall> onTask_;
    std::stop_callback<CancelCall> onCaller_;
};

using ClientRef = GObjectPtr<ECalClient>;

constexpr guint32 connectionWaitSeconds = 1;
// More than any offset from UTC.
constexpr time_t secondsPerDay = 24 * 60 * 60;

ClientRef refClient(ECalClient* client) {
    return ClientRef(client != nullptr ? E_CAL_CLIENT(g_object_ref(client)) : nullptr);
}

// An occurrence of a recurring event with a local DTSTART, as the store expanded it. The store
// expands from the previous occurrence, so once one falls in a clock change's gap its moved time
// (02:30 → 03:30) is carried on to later ones, and it hands each occurrence over with DTSTART
// already replaced; iCalendar means each occurrence's own date at the event's DTSTART wall time
// in its zone, so the start is found again once the event's own DTSTART is read.
struct LocalOccurrence {
    StoreEvent event;
    std::string uid;
    worldclocks::ZoneWallTimes* zone;  // held by the read's WallTimeZones
    worldclocks::WallTime date;
    CalendarInstant::duration length;
};

// What one calendar's expansion collected: occurrences ready to use, and local occurrences of
// recurring events still to be placed at their DTSTART's wall time.
struct CollectedOccurrences {
    std::vector<StoreEvent> found;
    std::vector<LocalOccurrence> local;
    WallTimeZones zones;
};

// Collects one calendar's occurrences while the store expands them; the store drops it at the
// end of the call, cancelled or not, which sends what was collected.
struct InstanceCollector {
    std::string calendarID;
    DateInterval interval;
    CollectedOccurrences collected;
    ReplySender<CollectedOccurrences> sender;

    static gboolean collect(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                            GError**) {
        auto* collector = static_cast<InstanceCollector*>(data);
        CollectedOccurrences& collected = collector->collected;
        StoreEvent event = eventFrom(component, collector->calendarID, start, end, true, collected.zones);
        if (!event.startDate || !event.endDate) return TRUE;
        worldclocks::ZoneWallTimes* zone = collected.zones.zoneOf(start);
        if (zone != nullptr && event.uid && !i_cal_time_is_date(start) && event.hasRecurrenceRules) {
            const CalendarInstant::duration length = *event.endDate - *event.startDate;
            std::string uid = *event.uid;
            collected.local.push_back({std::move(event), std::move(uid), zone, wallTimeOf(start), length});
        } else if (overlaps(*event.startDate, *event.endDate, collector->interval)) {
            collected.found.push_back(std::move(event));
        }
        return TRUE;
    }
    static void finish(gpointer data) {
        std::unique_ptr<InstanceCollector> collector(static_cast<InstanceCollector*>(data));
        collector->sender.send(std::move(collector->collected));
    }
};

// Passes each record an e_cal_client_get_objects_for_uid call answered to `use`; none after an
// error.
template <typename Use>
void forEachRecord(GObject* client, GAsyncResult* result, Use use) {
    GSList* components = nullptr;
    GError* error = nullptr;
    if (e_cal_client_get_objects_for_uid_finish(E_CAL_CLIENT(client), result, &components, &error)) {
        for (GSList* item = components; item != nullptr; item = item->next) {
            use(static_cast<ECalComponent*>(item->data));
        }
    }
    g_clear_error(&error);
    g_slist_free_full(components, g_object_unref);
}

// An event's own DTSTART wall time and its exact length (DTEND, or DTSTART plus DURATION, less
// DTSTART), which iCalendar gives every occurrence.
struct EventStart {
    worldclocks::WallTime wallTime;
    std::optional<CalendarInstant::duration> length;
};

// Reads the start of an event's own record (the one that is no single occurrence).
struct EventStartRequest {
    WallTimeZones zones;
    ReplySender<std::optional<EventStart>> sender;

    static void finish(GObject* client, GAsyncResult* result, gpointer data) {
        std::unique_ptr<EventStartRequest> request(static_cast<EventStartRequest*>(data));
        std::optional<EventStart> found;
        forEachRecord(client, result, [&](ECalComponent* record) {
            ICalComponent* component = e_cal_component_get_icalcomponent(record);
            GObjectPtr<ICalTime> start(i_cal_component_get_dtstart(component));
            if (found || e_cal_component_is_instance(record) || !start || i_cal_time_is_null_time(start.get())) return;
            found = EventStart{wallTimeOf(start.get()), std::nullopt};
            GObjectPtr<ICalTime> end(i_cal_component_get_dtend(component));
            if (end && !i_cal_time_is_null_time(end.get())) {
                found->length = instantFrom(end.get(), request->zones) - instantFrom(start.get(), request->zones);
            }
        });
        request->sender.send(std::move(found));
    }
};

// The occurrence's own date at the event's DTSTART wall time, lasting the event's exact length;
// as the store placed it when that time cannot be formed there.
StoreEvent placedAtWallTime(LocalOccurrence occurrence, const EventStart& eventStart) {
    worldclocks::WallTime wall = occurrence.date;
    wall.hour = eventStart.wallTime.hour;
    wall.minute = eventStart.wallTime.minute;
    wall.second = eventStart.wallTime.second;
    StoreEvent event = std::move(occurrence.event);
    if (const auto start = occurrence.zone->instant(wall)) {
        event.startDate = CalendarInstant(*start);
        event.endDate = *event.startDate + eventStart.length.value_or(occurrence.length);
        setOccurrenceIdentity(event);
    }
    return event;
}

struct RecordsRequest {
    std::string calendarID;
    WallTimeZones zones;
    ReplySender<std::vector<StoreEvent>> sender;

    static void finish(GObject* client, GAsyncResult* result, gpointer data) {
        std::unique_ptr<RecordsRequest> request(static_cast<RecordsRequest*>(data));
        std::vector<StoreEvent> found;
        forEachRecord(client, result, [&](ECalComponent* record) {
            ICalComponent* component = e_cal_component_get_icalcomponent(record);
            GObjectPtr<ICalTime> start(i_cal_component_get_dtstart(component));
            GObjectPtr<ICalTime> end(i_cal_component_get_dtend(component));
            if (start && end) {
                found.push_back(eventFrom(component, request->calendarID, start.get(), end.get(), false, request->zones));
            }
        });
        request->sender.send(std::move(found));
    }
};

class EdsCalendarStore final : public CalendarStore, public std::enable_shared_from_this<EdsCalendarStore> {
public:
    EdsCalendarStore() : lifetime_(g_cancellable_new()), localZone_(programZone()) {}

    // Starts reaching the source registry; a separate step because the reply needs a weak pointer.
    void start() {
        e_source_registry_new(lifetime_.get(), &EdsCalendarStore::registryReady, new Weak(weak_from_this()));
    }

    ~EdsCalendarStore() override {
        // Calls still pending in the store end now; their callbacks find the store gone.
        g_cancellable_cancel(lifetime_.get());
        for (auto& [uid, connection] : connections_) {
            for (gulong handler : connection.handlers) {
                g_signal_handler_disconnect(connection.view.get(), handler);
            }
        }
        for (gulong handler : registryHandlers_) {
            g_signal_handler_disconnect(registry_.get(), handler);
        }
    }

    bool isReachable() override { return reach_ != Reach::unreachable; }

    platform::Task<bool> reach(std::stop_token) override {
        std::shared_ptr<EdsCalendarStore> self = shared_from_this();
        if (reach_ != Reach::reaching) {
            co_return reach_ == Reach::reached;
        }
        ReplyPair<bool> pair = makeReply<bool>();
        reachWaiters_.push_back(std::move(pair.sender));
        co_return co_await pair.reply;
    }

    std::vector<StoreCalendar> calendars() override {
        std::vector<StoreCalendar> result;
        if (!registry_) {
            return result;
        }
        GList* sources = e_source_registry_list_enabled(registry_.get(), E_SOURCE_EXTENSION_CALENDAR);
        for (GList* item = sources; item != nullptr; item = item->next) {
            auto* source = static_cast<ESource*>(item->data);
            auto* extension = static_cast<ESourceSelectable*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
            StoreCalendar calendar{e_source_get_uid(source), text(e_source_get_display_name(source)).value_or(""),
                                   accountTitle(source), colorFrom(e_source_selectable_get_color(extension))};
            result.push_back(std::move(calendar));
        }
        g_list_free_full(sources, g_object_unref);
        return result;
    }

    platform::Task<std::vector<StoreEvent>> events(DateInterval interval, std::vector<std::string> calendarIDs,
                                                   std::stop_token stop) override {
        std::shared_ptr<EdsCalendarStore> self = shared_from_this();
        std::stop_token taskStop = co_await currentCancellation();
        CallCancellation call(taskStop, stop);
        followProgramZone();
        // Every calendar connects and expands at once, so a first read waits for the slowest
        // calendar rather than for all of them in turn; the replies are collected in calendar order.
        for (const std::string& calendarID : calendarIDs) {
            connect(calendarID);
        }
        std::vector<std::pair<ClientRef, Reply<CollectedOccurrences>>> replies;
        for (const std::string& calendarID : calendarIDs) {
            ClientRef client = co_await connected(calendarID);
            call.throwIfStopped();
            if (!client) {
                continue;
            }
            ReplyPair<CollectedOccurrences> pair = makeReply<CollectedOccurrences>();
            auto* collector = new InstanceCollector{calendarID, interval, {{}, {}, readZones()}, std::move(pair.sender)};
            // Widened by a day on each side: the store compares an occurrence's local time with
            // the range read as UTC, so a narrower range loses occurrences near its ends in any
            // zone but UTC. The overlap test while collecting is exact.
            e_cal_client_generate_instances(
                client.get(), std::chrono::system_clock::to_time_t(interval.start) - secondsPerDay,
                std::chrono::system_clock::to_time_t(interval.end) + secondsPerDay, call.cancellable(),
                &InstanceCollector::collect, collector, &InstanceCollector::finish);
            replies.emplace_back(std::move(client), std::move(pair.reply));
        }
        std::vector<StoreEvent> found;
        for (auto& [client, reply] : replies) {
            CollectedOccurrences part = co_await reply;
            found.insert(found.end(), std::make_move_iterator(part.found.begin()),
                         std::make_move_iterator(part.found.end()));
            std::map<std::string, std::optional<EventStart>> eventStarts;
            for (const LocalOccurrence& occurrence : part.local) eventStarts.emplace(occurrence.uid, std::nullopt);
            for (auto& [uid, start] : eventStarts) {
                start = co_await eventStart(client.get(), uid, call.cancellable());
                call.throwIfStopped();
            }
            for (LocalOccurrence& occurrence : part.local) {
                const auto& eventStart = eventStarts[occurrence.uid];
                StoreEvent event =
                    eventStart ? placedAtWallTime(std::move(occurrence), *eventStart) : std::move(occurrence.event);
                if (overlaps(*event.startDate, *event.endDate, interval)) found.push_back(std::move(event));
            }
        }
        call.throwIfStopped();
        co_return found;
    }

    platform::Task<std::vector<StoreEvent>> eventsWithUID(std::string calendarID, std::string uid,
                                                          std::stop_token stop) override {
        std::shared_ptr<EdsCalendarStore> self = shared_from_this();
        std::stop_token taskStop = co_await currentCancellation();
        CallCancellation call(taskStop, stop);
        followProgramZone();
        ClientRef client = co_await connected(calendarID);
        call.throwIfStopped();
        if (!client) {
            co_return std::vector<StoreEvent>{};
        }
        ReplyPair<std::vector<StoreEvent>> pair = makeReply<std::vector<StoreEvent>>();
        auto* request = new RecordsRequest{calendarID, readZones(), std::move(pair.sender)};
        e_cal_client_get_objects_for_uid(client.get(), uid.c_str(), call.cancellable(), &RecordsRequest::finish, request);
        std::vector<StoreEvent> found = co_await pair.reply;
        call.throwIfStopped();
        co_return found;
    }

    std::shared_ptr<void> observeChanges(std::function<void()> onChange) override {
        if (!watching_) {
            watching_ = true;
            watchEverything();
        }
        int key = nextObserver_++;
        observers_.emplace(key, std::move(onChange));
        std::weak_ptr<EdsCalendarStore> weak = weak_from_this();
        return std::shared_ptr<void>(nullptr, [weak, key](void*) {
            if (auto store = weak.lock()) {
                store->observers_.erase(key);
            }
        });
    }

private:
    using Weak = std::weak_ptr<EdsCalendarStore>;

    // The start of the event's own record; none when the store has no such record.
    platform::Task<std::optional<EventStart>> eventStart(ECalClient* client, std::string uid, GCancellable* cancellable) {
        ReplyPair<std::optional<EventStart>> pair = makeReply<std::optional<EventStart>>();
        e_cal_client_get_objects_for_uid(client, uid.c_str(), cancellable, &EventStartRequest::finish,
                                         new EventStartRequest{readZones(), std::move(pair.sender)});
        co_return co_await pair.reply;
    }

    // The program's zone is read again for every read, so the store follows a change of zone
    // while the program runs; clients already open expand floating times in the new zone too.
    void followProgramZone() {
        ICalTimezone* zone = programZone();
        if (zone == localZone_) {
            return;
        }
        localZone_ = zone;
        for (auto& [calendarID, connection] : connections_) {
            if (connection.client) {
                e_cal_client_set_default_timezone(connection.client.get(), localZone_);
            }
        }
    }
    // The zones one read converts its dates and local times with.
    WallTimeZones readZones() const { return WallTimeZones(currentTimeZoneIdentifier(), localZone_); }

    enum class Reach { reaching, reached, unreachable };

    struct Connection {
        ClientRef client;
        bool connecting = false;
        std::vector<ReplySender<ClientRef>> waiters;
        bool viewRequested = false;
        GObjectPtr<ECalClientView> view;
        std::vector<gulong> handlers;
    };
    // What a store callback needs to find its calendar again, if the store still exists.
    struct CalendarCall {
        Weak store;
        std::string calendarID;
    };

    static void registryReady(GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Weak> weak(static_cast<Weak*>(data));
        GError* error = nullptr;
        GObjectPtr<ESourceRegistry> registry(e_source_registry_new_finish(result, &error));
        g_clear_error(&error);
        std::shared_ptr<EdsCalendarStore> store = weak->lock();
        if (!store) {
            return;
        }
        store->registry_ = std::move(registry);
        store->reach_ = store->registry_ ? Reach::reached : Reach::unreachable;
        if (store->watching_) {
            store->watchEverything();
        }
        std::vector<ReplySender<bool>> waiters = std::move(store->reachWaiters_);
        for (ReplySender<bool>& waiter : waiters) {
            waiter.send(store->reach_ == Reach::reached);
        }
    }

    // The calendar's client, connecting it once however many reads wait for it; none when the
    // calendar is unknown or cannot be opened (a later read tries again).
    platform::Task<ClientRef> connected(std::string calendarID) {
        std::shared_ptr<EdsCalendarStore> self = shared_from_this();
        auto known = connections_.find(calendarID);
        if (known != connections_.end() && known->second.client) {
            co_return refClient(known->second.client.get());
        }
        ReplyPair<ClientRef> pair = makeReply<ClientRef>();
        connections_[calendarID].waiters.push_back(std::move(pair.sender));
        connect(calendarID);
        co_return co_await pair.reply;
    }

    void connect(const std::string& calendarID) {
        Connection& connection = connections_[calendarID];
        if (connection.client || connection.connecting) {
            return;
        }
        GObjectPtr<ESource> source(registry_ ? e_source_registry_ref_source(registry_.get(), calendarID.c_str()) : nullptr);
        if (!source) {
            connectionEnded(calendarID, nullptr);
            return;
        }
        connection.connecting = true;
        // A backend that is not online yet (no network, a remote calendar still connecting) is
        // waited for only briefly: it answers from its cache, and its view signals what changes.
        e_cal_client_connect(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS, connectionWaitSeconds, lifetime_.get(),
                             &EdsCalendarStore::clientConnected, new CalendarCall{weak_from_this(), calendarID});
    }

    static void clientConnected(GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<CalendarCall> call(static_cast<CalendarCall*>(data));
        GError* error = nullptr;
        EClient* opened = e_cal_client_connect_finish(result, &error);
        ClientRef client(opened != nullptr ? E_CAL_CLIENT(opened) : nullptr);
        g_clear_error(&error);
        if (std::shared_ptr<EdsCalendarStore> store = call->store.lock()) {
            store->connectionEnded(call->calendarID, std::move(client));
        }
    }

    void connectionEnded(const std::string& calendarID, ClientRef client) {
        Connection& connection = connections_[calendarID];
        connection.connecting = false;
        std::vector<ReplySender<ClientRef>> waiters = std::move(connection.waiters);
        if (client) {
            // Floating times are the user's local ones, in the store's expansion as in our reading.
            e_cal_client_set_default_timezone(client.get(), localZone_);
            connection.client = std::move(client);
            if (watching_) {
                watchViewOf(calendarID);
            }
        }
        ECalClient* opened = connection.client.get();
        if (!opened) {
            connections_.erase(calendarID);
        }
        for (ReplySender<ClientRef>& waiter : waiters) {
            waiter.send(refClient(opened));
        }
    }

    std::string accountTitle(ESource* source) {
        const gchar* parent = e_source_get_parent(source);
        if (parent == nullptr) {
            return "";
        }
        GObjectPtr<ESource> account(e_source_registry_ref_source(registry_.get(), parent));
        return account ? text(e_source_get_display_name(account.get())).value_or("") : "";
    }

    // Watches the registry and every listed calendar; again after each registry change, so a
    // calendar added later is watched too.
    void watchEverything() {
        if (!registry_) {
            return;  // again once the registry is reached
        }
        if (registryHandlers_.empty()) {
            for (const char* signal :
                 {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"}) {
                registryHandlers_.push_back(g_signal_connect_swapped(
                    registry_.get(), signal, G_CALLBACK(&EdsCalendarStore::onRegistryChange), this));
            }
        }
        for (const StoreCalendar& calendar : calendars()) {
            auto known = connections_.find(calendar.id);
            if (known != connections_.end() && known->second.client) {
                watchViewOf(calendar.id);
            } else {
                connect(calendar.id);  // watched once connected
            }
        }
    }

    void watchViewOf(const std::string& calendarID) {
        Connection& connection = connections_[calendarID];
        if (!connection.client || connection.viewRequested) {
            return;
        }
        connection.viewRequested = true;
        e_cal_client_get_view(connection.client.get(), "#t", lifetime_.get(), &EdsCalendarStore::viewReady,
                              new CalendarCall{weak_from_this(), calendarID});
    }

    static void viewReady(GObject* client, GAsyncResult* result, gpointer data) {
        std::unique_ptr<CalendarCall> call(static_cast<CalendarCall*>(data));
        ECalClientView* opened = nullptr;
        GError* error = nullptr;
        e_cal_client_get_view_finish(E_CAL_CLIENT(client), result, &opened, &error);
        g_clear_error(&error);
        GObjectPtr<ECalClientView> view(opened);
        std::shared_ptr<EdsCalendarStore> store = call->store.lock();
        if (!store) {
            return;
        }
        auto known = store->connections_.find(call->calendarID);
        if (known == store->connections_.end()) {
            return;
        }
        Connection& connection = known->second;
        if (!view) {
            connection.viewRequested = false;  // asked again on the next registry change
            return;
        }
        connection.view = std::move(view);
        ECalClientView* watched = connection.view.get();
        // The view first lists what exists; that is no change, so signals count once it completed.
        g_object_set_data(G_OBJECT(watched), "pelorix-complete", nullptr);
        for (const char* signal : {"objects-added", "objects-modified", "objects-removed"}) {
            connection.handlers.push_back(
                g_signal_connect(watched, signal, G_CALLBACK(&EdsCalendarStore::onViewChange), store.get()));
        }
        connection.handlers.push_back(
            g_signal_connect(watched, "complete", G_CALLBACK(&EdsCalendarStore::onViewComplete), store.get()));
        e_cal_client_view_start(watched, &error);
        g_clear_error(&error);
    }

    static void onViewComplete(ECalClientView* view, const GError*, gpointer) {
        g_object_set_data(G_OBJECT(view), "pelorix-complete", GINT_TO_POINTER(1));
    }

    static void onViewChange(ECalClientView* view, gpointer, gpointer self) {
        if (g_object_get_data(G_OBJECT(view), "pelorix-complete") != nullptr) {
            static_cast<EdsCalendarStore*>(self)->notify();
        }
    }

    static void onRegistryChange(gpointer self, ESource*) {
        auto* store = static_cast<EdsCalendarStore*>(self);
        store->watchEverything();
        store->notify();
    }

    void notify() {
        std::vector<std::function<void()>> callbacks;
        for (auto& [key, callback] : observers_) {
            callbacks.push_back(callback);
        }
        for (auto& callback : callbacks) {
            callback();
        }
    }

    GObjectPtr<GCancellable> lifetime_;
    ICalTimezone* localZone_ = nullptr;  // owned by the calendar library
    GObjectPtr<ESourceRegistry> registry_;
    Reach reach_ = Reach::reaching;
    std::vector<ReplySender<bool>> reachWaiters_;
    std::map<std::string, Connection> connections_;
    std::vector<gulong> registryHandlers_;
    std::map<int, std::function<void()>> observers_;
    int nextObserver_ = 0;
    bool watching_ = false;
};

}  // namespace

std::shared_ptr<CalendarStore> makeEdsCalendarStore() {
    auto store = std::make_shared<EdsCalendarStore>();
    store->start();
    return store;
}

}  // namespace pelorix::platform

// The module's entry: the program loads this file on its first calendar read and makes the store
// through here, on the main thread.
extern "C" __attribute__((visibility("default"))) void pelorix_eds_make_store(
    std::shared_ptr<pelorix::CalendarStore>* store) {
    *store = pelorix::platform::makeEdsCalendarStore();
}
