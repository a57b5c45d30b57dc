/*
 * Supplies a module that meets the indicator and process-measurement concepts, which the contract
 * tests check at compile time. A FakeState pairs a kind with a sample, and measurement() decides
 * whether that sample counts; the collection id and the drawn presentation both go through it.
 * FakeIndicator gathers the types, constants and functions as static members, so a test derives
 * from it and hides those it wants changed.
 */
#pragma once

// A small module of our own for the framework's tests: a state with usable and unusable samples,
// a hardware-missing case and top processes tied to a popover collection.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "Pelorix/modules/ModuleIndicator.h"
#include "Pelorix/modules/ModuleIndicatorPresentation.h"
#include "Pelorix/modules/TopProcessCollectionFilter.h"

namespace pelorix::testing {

// A sample with usable false makes a known state without a measurement. processCollectionID names
// the popover collection that the process rows belong to. Equality compares all five fields, so
// equal fractions from different collections still differ.
struct FakeSample {
    int series = 0;
    double fraction = 0;
    bool usable = true;
    bool topProcessesCollecting = false;
    std::optional<platform::Uuid> processCollectionID;
    friend bool operator==(const FakeSample&, const FakeSample&) = default;
};

// Collection n, for tests that need a few distinct ones.
inline platform::Uuid collection(std::uint8_t n) {
    // Only the first byte is taken from n, so collection(1) and collection(2) differ there.
    platform::Uuid id;
    id.bytes[0] = n;
    return id;
}

inline FakeSample fakeSample(double fraction, int series = 0, std::optional<platform::Uuid> collection = std::nullopt) {
    FakeSample sample;
    sample.fraction = fraction;
    sample.series = series;
    sample.processCollectionID = collection;
    return sample;
}

class FakeState {
public:
    using Measurement = FakeSample;
    enum class Kind { known, collecting, unavailable, noHardware };

    static FakeState collecting() { return FakeState(Kind::collecting); }
    static FakeState unavailable() { return FakeState(Kind::unavailable); }
    static FakeState noHardware() { return FakeState(Kind::noHardware); }
    static FakeState known(FakeSample sample) { return FakeState(Kind::known, sample); }

    // Gives nullopt for the three placeholder kinds and also for a known sample marked unusable,
    // which stays readable through sample().
    std::optional<FakeSample> measurement() const {
        if (kind_ == Kind::known && sample_.usable) return sample_;
        return std::nullopt;
    }
    bool isHardwareMissing() const { return kind_ == Kind::noHardware; }
    std::optional<platform::Uuid> processCollectionID() const {
        auto sample = measurement();
        return sample ? sample->processCollectionID : std::nullopt;
    }
    // Goes by the kind and not by measurement(), so an unusable known sample is changed too and
    // stays known. A sample of 0.2 from collection 1 keeps its 0.2 and its series but loses the id
    // and is marked as collecting.
    FakeState withoutTopProcesses() const {
        if (kind_ != Kind::known) return *this;
        FakeSample sample = sample_;
        sample.topProcessesCollecting = true;
        sample.processCollectionID = std::nullopt;
        return known(sample);
    }
    Kind kind() const { return kind_; }
    const FakeSample& sample() const { return sample_; }

    friend bool operator==(const FakeState&, const FakeState&) = default;

private:
    // Placeholders carry a default sample, so two states of the same placeholder kind compare
    // equal.
    explicit FakeState(Kind kind, FakeSample sample = {}) : kind_(kind), sample_(sample) {}
    Kind kind_;
    FakeSample sample_;
};

enum class FakeMenuBarPresentation { bar, graph, barAndGraph };

// The type_identity argument carries only a type, so the default can be chosen by overload before
// a value of the enum exists.
inline FakeMenuBarPresentation defaultMenuBarPresentation(std::type_identity<FakeMenuBarPresentation>) {
    return FakeMenuBarPresentation::bar;
}
inline bool showsSymbol(FakeMenuBarPresentation) { return false; }
inline bool showsText(FakeMenuBarPresentation) { return false; }
// This and showsGraph each rule out one choice, so barAndGraph passes both.
inline bool showsBar(FakeMenuBarPresentation choice) { return choice != FakeMenuBarPresentation::graph; }
inline bool showsGraph(FakeMenuBarPresentation choice) { return choice != FakeMenuBarPresentation::bar; }

// A declaration is enough for the alias in FakeIndicator; the indicators derived for controller
// tests replace it with RecordingCoordinator.
class FakeCoordinator;

struct FakeIndicator {
    using State = FakeState;
    using MenuBarPresentation = FakeMenuBarPresentation;
    using Coordinator = FakeCoordinator;

    static constexpr ModuleIdentity identity = ModuleIdentity::cpu;
    static std::string statusItemAutosaveName() { return "Quarvel.FakeIndicator"; }
    static std::vector<std::string> labelLetters() { return {"F", "A", "K"}; }
    static constexpr double labelColumnWidth = 6;
    static double textWidth(const ModuleTextMeasuring&) { return 0; }
    static constexpr double horizontalInset = 1;
    static constexpr double symbolWidth = 0;
    static constexpr int graphSlotCount = 30;
    static std::string placeholderText() { return "Collecting fake usage"; }
    static constexpr bool waitsForFirstMeasurement = false;
    // Ignores the user's choice, so a segment keeps the width of bar even when the user picks
    // graph.
    static MenuBarPresentation ambrelMenuBarPresentation(MenuBarPresentation) { return MenuBarPresentation::bar; }
    static bool isAvailable(const State&) { return true; }

    static constexpr std::size_t historyCapacity = 60;
    static bool isSameSeries(const FakeSample& newest, const FakeSample& last) { return newest.series == last.series; }

    static State state(const State& state, const std::optional<platform::Uuid>& collection, bool isCollecting) {
        return stateForProcessCollection(state, collection, isCollecting);
    }
    // Without a measurement nothing is filled in, even if there is history. With a measurement of
    // 0.4, barAndGraph and a history of 0.1 and 0.2, barFraction is 0.4 and the graph samples are
    // {0, 0.1} and {1, 0.2}. The current sample is not added to the graph, so it shows there only
    // if the history holds it.
    static ModuleIndicatorPresentation menuBarPresentation(const State& state, const std::vector<FakeSample>& history,
                                                           MenuBarPresentation choice) {
        ModuleIndicatorPresentation presentation;
        if (auto sample = state.measurement()) {
            if (showsBar(choice)) presentation.barFraction = sample->fraction;
            if (showsGraph(choice)) {
                for (std::size_t i = 0; i < history.size(); ++i) {
                    presentation.graphSamples.push_back({static_cast<int>(i), history[i].fraction});
                }
            }
        }
        return presentation;
    }
    static platform::Size popoverContentSize(const State&) { return {320, 147}; }
};

}  // namespace pelorix::testing
