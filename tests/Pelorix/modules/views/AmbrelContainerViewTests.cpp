/*
 * Checks that the container places segment widgets where a composition says, gives up those left
 * out of the next apply, and highlights the segment under the pointer. Each test composes a layout
 * from module widths, applies it, and then reads widget geometry, the hovered frame or rendered
 * pixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "Pelorix/modules/views/AmbrelContainerView.h"
#include "platform/views/WidgetContent.h"

namespace pelorix::views {
namespace {

TEST(AmbrelContainerView, HostsSegmentViewsAtTheirFramesAndLetsRemovedOnesGo) {
    AmbrelContainerView container;
    // The composition fills this width exactly: 2 + 14 + 2 + 24 + 2 = 44.
    container.resize(44, 24);
    auto cpu = platform::views::WidgetContent::wrap(new QWidget);
    auto battery = platform::views::WidgetContent::wrap(new QWidget);
    auto composition = AmbrelComposition::compose({{ModuleIdentity::cpu, 14}, {ModuleIdentity::battery, 24}});
    container.apply({{cpu.get(), composition.segments[0]}, {battery.get(), composition.segments[1]}}, composition);

    auto* cpuWidget = static_cast<platform::views::WidgetContent*>(cpu.get())->widget();
    auto* batteryWidget = static_cast<platform::views::WidgetContent*>(battery.get())->widget();
    EXPECT_EQ(cpuWidget->parentWidget(), &container);
    EXPECT_EQ(cpuWidget->geometry(), QRect(2, 0, 14, 24));
    EXPECT_EQ(batteryWidget->geometry(), QRect(18, 0, 24, 24));
    // Mouse events pass through the segment to the container beneath it.
    EXPECT_TRUE(cpuWidget->testAttribute(Qt::WA_TransparentForMouseEvents));

    auto alone = AmbrelComposition::compose({{ModuleIdentity::battery, 24}});
    // Each apply replaces the whole set, so leaving cpu out unparents its widget and battery moves
    // to the front.
    container.apply({{battery.get(), alone.segments[0]}}, alone);
    EXPECT_EQ(cpuWidget->parentWidget(), nullptr);
    EXPECT_EQ(batteryWidget->geometry(), QRect(2, 0, 24, 24));
}

TEST(AmbrelContainerView, HighlightsTheSegmentUnderThePointer) {
    AmbrelContainerView container;
    container.resize(44, 24);
    auto composition = AmbrelComposition::compose({{ModuleIdentity::cpu, 14}, {ModuleIdentity::battery, 24}});
    container.apply({}, composition);

    // The gap runs from 16 to 18 and is split at 17.
    container.hoverAt(QPointF(17, 10));  // the zone boundary belongs to battery
    ASSERT_TRUE(container.hoveredSegmentFrame());
    EXPECT_EQ(*container.hoveredSegmentFrame(), QRectF(18, 0, 24, 24));

    QImage image(44, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Leaving out the window background keeps the image transparent wherever no highlight is
    // drawn.
    container.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(qAlpha(image.pixel(30, 12)), 0);   // inside the highlight
    EXPECT_EQ(qAlpha(image.pixel(30, 1)), 0);    // 3 points short at the top
    EXPECT_EQ(qAlpha(image.pixel(8, 12)), 0);    // the cpu segment is not highlighted

    container.hoverAt(std::nullopt);
    EXPECT_FALSE(container.hoveredSegmentFrame());
}

}  // namespace
}  // namespace pelorix::views
