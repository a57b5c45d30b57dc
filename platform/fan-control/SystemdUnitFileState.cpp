/*
 * Asks systemd over the system bus for one unit's file state and maps the answer's text to
 * UnitFileState. A failed step ends the query early with notFound, while BusHandles releases
 * whatever was obtained so far.
 */
#include "platform/fan-control/SystemdUnitFileState.h"

#include <systemd/sd-bus.h>

namespace pelorix::platform {

namespace {

// Frees what sd-bus handed out, on every path.
struct BusHandles {
    // Null starts matter: the destructor also runs when opening the bus or the call failed, and
    // the sd-bus release functions accept null.
    sd_bus* bus = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~BusHandles() {
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_flush_close_unref(bus);
    }
};

constexpr std::uint64_t busTimeoutMicroseconds = 1000000;

}  // namespace

UnitFileState unitFileStateFromText(const std::string& text) {
    if (text == "enabled" || text == "enabled-runtime") return UnitFileState::enabled;
    if (text == "masked" || text == "masked-runtime") return UnitFileState::masked;
    // Any other text lands here, for example "static" or "linked".
    return UnitFileState::disabled;
}

UnitFileState readUnitFileState(const std::string& unitName) {
    BusHandles handles;
    if (sd_bus_open_system(&handles.bus) < 0) return UnitFileState::notFound;
    sd_bus_set_method_call_timeout(handles.bus, busTimeoutMicroseconds);
    if (sd_bus_call_method(handles.bus, "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                           "org.freedesktop.systemd1.Manager", "GetUnitFileState", &handles.error, &handles.reply, "s",
                           unitName.c_str()) < 0) {
        return UnitFileState::notFound;
    }
    const char* state = nullptr;
    if (sd_bus_message_read(handles.reply, "s", &state) < 0 || !state) return UnitFileState::notFound;
    // The text belongs to the reply message, so it is turned into an enum value before handles
    // goes out of scope.
    return unitFileStateFromText(state);
}

}  // namespace pelorix::platform
