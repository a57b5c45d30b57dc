#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "platform/Menu.h"
#include "platform/views/StatusBarPanel.h"
#include "platform/views/StatusItemWidget.h"

namespace pelorix::platform::views {
namespace {

// `quiet` leaves out what the program writes, for a server that keeps a log of its own.
pid_t spawn(std::vector<std::string> arguments, int keepOpen = -1, const std::string& directory = {},
            bool quiet = false) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (int fd = 3; fd < 256; ++fd) {
            if (fd != keepOpen) close(fd);
        }
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
        if (quiet) {
            const int nowhere = open("/dev/null", O_WRONLY);
            dup2(nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// Runs a program to its end; whether it succeeded.
bool run(std::vector<std::string> arguments) {
    const pid_t child = spawn(std::move(arguments));
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void stop(pid_t& child) {
    if (child <= 0) return;
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    child = -1;
}

bool installed(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A private X server with openbox on a free display, and the Qt application on it. The server is
// Xorg with its dummy driver where that is installed, whose monitors RandR can add, remove and make
// primary as on a real desktop; Xvfb otherwise, with its one monitor.
class DesktopEnvironment : public ::testing::Environment {
public:
    static constexpr const char* dummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";

    void SetUp() override {
        if (!installed("openbox")) {
            notReady_ = "needs program openbox";
            return;
        }
        std::string display;
        if (installed("Xorg") && installed("xrandr")) display = startDummyXorg();
        if (display.empty() && installed("Xvfb")) {
            display = startServer({"Xvfb", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
        }
        if (display.empty()) {
            notReady_ = installed("Xvfb") || installed("Xorg") ? "no X server started" : "needs program Xvfb";
            return;
        }
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        openbox_ = spawn({"openbox", "--sm-disable"});
        windowManager_ = openbox_;
        notReady_ = "openbox did not come to manage windows within a minute";
        if (!waitForWindowManager()) return;
        notReady_.clear();
        static int argc = 1;
        static char name[] = "platform_views_dock_tests";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
    }

    void TearDown() override {
        delete application_;
        application_ = nullptr;
        stop(openbox_);
        stop(server_);
        if (!serverFolder_.empty()) std::filesystem::remove_all(serverFolder_);
    }

    static bool ready() { return QApplication::instance() != nullptr; }
    // Why not: a need of this machine's that scripts/check-skips.py checks, or what went wrong.
    static const std::string& whyNotReady() { return notReady_; }

    static pid_t windowManager() { return windowManager_; }
    // Whether monitors can be added and removed: the dummy driver's outputs DUMMY0, DUMMY1, ...
    static bool hasSpareMonitors() { return ready() && spareMonitors_; }
    // Why not: a need of this machine's that scripts/check-skips.py checks, or what went wrong.
    static std::string whyNoSpareMonitors() {
        if (!ready()) return whyNotReady();
        if (!installed("Xorg")) return "needs program Xorg";
        if (!installed("xrandr")) return "needs program xrandr";
        if (!std::filesystem::exists(dummyDriver)) return std::string("needs file ") + dummyDriver;
        return "Xorg with the dummy driver did not start";
    }

private:
    // Starts an X server on a free display, in `folder` if one is given; its display name, empty
    // if it did not start.
    std::string startServer(std::vector<std::string> arguments, const std::string& folder) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return {};
        arguments.insert(arguments.end(), {"-displayfd", std::to_string(pipeEnds[1])});
        server_ = spawn(std::move(arguments), pipeEnds[1], folder, !folder.empty());
        close(pipeEnds[1]);
        // The number ends with a newline that may come in a write of its own: the pipe stays open
        // until it has, since the server ends when it cannot write it.
        std::string display;
        pollfd ready{pipeEnds[0], POLLIN, 0};
        char buffer[16];
        while (display.find('\n') == std::string::npos && display.size() < 16 && poll(&ready, 1, 30000) == 1) {
            const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            display.append(buffer, static_cast<std::size_t>(got));
        }
        close(pipeEnds[0]);
        if (display.find('\n') == std::string::npos) {
            stop(server_);
            return {};
        }
        return ":" + display.substr(0, display.find('\n'));
    }

    // Xorg with the dummy driver and its configuration in a folder of its own: a server that is
    // not set-uid reads a configuration only from a path relative to where it starts. It needs no
    // console and no input devices.
    std::string startDummyXorg() {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/pelorix-dock-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return {};
        serverFolder_ = pattern;
        std::filesystem::create_directory(serverFolder_ + "/conf.d");
        std::ofstream(serverFolder_ + "/dummy.conf") << R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 32768
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  DefaultDepth 24
EndSection
)";
        std::string display = startServer({"Xorg", "-noreset", "-nolisten", "tcp", "-novtswitch", "-config",
                                           "dummy.conf", "-configdir", "conf.d", "-logfile", "server.log"},
                                          serverFolder_);
        spareMonitors_ = !display.empty();
        return display;
    }

    // Openbox publishes the work area once it manages windows; a window mapped before that is
    // never managed.
    // A busy machine may take long to start it: the wait ends early only when openbox has ended.
    static bool waitForWindowManager() {
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < giveUpAt && waitpid(windowManager_, nullptr, WNOHANG) == 0) {
            xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
            bool found = false;
            if (xcb_connection_has_error(connection) == 0) {
                const char name[] = "_NET_WORKAREA";
                auto* atom =
                    xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
                const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
                auto* reply = atom ? xcb_get_property_reply(connection,
                                                            xcb_get_property(connection, 0, root, atom->atom,
                                                                             XCB_ATOM_CARDINAL, 0, 4),
                                                            nullptr)
                                   : nullptr;
                found = reply != nullptr && xcb_get_property_value_length(reply) >= 16;
                std::free(reply);
                std::free(atom);
            }
            xcb_disconnect(connection);
            if (found) return true;
            usleep(50000);
        }
        return false;
    }

    pid_t server_ = -1;
    pid_t openbox_ = -1;
    std::string serverFolder_;
    static inline pid_t windowManager_ = -1;
    static inline std::string notReady_;
    static inline bool spareMonitors_ = false;
    QApplication* application_ = nullptr;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// The test's own client, as another program on the desktop.
class X11Client {
public:
    X11Client() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~X11Client() { xcb_disconnect(connection_); }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : 0;
        std::free(reply);
        return result;
    }

    std::vector<std::uint32_t> property(xcb_window_t window, const char* name, xcb_atom_t type) {
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(name), type, 0, 64), nullptr);
        std::vector<std::uint32_t> values;
        if (reply != nullptr && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    xcb_window_t root() const { return root_; }

    // Whether the server answers this client within `timeout`: not while another client holds a
    // grab of the server.
    bool answersWithin(std::chrono::milliseconds timeout) {
        const unsigned request = xcb_get_input_focus(connection_).sequence;
        xcb_flush(connection_);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(connection_, request, &reply, &error) != 0) {
                std::free(reply);
                std::free(error);
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                xcb_discard_reply(connection_, request);
                return false;
            }
            pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&readable, 1, static_cast<int>(left.count()));
        }
    }

    // The bottom of the window's top strut, -1 without one.
    int topStrut(xcb_window_t window) {
        const auto values = property(window, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL);
        return values.size() == 12 ? static_cast<int>(values[2]) : -1;
    }

    std::optional<int> workAreaTop() {
        const auto area = property(root_, "_NET_WORKAREA", XCB_ATOM_CARDINAL);
        if (area.size() < 4) return std::nullopt;
        return static_cast<int>(area[1]);
    }

    // The top left corner of the window's outermost frame, in root coordinates; {-1, -1} for none.
    std::pair<int, int> frameCorner(xcb_window_t window) {
        for (;;) {
            auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
            if (tree == nullptr) return {-1, -1};
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == root_ || parent == XCB_WINDOW_NONE) break;
            window = parent;
        }
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        const std::pair<int, int> corner = geometry ? std::pair<int, int>{geometry->x, geometry->y} : std::pair{-1, -1};
        std::free(geometry);
        return corner;
    }
    int frameTop(xcb_window_t window) { return frameCorner(window).second; }

    // A window along the top of the screen, across all of it unless `width` is given.
    xcb_window_t createWindow(int height, const char* type, std::vector<const char*> states,
                              std::optional<int> strut, int x = 0, int width = 0) {
        const xcb_window_t window = xcb_generate_id(connection_);
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        if (width == 0) width = screen->width_in_pixels;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, static_cast<std::int16_t>(x), 0,
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t typeAtom = atom(type);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                            1, &typeAtom);
        std::vector<xcb_atom_t> stateAtoms;
        for (const char* state : states) stateAtoms.push_back(atom(state));
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(stateAtoms.size()), stateAtoms.data());
        if (strut) reserveTop(window, *strut, x, width);
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        return window;
    }

    // A panel that grows or shrinks while it stays mapped: its height first, then its strut, as
    // a desktop panel does after laying itself out again.
    void changeHeight(xcb_window_t window, int height) {
        const std::uint32_t size = static_cast<std::uint32_t>(height);
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_HEIGHT, &size);
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        std::uint32_t values[12] = {
            0, 0, size, 0, 0, 0, 0, 0, 0, static_cast<std::uint32_t>(screen->width_in_pixels - 1), 0, 0};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, values);
        xcb_flush(connection_);
    }

    // Reserves the top `height` rows over columns `x` .. `x + width - 1`.
    void reserveTop(xcb_window_t window, int height, int x, int width) {
        std::uint32_t values[12] = {0, 0, static_cast<std::uint32_t>(height), 0, 0, 0, 0, 0,
                                    static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(x + width - 1), 0, 0};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, values);
        xcb_flush(connection_);
    }

    void moveTo(xcb_window_t window, int x, int y) {
        const std::uint32_t position[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
        xcb_flush(connection_);
    }

    void destroy(xcb_window_t window) {
        xcb_destroy_window(connection_, window);
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

// Whether the process has come to a stop: a signal that stops it is only pending when kill()
// returns, and until it takes effect the process may still write requests.
bool hasStopped(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'T';
}

// Stops the window manager until the hold ends, so that it says nothing meanwhile; only at a
// moment it holds no grab of the server, which would stop every other client with it. The server
// is asked only once the manager has stopped and the server has had time to take in what it
// wrote before: a grab that reached the server after the question would hang the test.
class WindowManagerHold {
public:
    explicit WindowManagerHold(X11Client& client) {
        const pid_t manager = DesktopEnvironment::windowManager();
        for (int attempt = 0; manager > 0 && attempt < 50; ++attempt) {
            if (kill(manager, SIGSTOP) != 0) return;
            for (int wait = 0; wait < 50 && !hasStopped(manager); ++wait) QThread::msleep(2);
            QThread::msleep(20);
            if (hasStopped(manager) && client.answersWithin(std::chrono::seconds(2))) {
                held_ = true;
                return;
            }
            kill(manager, SIGCONT);
            QThread::msleep(20);
        }
    }
    ~WindowManagerHold() { release(); }
    WindowManagerHold(const WindowManagerHold&) = delete;
    WindowManagerHold& operator=(const WindowManagerHold&) = delete;

    bool held() const { return held_; }
    void release() {
        if (std::exchange(held_, false)) kill(DesktopEnvironment::windowManager(), SIGCONT);
    }

private:
    bool held_ = false;
};

// Lets the window manager and the panel answer each other, for as long as a busy machine may
// need: a minute at most.
bool eventually(const std::function<bool()>& condition) {
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < giveUpAt) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (condition()) return true;
        QThread::msleep(20);
    }
    return condition();
}

TEST(StatusBarDockTest, DocksUnderAnotherPanelOnEveryWorkspaceAndFollowsItsRemoval) {
    if (!DesktopEnvironment::ready()) GTEST_SKIP() << DesktopEnvironment::whyNotReady();
    constexpr int panelHeight = 30;
    constexpr int stripHeight = static_cast<int>(StatusBarPanel::defaultThickness);
    X11Client client;
    const xcb_window_t standIn = client.createWindow(panelHeight, "_NET_WM_WINDOW_TYPE_DOCK", {}, panelHeight);
    ASSERT_TRUE(eventually([&] { return client.workAreaTop() == panelHeight; }));

    StatusBarPanel strip;
    strip.showOnPrimaryScreen();
    const auto window = static_cast<xcb_window_t>(strip.winId());
    const auto strut = [&] { return client.topStrut(window); };
    ASSERT_TRUE(eventually([&] { return client.frameTop(window) == panelHeight && client.workAreaTop() == panelHeight + stripHeight; }))
        << "strip top " << client.frameTop(window) << ", work area top " << client.workAreaTop().value_or(-1);
    EXPECT_EQ(strut(), panelHeight + stripHeight);
    EXPECT_EQ(client.property(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM),
              std::vector<std::uint32_t>{client.atom("_NET_WM_WINDOW_TYPE_DOCK")});
    // The window manager owns the state once the window is mapped; one without sticky windows
    // (openbox) shows "on every workspace" through the desktop number alone.
    const auto supported = client.property(client.root(), "_NET_SUPPORTED", XCB_ATOM_ATOM);
    if (std::find(supported.begin(), supported.end(), client.atom("_NET_WM_STATE_STICKY")) != supported.end()) {
        EXPECT_TRUE(eventually([&] {
            const auto states = client.property(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
            return std::find(states.begin(), states.end(), client.atom("_NET_WM_STATE_STICKY")) != states.end();
        }));
    }
    EXPECT_EQ(client.property(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<std::uint32_t>{0xFFFFFFFF});
    EXPECT_FALSE(strip.isActiveWindow());

    const xcb_window_t maximised = client.createWindow(
        200, "_NET_WM_WINDOW_TYPE_NORMAL", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, std::nullopt);
    EXPECT_TRUE(eventually([&] { return client.frameTop(maximised) == panelHeight + stripHeight; }))
        << "maximised window's frame at " << client.frameTop(maximised);
    client.destroy(maximised);

    client.destroy(standIn);
    EXPECT_TRUE(eventually([&] { return client.frameTop(window) == 0 && strut() == stripHeight; }))
        << "strip top " << client.frameTop(window) << ", strut " << strut();
    EXPECT_TRUE(eventually([&] { return client.workAreaTop() == stripHeight; }));
}

TEST(StatusBarDockTest, FollowsAPanelThatChangesHeightWhileMapped) {
    if (!DesktopEnvironment::ready()) GTEST_SKIP() << DesktopEnvironment::whyNotReady();
    constexpr int stripHeight = static_cast<int>(StatusBarPanel::defaultThickness);
    X11Client client;
    const xcb_window_t standIn = client.createWindow(30, "_NET_WM_WINDOW_TYPE_DOCK", {}, 30);
    ASSERT_TRUE(eventually([&] { return client.workAreaTop() == 30; }));

    StatusBarPanel strip;
    strip.showOnPrimaryScreen();
    const auto window = static_cast<xcb_window_t>(strip.winId());
    const auto strut = [&] { return client.topStrut(window); };
    // The window manager is held still while the panel changes, so the strip has only the panel's
    // own change to go by: a window manager may publish the work area again only when it changes,
    // and growing by less than the strip's height or shrinking leaves it as it was (the strip's
    // strut still reaches lower). The window manager then moves the strip and the work area.
    for (const int panelHeight : {30, 40, 60, 30}) {
        WindowManagerHold quiet(client);
        ASSERT_TRUE(quiet.held());
        client.changeHeight(standIn, panelHeight);
        EXPECT_TRUE(eventually([&] { return strut() == panelHeight + stripHeight; }))
            << "panel " << panelHeight << ": strut " << strut();
        quiet.release();
        EXPECT_TRUE(eventually([&] {
            return client.frameTop(window) == panelHeight && strut() == panelHeight + stripHeight &&
                   client.workAreaTop() == panelHeight + stripHeight;
        })) << "panel "
            << panelHeight << ": strip top " << client.frameTop(window) << ", strut " << strut() << ", work area top "
            << client.workAreaTop().value_or(-1);
    }
    client.destroy(standIn);
}

// A top panel that hides itself and reserves no space, as one desktop's panel does: hidden, the
// panel lies above the screen and a dock 3 px tall along the top edge waits for the pointer;
// shown, the panel is back at the top and the waiting dock lies far off the screen.
class AutoHidingPanel {
public:
    static constexpr int height = 30;
    static constexpr int edge = 3;

    explicit AutoHidingPanel(X11Client& client)
        : client_(client),
          panel_(client.createWindow(height, "_NET_WM_WINDOW_TYPE_DOCK", {}, std::nullopt)),
          edge_(client.createWindow(edge, "_NET_WM_WINDOW_TYPE_DOCK", {}, std::nullopt)) {
        hide();
    }
    ~AutoHidingPanel() {
        client_.destroy(edge_);
        client_.destroy(panel_);
    }
    AutoHidingPanel(const AutoHidingPanel&) = delete;
    AutoHidingPanel& operator=(const AutoHidingPanel&) = delete;

    void hide() {
        client_.moveTo(panel_, 0, -height - 2);
        client_.moveTo(edge_, 0, 0);
    }
    void show() {
        client_.moveTo(edge_, -9999, -9999);
        client_.moveTo(panel_, 0, 0);
    }

private:
    X11Client& client_;
    xcb_window_t panel_;
    xcb_window_t edge_;
};

// The strip stands under the panel while it is shown, and under the hidden panel's edge while it
// is hidden, so the pointer can still reach that edge and bring the panel back.
TEST(StatusBarDockTest, LeavesAnAutoHidingPanelItsEdgeAndMakesRoomWhenItShows) {
    if (!DesktopEnvironment::ready()) GTEST_SKIP() << DesktopEnvironment::whyNotReady();
    constexpr int stripHeight = static_cast<int>(StatusBarPanel::defaultThickness);
    X11Client client;
    AutoHidingPanel panel(client);

    StatusBarPanel strip;
    strip.showOnPrimaryScreen();
    const auto window = static_cast<xcb_window_t>(strip.winId());
    const auto standsAt = [&](int top) {
        return client.frameTop(window) == top && client.topStrut(window) == top + stripHeight;
    };
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(eventually([&] { return standsAt(AutoHidingPanel::edge); }))
            << "hidden: strip top " << client.frameTop(window) << ", strut " << client.topStrut(window);
        panel.show();
        EXPECT_TRUE(eventually([&] { return standsAt(AutoHidingPanel::height); }))
            << "shown: strip top " << client.frameTop(window) << ", strut " << client.topStrut(window);
        panel.hide();
    }
}

// A panel above the strip grows while an item's menu and a popover (a popup opened from the strip,
// as popovers are) are open: the strip moves down and both move with it, staying where they
// opened beside it instead of lying over the panel and the strip.
TEST(StatusBarDockTest, OpenMenusAndPopoversMoveWithTheStrip) {
    if (!DesktopEnvironment::ready()) GTEST_SKIP() << DesktopEnvironment::whyNotReady();
    constexpr int stripHeight = static_cast<int>(StatusBarPanel::defaultThickness);
    X11Client client;
    const xcb_window_t standIn = client.createWindow(30, "_NET_WM_WINDOW_TYPE_DOCK", {}, 30);
    StatusBarPanel strip;
    auto item = strip.makeItem("item", 40);
    strip.showOnPrimaryScreen();
    const auto window = static_cast<xcb_window_t>(strip.winId());
    ASSERT_TRUE(eventually([&] { return client.frameTop(window) == 30; })) << "strip top " << client.frameTop(window);

    const int left = static_cast<StatusItemWidget*>(item.get())->mapToGlobal(QPoint(0, 0)).x();
    QWidget popover(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popover.resize(200, 120);
    popover.winId();
    popover.windowHandle()->setTransientParent(strip.windowHandle());
    popover.move(left, 30 + stripHeight);
    popover.show();
    item->popUpMenu(Menu("", {MenuItem::withAction("Quit Pelorix", [] {})}), {0, item->height()});
    QPointer<QMenu> menu = static_cast<StatusItemWidget*>(item.get())->openMenu();
    ASSERT_TRUE(menu);
    const auto popoverWindow = static_cast<xcb_window_t>(popover.winId());
    const auto menuWindow = static_cast<xcb_window_t>(menu->winId());
    const auto where = [&] {
        return testing::Message() << "strip top " << client.frameTop(window) << ", popover top "
                                  << client.frameTop(popoverWindow) << ", menu top " << client.frameTop(menuWindow);
    };
    // The popover right under the strip, the menu where Qt put it against the strip (on the
    // screen, and touching the strip).
    ASSERT_TRUE(eventually([&] {
        return client.frameCorner(popoverWindow) == std::pair{left, 30 + stripHeight} &&
               client.frameCorner(menuWindow) == std::pair{menu->x(), menu->y()};
    })) << where();
    const std::pair<int, int> menuBelowStrip{menu->x(), menu->y() - 30};
    const auto openBeside = [&](int stripTop) {
        return client.frameTop(window) == stripTop &&
               client.frameCorner(popoverWindow) == std::pair{left, stripTop + stripHeight} &&
               client.frameCorner(menuWindow) == std::pair{menuBelowStrip.first, stripTop + menuBelowStrip.second};
    };
    client.changeHeight(standIn, 50);
    EXPECT_TRUE(eventually([&] { return openBeside(50); })) << "the panel grew: " << where();
    ASSERT_TRUE(menu && menu->isVisible() && popover.isVisible()) << "a popup closed as the strip moved";
    menu->close();
    popover.close();
    client.destroy(standIn);
}

// A second monitor, DUMMY1, right of the first for as long as it lives; the first is primary again
// once it is gone.
class SecondMonitor {
public:
    static constexpr int width = 1024;

    SecondMonitor() {
        run({"xrandr", "--addmode", "DUMMY1", "1024x768"});
        added_ = run({"xrandr", "--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"});
    }
    ~SecondMonitor() { remove(); }
    SecondMonitor(const SecondMonitor&) = delete;
    SecondMonitor& operator=(const SecondMonitor&) = delete;

    bool added() const { return added_; }
    bool makePrimary() { return run({"xrandr", "--output", "DUMMY1", "--primary"}); }
    bool remove() {
        if (!std::exchange(added_, false)) return true;
        return run({"xrandr", "--output", "DUMMY1", "--off", "--output", "DUMMY0", "--primary", "--fb", "1024x768"});
    }

private:
    bool added_ = false;
};

// Each monitor has panels of its own, and the desktop's one work area spans them all: the strip
// goes under the panels of the monitor it is on, and only those, wherever the panel and the
// primary monitor go.
TEST(StatusBarDockTest, StandsUnderThePanelsOfItsOwnMonitorAsPanelsAndMonitorsChange) {
    if (!DesktopEnvironment::hasSpareMonitors()) GTEST_SKIP() << DesktopEnvironment::whyNoSpareMonitors();
    constexpr int panelHeight = 27;
    constexpr int stripHeight = static_cast<int>(StatusBarPanel::defaultThickness);
    constexpr int right = SecondMonitor::width;
    X11Client client;
    SecondMonitor second;
    ASSERT_TRUE(second.added());
    ASSERT_TRUE(eventually([] { return QGuiApplication::screens().size() == 2; }));
    const xcb_window_t standIn =
        client.createWindow(panelHeight, "_NET_WM_WINDOW_TYPE_DOCK", {}, panelHeight, right, SecondMonitor::width);
    const auto placePanel = [&](int x) {
        client.moveTo(standIn, x, 0);
        client.reserveTop(standIn, panelHeight, x, SecondMonitor::width);
    };

    StatusBarPanel strip;
    strip.showOnPrimaryScreen();
    const auto window = static_cast<xcb_window_t>(strip.winId());
    const auto standsAt = [&](int x, int top) {
        return client.frameCorner(window) == std::pair{x, top} && client.topStrut(window) == top + stripHeight;
    };
    const auto where = [&] {
        const auto [x, y] = client.frameCorner(window);
        return testing::Message() << "strip at " << x << "," << y << ", strut " << client.topStrut(window)
                                  << ", work area top " << client.workAreaTop().value_or(-1);
    };
    EXPECT_TRUE(eventually([&] { return standsAt(0, 0); })) << "panel on the other monitor: " << where();
    placePanel(0);
    EXPECT_TRUE(eventually([&] { return standsAt(0, panelHeight); })) << "panel moved over: " << where();
    placePanel(right);
    EXPECT_TRUE(eventually([&] { return standsAt(0, 0); })) << "panel moved back: " << where();
    ASSERT_TRUE(second.makePrimary());
    EXPECT_TRUE(eventually([&] { return standsAt(right, panelHeight); })) << "other monitor primary: " << where();
    ASSERT_TRUE(second.remove());
    EXPECT_TRUE(eventually([&] { return standsAt(0, 0); })) << "that monitor removed: " << where();
    client.destroy(standIn);
}

}  // namespace
}  // namespace pelorix::platform::views
