#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pelorix::platform {

enum class LogLevel { debug, info, error };

// Diagnostic messages of one subsystem and category. Messages go to the system log, never to a
// file; they must not carry secrets (tokens, keys, personal data).
class Logger {
public:
    virtual ~Logger() = default;
    virtual void log(LogLevel level, std::string_view message) const = 0;

    void debug(std::string_view message) const { log(LogLevel::debug, message); }
    void info(std::string_view message) const { log(LogLevel::info, message); }
    void error(std::string_view message) const { log(LogLevel::error, message); }
};

// syslog(3), with "<subsystem>/<category>" as the ident so that journalctl -t can select one
// category. Any thread.
class SyslogLogger final : public Logger {
public:
    SyslogLogger(std::string subsystem, std::string category);
    void log(LogLevel level, std::string_view message) const override;
    const std::string& ident() const { return ident_; }

private:
    std::string ident_;
};

// Keeps the messages, for tests. Any thread.
class RecordingLogger final : public Logger {
public:
    struct Entry {
        LogLevel level;
        std::string message;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    void log(LogLevel level, std::string_view message) const override;
    std::vector<Entry> entries() const;

private:
    mutable std::mutex mutex_;
    mutable std::vector<Entry> entries_;
};

}  // namespace pelorix::platform
