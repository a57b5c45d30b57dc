#include "platform/BundleInfo.h"

#include <algorithm>

#include "PelorixBundleTable.h"

namespace pelorix::platform {

std::optional<std::string> BuiltInBundleInfo::value(std::string_view key) const {
    for (const auto* entry = generated::bundleEntries; entry->key; ++entry) {
        if (key == entry->key) {
            return std::string(entry->value);
        }
    }
    return std::nullopt;
}

std::vector<std::string> BuiltInBundleInfo::keys() const {
    std::vector<std::string> keys;
    for (const auto* entry = generated::bundleEntries; entry->key; ++entry) {
        keys.emplace_back(entry->key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

const BuiltInBundleInfo& BuiltInBundleInfo::main() {
    static const BuiltInBundleInfo bundle;
    return bundle;
}

}  // namespace pelorix::platform
