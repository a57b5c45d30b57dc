#include "platform/BundleInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pelorix::platform;

namespace {

bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(BundleInfoTest, BuiltInTableCarriesTheDefaultIdentityAndOmitsUnconfiguredKeys) {
    const auto& bundle = BuiltInBundleInfo::main();
    EXPECT_EQ(bundle.value("CFBundleName"), "Pelorix");
    EXPECT_EQ(bundle.value("CFBundleDisplayName"), "Pelorix");
    EXPECT_EQ(bundle.value("CFBundleIdentifier"), "me.velkarin.Quarvel");
    EXPECT_TRUE(bundle.value("CFBundleShortVersionString").has_value());
    EXPECT_TRUE(bundle.value("CFBundleVersion").has_value());
    EXPECT_EQ(bundle.value("NoSuchKey"), std::nullopt);
    const auto keys = bundle.keys();
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_TRUE(contains(keys, "CFBundleIdentifier"));
    for (const auto& key : keys) {
        EXPECT_FALSE(bundle.value(key)->empty()) << key << ": empty values are not configured";
    }
}

}  // namespace
