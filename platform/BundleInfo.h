#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorix::platform {

// The application's property list: text values by key ("CFBundleShortVersionString",
// "PelorixTelemetryRegion", ...). A key that is not configured is absent.
class BundleInfo {
public:
    virtual ~BundleInfo() = default;
    virtual std::optional<std::string> value(std::string_view key) const = 0;
    // The configured keys, sorted.
    virtual std::vector<std::string> keys() const = 0;
};

// The table compiled in from the build configuration (cmake/BundleConfig.cmake); immutable.
class BuiltInBundleInfo final : public BundleInfo {
public:
    std::optional<std::string> value(std::string_view key) const override;
    std::vector<std::string> keys() const override;

    // The program's own property list.
    static const BuiltInBundleInfo& main();
};

// A property list held in memory, for tests and for programs that describe themselves.
class InMemoryBundleInfo final : public BundleInfo {
public:
    InMemoryBundleInfo() = default;
    explicit InMemoryBundleInfo(std::map<std::string, std::string, std::less<>> values) : values_(std::move(values)) {}

    void set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }
    void remove(std::string_view key);

    std::optional<std::string> value(std::string_view key) const override;
    std::vector<std::string> keys() const override;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace pelorix::platform
