#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace pelorix::platform::views {

// A rectangle of the X screen in device pixels.
struct DeviceRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int bottom() const { return y + height; }
    bool sharesColumnsWith(const DeviceRect& other) const {
        return x < other.x + other.width && other.x < x + width;
    }
};

// What the desktop reserves along the top of the panel's monitor, in device pixels from the
// monitor's top edge.
struct TopReservations {
    // The top of the monitor's own work area, when the window manager publishes one (it includes
    // our own strut).
    std::optional<int> workAreaTop;
    // The lowest bottom edge of the other dock windows along the top: their top struts, and their
    // windows as they stand.
    int otherDocksTop = 0;
};

// How far below the monitor's top the panels along its top edge reach: the dock windows that
// touch that edge as they stand now (an auto-hidden panel by the sliver it leaves on the screen,
// which the pointer must still reach), then those stacked under them. A panel that reserves no
// space counts as much as one that does. A dock taller than it is wide stands along a side, and
// one reaching past the middle of the monitor is no top panel; neither counts.
int topPanelsBottom(const std::vector<DeviceRect>& docks, const DeviceRect& monitor);

// Remembers what the work area tells beyond the other docks' struts (a panel the desktop draws
// itself, as compositors do) and so where the strip goes, without counting the strip's own
// strut: a work area that equals the strut we set, now or just before, only reflects that.
class DockTopPlacement {
public:
    // The strip's top offset in device pixels; `strut` is the strut we set last (0 for none).
    int offsetFor(const TopReservations& reservations, int strut);

private:
    int desktopDrawnTop_ = 0;
    int previousStrut_ = 0;
    int lastStrut_ = 0;
};

// Whether the program runs on the X11 platform plugin with a connection to the server.
bool runsOnX11();

// Types the panel's native window as a dock on every workspace (_NET_WM_WINDOW_TYPE_DOCK,
// _NET_WM_DESKTOP 0xFFFFFFFF, _NET_WM_STATE_STICKY) before it is mapped: Qt writes its own types
// from the window flags and has none for docks. Does nothing off X11.
void markAsDock(QWidget& panel);
// The same for a mapped panel, where the window manager only honours requests sent to the root.
void keepOnAllWorkspaces(QWidget& panel);

// Reads the work area and the other docks' struts and windows for the monitor at `monitor`. The
// desktop's one work area (`_NET_WORKAREA`) spans every monitor, so with several it counts only
// where the window manager also publishes one per monitor (`_GTK_WORKAREAS_D<n>`). Nothing off X11.
std::optional<TopReservations> readTopReservations(const QWidget& panel, const DeviceRect& monitor);

// Reserves the top of the X screen down to `strutBottom` over `startX`..`endX` (device pixels,
// end inclusive) for the panel window (_NET_WM_STRUT_PARTIAL and _NET_WM_STRUT), so that
// maximised windows stay below it. Returns false where that cannot be done: not on X11, or
// built without xcb.
bool reserveTopStrip(QWidget& panel, int strutBottom, int startX, int endX);

// Calls back when what the desktop reserves may have changed: the root window's work area or
// client list (another panel came or went), or another dock's strut or geometry (a panel that
// grows or shrinks in place leaves the work area as it was while the strip's own strut reaches
// lower still). The panel's own window does not count.
class X11DesktopWatcher final : public QAbstractNativeEventFilter {
public:
    X11DesktopWatcher(const QWidget& panel, std::function<void()> changed);
    ~X11DesktopWatcher() override;
    X11DesktopWatcher(const X11DesktopWatcher&) = delete;
    X11DesktopWatcher& operator=(const X11DesktopWatcher&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // Starts hearing the strut and geometry changes of docks new to the client list.
    void watchNewDocks();
    bool isWatchedDock(std::uint32_t window) const;

    std::function<void()> changed_;
    std::uint32_t own_ = 0;
    std::uint32_t workArea_ = 0;
    std::uint32_t clientList_ = 0;
    std::uint32_t strutPartial_ = 0;
    std::uint32_t strut_ = 0;
    // The client list as last read, and the other docks in it.
    std::vector<std::uint32_t> clients_;
    std::vector<std::uint32_t> docks_;
};

// Whether a session should run the program on XWayland: a Wayland session (XDG_SESSION_TYPE or
// WAYLAND_DISPLAY) with a reachable X display, and no platform chosen by the user.
bool prefersXWayland(const char* qpaPlatform, const char* sessionType, const char* waylandDisplay, bool xReachable);
// Applies that choice to this process before the application object exists: a desktop without a
// panel protocol for Wayland clients only keeps a dock through XWayland.
void chooseXWaylandOnWaylandSessions();
// Before the application object exists: on X11, windows send their changed pixels to the server
// with each flush instead of sharing an image with it (unless QT_XCB_NO_MITSHM is already set
// either way). With a shared image Qt has to wait for the server before it draws again over
// pixels it sent last, an X round trip that wakes the program's main thread and its X reader a
// second time. The strip redraws the same few pixels every second and an open popover its chart
// sixty times a second; sending those pixels costs less than the wake-ups (bench/measure-program.sh
// shows both: a popover's frame the same or cheaper, two wake-ups a second less per redraw).
void sendWindowPixelsWithEachFlush();

}  // namespace pelorix::platform::views
