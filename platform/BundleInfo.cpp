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

void InMemoryBundleInfo::remove(std::string_view key) {
    if (auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
    }
}

std::optional<std::string> InMemoryBundleInfo::value(std::string_view key) const {
    if (auto found = values_.find(key); found != values_.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::vector<std::string> InMemoryBundleInfo::keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : values_) {
        keys.push_back(key);
    }
    return keys;
}

}  // namespace pelorix::platform
