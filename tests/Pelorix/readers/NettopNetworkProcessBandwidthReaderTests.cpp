/*
 * Exercises a reader that runs a bandwidth tool while it has consumers and answers read() with the
 * latest sample or an error. A fake transport stores the callbacks passed to start(), so the tests
 * play the tool by calling them, and a virtual clock stands in for real waiting. The usual order
 * is to acquire a consumer, feed output or advance the clock, then read. Timeout, staleness and
 * relaunch are checked after such a read, through its result and the record kept of each launch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "Pelorix/readers/NettopNetworkProcessBandwidthReader.h"
#include "platform/Clock.h"

namespace pelorix {
namespace {

using namespace std::chrono_literals;
using ReadError = NetworkProcessBandwidthReadError;

// What the test sees of one launched tool.
struct LaunchedTool {
    NettopProcessTransporting::DataHandler onData;
    NettopProcessTransporting::ExitHandler onExit;
    bool stopped = false;
};

struct FakeTransport final : NettopProcessTransporting {
    // Shared with the test, so the callbacks and the stopped flag stay visible even after the
    // transport itself is destroyed.
    std::shared_ptr<LaunchedTool> tool;
    bool failStart = false;

    std::optional<NettopLaunchError> start(DataHandler onData, ExitHandler onExit) override {
        if (failStart) return NettopLaunchError{2, "posix_spawn"};
        tool->onData = std::move(onData);
        tool->onExit = std::move(onExit);
        return std::nullopt;
    }
    void stop() override {
        // A transport set to fail its start has no tool, so this has to cope with null.
        if (tool) tool->stopped = true;
    }
};

// old.1 belongs to the first sample, which is dropped. web.7 sits in a second sample that is still
// open, and it is delivered only when another header, such as nextHeader, closes it.
constexpr const char* twoSamples = ",bytes_in,bytes_out,\nold.1,5,5,\n,bytes_in,bytes_out,\nweb.7,100,20,\n";
constexpr const char* nextHeader = ",bytes_in,bytes_out,\n";

struct ReaderHarness {
    platform::VirtualClock clock;
    std::vector<std::shared_ptr<LaunchedTool>> launches;
    int failedStarts = 0;
    bool failNextStarts = false;
    // The factory captures this, so a harness must not be copied or moved. The reader is declared
    // last because it uses the members above, and it is therefore destroyed before them.
    std::shared_ptr<NettopNetworkProcessBandwidthReader> reader =
        NettopNetworkProcessBandwidthReader::make(clock, [this]() -> std::unique_ptr<NettopProcessTransporting> {
            auto transport = std::make_unique<FakeTransport>();
            transport->failStart = failNextStarts;
            // A failed start is only counted. It adds nothing to launches, so that list holds just
            // the tools that started.
            if (failNextStarts) {
                ++failedStarts;
            } else {
                transport->tool = std::make_shared<LaunchedTool>();
                launches.push_back(transport->tool);
            }
            return transport;
        });

    // Needs at least one successful launch, as back() on an empty vector is undefined.
    LaunchedTool& current() { return *launches.back(); }
    // Feeds output so that the reader holds one delivered sample (web.7).
    void deliverSample() {
        current().onData(twoSamples);
        current().onData(nextHeader);
    }
};

bool isError(const NetworkProcessBandwidthReadResult& result, ReadError error) {
    const auto* got = std::get_if<ReadError>(&result);
    return got && *got == error;
}

TEST(NettopReader, WithoutConsumerIsUnavailableAndStartsNothing) {
    ReaderHarness h;
    EXPECT_TRUE(isError(h.reader->read(), ReadError::unavailable));
    EXPECT_TRUE(h.launches.empty());
}

TEST(NettopReader, CollectsUntilTheFirstDeliveredSample) {
    ReaderHarness h;
    h.reader->acquireConsumer();
    ASSERT_EQ(h.launches.size(), 1u);
    EXPECT_TRUE(isError(h.reader->read(), ReadError::collecting));
    h.current().onData(twoSamples);
    EXPECT_TRUE(isError(h.reader->read(), ReadError::collecting)) << "the first sample is never delivered";

    h.current().onData(nextHeader);
    auto result = h.reader->read();
    ASSERT_TRUE(std::holds_alternative<NetworkProcessBandwidthSnapshot>(result));
    EXPECT_EQ(std::get<NetworkProcessBandwidthSnapshot>(result).processes,
              (std::vector<NetworkProcessBandwidth>{{7, "web", 20, 100}}));

    h.reader->releaseConsumer();
    EXPECT_TRUE(isError(h.reader->read(), ReadError::unavailable)) << "no consumer, even with a fresh sample";
}

TEST(NettopReader, TimesOutWithoutASampleAndRelaunchesAfterTheBackoff) {
    ReaderHarness h;
    h.reader->acquireConsumer();
    // The wait for a first sample ends at exactly 4000 ms: 3999 ms still reads as collecting, and
    // 1 ms more as unavailable.
    h.clock.advance(3999ms);
    EXPECT_TRUE(isError(h.reader->read(), ReadError::collecting));
    h.clock.advance(1ms);
    EXPECT_TRUE(isError(h.reader->read(), ReadError::unavailable));
    EXPECT_TRUE(h.launches[0]->stopped);
    EXPECT_EQ(h.launches.size(), 1u) << "4 s after the launch is still inside the 5 s back-off";

    // Brings the total to 4 + 1 = 5 s. The back-off runs from the launch, not from the stop at 4
    // s, so it ends here.
    h.clock.advance(1s);
    EXPECT_TRUE(isError(h.reader->read(), ReadError::unavailable)) << "relaunched; unavailable until a sample";
    ASSERT_EQ(h.launches.size(), 2u);
    h.deliverSample();
    EXPECT_TRUE(std::holds_alternative<NetworkProcessBandwidthSnapshot>(h.reader->read()));
}

TEST(NettopReader, StaleOutputStopsTheTool) {
    ReaderHarness h;
    h.reader->acquireConsumer();
    // The launch is at 0 s and the sample at 2 s. At 5 s the sample is exactly 3 s old and still
    // served. At 5.01 s it is stale and the back-off is over, so a single read both stops the old
    // tool and launches the next.
    h.clock.advance(2s);
    h.deliverSample();
    h.clock.advance(3s);
    EXPECT_TRUE(std::holds_alternative<NetworkProcessBandwidthSnapshot>(h.reader->read())) << "3.0 s old is fresh";

    h.clock.advance(10ms);
    EXPECT_TRUE(isError(h.reader->read(), ReadError::unavailable));
    EXPECT_TRUE(h.launches[0]->stopped);
    EXPECT_EQ(h.launches.size(), 2u) << "the last launch was 5 s ago: relaunched at once";
    EXPECT_FALSE(h.launches[1]->stopped);
}

// A clock whose reading inside read() lets the tool deliver a sample before read() takes the lock.
struct InterleavingClock final : platform::Clock {
    platform::VirtualClock& base;
    std::function<void()> betweenReadAndLock;
    explicit InterleavingClock(platform::VirtualClock& clock) : base(clock) {}
    platform::ContinuousInstant now() const override {
        // Read before the hook runs, so the caller gets a time 10 ms older than the sample the
        // hook delivers.
        const auto reading = base.now();
        // The exchange clears the hook before calling it, so a now() call made during the delivery
        // cannot enter it again. The cast is needed because now() is const.
        if (auto hook = std::exchange(const_cast<InterleavingClock*>(this)->betweenReadAndLock, nullptr)) {
            base.advance(10ms);
            hook();
        }
        return reading;
    }
    std::chrono::system_clock::time_point wallNow() const override { return base.wallNow(); }
};

TEST(NettopReader, SampleArrivingDuringAReadIsFreshNotStale) {
    platform::VirtualClock virtualClock;
    InterleavingClock clock(virtualClock);
    std::shared_ptr<LaunchedTool> tool;
    auto reader = NettopNetworkProcessBandwidthReader::make(clock, [&tool] {
        auto transport = std::make_unique<FakeTransport>();
        transport->tool = tool = std::make_shared<LaunchedTool>();
        return transport;
    });
    reader->acquireConsumer();
    // Set after acquireConsumer(), so that a clock reading taken during the launch cannot use up
    // the hook.
    clock.betweenReadAndLock = [&tool] {
        tool->onData(twoSamples);
        tool->onData(nextHeader);
    };
    // Measured against the earlier reading, the sample's age is -10 ms, and a negative age has to
    // count as fresh.
    EXPECT_TRUE(std::holds_alternative<NetworkProcessBandwidthSnapshot>(reader->read()));
    EXPECT_FALSE(tool->stopped);
}

TEST(NettopReader, ToolExitRelaunchesOnlyAfterTheBackoff) {
    ReaderHarness h;
    h.reader->acquireConsumer();
    // The tool exits 2 s after its launch, so 3 s of the back-off remain, and the read right after
    // the exit must not launch another.
    h.clock.advance(2s);
    h.current().onExit();
    EXPECT_TRUE(h.launches[0]->stopped);
    EXPECT_TRUE(isError(h.reader->read(), ReadError::unavailable));
    EXPECT_EQ(h.launches.size(), 1u);

    h.clock.advance(3s);
    EXPECT_TRUE(isError(h.reader->read(), ReadError::unavailable));
    EXPECT_EQ(h.launches.size(), 2u);
    // These are the first tool's own callbacks. Their output would complete a sample if it were
    // accepted for the second tool.
    h.launches[0]->onData(twoSamples);  // output of the replaced tool
    h.launches[0]->onData(nextHeader);
    EXPECT_TRUE(isError(h.reader->read(), ReadError::unavailable)) << "old generations are ignored";
}

TEST(NettopReader, LaunchFailureIsUnavailableAndRetriedAfterTheBackoff) {
    ReaderHarness h;
    h.failNextStarts = true;
    h.reader->acquireConsumer();
    EXPECT_TRUE(isError(h.reader->read(), ReadError::unavailable));
    // A failed start begins the back-off too: there is no second attempt at 4.9 s, and the read at
    // 5.0 s makes one.
    h.clock.advance(4900ms);
    h.reader->read();
    EXPECT_EQ(h.failedStarts, 1);
    h.failNextStarts = false;
    h.clock.advance(100ms);
    h.reader->read();
    EXPECT_EQ(h.launches.size(), 1u);
}

TEST(NettopReader, ConsumersShareOneTool) {
    ReaderHarness h;
    h.reader->acquireConsumer();
    h.reader->acquireConsumer();
    h.reader->releaseConsumer();
    EXPECT_FALSE(h.launches[0]->stopped);
    h.reader->releaseConsumer();
    EXPECT_TRUE(h.launches[0]->stopped);
    // The count has to stay at zero. If it dropped to -1, the next acquire would only bring it
    // back to zero and leave the reader without a consumer.
    h.reader->releaseConsumer();  // already none

    h.reader->acquireConsumer();
    EXPECT_EQ(h.launches.size(), 2u) << "a fresh collection launches without back-off";
    EXPECT_TRUE(isError(h.reader->read(), ReadError::collecting));
}

TEST(NettopReader, SplitsChunksIntoLines) {
    ReaderHarness h;
    h.reader->acquireConsumer();
    // After the dropped sample, the first one delivered holds web and mail, and the second holds
    // chat alone. chat has 7 bytes in and 0 out, hence up 0 and down 7.
    const std::string output = std::string(twoSamples) + "mail.9,1,2,\n" + nextHeader + "chat.3,7,0,\n" + nextHeader;
    // The same output in one chunk, byte by byte, and cut in the middle of lines: the last sample
    // wins every time.
    for (std::size_t step : {output.size(), std::size_t{1}, std::size_t{7}}) {
        // On the first pass this releases the consumer acquired above. Each pass thus ends one
        // collection and starts another with a new tool, so no partial line carries over between
        // step sizes.
        h.reader->releaseConsumer();
        h.reader->acquireConsumer();
        for (std::size_t at = 0; at < output.size(); at += step) h.current().onData(output.substr(at, step));
        auto result = h.reader->read();
        ASSERT_TRUE(std::holds_alternative<NetworkProcessBandwidthSnapshot>(result)) << step;
        EXPECT_EQ(std::get<NetworkProcessBandwidthSnapshot>(result).processes,
                  (std::vector<NetworkProcessBandwidth>{{3, "chat", 0, 7}}))
            << step;
    }
}

TEST(NettopReader, BadOutputStopsTheTool) {
    // The unfinished text after the complete lines is exactly 1 MiB, which would be allowed by
    // itself. The tool stops only if the limit is checked before those lines are taken out of the
    // buffer.
    const std::string overflow = std::string(twoSamples) + std::string(1'048'576, 'x');
    // The row starting with byte FF is otherwise well formed, so the encoding alone makes it bad.
    const std::string cases[] = {
        "",                                                  // end of output
        "no header\n",                                       // parse error
        std::string(",bytes_in,bytes_out,\n\xFF.1,1,1,\n"),  // not UTF-8
        overflow,                                            // complete lines, but over 1 MiB buffered
    };
    for (const auto& chunk : cases) {
        ReaderHarness h;
        h.reader->acquireConsumer();
        h.current().onData(chunk);
        EXPECT_TRUE(h.launches[0]->stopped) << chunk.size();
        EXPECT_TRUE(isError(h.reader->read(), ReadError::unavailable)) << chunk.size();
    }
}

TEST(NettopReader, BufferAtExactlyOneMebibyteIsKept) {
    ReaderHarness h;
    h.reader->acquireConsumer();
    // Without a newline there is no line to parse, so the whole chunk stays buffered and sits
    // right at the limit.
    h.current().onData(std::string(1'048'576, 'x'));
    EXPECT_FALSE(h.launches[0]->stopped);
}

TEST(NettopReader, DestroyingTheReaderStopsItsToolAndSilencesCallbacks) {
    ReaderHarness h;
    h.reader->acquireConsumer();
    auto tool = h.launches[0];
    // Drops the harness's reference. The tool stops here only if nothing else owns the reader, so
    // the stored callbacks must not keep it alive.
    h.reader.reset();
    EXPECT_TRUE(tool->stopped);
    // The launch record outlives the reader, so its callbacks can still be called and must not
    // reach into the destroyed object.
    tool->onData(twoSamples);
    tool->onExit();
}

}  // namespace
}  // namespace pelorix
