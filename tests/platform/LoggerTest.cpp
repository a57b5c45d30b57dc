#include "platform/Logger.h"

#include <gtest/gtest.h>

using namespace pelorix::platform;

namespace {

TEST(LoggerTest, SyslogIdentNamesSubsystemAndCategoryAndMessagesAreNeverFormats) {
    SyslogLogger logger("me.velkarin.Quarvel", "CalendarAutomation");
    EXPECT_EQ(logger.ident(), "me.velkarin.Quarvel/CalendarAutomation");
    // A message with conversion specifiers must be logged as text, not expanded.
    logger.debug("reveal failed: %s %n %x");
    logger.error("reveal failed");
}

TEST(LoggerTest, RecordingLoggerKeepsLevelsAndMessages) {
    RecordingLogger logger;
    const Logger& asLogger = logger;
    asLogger.info("a");
    asLogger.error("b");
    EXPECT_EQ(logger.entries(), (std::vector<RecordingLogger::Entry>{{LogLevel::info, "a"}, {LogLevel::error, "b"}}));
}

}  // namespace
