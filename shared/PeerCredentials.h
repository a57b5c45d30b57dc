#pragma once

#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace pelorix::shared {

// Who is at the other end of a connected Unix socket, as the kernel recorded it at connect time.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

enum class PeerVerdict {
    accepted,
    credentialsUnavailable,         // SO_PEERCRED failed
    executableUnreadable,           // the peer's /proc/<pid>/exe could not be examined
    requiredExecutableUnreadable,   // the installed program the peer must be is missing
    wrongExecutable,                // the peer runs some other program
    executableNotRootOwned,         // the installed program could be replaced by its owner
    executableWritableByOthers,     // ... or by a group or everyone
    notPrivileged,                  // the peer does not run as root
    noActiveLocalSession,           // the peer's user is not root and has no active local session
    requiredExecutableNotRegular,   // the installed path is a symbolic link or not a plain file
    installFolderNotRootOwned,      // a folder above the installed program belongs to another user
    installFolderWritableByOthers,  // ... or a group or everyone may write to it
};

struct PeerCheckResult {
    PeerVerdict verdict = PeerVerdict::accepted;
    int errnoCode = 0;  // of the call that failed, when one did
    PeerCredentials peer;

    bool accepted() const { return verdict == PeerVerdict::accepted; }
};

const char* describe(PeerVerdict verdict);

// Reads SO_PEERCRED; verdict credentialsUnavailable with errno when the call fails.
PeerCheckResult readPeerCredentials(int socketFD);

// The decision itself, on two stat results: the peer's running executable must be the very file
// installed at the required path, owned by root and writable by nobody else. Comparing device
// and inode (not path text) follows symbolic links in the install prefix and sees through a file
// that was replaced after the peer started it.
PeerVerdict judgeExecutable(const struct stat& running, const struct stat& required);

// Checks the executable of process pid against the required path. procRoot is where /proc is
// mounted (tests keep the default).
PeerCheckResult checkProcessExecutable(pid_t pid, const std::string& requiredExecutable,
                                       const std::string& procRoot = "/proc");

// Whether a folder above the installed program keeps it from being replaced: owned by root and
// writable by nobody else.
PeerVerdict judgeInstallFolder(const struct stat& folder);

// The installed program itself must be a plain file (a symbolic link could be pointed elsewhere
// by whoever owns it) and every folder above it, along the path as given and along the path with
// links resolved, must pass judgeInstallFolder.
PeerCheckResult checkInstalledExecutable(const std::string& path);

// Whether the peer's user owns an active local session; the caller asks the login manager.
using ActiveSessionCheck = std::function<bool(const PeerCredentials& peer)>;

// The helper's check of a client: its user is root or owns an active local session, and its
// executable is the installed application, which nobody but root can replace.
PeerCheckResult checkApplicationPeer(int socketFD, const std::string& requiredExecutable,
                                     const ActiveSessionCheck& ownsActiveLocalSession,
                                     const std::string& procRoot = "/proc");

// The application's check of the helper: the peer must run as root.
PeerCheckResult checkHelperPeer(int socketFD);

}  // namespace pelorix::shared
