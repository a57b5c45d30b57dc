#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Pelorix/modules/ModuleLayoutActions.h"
#include "tests/Pelorix/modules/PlacementTestSupport.h"
#include "tests/Pelorix/preferences/PreferencesTestDoubles.h"

namespace pelorix {
namespace {

using testing::PreferencesFixture;
using testing::RecordingProductTelemetry;
using enum ModuleIdentity;
using P = ModulePlacement;

// A menu-bar choice as a module defines it; only its stored word matters here.
enum class FakeChoice { bar, graph, barAndGraph, text, textAndGraph, space, activity };
std::string_view rawValue(FakeChoice choice) {
    constexpr std::string_view words[]{"bar", "graph", "barAndGraph", "text", "textAndGraph", "space", "activity"};
    return words[static_cast<int>(choice)];
}

// The processor and graphics choices are typed; the table drives them by the same words.
template <typename P>
P typed(FakeChoice choice) {
    return *menuBarPresentationFromRawValue<P>(rawValue(choice));
}
std::string wordOf(const std::string& word) { return word; }
template <typename P>
std::string wordOf(P choice) {
    return std::string(rawValue(choice));
}

struct LayoutFixture : PreferencesFixture {
    RecordingProductTelemetry telemetry;
    ModuleLayoutActions actions{preferences(), telemetry};

    // Every module placed as given, the rest hidden, nothing recorded yet.
    void place(const ModulePlacementMap& placements) {
        const auto all = testing::placedOnly(placements);
        preferences().modulePlacements.set(all);
        store->setModulePlacements(all);
        telemetry.signals.clear();
    }
    ModulePlacement stored(ModuleIdentity identity) const { return store->modulePlacements().at(identity); }
};

ProductUsageSignal presentationSignal(MenuBarPresentationUsage::Module module, UsageSignalMenuBarPresentation p) {
    return ProductUsageSignal::menuBarPresentationChanged(*MenuBarPresentationUsage::make(module, p));
}

TEST(ModuleLayoutActions, PresentationSettersWriteAlwaysAndRecordOnlyChanges) {
    using M = MenuBarPresentationUsage::Module;
    using U = UsageSignalMenuBarPresentation;
    struct Case {
        const char* name;
        std::function<void(ModuleLayoutActions&, FakeChoice)> set;
        const char* key;
        FakeChoice current;
        FakeChoice next;
        M module;
        U usage;
    };
    const std::vector<Case> cases{
        {"network", [](auto& a, FakeChoice c) { a.setNetworkMenuBarPresentation(c); }, "networkMenuBarPresentation",
         FakeChoice::text, FakeChoice::textAndGraph, M::network, U::textAndGraph},
        {"cpu", [](auto& a, FakeChoice c) { a.setCPUMenuBarPresentation(typed<CPUMenuBarPresentation>(c)); },
         "cpuMenuBarPresentation",
         FakeChoice::bar, FakeChoice::graph, M::cpu, U::graph},
        {"gpu", [](auto& a, FakeChoice c) { a.setGPUMenuBarPresentation(typed<GPUMenuBarPresentation>(c)); },
         "gpuMenuBarPresentation",
         FakeChoice::bar, FakeChoice::barAndGraph, M::gpu, U::barAndGraph},
        {"memory", [](auto& a, FakeChoice c) { a.setMemoryMenuBarPresentation(c); }, "memoryMenuBarPresentation",
         FakeChoice::bar, FakeChoice::graph, M::memory, U::graph},
        {"disk", [](auto& a, FakeChoice c) { a.setDiskMenuBarPresentation(c); }, "diskMenuBarPresentation",
         FakeChoice::space, FakeChoice::activity, M::disk, U::activity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFixture f;
        f.preferences();

        // The same value again: the store gets it anyway (here over a word changed behind its back).
        (void)f.defaults->set(c.key, std::string("stale"));
        c.set(f.actions, c.current);
        EXPECT_EQ(f.defaults->stringValue(c.key), std::string(rawValue(c.current)));
        EXPECT_TRUE(f.telemetry.signals.empty());

        std::vector<std::string> heard;
        auto hear = [&heard](const auto& choice) { heard.push_back(wordOf(choice)); };
        auto subscription = [&]() {
            auto& p = f.preferences();
            switch (c.module) {
                case M::network: return p.networkMenuBarPresentation.subscribe(hear);
                case M::cpu: return p.cpuMenuBarPresentation.subscribe(hear);
                case M::gpu: return p.gpuMenuBarPresentation.subscribe(hear);
                case M::memory: return p.memoryMenuBarPresentation.subscribe(hear);
                case M::disk: return p.diskMenuBarPresentation.subscribe(hear);
            }
            return p.networkMenuBarPresentation.subscribe(hear);
        }();

        c.set(f.actions, c.next);
        EXPECT_EQ(heard.back(), std::string(rawValue(c.next)));
        EXPECT_EQ(f.defaults->stringValue(c.key), std::string(rawValue(c.next)));
        EXPECT_EQ(f.telemetry.signals, (std::vector{presentationSignal(c.module, c.usage)}));
    }
}

TEST(ModuleLayoutActions, PlacementChangesFollowThePreferencesRules) {
    using T = MonitorModulePlacementTransition;
    auto monitor = [](MonitorModuleIdentity m, T t) {
        return ProductUsageSignal::modulePlacementChanged(ModulePlacementUsage::monitor(m, t));
    };
    struct Case {
        const char* name;
        ModulePlacementMap before;
        std::function<void(ModuleLayoutActions&)> act;
        ModuleIdentity module;
        ModulePlacement after;
        std::vector<ProductUsageSignal> signals;
    };
    const std::vector<Case> cases{
        {"into The Ambrel", {{cpu, P::standalone}, {date, P::standalone}},
         [](auto& a) { a.setPlacement(P::inAmbrel, cpu); }, cpu, P::inAmbrel,
         {monitor(MonitorModuleIdentity::cpu, T::standaloneToInAmbrel)}},
        {"unchanged placement", {{cpu, P::inAmbrel}, {date, P::standalone}},
         [](auto& a) { a.setPlacement(P::inAmbrel, cpu); }, cpu, P::inAmbrel, {}},
        {"date never in The Ambrel", {{date, P::standalone}, {cpu, P::standalone}},
         [](auto& a) { a.setPlacement(P::inAmbrel, date); }, date, P::standalone, {}},
        {"last visible not hidden by placement", {{memory, P::inAmbrel}},
         [](auto& a) { a.setPlacement(P::hidden, memory); }, memory, P::inAmbrel, {}},
        {"last visible not hidden by switch", {{date, P::standalone}},
         [](auto& a) { a.setShown(false, date); }, date, P::standalone, {}},
        {"shown keeps The Ambrel", {{disk, P::inAmbrel}, {date, P::standalone}},
         [](auto& a) { a.setShown(true, disk); }, disk, P::inAmbrel, {}},
        {"shown brings back its own item", {{date, P::standalone}},
         [](auto& a) { a.setShown(true, gpu); }, gpu, P::standalone,
         {monitor(MonitorModuleIdentity::gpu, T::hiddenToStandalone)}},
        {"hidden from The Ambrel", {{network, P::inAmbrel}, {date, P::standalone}},
         [](auto& a) { a.setShown(false, network); }, network, P::hidden,
         {monitor(MonitorModuleIdentity::network, T::inAmbrelToHidden)}},
        {"date hidden", {{date, P::standalone}, {cpu, P::standalone}},
         [](auto& a) { a.setShown(false, date); }, date, P::hidden,
         {ProductUsageSignal::modulePlacementChanged(
             ModulePlacementUsage::date(DateModulePlacementTransition::standaloneToHidden))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFixture f;
        f.place(c.before);
        c.act(f.actions);
        EXPECT_EQ(f.preferences().placement(c.module), c.after);
        EXPECT_EQ(f.stored(c.module), c.after);
        EXPECT_EQ(f.telemetry.signals, c.signals);
    }
}

TEST(ModuleLayoutActions, MergeAndSeparateAllMoveOnlyShownMonitors) {
    LayoutFixture f;
    f.place({{date, P::standalone}, {cpu, P::standalone}, {memory, P::inAmbrel}, {disk, P::hidden}});

    f.actions.mergeAllIntoAmbrel();
    EXPECT_EQ(f.stored(date), P::standalone);
    EXPECT_EQ(f.stored(cpu), P::inAmbrel);
    EXPECT_EQ(f.stored(memory), P::inAmbrel);
    EXPECT_EQ(f.stored(disk), P::hidden);
    EXPECT_EQ(f.telemetry.signals, (std::vector{ProductUsageSignal::ambrelLayoutActionUsed(AmbrelLayoutUsageAction::mergeAll)}));

    // No monitor left on its own: nothing changes, nothing is recorded.
    f.telemetry.signals.clear();
    f.actions.mergeAllIntoAmbrel();
    EXPECT_TRUE(f.telemetry.signals.empty());

    f.actions.separateAll();
    EXPECT_EQ(f.stored(cpu), P::standalone);
    EXPECT_EQ(f.stored(memory), P::standalone);
    EXPECT_EQ(f.stored(disk), P::hidden);
    EXPECT_EQ(f.telemetry.signals,
              (std::vector{ProductUsageSignal::ambrelLayoutActionUsed(AmbrelLayoutUsageAction::separateAll)}));

    f.telemetry.signals.clear();
    f.actions.separateAll();
    EXPECT_TRUE(f.telemetry.signals.empty());
}

TEST(ModuleLayoutActions, CopiesActOnTheSamePreferences) {
    LayoutFixture f;
    f.place({{date, P::standalone}, {cpu, P::standalone}});
    ModuleLayoutActions copy = f.actions;
    copy.setPlacement(P::inAmbrel, cpu);
    EXPECT_EQ(f.preferences().placement(cpu), P::inAmbrel);
    EXPECT_EQ(f.telemetry.signals.size(), 1u);
}

}  // namespace
}  // namespace pelorix
