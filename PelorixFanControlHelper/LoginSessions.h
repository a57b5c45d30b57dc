#pragma once

#include <set>

#include <sys/types.h>

namespace pelorix::helper {

// Who sits at the machine, as the login manager sees it. The helper serves a non-root client
// only for a user with an active local session, the anchor a desktop's privilege rules use.
class LoginSessions {
public:
    virtual ~LoginSessions() = default;

    // Whether uid owns an active, local user session: the session process pid runs in when it
    // runs in one, otherwise any of uid's sessions.
    virtual bool hasActiveLocalSession(pid_t pid, uid_t uid) const = 0;
};

// systemd-logind's records, read through sd-login.
class LogindLoginSessions final : public LoginSessions {
public:
    bool hasActiveLocalSession(pid_t pid, uid_t uid) const override;
};

// A fixed set of users with an active local session, whatever process asks.
class InMemoryLoginSessions final : public LoginSessions {
public:
    explicit InMemoryLoginSessions(std::set<uid_t> activeUsers) : activeUsers_(std::move(activeUsers)) {}

    bool hasActiveLocalSession(pid_t, uid_t uid) const override { return activeUsers_.contains(uid); }

private:
    std::set<uid_t> activeUsers_;
};

}  // namespace pelorix::helper
