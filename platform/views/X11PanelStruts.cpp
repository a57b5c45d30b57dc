/*
 * Fits a panel along the top of an X11 desktop: it marks the window as a dock, reserves the space
 * it covers and works out how far down other panels reach. Readings of the work area, struts and
 * dock rectangles go through DockTopPlacement, which turns them into an offset without mistaking
 * the strip's own strut for someone else's panel. X11DesktopWatcher hears later changes and calls
 * back so that the reading can be repeated. The X calls borrow the application's connection,
 * except for the reachability probe, which opens its own because it serves a choice made before
 * the application exists. Without xcb the X functions become stubs.
 */
#include "platform/views/X11PanelStruts.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(PELORIX_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace pelorix::platform::views {

// Keeps state between calls, so one object should follow one strip. Example: a work area top of 28
// with no strut and no other docks is remembered as desktop-drawn. When the strip then sets a
// strut of 52, a work area of 28 confirms that value and one of 52 is taken as the strip's echo;
// both calls return 28.
int DockTopPlacement::offsetFor(const TopReservations& reservations, int strut) {
    // Only a changed strut shifts the pair. Repeated calls with the same value leave the older
    // strut in place, so a work area that still reflects it is recognised.
    if (strut != lastStrut_) {
        previousStrut_ = lastStrut_;
        lastStrut_ = strut;
    }
    const auto& workAreaTop = reservations.workAreaTop;
    if (!workAreaTop) {
        // Nothing tells of a panel the desktop draws on this monitor (any more).
        desktopDrawnTop_ = 0;
    } else if (*workAreaTop != lastStrut_ && *workAreaTop != previousStrut_) {
        // A work area that ends no lower than the other docks is explained by them, so nothing is
        // put down to the desktop itself.
        desktopDrawnTop_ = *workAreaTop > reservations.otherDocksTop ? *workAreaTop : 0;
    }
    // Both values are measured from the monitor's top edge and may describe the same space, hence
    // the larger one and not their sum.
    return std::max(reservations.otherDocksTop, desktopDrawnTop_);
}

// Repeats its pass over the docks until none extends the stack, so their order does not matter.
// With docks at 28..58 and 0..28 on a monitor at 0, the first pass reaches 28, the second 58, and
// the third changes nothing. Each repeat needs a strictly lower bottom, which guarantees an end.
int topPanelsBottom(const std::vector<DeviceRect>& docks, const DeviceRect& monitor) {
    const int lowest = monitor.y + monitor.height / 2;
    int bottom = monitor.y;
    for (bool reachedLower = true; reachedLower;) {
        reachedLower = false;
        for (const DeviceRect& dock : docks) {
            const bool alongTheTop = dock.width > dock.height && dock.sharesColumnsWith(monitor);
            // A dock must begin at or above the bottom reached so far, so one floating below a gap
            // is left out. An auto-hidden panel at y -28 with height 30 passes and counts for 2
            // pixels.
            if (alongTheTop && dock.y <= bottom && dock.bottom() > bottom && dock.bottom() <= lowest) {
                bottom = dock.bottom();
                reachedLower = true;
            }
        }
    }
    return bottom - monitor.y;
}

bool prefersXWayland(const char* qpaPlatform, const char* sessionType, const char* waylandDisplay, bool xReachable) {
    // An empty variable is treated like an unset one, so an empty platform name does not count as
    // a choice by the user.
    const auto given = [](const char* value) { return value != nullptr && *value != '\0'; };
    if (given(qpaPlatform) || !xReachable) return false;
    return (sessionType != nullptr && std::string_view(sessionType) == "wayland") || given(waylandDisplay);
}

#if defined(PELORIX_HAVE_XCB)
namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* connectionOf() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Passing 0 for only_if_exists makes the server create an unknown name, so XCB_ATOM_NONE here
// means the request failed. Each call waits for a round trip.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* connection) {
    // The panel lives on the application's default screen, the first one Qt connects to.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The 32-bit values of a property, empty when it is missing or of another format.
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type, std::uint32_t maxValues) {
    // The limit counts 32-bit units, as does maxValues. If the property has another type, the
    // server returns no value bytes and the result is empty.
    auto cookie = xcb_get_property(connection, 0, window, property, type, 0, maxValues);
    // A window may be gone by now: its error is ours to drop, not a warning in Qt's log.
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return {values, values + std::max(count, 0)};
}

// Window managers receive requests about a client as messages to the root window, selected by
// these two substructure masks; event.window names the client meant. Nothing is flushed here, so
// the caller must do it.
void sendToRoot(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

}  // namespace

bool runsOnX11() { return connectionOf() != nullptr; }

void markAsDock(QWidget& panel) {
    xcb_connection_t* connection = connectionOf();
    if (connection == nullptr) return;
    // winId creates the native window if there is none yet, which gives the properties below a
    // window to be set on before it is mapped.
    const auto window = static_cast<xcb_window_t>(panel.winId());
    const xcb_atom_t type = internAtom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 2> states{internAtom(connection, "_NET_WM_STATE_STICKY"),
                                           internAtom(connection, "_NET_WM_STATE_ABOVE")};
    // Replace mode overwrites the types already on the window; the state property below is
    // likewise replaced as a whole, not added to.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &dock);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, states.size(),
                        states.data());
    xcb_flush(connection);
}

void keepOnAllWorkspaces(QWidget& panel) {
    xcb_connection_t* connection = connectionOf();
    if (connection == nullptr) return;
    const auto window = static_cast<xcb_window_t>(panel.winId());
    constexpr std::uint32_t add = 1;
    constexpr std::uint32_t fromApplication = 1;
    sendToRoot(connection, window, internAtom(connection, "_NET_WM_DESKTOP"), {allDesktops, fromApplication, 0, 0, 0});
    // The fields are the action, the first state, an optional second state (0 for none) and the
    // source of the request.
    sendToRoot(connection, window, internAtom(connection, "_NET_WM_STATE"),
               {add, internAtom(connection, "_NET_WM_STATE_STICKY"), 0, fromApplication, 0});
    xcb_flush(connection);
}

namespace {

// A window may list several types in order of preference, and a dock entry at any position among
// the first 16 counts. A window that is gone yields an empty list and so false.
bool isDock(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t windowType, xcb_atom_t dock) {
    const auto types = cardinals(connection, window, windowType, XCB_ATOM_ATOM, 16);
    return std::find(types.begin(), types.end(), dock) != types.end();
}

// The window's rectangle in root coordinates, mapped or not; nothing for a window gone meanwhile.
std::optional<DeviceRect> rootRectangle(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), &error));
    std::free(error);
    // Cleared so that the second free can only release an error of the second request.
    error = nullptr;
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), &error));
    std::free(error);
    if (!geometry || !origin) return std::nullopt;
    return DeviceRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

// The top of the monitor's work area: the desktop's one work area where the monitor is the whole
// screen, otherwise the window manager's work area of that monitor, if it publishes one.
std::optional<int> workAreaTopOf(xcb_connection_t* connection, const DeviceRect& monitor) {
    const xcb_window_t root = rootOf(connection);
    const auto current =
        cardinals(connection, root, internAtom(connection, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
    // Without a published current desktop the first one is assumed.
    const std::uint32_t desktop = current.empty() ? 0 : current.front();
    // The screen as it is now: the connection's setup tells its size when the program started.
    const auto screen = rootRectangle(connection, root, root);
    const bool wholeScreen = screen && monitor.x == 0 && monitor.y == 0 && monitor.width == screen->width &&
                             monitor.height == screen->height;
    std::vector<std::uint32_t> areas;
    if (wholeScreen) {
        areas = cardinals(connection, root, internAtom(connection, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 4 * 64);
        // Each desktop has four values: desktop 2 of 4 starts at index 8 of 16, and values 8 to 11
        // are kept. A desktop beyond the list falls back to the first area.
        const std::size_t at = desktop < areas.size() / 4 ? 4 * static_cast<std::size_t>(desktop) : 0;
        areas.erase(areas.begin(), areas.begin() + static_cast<std::ptrdiff_t>(std::min(at, areas.size())));
        areas.resize(std::min<std::size_t>(areas.size(), 4));
    } else {
        const std::string name = "_GTK_WORKAREAS_D" + std::to_string(desktop);
        areas = cardinals(connection, root, internAtom(connection, name.c_str()), XCB_ATOM_CARDINAL, 4 * 64);
    }
    for (std::size_t at = 0; at + 4 <= areas.size(); at += 4) {
        const DeviceRect area{static_cast<std::int32_t>(areas[at]), static_cast<std::int32_t>(areas[at + 1]),
                              static_cast<int>(areas[at + 2]), static_cast<int>(areas[at + 3])};
        // Only an area lying wholly inside the monitor is accepted, which rejects one spanning
        // several monitors. For a 1920x1080 monitor at 1920,0, the area 1920,32 with size
        // 1920x1048 fits exactly and gives 32.
        const bool onTheMonitor = area.x >= monitor.x && area.x + area.width <= monitor.x + monitor.width &&
                                  area.y >= monitor.y && area.bottom() <= monitor.bottom();
        if (onTheMonitor) return area.y - monitor.y;
    }
    return std::nullopt;
}

}  // namespace

std::optional<TopReservations> readTopReservations(const QWidget& panel, const DeviceRect& monitor) {
    xcb_connection_t* connection = connectionOf();
    if (connection == nullptr) return std::nullopt;
    const xcb_window_t root = rootOf(connection);
    // internalWinId does not create a window; it is 0 when there is none, and then no client is
    // skipped as our own.
    const auto own = static_cast<xcb_window_t>(panel.internalWinId());
    TopReservations reservations;
    reservations.workAreaTop = workAreaTopOf(connection, monitor);

    const xcb_atom_t partial = internAtom(connection, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t full = internAtom(connection, "_NET_WM_STRUT");
    const xcb_atom_t windowType = internAtom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dockType = internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    const auto clients = cardinals(connection, root, internAtom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    std::vector<DeviceRect> docks;
    for (const std::uint32_t client : clients) {
        if (client == own) continue;
        // Strut values are unsigned 32-bit numbers, so 64 bits keep large ones intact and the
        // subtraction below from overflowing.
        std::int64_t bottom = 0;
        // The partial strut takes precedence: index 2 is the top depth, 8 and 9 its first and last
        // column, both inclusive, so 0..1919 is 1920 wide. If those columns miss the monitor, the
        // client's older strut is not consulted.
        if (const auto strut = cardinals(connection, client, partial, XCB_ATOM_CARDINAL, 12); strut.size() == 12) {
            const auto start = static_cast<int>(strut[8]);
            const DeviceRect reserved{start, 0, static_cast<int>(strut[9]) - start + 1, 0};
            if (reserved.sharesColumnsWith(monitor)) bottom = strut[2];
        } else if (const auto old = cardinals(connection, client, full, XCB_ATOM_CARDINAL, 4); old.size() == 4) {
            // The older form has no column range, so it counts for whichever monitor is asked
            // about.
            bottom = old[2];
        }
        // Struts are measured from the top of the screen, not of the monitor. For a monitor at y
        // 1080, a strut of 1112 becomes 32, and one of 30 falls above it and becomes 0.
        const auto offset = static_cast<int>(std::clamp<std::int64_t>(bottom - monitor.y, 0, 1 << 16));
        reservations.otherDocksTop = std::max(reservations.otherDocksTop, offset);
        // Struts count for any listed client, but a window's rectangle only matters if it is a
        // dock; an ordinary window at the top edge reserves nothing.
        if (!isDock(connection, client, windowType, dockType)) continue;
        if (const auto rectangle = rootRectangle(connection, client, root)) docks.push_back(*rectangle);
    }
    reservations.otherDocksTop = std::max(reservations.otherDocksTop, topPanelsBottom(docks, monitor));
    return reservations;
}

bool reserveTopStrip(QWidget& panel, int strutBottom, int startX, int endX) {
    xcb_connection_t* connection = connectionOf();
    if (connection == nullptr) return false;
    // left, right, top, bottom, then start/end pairs for each side; only the top is reserved.
    std::array<std::uint32_t, 12> strut{};
    // Negative input is raised to 0 first, since -1 as an unsigned value would reserve 4294967295
    // pixels.
    strut[2] = static_cast<std::uint32_t>(std::max(strutBottom, 0));
    strut[8] = static_cast<std::uint32_t>(std::max(startX, 0));
    strut[9] = static_cast<std::uint32_t>(std::max(endX, 0));

    const auto window = static_cast<xcb_window_t>(panel.winId());
    const xcb_atom_t partial = internAtom(connection, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t full = internAtom(connection, "_NET_WM_STRUT");
    if (partial == XCB_ATOM_NONE || full == XCB_ATOM_NONE) return false;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, partial, XCB_ATOM_CARDINAL, 32, 12, strut.data());
    // The older property is the first four values of the partial one, so the same array serves
    // both, for window managers that read only one of them.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, full, XCB_ATOM_CARDINAL, 32, 4, strut.data());
    xcb_flush(connection);
    // True means the requests were sent, not that a window manager has acted on them.
    return true;
}

namespace {

// Adds `events` to what this client hears from `window`, keeping what it already selected there.
void listenTo(xcb_connection_t* connection, xcb_window_t window, std::uint32_t events) {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), &error));
    std::free(error);
    if (!attributes) return;
    // Setting an event mask replaces this client's earlier one on the window, and Qt shares the
    // connection. Without merging, Qt would stop receiving the events it selected itself.
    const std::uint32_t mask = attributes->your_event_mask | events;
    // Checked, so that a window destroyed meanwhile costs nothing but this reply.
    std::free(xcb_request_check(connection,
                                xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask)));
}

}  // namespace

X11DesktopWatcher::X11DesktopWatcher(const QWidget& panel, std::function<void()> changed)
    : changed_(std::move(changed)) {
    xcb_connection_t* connection = connectionOf();
    if (connection == nullptr) return;
    // Taken once, so the panel needs its native window by now for its id to be recognised later.
    own_ = static_cast<std::uint32_t>(panel.internalWinId());
    workArea_ = internAtom(connection, "_NET_WORKAREA");
    clientList_ = internAtom(connection, "_NET_CLIENT_LIST");
    strutPartial_ = internAtom(connection, "_NET_WM_STRUT_PARTIAL");
    strut_ = internAtom(connection, "_NET_WM_STRUT");
    // Listening starts before the client list is read, so a dock appearing in between still causes
    // a notification.
    listenTo(connection, rootOf(connection), XCB_EVENT_MASK_PROPERTY_CHANGE);
    watchNewDocks();
    xcb_flush(connection);
    qApp->installNativeEventFilter(this);
}

X11DesktopWatcher::~X11DesktopWatcher() {
    if (qApp != nullptr) qApp->removeNativeEventFilter(this);
}

void X11DesktopWatcher::watchNewDocks() {
    xcb_connection_t* connection = connectionOf();
    if (connection == nullptr) return;
    auto clients = cardinals(connection, rootOf(connection), clientList_, XCB_ATOM_WINDOW, 4096);
    const auto listed = [&clients](std::uint32_t window) {
        return std::find(clients.begin(), clients.end(), window) != clients.end();
    };
    // Docks that left the list are forgotten, so a window id the server hands out again is not
    // taken for a watched dock.
    std::erase_if(docks_, [&](std::uint32_t dock) { return !listed(dock); });
    const xcb_atom_t windowType = internAtom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dockType = internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    for (const std::uint32_t client : clients) {
        // Clients seen in the previous list are not asked for their type again, which saves a
        // round trip for each of them on every list change.
        if (client == own_ || std::find(clients_.begin(), clients_.end(), client) != clients_.end()) continue;
        if (!isDock(connection, client, windowType, dockType)) continue;
        listenTo(connection, client, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        docks_.push_back(client);
    }
    // Replaced only after the loop, which needs the previous list to tell which clients are new.
    clients_ = std::move(clients);
}

bool X11DesktopWatcher::isWatchedDock(std::uint32_t window) const {
    return std::find(docks_.begin(), docks_.end(), window) != docks_.end();
}

// Returns false in every case: the watcher only observes, and Qt must still handle these events
// itself.
bool X11DesktopWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
            // An atom that could not be interned is stored as 0, so a 0 here would otherwise match
            // it.
            if (property->atom == XCB_ATOM_NONE) return false;
            if (property->atom == clientList_) {
                // New docks are watched before the callback runs, so changes they make from then
                // on are heard too.
                watchNewDocks();
                changed_();
            } else if (property->atom == workArea_ || ((property->atom == strutPartial_ || property->atom == strut_) &&
                                                       isWatchedDock(property->window))) {
                changed_();
            }
            return false;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
            // With structure events selected on the dock itself, event and window are the same.
            // The copy reported through a parent differs in event, and skipping it avoids a second
            // callback for one change.
            if (configure->event == configure->window && isWatchedDock(configure->window)) changed_();
            return false;
        }
        default: return false;
    }
}

bool xDisplayReachable() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return false;
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    // xcb_connect returns an object even on failure, so the error state decides, and the
    // disconnect is needed either way.
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

#else

bool runsOnX11() { return false; }
void markAsDock(QWidget&) {}
void keepOnAllWorkspaces(QWidget&) {}
// Callers get the same empty answer here as from an xcb build running on another platform.
std::optional<TopReservations> readTopReservations(const QWidget&, const DeviceRect&) { return std::nullopt; }
bool reserveTopStrip(QWidget&, int, int, int) { return false; }
X11DesktopWatcher::X11DesktopWatcher(const QWidget&, std::function<void()> changed) : changed_(std::move(changed)) {}
X11DesktopWatcher::~X11DesktopWatcher() = default;
void X11DesktopWatcher::watchNewDocks() {}
bool X11DesktopWatcher::isWatchedDock(std::uint32_t) const { return false; }
bool X11DesktopWatcher::nativeEventFilter(const QByteArray&, void*, qintptr*) { return false; }
bool xDisplayReachable() { return false; }

#endif

void chooseXWaylandOnWaylandSessions() {
    // Ask the X server only on a Wayland session the user left the platform choice to us.
    const auto wouldPrefer = [](bool xReachable) {
        return prefersXWayland(std::getenv("QT_QPA_PLATFORM"), std::getenv("XDG_SESSION_TYPE"),
                               std::getenv("WAYLAND_DISPLAY"), xReachable);
    };
    // The first call assumes a reachable server to learn whether the answer could matter at all;
    // only then is a connection opened to find out.
    if (wouldPrefer(true) && xDisplayReachable()) {
        // Overwriting is needed because the variable may exist but be empty, which counted as no
        // choice above.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
}

void sendWindowPixelsWithEachFlush() {
    // The final 0 keeps a value that is already set.
    setenv("QT_XCB_NO_MITSHM", "1", 0);
}

}  // namespace pelorix::platform::views
