/*
 * Stands in for the fan control engine in view tests by answering from plain public fields. No
 * getter derives its answer from another field, so a test must keep combinations consistent
 * itself, and after writing a field directly it calls `notify()` to reach the views. The
 * operations append to `calls` and leave the presets and the draft as they were. The free
 * functions at the end build sample fans and an open editor.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Pelorix/fan-control/FanControlViewModel.h"
#include "platform/ManualMainQueue.h"
#include "platform/SubscriberList.h"

namespace pelorix::testing {

// A view model whose every state a test sets directly, and which records the operations the
// views start. `notify()` tells the views to redraw.
class FakeFanControlViewModel final : public FanControlViewModel {
public:
    // `mainQueue()` hands out this same object by reference, so a test holds the queue the views
    // use, and the fake must outlive them.
    platform::ManualMainQueue queue;

    std::vector<ObservedFan> fans;
    std::vector<ControlTemperatureReading> readings;
    FanMotion motion;
    std::optional<FanControlFailure> failure;
    // The defaults describe a working setup: helper installed, client present, control enabled,
    // automatic active and nothing pending. A test sets only what differs.
    FanControlHelperStatus helperStatus = FanControlHelperStatus::installed;
    bool showsExplanation = false;
    bool enabling = false;
    std::int64_t administration = 0;
    bool hasClient = true;
    // Empty is a third answer, apart from on and off.
    std::optional<bool> enabled = true;
    CoolingPreset active = CoolingPreset::automatic;
    std::optional<CoolingPreset> pending;
    // No getter here returns this; a test reads it to see what was queued.
    std::optional<CoolingPreset> queued;
    std::optional<std::string> message;
    std::string statusText = "Automatic is active";
    std::map<CoolingPreset, std::string> unavailableReasons;
    std::optional<CustomCoolingDraft> draft;
    bool editing = false;
    std::optional<std::string> blockReason;
    bool ready = true;
    std::map<std::string, std::string> notices;  // by fan identifier

    // What the views asked for, in order ("choose custom true", "apply gentle", "retry", ...).
    std::vector<std::string> calls;
    // What retryFanControl leaves published, as the engine's reconnect does.
    std::optional<FanControlFailure> failureAfterRetry = FanControlFailure::unavailable;
    // Counts only the edits that reached a draft.
    int draftWrites = 0;

    void notify() { changes_.deliver(); }

    // The callback carries no data, so a view has to read the getters again to learn what changed.
    platform::Subscription observeChanges(std::function<void()> changed) override {
        return changes_.add(std::move(changed));
    }
    platform::MainQueue& mainQueue() override { return queue; }
    // Returned by reference, so a later write to `fans` shows through it; the readings below are
    // copied instead.
    const std::vector<ObservedFan>& observedFans() const override { return fans; }
    std::vector<ControlTemperatureReading> availableReadings() const override { return readings; }
    FanMotion fanMotion() const override { return motion; }
    std::optional<FanControlFailure> fanControlFailure() const override { return failure; }
    FanControlHelperStatus fanControlHelperStatus() const override { return helperStatus; }
    bool showsFanControlExplanation() const override { return showsExplanation; }
    bool isEnablingFanControl() const override { return enabling; }
    std::int64_t pendingAdministration() const override { return administration; }
    bool hasFanControlClient() const override { return hasClient; }
    std::optional<bool> fanControlEnabled() const override { return enabled; }
    CoolingPreset activeCoolingPreset() const override { return active; }
    std::optional<CoolingPreset> pendingCoolingPreset() const override { return pending; }
    std::optional<std::string> coolingPresetMessage() const override { return message; }
    std::string coolingStatusText() const override { return statusText; }
    // A preset without an entry has no reason against it.
    std::optional<std::string> coolingPresetUnavailableReason(CoolingPreset preset) const override {
        auto found = unavailableReasons.find(preset);
        if (found == unavailableReasons.end()) return std::nullopt;
        return found->second;
    }
    std::optional<CustomCoolingDraft> customCoolingDraft() const override { return draft; }
    bool isEditingCustomCooling() const override { return editing; }
    std::optional<std::string> customCoolingApplyBlockReason() const override { return blockReason; }
    bool isFanControlReady() const override { return ready; }
    // Only the notice is filled, looked up by the fan's identifier; the rest of the row keeps its
    // defaults whatever the fan's state.
    FanControlRowPresentation fanControlRow(const ObservedFan& fan) const override {
        FanControlRowPresentation row;
        if (auto found = notices.find(fan.id); found != notices.end()) row.notice = found->second;
        return row;
    }

    // Without a draft the change is not run, counted or announced. Otherwise the draft is edited
    // in place before the views are told, so they redraw from the new values.
    void modifyCustomCoolingDraft(const std::function<void(CustomCoolingDraft&)>& change) override {
        if (!draft) return;
        change(*draft);
        ++draftWrites;
        notify();
    }
    void setShowsFanControlExplanation(bool shows) override {
        showsExplanation = shows;
        notify();
    }
    // Unlike the setters around it, this one does not notify.
    void setQueuedCoolingPreset(std::optional<CoolingPreset> preset) override { queued = preset; }
    void setCoolingPresetMessage(std::optional<std::string> text) override {
        message = std::move(text);
        notify();
    }

    platform::Task<void> chooseCustomCooling(bool showsSettings) override {
        calls.push_back(std::string("choose custom ") + (showsSettings ? "true" : "false"));
        co_return;
    }
    // `active` and `pending` stay as they were; to show the outcome a test sets them and notifies.
    platform::Task<void> applyCoolingPreset(CoolingPreset preset) override {
        calls.push_back("apply " + std::string(rawValue(preset)));
        co_return;
    }
    // Reports success whatever `blockReason` holds.
    platform::Task<bool> applyCustomCooling() override {
        calls.push_back("apply custom");
        co_return true;
    }
    void cancelCustomCooling() override { calls.push_back("cancel custom"); }
    platform::Task<bool> releaseAllToAutomatic() override {
        calls.push_back("release all");
        co_return true;
    }
    // Replaces the failure without notifying. With the default the failure is `unavailable` after
    // a retry; a test that wants the retry to succeed empties `failureAfterRetry` first.
    platform::Task<void> retryFanControl() override {
        calls.push_back("retry");
        failure = failureAfterRetry;
        co_return;
    }
    platform::Task<void> acceptFanControlExplanation() override {
        calls.push_back("accept explanation");
        co_return;
    }
    // Records the request only: after "set enabled false", `enabled` still holds its earlier
    // value.
    platform::Task<void> setFanControlEnabled(bool on) override {
        calls.push_back(std::string("set enabled ") + (on ? "true" : "false"));
        co_return;
    }

private:
    platform::SubscriberList<> changes_;
};

// The defaults give a fan running at 2000 within its limits. Passing `std::nullopt` makes a value
// absent, whereas leaving the argument out gives the default.
inline ObservedFan fan(std::string id, std::string name, std::optional<double> speed = 2000,
                       std::optional<double> minimum = 1200, std::optional<double> maximum = 6000) {
    return ObservedFan{std::move(id), std::move(name), speed, minimum, maximum};
}

// The Custom editor open on two fans, the first one shown: Left in fixed mode with no speed typed,
// Right following "cpu" from 80 to 110 degrees.
inline void editTwoFans(FakeFanControlViewModel& model) {
    // The identifiers here must match the keys of `draft.fans` and `selectedFanID` below, as they
    // tie each draft to its fan.
    model.fans = {fan("smc:F0", "Left"), fan("smc:F1", "Right")};
    CustomCoolingDraft draft;
    draft.fans["smc:F0"] =
        CustomFanDraft{CustomFanDraft::Mode::manual, FanCurveDraft{"smc:F0", "", "", "", "en_US"}, ""};
    draft.fans["smc:F1"] =
        CustomFanDraft{CustomFanDraft::Mode::curve, FanCurveDraft{"smc:F1", "cpu", "80", "110", "en_US"}, ""};
    draft.selectedFanID = "smc:F0";
    // Assigned directly, so `draftWrites` stays unchanged and no view is told; call `notify()` if
    // views are already observing.
    model.draft = draft;
    model.editing = true;
}

}  // namespace pelorix::testing
