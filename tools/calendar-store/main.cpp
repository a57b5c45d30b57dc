// pelorix-calendar-store: writes to the desktop's calendar store through its client library, as
// another calendar program would.
//
//   pelorix-calendar-store create-today     a local calendar "Team" (uid pelorix-try) holding
//                                           today's events: an all-day one, a review and a
//                                           stand-up with a video-meeting link
//   pelorix-calendar-store rename UID TITLE gives one of its events a new title
//   pelorix-calendar-store import FILE      adds the events of an iCalendar file to "Team"
//                                           (made first when it does not exist yet)
#include <libecal/libecal.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace {

constexpr const char* calendarUID = "pelorix-try";

// Takes over the error: it is freed here, so a caller must not use its pointer afterwards. A null
// error prints "failed" as the reason. The result is always 1, which callers return as the exit
// status.
int fail(const char* step, GError* error) {
    std::fprintf(stderr, "%s: %s\n", step, error != nullptr ? error->message : "failed");
    g_clear_error(&error);
    return 1;
}

// Gives the local calendar day as eight digits, the form iCalendar uses for a DATE value. The
// offset is added in seconds before the conversion to local time, so month and year ends need no
// handling of their own.
std::string localDate(int daysFromToday) {
    std::time_t now = std::time(nullptr) + static_cast<std::time_t>(daysFromToday) * 86400;
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

// The caller owns the returned client and must unref it. On failure the reason has already been
// printed, so callers just return.
ECalClient* connect(ESource* source) {
    GError* error = nullptr;
    // Opens the source for events; the 1 is how many seconds the call may wait for the backend to
    // connect.
    EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 1, nullptr, &error);
    if (client == nullptr) {
        fail("connect", error);
        return nullptr;
    }
    return E_CAL_CLIENT(client);
}

// Waits until the registry lists the source, so a client can open it.
ESource* waitForSource(ESourceRegistry* registry) {
    // Up to 200 tries with a pause of 50 ms each, so about 10 seconds before giving up. The source
    // comes back with a reference that the caller must release.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (ESource* known = e_source_registry_ref_source(registry, calendarUID)) {
            return known;
        }
        // Runs a pending callback of the default main context without blocking, so that news of
        // sources can be handled between two lookups; sleeping alone would leave it waiting.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(50000);
    }
    return nullptr;
}

// The calendar "Team", made when the registry does not list it yet; none on failure.
ECalClient* teamCalendar(ESourceRegistry* registry) {
    GError* error = nullptr;
    if (ESource* known = e_source_registry_ref_source(registry, calendarUID)) {
        ECalClient* client = connect(known);
        // The client holds its own reference to the source, so this one can go whether or not
        // connecting worked.
        g_object_unref(known);
        return client;
    }
    ESource* source = e_source_new_with_uid(calendarUID, nullptr, &error);
    if (source == nullptr) {
        fail("source", error);
        return nullptr;
    }
    // Name, parent, backend and colour are set before the commit, because the commit sends the
    // source as it stands at that moment. The extension belongs to the source and is not released
    // separately.
    e_source_set_display_name(source, "Team");
    e_source_set_parent(source, "local-stub");
    auto* extension = static_cast<ESourceSelectable*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(extension), "local");
    e_source_selectable_set_color(extension, "#ff8000");
    const bool committed = e_source_registry_commit_source_sync(registry, source, nullptr, &error);
    g_object_unref(source);
    if (!committed) {
        fail("commit", error);
        return nullptr;
    }
    // A successful commit does not mean the registry lists the source yet. The client is opened on
    // the listed object, not on the local one released above.
    ESource* listed = waitForSource(registry);
    if (listed == nullptr) {
        fail("the registry never listed the calendar", nullptr);
        return nullptr;
    }
    ECalClient* client = connect(listed);
    g_object_unref(listed);
    return client;
}

int createToday(ESourceRegistry* registry) {
    GError* error = nullptr;
    ECalClient* client = teamCalendar(registry);
    if (client == nullptr) return 1;
    const std::string today = localDate(0);
    const std::string tomorrow = localDate(1);
    // The end of an all-day event is exclusive, so a DTEND of tomorrow covers today alone. The
    // other two times carry neither a zone nor a Z and are therefore local wall-clock times: 22:45
    // to 22:59 and 23:00 to 23:30. The fixed UIDs are what the rename command takes.
    const std::string events[] = {
        "BEGIN:VEVENT\r\nUID:try-holiday\r\nDTSTART;VALUE=DATE:" + today + "\r\nDTEND;VALUE=DATE:" + tomorrow +
            "\r\nSUMMARY:Company day\r\nEND:VEVENT\r\n",
        "BEGIN:VEVENT\r\nUID:try-review\r\nDTSTART:" + today + "T224500\r\nDTEND:" + today +
            "T225900\r\nSUMMARY:Design review\r\nEND:VEVENT\r\n",
        "BEGIN:VEVENT\r\nUID:try-standup\r\nDTSTART:" + today + "T230000\r\nDTEND:" + today +
            "T233000\r\nSUMMARY:Stand-up\r\nLOCATION:https://zoom.us/j/1234567890\r\nEND:VEVENT\r\n",
    };
    for (const std::string& text : events) {
        ICalComponent* component = i_cal_component_new_from_string(text.c_str());
        if (!e_cal_client_create_object_sync(client, component, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, &error)) {
            return fail("create", error);
        }
        g_object_unref(component);
    }
    g_object_unref(client);
    std::printf("calendar %s holds 3 events on %s\n", calendarUID, today.c_str());
    return 0;
}

int rename(ESourceRegistry* registry, const char* uid, const char* title) {
    GError* error = nullptr;
    // Looks the calendar up without making it, unlike the other two commands; when it is missing,
    // the failure comes only after the full wait.
    ESource* source = waitForSource(registry);
    if (source == nullptr) return fail("the registry does not list the calendar", nullptr);
    ECalClient* client = connect(source);
    g_object_unref(source);
    if (client == nullptr) return 1;
    ICalComponent* component = nullptr;
    // Fetches the whole event, since the modification sends a whole component back: properties
    // other than the summary survive because they were read here. The null recurrence id asks for
    // the event itself, not one occurrence.
    if (!e_cal_client_get_object_sync(client, uid, nullptr, &component, nullptr, &error)) return fail("get", error);
    i_cal_component_set_summary(component, title);
    // For a repeating event the new title applies to the whole series.
    if (!e_cal_client_modify_object_sync(client, component, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                         &error)) {
        return fail("modify", error);
    }
    g_object_unref(component);
    g_object_unref(client);
    std::printf("renamed %s to %s\n", uid, title);
    return 0;
}

// Every VEVENT of the file, with the file's own VTIMEZONEs added to the calendar first so its
// TZIDs resolve as the file means them.
int importFile(ESourceRegistry* registry, const char* path) {
    GError* error = nullptr;
    gchar* text = nullptr;
    if (!g_file_get_contents(path, &text, nullptr, &error)) return fail("read", error);
    // The parser builds its own component tree, so the text can be freed before the result is
    // checked.
    ICalComponent* calendar = i_cal_component_new_from_string(text);
    g_free(text);
    if (calendar == nullptr) return fail("the file is not iCalendar data", nullptr);
    ECalClient* client = teamCalendar(registry);
    if (client == nullptr) return 1;
    int added = 0;
    for (ICalComponent* zone = i_cal_component_get_first_component(calendar, I_CAL_VTIMEZONE_COMPONENT);
         zone != nullptr; zone = i_cal_component_get_next_component(calendar, I_CAL_VTIMEZONE_COMPONENT)) {
        ICalTimezone* timezone = i_cal_timezone_new();
        ICalComponent* own = i_cal_component_clone(zone);  // the zone keeps it
        // A component the timezone does not accept, such as one without a TZID, is passed over
        // without an error; only a failure to add an accepted zone ends the import.
        if (i_cal_timezone_set_component(timezone, own) &&
            !e_cal_client_add_timezone_sync(client, timezone, nullptr, &error)) {
            return fail("timezone", error);
        }
        g_object_unref(timezone);
        g_object_unref(zone);
    }
    for (ICalComponent* event = i_cal_component_get_first_component(calendar, I_CAL_VEVENT_COMPONENT); event != nullptr;
         event = i_cal_component_get_next_component(calendar, I_CAL_VEVENT_COMPONENT)) {
        // The first event that fails ends the import, and those added before it stay in the
        // calendar.
        if (!e_cal_client_create_object_sync(client, event, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, &error)) {
            return fail("create", error);
        }
        g_object_unref(event);
        ++added;
    }
    g_object_unref(calendar);
    g_object_unref(client);
    std::printf("added %d events from %s to %s\n", added, path, calendarUID);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    // Checks the argument count along with the command, so argv[2] and argv[3] exist wherever they
    // are read below. Wrong usage exits with 2, a failed step with 1.
    if (!((command == "create-today" && argc == 2) || (command == "rename" && argc == 4) ||
          (command == "import" && argc == 3))) {
        std::fprintf(stderr, "usage: pelorix-calendar-store create-today | rename UID TITLE | import FILE\n");
        return 2;
    }
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (registry == nullptr) return fail("registry", error);
    const int status = command == "create-today" ? createToday(registry)
                       : command == "import"     ? importFile(registry, argv[2])
                                                 : rename(registry, argv[2], argv[3]);
    g_object_unref(registry);
    return status;
}
