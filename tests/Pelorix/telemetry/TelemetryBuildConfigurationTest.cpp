#include <gtest/gtest.h>

#include "Pelorix/telemetry/TelemetryBuildConfiguration.h"
#include "TelemetryTestSupport.h"
#include "platform/BundleInfo.h"

namespace pelorix {
namespace {

using testing::testEndpoints;
using testing::validTelemetryTexts;

TEST(TelemetryBuildConfigurationTest, AllValidKeysGiveTheMetadata) {
    const auto configuration = validatedTelemetryConfiguration(validTelemetryTexts(), testEndpoints());
    ASSERT_TRUE(configuration.isAvailable());
    const auto& metadata = *configuration.metadata;
    EXPECT_EQ(metadata.region, ProductTelemetryRegion::us);
    EXPECT_EQ(metadata.usageAnalytics,
              (UsageAnalyticsBuildMetadata{"https://analytics-us.example", "token123", DistributionChannel::release,
                                           "1.2.3", "202612160001"}));
    EXPECT_EQ(metadata.crashReporting,
              (CrashReportingBuildMetadata{"https://publickey@o1.ingest.us.example/42", DistributionChannel::release,
                                           "1.2.3", "202612160001"}));
}

// Each row changes (or removes, with a null value) one key of an otherwise valid set.
struct KeyCase {
    const char* name;
    const char* key;
    const char* value;
    bool available;
};

class TelemetryKeyCaseTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TelemetryKeyCaseTest, DecidesTheWholeConfiguration) {
    auto texts = validTelemetryTexts();
    if (GetParam().value) {
        texts[GetParam().key] = GetParam().value;
    } else {
        texts.erase(GetParam().key);
    }
    EXPECT_EQ(validatedTelemetryConfiguration(texts, testEndpoints()).isAvailable(), GetParam().available);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelemetryKeyCaseTest,
    ::testing::Values(
        KeyCase{"MissingAvailability", "PelorixCrashReportingAvailability", nullptr, false},
        KeyCase{"CapitalisedAvailability", "PelorixUsageAnalyticsAvailability", "Available", false},
        KeyCase{"UpperCaseRegion", "PelorixTelemetryRegion", "US", false},
        KeyCase{"NightlyChannel", "PelorixDistributionChannel", "nightly", false},
        KeyCase{"EnvironmentDiffersFromChannel", "PelorixMixpanelProjectEnvironment", "beta", false},
        KeyCase{"CrashEnvironmentDiffers", "PelorixCrashReportingEnvironment", "beta", false},
        KeyCase{"OriginOfTheOtherRegion", "PelorixMixpanelAPIOrigin", "https://analytics-eu.example", false},
        KeyCase{"OriginWithPath", "PelorixMixpanelAPIOrigin", "https://analytics-us.example/", false},
        KeyCase{"TwoNumberVersion", "CFBundleShortVersionString", "1.2", false},
        KeyCase{"FourNumberVersion", "CFBundleShortVersionString", "1.2.3.4", false},
        KeyCase{"EmptyVersionPiece", "CFBundleShortVersionString", "1..3", false},
        KeyCase{"SuffixedVersion", "CFBundleShortVersionString", "1.2.3-beta", false},
        KeyCase{"LeadingZerosInVersion", "CFBundleShortVersionString", "01.20.300", true},
        KeyCase{"ElevenDigitBuild", "CFBundleVersion", "20261216000", false},
        KeyCase{"ThirteenDigitBuild", "CFBundleVersion", "2026121600011", false},
        KeyCase{"NonDigitBuild", "CFBundleVersion", "20261216000a", false},
        KeyCase{"TokenWithSpace", "PelorixMixpanelProjectToken", "token 123", false},
        KeyCase{"TokenWithNonASCII", "PelorixMixpanelProjectToken", "tok\xc3\xa9n", false},
        KeyCase{"TokenWithOtherControlCharacter", "PelorixMixpanelProjectToken",
                "tok\x01"
                "en",
                true},
        KeyCase{"DefaultIngestDomain", "PelorixCrashReportingDSN", "https://key@o1.ingest.example/7", true},
        KeyCase{"UpperCaseHost", "PelorixCrashReportingDSN", "https://key@O1.INGEST.US.EXAMPLE/7", true},
        KeyCase{"TrailingSlashAfterProject", "PelorixCrashReportingDSN", "https://key@o1.ingest.us.example/7/", true},
        KeyCase{"EUAddressForUSRegion", "PelorixCrashReportingDSN", "https://key@o1.ingest.eu.example/7", false},
        KeyCase{"AddressWithPort", "PelorixCrashReportingDSN", "https://key@o1.ingest.us.example:443/7", false},
        KeyCase{"AddressWithPassword", "PelorixCrashReportingDSN", "https://key:secret@o1.ingest.us.example/7", false},
        KeyCase{"AddressWithQuery", "PelorixCrashReportingDSN", "https://key@o1.ingest.us.example/7?x=1", false},
        KeyCase{"AddressWithFragment", "PelorixCrashReportingDSN", "https://key@o1.ingest.us.example/7#x", false},
        KeyCase{"NonNumericProject", "PelorixCrashReportingDSN", "https://key@o1.ingest.us.example/abc", false},
        KeyCase{"TwoPathSegments", "PelorixCrashReportingDSN", "https://key@o1.ingest.us.example/7/8", false},
        KeyCase{"BareSlash", "PelorixCrashReportingDSN", "https://key@o1.ingest.us.example/", false},
        KeyCase{"UpperCaseScheme", "PelorixCrashReportingDSN", "HTTPS://key@o1.ingest.us.example/7", false},
        KeyCase{"PlainScheme", "PelorixCrashReportingDSN", "http://key@o1.ingest.us.example/7", false},
        KeyCase{"NoPublicKey", "PelorixCrashReportingDSN", "https://o1.ingest.us.example/7", false},
        KeyCase{"HostIsTheSuffix", "PelorixCrashReportingDSN", "https://key@.ingest.us.example/7", false},
        KeyCase{"OtherHost", "PelorixCrashReportingDSN", "https://key@ingest.us.example.evil/7", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelemetryBuildConfigurationTest, RegionOfTheCrashAddressMustMatch) {
    auto texts = validTelemetryTexts();
    texts["PelorixTelemetryRegion"] = "eu";
    texts["PelorixMixpanelAPIOrigin"] = "https://analytics-eu.example";
    EXPECT_FALSE(validatedTelemetryConfiguration(texts, testEndpoints()).isAvailable());
    texts["PelorixCrashReportingDSN"] = "https://key@o1.ingest.eu.example/7";
    const auto configuration = validatedTelemetryConfiguration(texts, testEndpoints());
    ASSERT_TRUE(configuration.isAvailable());
    EXPECT_EQ(configuration.metadata->region, ProductTelemetryRegion::eu);
}

TEST(TelemetryBuildConfigurationTest, TokenLengthIsBounded) {
    EXPECT_TRUE(isValidTelemetryToken(std::string(256, 'a'), 256));
    EXPECT_FALSE(isValidTelemetryToken(std::string(257, 'a'), 256));
    EXPECT_FALSE(isValidTelemetryToken("", 256));
    // An embedded NUL is a character like any other, never the end of the token.
    EXPECT_TRUE(isValidTelemetryToken(std::string("a\0b", 3), 3));
    EXPECT_FALSE(isValidTelemetryToken(std::string("a\0b", 3), 2));
    EXPECT_FALSE(
        crashReportingDSNRegion("https://key@o" + std::string(500, '1') + ".ingest.us.example/7", testEndpoints()));
}

class MapBundle final : public platform::BundleInfo {
public:
    explicit MapBundle(TelemetryBundleTexts texts) : texts_(std::move(texts)) {}
    std::optional<std::string> value(std::string_view key) const override {
        const auto found = texts_.find(key);
        return found == texts_.end() ? std::nullopt : std::optional(found->second);
    }
    std::vector<std::string> keys() const override { return {}; }

private:
    TelemetryBundleTexts texts_;
};

TEST(TelemetryBuildConfigurationTest, ReadsTheBundleUnlessDisabled) {
    const MapBundle bundle(validTelemetryTexts());
    EXPECT_TRUE(ProductTelemetryBuildConfiguration::fromBundle(bundle, false, testEndpoints()).isAvailable());
    EXPECT_FALSE(ProductTelemetryBuildConfiguration::fromBundle(bundle, true, testEndpoints()).isAvailable());
}

}  // namespace
}  // namespace pelorix
