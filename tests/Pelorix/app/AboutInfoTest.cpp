/*
 * Checks how the about texts are read from a property list and how they end up in a feedback mail.
 * The first test covers the fallbacks for missing, blank or wrongly typed entries. The others
 * compare the mail body and the mailto link character by character, so a change in line breaks or
 * escaping fails them.
 */
#include "Pelorix/app/AboutInfo.h"

#include <gtest/gtest.h>

namespace pelorix {
namespace {

TEST(AboutInfo, ReadsTrimmedTextsAndFallsBackKeyByKey) {
    const PropertyList list = {
        {"CFBundleDisplayName", std::string(" \n\t ")},
        {"CFBundleName", std::string("  Pelorix Beta \n")},
        {"CFBundleIconName", std::int64_t{7}},
        {"CFBundleIconFile", std::string("Icon")},
        {"NSHumanReadableCopyright", std::string("© 2025")},
    };
    const AboutInfo info = AboutInfo::from(&list);
    // The display name is blank once trimmed, so the bundle name is used. The icon name is an
    // integer rather than a string, so the icon file takes its place.
    EXPECT_EQ(info.appName, "Pelorix Beta");
    EXPECT_EQ(info.iconResourceName, "Icon");
    EXPECT_EQ(info.versionLine(), "Version Unknown (Unknown)");
    EXPECT_EQ(info.copyrightLine, "© 2025");

    // A null list is accepted and gives the same result as having no usable entry.
    EXPECT_EQ(AboutInfo::from(nullptr), (AboutInfo{"Pelorix", "AppIcon", "Unknown", "Unknown", ""}));
    const PropertyList versions = {{"CFBundleShortVersionString", std::string("1.4")},
                                   {"CFBundleVersion", std::string("57")}};
    EXPECT_EQ(AboutInfo::from(&versions).versionLine(), "Version 1.4 (57)");
}

TEST(FeedbackMail, BodyCarriesVersionSystemAndModelWhenKnown) {
    AboutInfo info;
    info.marketingVersion = "1.4";
    info.buildNumber = "57";
    // With no model the whole line is left out.
    const auto withoutModel = feedbackMailContent(info, std::nullopt, "Debian 12, kernel 6.1");
    EXPECT_EQ(withoutModel.subject, "Pelorix Feedback");
    EXPECT_EQ(withoutModel.body, "\n\n----\nVersion: 1.4 (57)\nLinux: Debian 12, kernel 6.1\n----\n");

    EXPECT_EQ(feedbackMailContent(info, std::string("ThinkPad X1"), "Debian 12").body,
              "\n\n----\nVersion: 1.4 (57)\nLinux: Debian 12\nModel: ThinkPad X1\n----\n");
    // A model read as empty still gets its line.
    EXPECT_EQ(feedbackMailContent(info, std::string(), "Debian 12").body,
              "\n\n----\nVersion: 1.4 (57)\nLinux: Debian 12\nModel: \n----\n");
}

TEST(FeedbackMail, MailtoLinkEncodesSubjectThenBody) {
    // The escaped "&" and "=" keep "&x=y" inside the body; left as they are, they would begin
    // another field of the link. Spaces must become %20, not a plus sign.
    EXPECT_EQ(feedbackMailURL("a@b.example", "Pelorix Feedback", "\n\n----\nVersion: 1 (2)&x=y\n"),
              "mailto:a@b.example?subject=Pelorix%20Feedback&body=%0A%0A----%0AVersion%3A%201%20%282%29%26x%3Dy%0A");
    // An address that would change the link's meaning gives no link at all.
    for (const char* address : {"", "a@b.example?cc=c@d", "a@b.example&body=x", "a b@c", "a@b#x"}) {
        EXPECT_FALSE(feedbackMailURL(address, "s", "b").has_value()) << address;
    }
}

}  // namespace
}  // namespace pelorix
