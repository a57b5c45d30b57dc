/*
 * Starts programs detached from this process and asks the session bus whether a name has an owner.
 */
#include "platform/qt/QtApplicationLauncher.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

namespace pelorix::platform {

ApplicationLauncher::LaunchResult QtApplicationLauncher::launch(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return LaunchResult::failed;
    }
    // Searches PATH for a bare name; an empty result lets notInstalled be told apart from a start
    // that fails.
    const QString program = QStandardPaths::findExecutable(QString::fromStdString(argv.front()));
    if (program.isEmpty()) {
        return LaunchResult::notInstalled;
    }
    QStringList arguments;
    // The program name is passed separately, so {"a", "-b"} runs a with the single argument -b.
    for (auto argument = argv.begin() + 1; argument != argv.end(); ++argument) {
        arguments << QString::fromStdString(*argument);
    }
    return QProcess::startDetached(program, arguments) ? LaunchResult::launched : LaunchResult::failed;
}

bool QtApplicationLauncher::isBusNameOwned(const std::string& busName) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    // Waits for the bus to answer; an error reply counts as not owned.
    QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QString::fromStdString(busName));
    return reply.isValid() && reply.value();
}

}  // namespace pelorix::platform
