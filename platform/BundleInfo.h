#pragma once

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

}  // namespace pelorix::platform
