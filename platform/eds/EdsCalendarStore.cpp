#include "platform/eds/EdsCalendarStore.h"

#include <libecal/libecal.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

CalendarInstant instantFrom(ICalTime* time, ICalTimezone* localZone) {
    ICalTimezone* zone = i_cal_time_get_timezone(time);
    if (i_cal_time_is_date(time) || zone == nullptr) {
        zone = localZone;  // dates and floating times are the user's local ones
    }
    return std::chrono::system_clock::from_time_t(i_cal_time_as_timet_with_zone(time, zone));
}

std::optional<std::string> propertyText(ICalComponent* component, ICalPropertyKind kind) {
    GObjectPtr<ICalProperty> property(i_cal_component_get_first_property(component, kind));
    if (!property) {
        return std::nullopt;
    }
    return text(i_cal_property_get_value_as_string(property.get()));
}

class EdsCalendarStore final : public CalendarStore, public std::enable_shared_from_this<EdsCalendarStore> {
public:
    EdsCalendarStore() {
        GError* error = nullptr;
        registry_.reset(e_source_registry_new_sync(nullptr, &error));
        g_clear_error(&error);
        localZone_ = e_cal_util_get_system_timezone();
        if (localZone_ == nullptr) {
            localZone_ = i_cal_timezone_get_utc_timezone();
        }
    }

    ~EdsCalendarStore() override {
        for (auto& [uid, connection] : connections_) {
            for (gulong handler : connection.handlers) {
                g_signal_handler_disconnect(connection.view.get(), handler);
            }
        }
        for (gulong handler : registryHandlers_) {
            g_signal_handler_disconnect(registry_.get(), handler);
        }
    }

    bool isReachable() override { return registry_ != nullptr; }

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

    std::vector<StoreEvent> events(const DateInterval& interval, const std::vector<std::string>& calendarIDs) override {
        std::vector<StoreEvent> found;
        for (const std::string& calendarID : calendarIDs) {
            ECalClient* client = clientFor(calendarID);
            if (client == nullptr) {
                continue;
            }
            Collector collector{this, calendarID, &found, interval};
            // Widened by a second on each side: the store works in whole seconds, the overlap
            // test below is exact.
            e_cal_client_generate_instances_sync(client, std::chrono::system_clock::to_time_t(interval.start) - 1,
                                                 std::chrono::system_clock::to_time_t(interval.end) + 1, nullptr,
                                                 &EdsCalendarStore::collectInstance, &collector);
        }
        return found;
    }

    std::vector<StoreEvent> eventsWithUID(const std::string& calendarID, const std::string& uid) override {
        std::vector<StoreEvent> found;
        ECalClient* client = clientFor(calendarID);
        if (client == nullptr) {
            return found;
        }
        GSList* components = nullptr;
        GError* error = nullptr;
        if (e_cal_client_get_objects_for_uid_sync(client, uid.c_str(), &components, nullptr, &error)) {
            for (GSList* item = components; item != nullptr; item = item->next) {
                ICalComponent* component = e_cal_component_get_icalcomponent(static_cast<ECalComponent*>(item->data));
                GObjectPtr<ICalTime> start(i_cal_component_get_dtstart(component));
                GObjectPtr<ICalTime> end(i_cal_component_get_dtend(component));
                if (start && end) {
                    found.push_back(eventFrom(component, calendarID, start.get(), end.get(), false));
                }
            }
        }
        g_clear_error(&error);
        g_slist_free_full(components, g_object_unref);
        return found;
    }

    std::shared_ptr<void> observeChanges(std::function<void()> onChange) override {
        watchEverything();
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
    struct Connection {
        GObjectPtr<ECalClient> client;
        GObjectPtr<ECalClientView> view;
        std::vector<gulong> handlers;
    };
    struct Collector {
        EdsCalendarStore* store;
        std::string calendarID;
        std::vector<StoreEvent>* found;
        DateInterval interval;
    };

    static gboolean collectInstance(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data,
                                    GCancellable*, GError**) {
        auto* collector = static_cast<Collector*>(data);
        StoreEvent event = collector->store->eventFrom(component, collector->calendarID, start, end, true);
        if (event.startDate && event.endDate && overlaps(*event.startDate, *event.endDate, collector->interval)) {
            collector->found->push_back(std::move(event));
        }
        return TRUE;
    }

    StoreEvent eventFrom(ICalComponent* component, const std::string& calendarID, ICalTime* start, ICalTime* end,
                         bool isInstance) {
        StoreEvent event;
        event.calendarID = calendarID;
        event.uid = text(i_cal_component_get_uid(component));
        event.title = text(i_cal_component_get_summary(component));
        event.location = text(i_cal_component_get_location(component));
        event.notes = text(i_cal_component_get_description(component));
        event.url = propertyText(component, I_CAL_URL_PROPERTY);
        event.isAllDay = i_cal_time_is_date(start);
        event.startDate = instantFrom(start, localZone_);
        event.endDate = instantFrom(end, localZone_);
        event.hasRecurrenceRules = e_cal_util_component_has_recurrences(component);
        bool storedOverride = e_cal_util_component_has_property(component, I_CAL_RECURRENCEID_PROPERTY);
        event.isDetached = storedOverride && !event.hasRecurrenceRules && !isInstance;
        if (event.hasRecurrenceRules || storedOverride) {
            event.occurrenceDate = event.startDate;
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%lld",
                          static_cast<long long>(std::chrono::system_clock::to_time_t(*event.startDate)));
            event.recurrenceID = stamp;
        }
        return event;
    }

    std::string accountTitle(ESource* source) {
        const gchar* parent = e_source_get_parent(source);
        if (parent == nullptr) {
            return "";
        }
        GObjectPtr<ESource> account(e_source_registry_ref_source(registry_.get(), parent));
        return account ? text(e_source_get_display_name(account.get())).value_or("") : "";
    }

    ECalClient* clientFor(const std::string& calendarID) {
        if (!registry_) {
            return nullptr;
        }
        auto known = connections_.find(calendarID);
        if (known != connections_.end()) {
            return known->second.client.get();
        }
        GObjectPtr<ESource> source(e_source_registry_ref_source(registry_.get(), calendarID.c_str()));
        if (!source) {
            return nullptr;
        }
        GError* error = nullptr;
        EClient* client = e_cal_client_connect_sync(source.get(), E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 10, nullptr, &error);
        g_clear_error(&error);
        if (client == nullptr) {
            return nullptr;
        }
        Connection& connection = connections_[calendarID];
        connection.client.reset(E_CAL_CLIENT(client));
        if (watching_) {
            watch(connection);
        }
        return connection.client.get();
    }

    void watchEverything() {
        if (watching_ || !registry_) {
            return;
        }
        watching_ = true;
        for (const char* signal : {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"}) {
            registryHandlers_.push_back(
                g_signal_connect_swapped(registry_.get(), signal, G_CALLBACK(&EdsCalendarStore::onRegistryChange), this));
        }
        for (const StoreCalendar& calendar : calendars()) {
            clientFor(calendar.id);
        }
        for (auto& [uid, connection] : connections_) {
            watch(connection);
        }
    }

    void watch(Connection& connection) {
        if (connection.view) {
            return;
        }
        ECalClientView* view = nullptr;
        GError* error = nullptr;
        if (!e_cal_client_get_view_sync(connection.client.get(), "#t", &view, nullptr, &error)) {
            g_clear_error(&error);
            return;
        }
        connection.view.reset(view);
        // The view first lists what exists; that is no change, so signals count once it completed.
        g_object_set_data(G_OBJECT(view), "pelorix-complete", nullptr);
        for (const char* signal : {"objects-added", "objects-modified", "objects-removed"}) {
            connection.handlers.push_back(
                g_signal_connect(view, signal, G_CALLBACK(&EdsCalendarStore::onViewChange), this));
        }
        connection.handlers.push_back(g_signal_connect(view, "complete", G_CALLBACK(&EdsCalendarStore::onViewComplete), this));
        e_cal_client_view_start(view, &error);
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

    static void onRegistryChange(gpointer self, ESource*) { static_cast<EdsCalendarStore*>(self)->notify(); }

    void notify() {
        std::vector<std::function<void()>> callbacks;
        for (auto& [key, callback] : observers_) {
            callbacks.push_back(callback);
        }
        for (auto& callback : callbacks) {
            callback();
        }
    }

    GObjectPtr<ESourceRegistry> registry_;
    ICalTimezone* localZone_ = nullptr;
    std::map<std::string, Connection> connections_;
    std::vector<gulong> registryHandlers_;
    std::map<int, std::function<void()>> observers_;
    int nextObserver_ = 0;
    bool watching_ = false;
};

}  // namespace

std::shared_ptr<CalendarStore> makeEdsCalendarStore() { return std::make_shared<EdsCalendarStore>(); }

}  // namespace pelorix::platform
