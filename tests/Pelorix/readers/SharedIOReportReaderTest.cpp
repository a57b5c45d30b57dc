#include "Pelorix/readers/SharedIOReportReader.h"

#include <gtest/gtest.h>

namespace pelorix {
namespace {

using namespace std::chrono_literals;

// Counts how often readers are made and read; each reading carries its sequence number as
// the residency of its only state, so tests can tell readings apart.
struct ReaderLog {
    int made = 0;
    int reads = 0;
    bool fail = false;
    bool stamp = false;
    const platform::Clock* clock = nullptr;
};

class FakeReader final : public IOReportSnapshotReading {
public:
    explicit FakeReader(ReaderLog& log) : log_(log) {}
    IOReportSnapshot snapshot() override {
        log_.reads += 1;
        if (log_.fail) throw IOReportReaderError(IOReportReaderErrorKind::sampleUnavailable);
        IOReportSnapshot s;
        s.channels.push_back({"CPU Stats", "CPU Complex Performance States", "PCPU",
                              {{"IDLE", static_cast<std::uint64_t>(log_.reads)}}, std::vector<double>{}, std::nullopt});
        if (log_.stamp) s.capturedAt = static_cast<std::int64_t>(log_.clock->monotonicMilliseconds()) + 1000;
        return s;
    }
    void addConsumer() override {}
    void removeConsumer() override {}

private:
    ReaderLog& log_;
};

class SharedIOReportReaderTest : public ::testing::Test {
protected:
    platform::VirtualClock clock;
    ReaderLog log{0, 0, false, false, &clock};
    SharedIOReportReader shared{[this] {
                                    log.made += 1;
                                    return std::make_unique<FakeReader>(log);
                                },
                                clock};
};

TEST_F(SharedIOReportReaderTest, WithoutConsumersEveryCallReadsAFreshReaderAndKeepsNothing) {
    auto first = shared.snapshot();
    auto second = shared.snapshot();
    EXPECT_EQ(log.made, 2);
    EXPECT_EQ(log.reads, 2);
    EXPECT_EQ(first.capturedAt, second.capturedAt) << "stamped with the shared clock, which did not move";
    EXPECT_NE(first, second);
}

TEST_F(SharedIOReportReaderTest, ConsumersShareAReadingForUnder250Milliseconds) {
    shared.addConsumer();
    shared.addConsumer();
    auto first = shared.snapshot();
    EXPECT_EQ(first.capturedAt, static_cast<std::int64_t>(clock.monotonicMilliseconds()));
    clock.advance(100ms);
    EXPECT_EQ(shared.snapshot(), first);
    clock.advance(149ms);
    EXPECT_EQ(shared.snapshot(), first);
    clock.advance(1ms);
    auto third = shared.snapshot();
    EXPECT_NE(third, first);
    EXPECT_EQ(log.made, 1) << "the underlying reader lives as long as there are consumers";
    EXPECT_EQ(log.reads, 2);
}

TEST_F(SharedIOReportReaderTest, AReadingStampedAheadOfTheClockIsNeverFresh) {
    log.stamp = true;
    shared.addConsumer();
    shared.snapshot();
    shared.snapshot();
    EXPECT_EQ(log.reads, 2);
}

TEST_F(SharedIOReportReaderTest, AnErrorClearsTheCacheAndIsThrownOn) {
    shared.addConsumer();
    shared.snapshot();
    clock.advance(300ms);
    log.fail = true;
    EXPECT_THROW(shared.snapshot(), IOReportReaderError);
    log.fail = false;
    shared.snapshot();
    EXPECT_EQ(log.reads, 3) << "the call after the error read again";
}

// A reader that answers its errors as values: the shared reader passes them on the same way.
class QuietlyFailingReader final : public IOReportSnapshotReading {
public:
    IOReportSnapshot snapshot() override { return trySnapshot().take(); }
    IOReportSnapshotResult trySnapshot() override {
        return IOReportSnapshotResult::failed(IOReportReaderError(IOReportReaderErrorKind::unsupportedArchitecture));
    }
    void addConsumer() override {}
    void removeConsumer() override {}
};

TEST(SharedIOReportReaderErrorValueTest, ErrorsComeBackAsValuesAndTheThrowingFormThrowsThem) {
    SharedIOReportReader shared([] { return std::make_unique<QuietlyFailingReader>(); });
    shared.addConsumer();
    IOReportSnapshotResult result;
    EXPECT_NO_THROW(result = shared.trySnapshot());
    EXPECT_FALSE(result.snapshot);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind(), IOReportReaderErrorKind::unsupportedArchitecture);
    EXPECT_THROW(shared.snapshot(), IOReportReaderError);
    shared.removeConsumer();
}

TEST_F(SharedIOReportReaderTest, AThrowingReaderStillReachesTryingCallersAsAValue) {
    shared.addConsumer();
    log.fail = true;
    const auto result = shared.trySnapshot();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind(), IOReportReaderErrorKind::sampleUnavailable);
    log.fail = false;
    EXPECT_TRUE(shared.trySnapshot().snapshot);
    EXPECT_EQ(log.reads, 2) << "the error cached nothing";
}

TEST_F(SharedIOReportReaderTest, TheLastConsumerReleasesReaderAndCache) {
    shared.addConsumer();
    shared.addConsumer();
    shared.snapshot();
    shared.removeConsumer();
    shared.snapshot();
    EXPECT_EQ(log.reads, 1) << "one consumer left: still cached";
    shared.removeConsumer();
    shared.removeConsumer();  // already 0: stays 0
    shared.addConsumer();
    shared.snapshot();
    EXPECT_EQ(log.made, 2) << "a new reader after the last consumer left";
    EXPECT_EQ(log.reads, 2);
}

TEST(SharedIOReportReaderFactoryTest, AFactoryWithoutAReaderReportsUnsupported) {
    SharedIOReportReader shared([] { return std::unique_ptr<IOReportSnapshotReading>{}; });
    try {
        shared.snapshot();
        FAIL() << "expected an error";
    } catch (const IOReportReaderError& error) {
        EXPECT_EQ(error.kind(), IOReportReaderErrorKind::unsupportedArchitecture);
    }
}

}  // namespace
}  // namespace pelorix
