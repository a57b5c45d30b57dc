#include "PelorixFanControlHelper/LoginSessions.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <systemd/sd-login.h>

namespace pelorix::helper {
namespace {

struct FreeText {
    void operator()(char* text) const { std::free(text); }
};
using OwnedText = std::unique_ptr<char, FreeText>;

// A greeter or a lock screen runs in a session too, under its own user; only a user's own
// session counts, and only while it is in the foreground of a local seat or console.
bool isActiveLocalUserSession(const char* session, uid_t uid) {
    uid_t owner = 0;
    if (sd_session_get_uid(session, &owner) < 0 || owner != uid) return false;
    if (sd_session_is_active(session) <= 0 || sd_session_is_remote(session) != 0) return false;
    char* kind = nullptr;
    if (sd_session_get_class(session, &kind) < 0) return false;
    const OwnedText ownedKind(kind);
    return std::strcmp(kind, "user") == 0;
}

}  // namespace

bool LogindLoginSessions::hasActiveLocalSession(pid_t pid, uid_t uid) const {
    char* session = nullptr;
    if (sd_pid_get_session(pid, &session) >= 0) {
        const OwnedText ownedSession(session);
        return isActiveLocalUserSession(session, uid);
    }
    // A process outside any session (a user service, say) stands for its user.
    char** sessions = nullptr;
    const int count = sd_uid_get_sessions(uid, 1, &sessions);
    if (count < 0 || sessions == nullptr) return false;
    bool found = false;
    for (char** entry = sessions; *entry != nullptr; ++entry) {
        found = found || isActiveLocalUserSession(*entry, uid);
        std::free(*entry);
    }
    std::free(sessions);
    return found;
}

}  // namespace pelorix::helper
