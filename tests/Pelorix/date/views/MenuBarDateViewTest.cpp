#include "Pelorix/date/views/MenuBarDateView.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <gtest/gtest.h>

#include "tests/support/QtTestApplication.h"

namespace pelorix::views {
namespace {

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);

TEST(MenuBarDateView, ShowsTheDayAndSizesItselfToTheText) {
    MenuBarDateView view;
    view.showDay({2025, 6, 3});
    auto* label = static_cast<MenuBarDateLabel*>(view.widget());
    EXPECT_FALSE(label->text().isEmpty());
    EXPECT_TRUE(label->text().contains(QStringLiteral("3")));
    EXPECT_GT(view.preferredWidth(), 20);

    // Something is drawn in the middle of the label, nothing at its edge.
    label->resize(static_cast<int>(view.preferredWidth()), 24);
    QImage image(label->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    label->render(&image);
    bool drawn = false;
    for (int x = 6; x < image.width() - 6; ++x) {
        for (int y = 4; y < 20; ++y) drawn = drawn || qAlpha(image.pixel(x, y)) > 0;
    }
    EXPECT_TRUE(drawn);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

}  // namespace
}  // namespace pelorix::views
