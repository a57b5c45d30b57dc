#include "Pelorix/date/views/MenuBarDateView.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "tests/support/QtTestApplication.h"

namespace pelorix::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

// The horizontal extent of the opaque pixels in a band of rows; none when nothing is drawn.
std::pair<int, int> inkColumns(const QImage& image, int top, int bottom) {
    int first = image.width();
    int last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 96) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

TEST(CalendarBadgeImageRendererTest, DrawsTheOutlineBandAndACentredDayAtAnySize) {
    const CalendarBadgeImageRenderer renderer;
    for (const char* day : {"1", "31"}) {
        const QImage image = renderer.image(QString::fromLatin1(day), 4);
        ASSERT_EQ(image.size(), QSize(72, 72));
        EXPECT_EQ(image.text(QStringLiteral("Description")), QStringLiteral("Current day ") + day);
        // The header band (y 2.9 to 5.7 points) is filled across the body.
        const int bandRow = static_cast<int>(4.3 * 4);
        EXPECT_GT(qAlpha(image.pixel(36, bandRow)), 200);
        EXPECT_GT(qAlpha(image.pixel(8, bandRow)), 200);
        // Nothing outside the body; the inside between band and digits stays empty.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(3 * 4, static_cast<int>(7 * 4))), 0);
        // The digits sit centred in the body.
        const auto [first, last] = inkColumns(image, static_cast<int>(7 * 4), static_cast<int>(14.5 * 4));
        ASSERT_LE(first, last) << day;
        EXPECT_NEAR((first + last) / 2.0, 36, 4) << day;
    }
    EXPECT_EQ(CalendarBadgeImageRenderer::accessibilityDescription(QStringLiteral("9")), QStringLiteral("Current day 9"));

    // Larger: the insets stay, the band and the text box keep their heights and distances.
    const QRectF rect(0, 0, 30, 24);
    EXPECT_EQ(CalendarBadgeImageRenderer::bodyRect(rect), QRectF(1, 1.5, 28, 21));
    EXPECT_EQ(CalendarBadgeImageRenderer::headerBandRect(rect), QRectF(1.5, 1.5 + 4.2 - 2.8, 27, 2.8));
    EXPECT_EQ(CalendarBadgeImageRenderer::dayNumberRect(rect), QRectF(1, 22.5 - 1.2 - 10.5, 28, 10.5));
}

TEST(MenuBarDateViewTest, ShowsTheBadgeThenTheTitleAndSizesItselfToThem) {
    MenuBarDateView view;
    view.show({"15", "Tue Dec", "Pelorix 15 Tue Dec"});
    auto* label = static_cast<MenuBarDateLabel*>(view.widget());
    EXPECT_EQ(label->title(), QStringLiteral("Tue Dec"));
    EXPECT_EQ(label->accessibleName(), QStringLiteral("Pelorix 15 Tue Dec"));
    const double narrow = view.preferredWidth();
    view.show({"15", "Tue Dec \u00B7 Tokyo 9:41 AM +1", "Pelorix 15 Tue Dec. Tokyo"});
    EXPECT_GT(view.preferredWidth(), narrow);

    label->resize(static_cast<int>(view.preferredWidth()), 24);
    QImage image(label->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    label->render(&image);
    const int badgeEnd = MenuBarDateLabel::horizontalPadding + 18;
    const auto badge = inkColumns(image, 4, 20);
    EXPECT_GE(badge.first, MenuBarDateLabel::horizontalPadding - 1);
    EXPECT_LT(badge.first, badgeEnd);
    const auto title = inkColumns(image.copy(badgeEnd + 2, 0, image.width() - badgeEnd - 2, 24), 0, 24);
    EXPECT_LE(title.first, title.second) << "the title is drawn after the badge";
}

}  // namespace
}  // namespace pelorix::views
