#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "Pelorix/modules/ModuleIndicator.h"
#include "Pelorix/modules/ModuleIndicatorCoordinating.h"
#include "Pelorix/modules/ModuleUsageHistory.h"
#include "Pelorix/readers/ProcessUsageSnapshotReading.h"
#include "platform/Published.h"
#include "platform/Task.h"

namespace pelorix {

// The coordinator of every monitor that keeps a history of its measurements (processor, graphics,
// memory, disk, battery; the sensors module through a derived class). Main thread only.
//
// Each published state is normalised, stripped of top-process rows that belong to another popover
// collection, folded into the history and published together with it, once per state. While the
// popover is shown the module's top-process demand collects per-process usage.
template <ModuleHistoryIndicator Indicator>
class ModuleUsageViewModel : public ModuleIndicatorCoordinating<Indicator, ModuleUsageHistory<Indicator>> {
public:
    using State = typename Indicator::State;
    using MenuBarPresentation = typename Indicator::MenuBarPresentation;
    using History = ModuleUsageHistory<Indicator>;
    using PublishedState = ModulePublishedState<Indicator>;

    // The processor, memory and disk modules pass their top-process demand; the others none.
    explicit ModuleUsageViewModel(std::shared_ptr<ProcessUsageSnapshotReading> topProcessesDemand = nullptr)
        : topProcessesDemand_(std::move(topProcessesDemand)),
          publishedState_(PublishedState{State::collecting(), History{}}),
          menuBarPresentation_(defaultPresentationOf<MenuBarPresentation>()) {}

    bool isPopoverPresented() const { return isPopoverPresented_; }

    // Observers get the current value at once and every new one before it is stored.
    platform::Subscription subscribePublishedState(std::function<void(const PublishedState&)> observer) {
        return publishedState_.subscribe(std::move(observer));
    }
    platform::Subscription subscribeMenuBarPresentation(std::function<void(const MenuBarPresentation&)> observer) {
        return menuBarPresentation_.subscribe(std::move(observer));
    }

    virtual const PublishedState& publishedState() const { return publishedState_.value(); }
    MenuBarPresentation menuBarPresentation() const override { return menuBarPresentation_.value(); }
    State state() const override { return publishedState().usageState; }
    History history() const override { return publishedState().history; }

    ModuleIndicatorPresentation presentation() const override {
        return Indicator::menuBarPresentation(state(), publishedState().history.samples, menuBarPresentation());
    }

    void publish(const State& incoming) override {
        State adjusted = Indicator::state(normalizedForPublishing(incoming), currentCollection(), false);
        // While no popover listens, the history grows in place instead of being copied every sample.
        publishedState_.update([&adjusted](PublishedState& published) {
            published.history.record(adjusted);
            published.usageState = std::move(adjusted);
        });
    }

    // Observers are told on every call, also when the choice is unchanged.
    void setMenuBarPresentation(const MenuBarPresentation& choice) override { assignMenuBarPresentation(choice); }

    void systemWillSleep() override {}
    platform::Task<void> prepareForSleep() override { co_return; }
    void start() override {}
    // Stopping a module ends its collection.
    void stop() override { setPopoverPresented(false); }

    void setPopoverPresented(bool presented) override {
        if (presented == isPopoverPresented_) return;
        isPopoverPresented_ = presented;
        if (presented) {
            if (topProcessesDemand_) topProcessesDemand_->beginCollection();
            // With a demand the rows start over as collecting until the new collection's first sample.
            State current = Indicator::state(state(), currentCollection(), topProcessesDemand_ != nullptr);
            assignPublishedState(PublishedState{std::move(current), publishedState().history});
        } else if (topProcessesDemand_) {
            topProcessesDemand_->endCollection();
        }
    }

    void setVisible(bool) override {}

    // The maximum height does not matter to the modules that use this class.
    platform::Size popoverContentSize(double) override { return Indicator::popoverContentSize(state()); }

    const std::function<void()>& didChange() const override { return didChange_; }
    // Stored for the application controller; this class never calls it.
    void setDidChange(std::function<void()> didChange) override { didChange_ = std::move(didChange); }

protected:
    // For derived classes that publish through their own path; not virtual.
    void assignPublishedState(PublishedState state) { publishedState_.set(std::move(state)); }
    void assignMenuBarPresentation(MenuBarPresentation choice) { menuBarPresentation_.set(std::move(choice)); }

private:
    std::optional<platform::Uuid> currentCollection() const {
        return topProcessesDemand_ ? topProcessesDemand_->collectionID() : std::nullopt;
    }

    bool isPopoverPresented_ = false;
    std::shared_ptr<ProcessUsageSnapshotReading> topProcessesDemand_;
    std::function<void()> didChange_;
    platform::Published<PublishedState> publishedState_;
    platform::Published<MenuBarPresentation> menuBarPresentation_;
};

}  // namespace pelorix
