// The status strip of two real modules under a native Wayland compositor (weston's headless back
// end): a click opens a module's popover and a right click its context menu, each a window the
// compositor maps.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/Pelorix/modules/views/StatusBarUser.h"

namespace pelorix::views {
namespace {

using namespace std::chrono_literals;

bool installed(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool qtHasWaylandPlugin() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland-*.so")}).isEmpty();
}

// A headless weston on a socket of its own in a private runtime folder, and the Qt application
// on it; nothing of the machine's own desktop is touched.
class WaylandEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!installed("weston")) {
            notReady_ = "weston is not installed (scripts/setup.sh installs it)";
            return;
        }
        if (!qtHasWaylandPlugin()) {
            notReady_ = "Qt's Wayland platform plugin is not installed (qt6-wayland, which scripts/setup.sh installs)";
            return;
        }
        notReady_ = "weston did not start within a minute";
        char folder[] = "/tmp/pelorix-wayland-XXXXXX";
        if (mkdtemp(folder) == nullptr) return;
        runtime_ = folder;
        setenv("XDG_RUNTIME_DIR", folder, 1);
        compositor_ = fork();
        if (compositor_ == 0) {
            // A group of its own, so that its helper clients end with it, and none of them holding
            // the test's output open (ctest waits for that to close).
            setpgid(0, 0);
            const int nowhere = open("/dev/null", O_RDWR);
            dup2(nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
            const std::string log = runtime_ + "/weston.log";
            execlp("weston", "weston", "--backend=headless-backend.so", "--socket=pelorix-test", "--idle-time=0",
                   "--width=1024", "--height=768", ("--log=" + log).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::filesystem::path socket = runtime_ + "/pelorix-test";
        // A busy machine may take long to start it: the wait ends early only when weston has ended.
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < giveUpAt &&
               waitpid(compositor_, nullptr, WNOHANG) == 0) {
            usleep(50000);
        }
        if (!std::filesystem::exists(socket)) return;
        notReady_.clear();
        setenv("WAYLAND_DISPLAY", "pelorix-test", 1);
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        unsetenv("DISPLAY");
        static int argc = 1;
        static char name[] = "modules_views_wayland_tests";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
    }

    void TearDown() override {
        delete application_;
        application_ = nullptr;
        if (compositor_ > 0) stop(compositor_);
        if (!runtime_.empty()) std::filesystem::remove_all(runtime_);
    }

    static bool ready() { return QGuiApplication::platformName() == QStringLiteral("wayland"); }
    static const std::string& whyNotReady() { return notReady_; }

private:
    // Asks the compositor and its clients to end, and makes them after a few seconds.
    static void stop(pid_t compositor) {
        kill(-compositor, SIGTERM);
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (waitpid(compositor, nullptr, WNOHANG) == compositor) return;
            usleep(50000);
        }
        kill(-compositor, SIGKILL);
        waitpid(compositor, nullptr, 0);
    }

    pid_t compositor_ = -1;
    std::string runtime_;
    static inline std::string notReady_ = "the compositor was never started";
    QApplication* application_ = nullptr;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new WaylandEnvironment);

// Whether the compositor has configured the widget's window and so shows it, within a minute.
bool mapped(QWidget* widget) {
    return QTest::qWaitFor([widget] { return widget && widget->windowHandle() && widget->windowHandle()->isExposed(); },
                           60'000);
}

TEST(StatusBarOnWayland, APopoverAndAContextMenuOpenUnderTheCompositor) {
    ASSERT_TRUE(WaylandEnvironment::ready()) << WaylandEnvironment::whyNotReady();
    StatusBarUser user;
    ASSERT_TRUE(mapped(&user.bar));

    StatusBarUser::click(user.firstItem(), Qt::LeftButton);
    ASSERT_TRUE(user.first.isPopoverOpen());
    EXPECT_TRUE(mapped(user.first.host()->popoverWindow()));

    // The click that closes the popover reaches the other item: its menu, on the strip's last row.
    user.queue.advance(1s);
    StatusBarUser::click(user.secondItem(), Qt::RightButton);
    EXPECT_FALSE(user.first.isPopoverOpen());
    QMenu* menu = user.secondItem()->openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(mapped(menu));
    EXPECT_EQ(menu->geometry().top(), user.bar.geometry().bottom());
    menu->close();
    StatusBarUser::settle();
}

// Every popover opens from the strip's window, an item's and an Ambrel segment's, also when the
// click that opens it closes another one. Left to guess, Qt takes the window with the keyboard,
// which just after a popover closed may be none: the compositor then showed the new popover as a
// window of its own, wherever it liked, or not at all.
TEST(StatusBarOnWayland, EveryPopoverOpensFromTheStripsWindow) {
    ASSERT_TRUE(WaylandEnvironment::ready()) << WaylandEnvironment::whyNotReady();
    StatusBarUser user;
    ASSERT_TRUE(mapped(&user.bar));
    const auto opensFromTheStrip = [&user](auto& module, QWidget* item, QPoint at) {
        user.queue.advance(1s);
        StatusBarUser::click(item, Qt::LeftButton, {}, at);
        if (!module.isPopoverOpen()) return ::testing::AssertionFailure() << "no popover";
        QWidget* popover = module.host()->popoverWindow();
        if (!mapped(popover)) return ::testing::AssertionFailure() << "the compositor did not show it";
        if (popover->windowHandle()->transientParent() != user.bar.windowHandle())
            return ::testing::AssertionFailure() << "it does not open from the strip";
        return ::testing::AssertionSuccess();
    };
    const QPoint onItem(10, 12);
    EXPECT_TRUE(opensFromTheStrip(user.first, user.firstItem(), onItem));
    EXPECT_TRUE(opensFromTheStrip(user.second, user.secondItem(), onItem));
    EXPECT_FALSE(user.first.isPopoverOpen());
    EXPECT_TRUE(opensFromTheStrip(user.first, user.firstItem(), onItem));
    if (QWidget* popover = user.first.host()->popoverWindow()) popover->close();
    StatusBarUser::settle();

    user.moveBothIntoTheAmbrel();
    const auto first = user.ambrel.segmentAnchor(StandaloneIndicator::identity);
    const auto second = user.ambrel.segmentAnchor(SecondIndicator::identity);
    ASSERT_TRUE(first && second && user.ambrelItem());
    const auto middleOf = [](const PopoverAnchor& anchor) {
        return QPoint(int(anchor.rect.x + anchor.rect.width / 2), 12);
    };
    EXPECT_TRUE(opensFromTheStrip(user.second, user.ambrelItem(), middleOf(*second)));
    EXPECT_TRUE(opensFromTheStrip(user.first, user.ambrelItem(), middleOf(*first)));
    EXPECT_FALSE(user.second.isPopoverOpen());
    if (QWidget* popover = user.first.host()->popoverWindow()) popover->close();
    StatusBarUser::settle();
}

}  // namespace
}  // namespace pelorix::views
