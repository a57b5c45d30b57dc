#include <QApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

#include "platform/views/StatusBarPanel.h"

namespace pelorix::platform::views {
namespace {

pid_t spawn(std::vector<std::string> arguments, int keepOpen = -1) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (int fd = 3; fd < 256; ++fd) {
            if (fd != keepOpen) close(fd);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return child;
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

// A private X server with openbox on a free display, and the Qt application on it.
class DesktopEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* program : {"Xvfb", "openbox"}) {
            if (!installed(program)) {
                notReady_ = std::string("needs program ") + program;
                return;
            }
        }
        notReady_ = "Xvfb did not start";
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                       "tcp"},
                      pipeEnds[1]);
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
        if (display.find('\n') == std::string::npos) return;
        display = ":" + display.substr(0, display.find('\n'));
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
        stop(xvfb_);
    }

    static bool ready() { return QApplication::instance() != nullptr; }
    // Why not: a need of this machine's that scripts/check-skips.py checks, or what went wrong.
    static const std::string& whyNotReady() { return notReady_; }

    static pid_t windowManager() { return windowManager_; }

private:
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

    pid_t xvfb_ = -1;
    pid_t openbox_ = -1;
    static inline pid_t windowManager_ = -1;
    static inline std::string notReady_;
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

    // The top of the window's outermost frame, in root coordinates.
    int frameTop(xcb_window_t window) {
        for (;;) {
            auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
            if (tree == nullptr) return -1;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == root_ || parent == XCB_WINDOW_NONE) break;
            window = parent;
        }
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        const int top = geometry ? geometry->y : -1;
        std::free(geometry);
        return top;
    }

    xcb_window_t createWindow(int height, const char* type, std::vector<const char*> states,
                              std::optional<int> strut) {
        const xcb_window_t window = xcb_generate_id(connection_);
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, screen->width_in_pixels,
                          static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                          nullptr);
        const xcb_atom_t typeAtom = atom(type);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                            1, &typeAtom);
        std::vector<xcb_atom_t> stateAtoms;
        for (const char* state : states) stateAtoms.push_back(atom(state));
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(stateAtoms.size()), stateAtoms.data());
        if (strut) {
            std::uint32_t values[12] = {0, 0, static_cast<std::uint32_t>(*strut), 0, 0, 0, 0, 0, 0,
                                        static_cast<std::uint32_t>(screen->width_in_pixels - 1), 0, 0};
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STRUT_PARTIAL"),
                                XCB_ATOM_CARDINAL, 32, 12, values);
        }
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

}  // namespace
}  // namespace pelorix::platform::views
