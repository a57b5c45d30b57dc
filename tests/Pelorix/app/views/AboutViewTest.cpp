/*
 * Builds the About view from injected sources and checks what a user gets from it: the texts, the
 * icon, the height of a long notice and the feedback mail link. Device model, system version and
 * link opening are replaced by fixed answers or a recorder, so the results do not depend on the
 * machine and no mail program starts. A last test covers the wording of the update alert, which
 * needs no widget.
 */
#include "Pelorix/app/views/AboutView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "tests/support/QtTestApplication.h"

#include "Pelorix/app/views/UpdateOutcomeAlert.h"

namespace pelorix::views {
namespace {

// The initialiser is there for its side effect: the environment is registered before the tests
// run, and GoogleTest takes ownership of it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

class RecordingOpener final : public UrlOpener {
public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        // Reports success, so the view behaves as if the link had been opened.
        return true;
    }
    std::vector<std::string> opened;
};

// The list is passed as a plain pointer and is not owned, so each test declares it before the view
// and keeps it alive for as long as the view.
AboutView::Sources testSources(const PropertyList* list, std::shared_ptr<RecordingOpener> opener) {
    AboutView::Sources sources;
    sources.propertyList = list;
    sources.links.feedbackAddress = "feedback@pelorix.example";
    sources.urlOpener = std::move(opener);
    sources.readModel = [] { return std::optional<std::string>(); };
    sources.readOSVersion = [] { return std::string("Test OS"); };
    return sources;
}

QString labelText(const QWidget& view, const char* name) {
    const auto* label = view.findChild<QLabel*>(QString::fromLatin1(name));
    // A missing label gives a null QString, which compares equal to an empty one. A test that must
    // know the label exists has to find it itself.
    return label ? label->text() : QString();
}

TEST(AboutView, ShowsThePropertyListWithFallbacks) {
    const PropertyList list = {{"CFBundleName", std::string("Pelorix")},
                               {"CFBundleShortVersionString", std::string("0.1.0")}};
    AboutView view(testSources(&list, std::make_shared<RecordingOpener>()));
    EXPECT_EQ(labelText(view, "appName"), QStringLiteral("Pelorix"));
    // The list has no CFBundleVersion, so the build in brackets falls back to Unknown.
    EXPECT_EQ(labelText(view, "versionLine"), QStringLiteral("Version 0.1.0 (Unknown)"));
    EXPECT_EQ(labelText(view, "copyrightLine"), QString());
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("feedbackButton"))->accessibleName(),
              QStringLiteral("Send feedback by email"));
}

TEST(AboutView, ALongCopyrightNoticeShowsEveryLine) {
    const std::string notice =
        "Copyright \u00A9 2024\u20132026 The Pelorix Authors. All rights reserved. Portions of this program "
        "come from other projects under their own licences, listed in the documentation that comes with it.";
    const PropertyList list = {{"NSHumanReadableCopyright", notice}};
    AboutView view(testSources(&list, std::make_shared<RecordingOpener>()));
    view.show();  // the window takes the size its layout asks for, as the settings window does
    QApplication::processEvents();
    const auto* label = view.findChild<QLabel*>(QStringLiteral("copyrightLine"));
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->text(), QString::fromStdString(notice));
    const int lineHeight = label->fontMetrics().lineSpacing();
    // The label must be at least as tall as its text needs at the width it was given, or lines
    // would be cut off. Two line heights prove that the notice did wrap, and the bottom edge must
    // lie inside the view.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GE(label->height(), 2 * lineHeight);
    EXPECT_LE(label->geometry().bottom(), view.height());
}

TEST(AboutView, IconFallsBackToTheApplicationIcon) {
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(red));
    const PropertyList list = {{"CFBundleIconName", std::string("NoSuchIcon")}};
    AboutView view(testSources(&list, std::make_shared<RecordingOpener>()));
    // Equal cache keys mean the very same icon, not just one that looks alike.
    EXPECT_EQ(view.icon().cacheKey(), QApplication::windowIcon().cacheKey());

    // The icon is drawn at the top, centred.
    view.resize(400, 360);
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    view.render(&image);
    // Column 200 is the middle of the 400 wide view, and half of iconSide reaches the middle of
    // the icon. The bare white background would have a green value of 255 and fail the second
    // check.
    const QColor centre = image.pixelColor(200, 32 + AboutView::iconSide / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
}

TEST(AboutView, FeedbackOpensAMailtoLinkWithSubjectAndBody) {
    auto opener = std::make_shared<RecordingOpener>();
    const PropertyList list = {{"CFBundleShortVersionString", std::string("1.4")},
                               {"CFBundleVersion", std::string("57")}};
    AboutView view(testSources(&list, opener));
    view.findChild<QPushButton*>(QStringLiteral("feedbackButton"))->click();
    ASSERT_EQ(opener->opened.size(), 1U);
    // The expected text is percent-encoded: %0A is a line break, %3A a colon, and %28 and %29 the
    // brackets around build 57. No line for a device model appears, because readModel returned
    // nothing.
    EXPECT_EQ(opener->opened[0],
              "mailto:feedback@pelorix.example?subject=Pelorix%20Feedback&body=%0A%0A----%0AVersion%3A%201.4%20%2857%29"
              "%0ALinux%3A%20Test%20OS%0A----%0A");
}

TEST(UpdateOutcomeAlert, NamesTheNewerVersionOrSaysWhy) {
    UpdateCheckOutcome outcome;
    outcome.current = {"0.1.0", "1"};
    outcome.kind = UpdateCheckOutcome::Kind::updateAvailable;
    outcome.update = SoftwareUpdateFeedItem{{"0.2.0", "9"}, std::nullopt};
    EXPECT_EQ(UpdateOutcomeAlert::messageFor(outcome), QStringLiteral("Pelorix 0.2.0 (9) is available. You have 0.1.0 (1)."));
    // The same outcome is reused with update still set, so the message has to follow the kind and
    // not the presence of an update.
    outcome.kind = UpdateCheckOutcome::Kind::upToDate;
    EXPECT_EQ(UpdateOutcomeAlert::messageFor(outcome), QStringLiteral("Pelorix 0.1.0 (1) is the newest version."));
    outcome.kind = UpdateCheckOutcome::Kind::failed;
    outcome.failure = "No route.";
    // Just the ending is compared, which is where the reason for the failure must appear.
    EXPECT_TRUE(UpdateOutcomeAlert::messageFor(outcome).endsWith(QStringLiteral("No route.")));
}

}  // namespace
}  // namespace pelorix::views
