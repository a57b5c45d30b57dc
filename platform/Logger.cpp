#include "platform/Logger.h"

#include <syslog.h>

#include <set>
#include <utility>

namespace pelorix::platform {

namespace {

int priorityOf(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return LOG_DEBUG;
        case LogLevel::info: return LOG_INFO;
        case LogLevel::error: return LOG_ERR;
    }
    return LOG_ERR;
}

// openlog() keeps the ident pointer and the connection for the whole process, so each message
// re-opens with its own ident under one lock, and idents are kept for the process's lifetime:
// syslog may read the pointer of the last openlog() at any time.
std::mutex& syslogMutex() {
    static std::mutex mutex;
    return mutex;
}

const char* internIdent(const std::string& ident) {
    static std::set<std::string> idents;
    return idents.insert(ident).first->c_str();
}

}  // namespace

SyslogLogger::SyslogLogger(std::string subsystem, std::string category)
    : ident_(std::move(subsystem) + "/" + std::move(category)) {}

void SyslogLogger::log(LogLevel level, std::string_view message) const {
    const std::string text(message);
    std::lock_guard lock(syslogMutex());
    openlog(internIdent(ident_), LOG_PID, LOG_USER);
    // The message is data, never a format string.
    syslog(priorityOf(level), "%s", text.c_str());
}

void RecordingLogger::log(LogLevel level, std::string_view message) const {
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{level, std::string(message)});
}

std::vector<RecordingLogger::Entry> RecordingLogger::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

}  // namespace pelorix::platform
