#include "platform/OperatingSystemVersion.h"

#include <gtest/gtest.h>

#include "tests/support/TemporaryDirectory.h"

namespace pelorix::platform {
namespace {

TEST(OperatingSystemVersion, PrettyNameIsUnquotedAndUnescaped) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single quoted'", "Single quoted"},
        {"PRETTY_NAME=Plain\r\n", "Plain"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"", "Say \"hi\""},
        {"NAME=Only a name\n", std::nullopt},
        {"PRETTY_NAME=\"\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(osReleasePrettyName(c.text), c.expected) << c.text;
}

TEST(OperatingSystemVersion, TextNamesTheDistributionAndTheKernel) {
    pelorix::testing::TemporaryDirectory root;
    pelorix::testing::writeText(root / "usr/lib/os-release", "PRETTY_NAME=\"Test OS 1\"\n");

    const std::string text = operatingSystemVersionText(root.path().string());
    EXPECT_EQ(text.rfind("Test OS 1, kernel ", 0), 0U) << text;

    std::filesystem::remove(root / "usr/lib/os-release");
    EXPECT_EQ(operatingSystemVersionText(root.path().string()).rfind("Linux ", 0), 0U);
}

}  // namespace
}  // namespace pelorix::platform
