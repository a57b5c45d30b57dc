/*
 * Lets a test drive a module controller and read back what it did, with no real sampling or
 * drawing. A state travels from the publish callback kept by FakeEngine, through the controller,
 * to RecordingCoordinator, whose presentation then reaches a FakeStatusView. Results are read from
 * the coordinator's public fields, from the log it writes to and from the view's record. The log
 * is held by reference and must outlive the coordinator.
 */
#pragma once

// The pieces a module controller is built from, recorded for tests: a coordinator that logs what
// it is told, a sampling engine the test publishes through, status views and an Ambrel container
// that draw nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Pelorix/modules/AmbrelController.h"
#include "Pelorix/modules/ModuleIndicatorCoordinating.h"
#include "Pelorix/modules/ModuleSampling.h"
#include "Pelorix/modules/ModuleStatusView.h"
#include "tests/Pelorix/modules/FakeModuleTypes.h"

namespace pelorix::testing {

using Log = std::vector<std::string>;

// Lifecycle calls go into the log, where their order can be checked, while other settings only
// keep their latest value in a field. publish stores the state without calling didChange_, so a
// test that wants a change from the coordinator itself calls didChange() by hand.
template <typename Indicator>
class RecordingCoordinator final : public ModuleIndicatorCoordinating<Indicator, std::vector<FakeSample>> {
public:
    explicit RecordingCoordinator(Log& log) : log_(log) {}
    FakeState state() const override { return state_; }
    std::vector<FakeSample> history() const override { return {}; }
    FakeMenuBarPresentation menuBarPresentation() const override { return choice_; }
    // The bar fraction comes from the stored state, but the tooltip and label come from the
    // tooltip field, so a test can change the text without a new state. The history passed on is
    // empty, so FakeIndicator makes no graph samples here.
    ModuleIndicatorPresentation presentation() const override {
        ++presentationsMade;
        auto presentation = Indicator::menuBarPresentation(state_, {}, choice_);
        presentation.tooltip = tooltip;
        presentation.accessibilityLabel = "label " + tooltip;
        return presentation;
    }
    const std::function<void()>& didChange() const override { return didChange_; }
    void setDidChange(std::function<void()> didChange) override { didChange_ = std::move(didChange); }
    void start() override { log_.push_back("coordinator.start"); }
    void stop() override { log_.push_back("coordinator.stop"); }
    void publish(const FakeState& state) override { state_ = state; }
    void setMenuBarPresentation(const FakeMenuBarPresentation& choice) override {
        choice_ = choice;
        ++choicesApplied;
    }
    void setVisible(bool visible) override { isVisible = visible; }
    void setPopoverPresented(bool presented) override {
        isPopoverPresented = presented;
        log_.push_back(presented ? "popoverPresented" : "popoverEnded");
    }
    void systemWillSleep() override { log_.push_back("coordinator.willSleep"); }
    // The sleep test looks for this entry only after it has run the queue's pending work.
    platform::Task<void> prepareForSleep() override {
        log_.push_back("coordinator.prepareForSleep");
        co_return;
    }
    platform::Size popoverContentSize(double maximumHeight) override {
        lastMaximumHeight = maximumHeight;
        return contentSize;
    }

    std::string tooltip = "Fake usage";
    // Mutable because presentation() is const and still counts its calls.
    mutable int presentationsMade = 0;
    int choicesApplied = 0;
    bool isVisible = false;
    bool isPopoverPresented = false;
    // Stays -1 until popoverContentSize is first called.
    double lastMaximumHeight = -1;
    platform::Size contentSize{320, 147};

private:
    Log& log_;
    FakeState state_ = FakeState::collecting();
    FakeMenuBarPresentation choice_ = FakeMenuBarPresentation::bar;
    std::function<void()> didChange_;
};

// Coordinator and isAvailable hide the members inherited from FakeIndicator. They are found by
// name through the indicator type, not by virtual call, so a template must be given this type
// itself to see the noHardware check.
struct StandaloneIndicator : testing::FakeIndicator {
    using Coordinator = RecordingCoordinator<StandaloneIndicator>;
    static bool isAvailable(const FakeState& state) { return !state.isHardwareMissing(); }
};

// Like the battery: waits for its first measurement before it takes a place in the bar.
struct WaitingIndicator : StandaloneIndicator {
    using Coordinator = RecordingCoordinator<WaitingIndicator>;
    // Replaces the inherited cpu; the test for missing hardware expects this identity to be
    // reported.
    static constexpr ModuleIdentity identity = ModuleIdentity::battery;
    static std::string statusItemAutosaveName() { return "Quarvel.WaitingIndicator"; }
    static constexpr bool waitsForFirstMeasurement = true;
};

// Ignores the views placed in it, so Ambrel tests look at the status item and the view records
// instead.
struct NullContainer final : AmbrelContainer {
    std::unique_ptr<platform::StatusItemContent> takeContent() override {
        return std::make_unique<platform::StatusItemContent>();
    }
    void apply(const std::vector<PlacedView>&, const AmbrelComposition&) override {}
};

struct FakeEngine final : ModuleSampling<FakeState> {
    // Set by start and emptied by stop, so testing it shows whether sampling runs. It must not be
    // called while empty.
    Publish publish;
    int starts = 0;
    FakeState placeholderState() const override { return FakeState::collecting(); }
    void start(Publish p) override {
        ++starts;
        publish = std::move(p);
    }
    void stop() override { publish = nullptr; }
};

struct FakeStatusView final : ModuleStatusView {
    struct Record {
        std::optional<ModuleIndicatorPresentation> presentation;
        // Is nullopt both before the first call and after the tooltip has been taken away.
        std::optional<std::string> toolTip;
        std::string accessibilityLabel;
        platform::Size size;
        bool isSegment = false;
    };
    // Shared so that a test can go on reading it after the view has been handed over or destroyed.
    std::shared_ptr<Record> record = std::make_shared<Record>();
    void apply(const ModuleIndicatorPresentation& p) override { record->presentation = p; }
    void setToolTip(std::optional<std::string> text) override { record->toolTip = std::move(text); }
    void setAccessibilityLabel(const std::string& label) override { record->accessibilityLabel = label; }
    std::unique_ptr<platform::StatusItemContent> takeContent() override {
        return std::make_unique<platform::StatusItemContent>();
    }
};

}  // namespace pelorix::testing
