#include "Pelorix/modules/views/ReduceMotionFollowing.h"

#include <QObject>
#include <QWidget>

#include "Pelorix/modules/views/ModuleWidgetContent.h"

namespace pelorix::views {

namespace {

// Holds the subscription as a child of the view, so that it ends with the view.
class ReduceMotionSubscription final : public QObject {
public:
    ReduceMotionSubscription(QWidget& view, platform::Subscription subscription)
        : QObject(&view), subscription_(std::move(subscription)) {}

private:
    platform::Subscription subscription_;
};

}  // namespace

void followReduceMotion(const ModuleViewContent* content, platform::Published<bool>& reduceMotion) {
    QWidget* view = ModuleWidgetContent::widgetOf(content);
    auto* follower = dynamic_cast<ReduceMotionFollowing*>(view);
    if (!follower) return;
    new ReduceMotionSubscription(
        *view, reduceMotion.subscribe([follower](const bool& reduce) { follower->setReduceMotion(reduce); }));
}

}  // namespace pelorix::views
