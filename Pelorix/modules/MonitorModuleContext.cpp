#include "Pelorix/modules/MonitorModuleContext.h"

#include <utility>

#include "platform/SleepNotifier.h"

namespace pelorix {

SleepEventsSubscribe MonitorModuleContext::sleepEvents() const {
    return [notifier = &sleepNotifier](std::function<void()> willSleep, std::function<void()> didWake) {
        auto both = std::make_shared<std::pair<platform::Subscription, platform::Subscription>>(
            notifier->onWillSleep(std::move(willSleep)), notifier->onDidWake(std::move(didWake)));
        return platform::Subscription([both] {
            both->first.cancel();
            both->second.cancel();
        });
    };
}

}  // namespace pelorix
