/*
 * Checks the software updater from the bottom up: comparing versions, reading a feed, choosing the
 * newest item for the allowed channels, and a whole check from request to reported outcome. The
 * whole check uses an HTTP double with one fixed answer and a driver that collects outcomes. Its
 * work crosses from the main queue to a worker and back, so a test has to start the check, call
 * finishCheck and then read the driver.
 */
#include <gtest/gtest.h>

#include <map>

#include "Pelorix/app/SoftwareUpdateFeed.h"
#include "Pelorix/app/SoftwareUpdaterAdapter.h"
#include "Pelorix/app/UpdaterController.h"
#include "platform/HttpGet.h"
#include "platform/ManualMainQueue.h"
#include "platform/WorkerThreads.h"

namespace pelorix {
namespace {

TEST(SoftwareUpdateVersions, CompareComponentWiseAsWholeNumbers) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> expected;
    };
    // Components compare as numbers, so 1.10 is above 1.9 because 10 is greater than 9. A missing
    // component counts as zero, which makes 1.2 equal to 1.2.0, and text after the leading number
    // is ignored, as in 2.0-beta. A version that does not begin with a number, such as x1, gives
    // nullopt instead of an order.
    const Case cases[] = {
        {"1.10", "1.9", 1},  {"1.2", "1.2.0", 0},   {"0.9.9", "1.0", -1}, {"2.0-beta", "2.0", 0},
        {"1.2.3", "1.2", 1}, {"x1", "1.0", std::nullopt}, {"", "1.0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(compareVersionTexts(c.a, c.b), c.expected) << c.a << " vs " << c.b;

    // With equal marketing versions the build decides, again by number: 57 is above 9, though as
    // text it would sort below. A build that cannot be read leaves the two versions equal.
    EXPECT_EQ(compareVersions({"1.2", "57"}, {"1.2", "9"}), 1);
    EXPECT_EQ(compareVersions({"1.2", "57"}, {"1.2", "abc"}), 0);
}

TEST(SoftwareUpdateFeed, ParsesItemsAndRejectsOtherShapes) {
    // Unusable entries are dropped one by one without spoiling the rest. Of these five, the
    // unreadable version, the entry with no version and the bare 7 go, which leaves 1.3 and 1.4b.
    const auto items = parseSoftwareUpdateFeed(
        R"({"items": [{"version": "1.3", "build": "60"}, {"version": "1.4b", "channel": "beta"},
                      {"version": "not a version"}, {"build": "1"}, 7]})");
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 2U);
    EXPECT_EQ((*items)[0], (SoftwareUpdateFeedItem{{"1.3", "60"}, std::nullopt}));
    EXPECT_EQ((*items)[1].channel, "beta");

    // A wrong shape at the top level rejects the feed as a whole, which callers can tell apart
    // from a feed that was read.
    EXPECT_FALSE(parseSoftwareUpdateFeed("[]").has_value());
    EXPECT_FALSE(parseSoftwareUpdateFeed("{\"items\": 3}").has_value());
    EXPECT_FALSE(parseSoftwareUpdateFeed("not json").has_value());
}

TEST(SoftwareUpdateFeed, NewestUpdateFollowsTheAllowedChannels) {
    const std::vector<SoftwareUpdateFeedItem> items = {
        {{"1.3", "60"}, std::nullopt}, {{"1.4", "70"}, "beta"}, {{"1.2", "50"}, "release"}};
    const SoftwareVersion current{"1.2", "50"};

    // An item without a channel is open to everyone, so 1.3 wins when no channel is allowed.
    // Allowing beta adds 1.4. The last case already runs 1.4 (70), and an equal version is no
    // update.
    EXPECT_EQ(newestSoftwareUpdate(items, current, {})->version.marketingVersion, "1.3");
    EXPECT_EQ(newestSoftwareUpdate(items, current, {"beta"})->version.marketingVersion, "1.4");
    EXPECT_FALSE(newestSoftwareUpdate(items, {"1.4", "70"}, {"beta"}).has_value());
}

TEST(SoftwareUpdaterAdapter, ChannelDelegateOffersBetaOnlyOnTheBetaChannel) {
    ChannelDelegate delegate(UpdateChannel::release);
    // Release adds no channel name of its own, since items without a channel are offered anyway.
    EXPECT_TRUE(delegate.allowedChannelsForUpdater().empty());
    delegate.setChannel(UpdateChannel::beta);
    EXPECT_EQ(delegate.allowedChannelsForUpdater(), std::set<std::string>{"beta"});
}

TEST(SoftwareUpdaterAdapter, InMemoryUpdaterOnlyCounts) {
    InMemorySoftwareUpdater updater;
    for (int i = 0; i < 3; ++i) updater.checkForUpdates();
    EXPECT_EQ(updater.checkCount, 3);
    EXPECT_EQ(updater.channel, UpdateChannel::release);
    EXPECT_TRUE(updater.canCheckForUpdates());
}

class FakeHttp final : public platform::HttpGetting {
public:
    explicit FakeHttp(platform::HttpGetResult result) : result_(std::move(result)) {}
    platform::HttpGetResult get(const std::string& url) const override {
        lastURL = url;
        return result_;
    }
    // Mutable because get is const in the interface, yet the double has to note the address it was
    // asked for.
    mutable std::string lastURL;

private:
    platform::HttpGetResult result_;
};

class RecordingDriver final : public UpdateUserDriver {
public:
    void showUpdateCheckOutcome(const UpdateCheckOutcome& outcome) override { outcomes.push_back(outcome); }
    std::vector<UpdateCheckOutcome> outcomes;
};

class FeedUpdaterTest : public ::testing::Test {
protected:
    // Each call replaces http, so lastURL belongs to the latest updater, while the driver is
    // shared and keeps its outcomes between calls. The running version is fixed at 1.2 (50).
    std::unique_ptr<SoftwareUpdating> makeUpdater(std::optional<std::string> feed, platform::HttpGetResult answer,
                                                  UpdateChannel channel = UpdateChannel::release) {
        http = std::make_shared<FakeHttp>(std::move(answer));
        return makeSoftwareUpdater(feed, {"1.2", "50"}, channel, {queue, workers, http, driver});
    }
    void finishCheck() {
        queue.runUntilIdle();  // the check starts on a turn of the queue
        // The request must be over before the queue runs again, because that last run is what
        // brings the answer to the driver.
        workers.waitUntilIdle();
        queue.runUntilIdle();
    }

    platform::ManualMainQueue queue;
    platform::WorkerThreads workers;
    std::shared_ptr<FakeHttp> http;
    std::shared_ptr<RecordingDriver> driver = std::make_shared<RecordingDriver>();
};

// Holds one update for everybody and a newer one for beta, so the version reported reveals which
// channel was applied.
const char* const kFeed = R"({"items": [{"version": "1.3", "build": "60"}, {"version": "1.4", "channel": "beta"}]})";

TEST_F(FeedUpdaterTest, WithoutAFeedThereIsNoUpdater) {
    // An absent feed address and an empty string both yield no updater, and nothing is requested.
    EXPECT_EQ(makeUpdater(std::nullopt, platform::HttpResponse{200, kFeed}), nullptr);
    EXPECT_EQ(makeUpdater(std::string(), platform::HttpResponse{200, kFeed}), nullptr);
    EXPECT_TRUE(http->lastURL.empty());
}

TEST_F(FeedUpdaterTest, ReportsTheNewerVersionOfTheChannelSetAtAnswerTime) {
    auto updater = makeUpdater("https://updates.invalid/feed.json", platform::HttpResponse{200, kFeed});
    updater->checkForUpdates();
    // The updater counts as busy from the call itself, before the queue has had a turn.
    EXPECT_FALSE(updater->canCheckForUpdates());
    updater->checkForUpdates();  // ignored while the first check runs
    // Changed after the check was asked for but before its answer arrives. The result is therefore
    // 1.4 from beta, where the channel at the start would have given 1.3.
    updater->setChannel(UpdateChannel::beta);
    finishCheck();

    EXPECT_EQ(http->lastURL, "https://updates.invalid/feed.json");
    ASSERT_EQ(driver->outcomes.size(), 1U);
    EXPECT_EQ(driver->outcomes[0].kind, UpdateCheckOutcome::Kind::updateAvailable);
    EXPECT_EQ(driver->outcomes[0].update->version.marketingVersion, "1.4");
    EXPECT_TRUE(updater->canCheckForUpdates());
}

TEST_F(FeedUpdaterTest, FailuresAndUpToDateAreReported) {
    struct Case {
        platform::HttpGetResult answer;
        UpdateCheckOutcome::Kind kind;
    };
    // A transport error, an error status and a body that is not a feed all end as failed. The last
    // feed parses, but its version equals the running one, so it is up to date.
    const std::vector<Case> cases = {
        {platform::HttpGetError{6, "Could not resolve host"}, UpdateCheckOutcome::Kind::failed},
        {platform::HttpResponse{404, ""}, UpdateCheckOutcome::Kind::failed},
        {platform::HttpResponse{200, "<html>"}, UpdateCheckOutcome::Kind::failed},
        {platform::HttpResponse{200, R"({"items": [{"version": "1.2", "build": "50"}]})"},
         UpdateCheckOutcome::Kind::upToDate},
    };
    for (const auto& c : cases) {
        // The driver outlives each case, so old outcomes would upset the count of one below.
        driver->outcomes.clear();
        auto updater = makeUpdater("https://updates.invalid/feed.json", c.answer);
        updater->checkForUpdates();
        finishCheck();
        ASSERT_EQ(driver->outcomes.size(), 1U);
        EXPECT_EQ(driver->outcomes[0].kind, c.kind);
        EXPECT_EQ(driver->outcomes[0].current, (SoftwareVersion{"1.2", "50"}));
        // Failure text is present exactly when the outcome is failed.
        EXPECT_EQ(driver->outcomes[0].failure.empty(), c.kind != UpdateCheckOutcome::Kind::failed);
    }
}

}  // namespace
}  // namespace pelorix
