/*
 * Builds usage signals from the application's own values and turns them into an event name and a
 * list of key and word properties. The make functions are the gate: they return none for a
 * combination that has no meaning, so a caller has to check the result before recording it. A
 * finished signal holds one kind of usage in a variant; eventName derives the name from the
 * position of that alternative, and properties visits it to write out its words.
 */
#include "Pelorix/vocabulary/ProductUsageSignal.h"

#include <utility>

namespace pelorix {

namespace {

// Joins several lambdas into one object with all their call operators, so that std::visit picks
// the handler by the type of the held alternative.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Deduces the base types from the constructor arguments, which lets the visits below write
// Overloaded{...} without naming the lambda types.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

using Placements = std::pair<UsageSignalModulePlacement, UsageSignalModulePlacement>;

// Splits a transition into its from and to placements, in that order: standaloneToInAmbrel gives
// {standalone, inAmbrel}. It reverses monitorTransition, so the two tables must agree.
Placements placements(MonitorModulePlacementTransition transition) {
    using P = UsageSignalModulePlacement;
    switch (transition) {
        case MonitorModulePlacementTransition::hiddenToStandalone: return {P::hidden, P::standalone};
        case MonitorModulePlacementTransition::hiddenToInAmbrel: return {P::hidden, P::inAmbrel};
        case MonitorModulePlacementTransition::standaloneToHidden: return {P::standalone, P::hidden};
        case MonitorModulePlacementTransition::standaloneToInAmbrel: return {P::standalone, P::inAmbrel};
        case MonitorModulePlacementTransition::inAmbrelToHidden: return {P::inAmbrel, P::hidden};
        case MonitorModulePlacementTransition::inAmbrelToStandalone: return {P::inAmbrel, P::standalone};
    }
    return {P::hidden, P::standalone};
}

// Shares its name with the monitor overload so that the generic visitors in fromPlacement and
// toPlacement compile for both kinds. Everything other than hiddenToStandalone is reported as
// standalone to hidden, so a further date transition would need its own case here.
Placements placements(DateModulePlacementTransition transition) {
    using P = UsageSignalModulePlacement;
    if (transition == DateModulePlacementTransition::hiddenToStandalone) return {P::hidden, P::standalone};
    return {P::standalone, P::hidden};
}

std::optional<MonitorModulePlacementTransition> monitorTransition(ModulePlacement from, ModulePlacement to) {
    using M = ModulePlacement;
    using T = MonitorModulePlacementTransition;
    if (from == M::hidden && to == M::standalone) return T::hiddenToStandalone;
    if (from == M::hidden && to == M::inAmbrel) return T::hiddenToInAmbrel;
    if (from == M::standalone && to == M::hidden) return T::standaloneToHidden;
    if (from == M::standalone && to == M::inAmbrel) return T::standaloneToInAmbrel;
    if (from == M::inAmbrel && to == M::hidden) return T::inAmbrelToHidden;
    if (from == M::inAmbrel && to == M::standalone) return T::inAmbrelToStandalone;
    // The six tests cover every ordered pair of two different placements out of three, so this is
    // reached when from and to are equal: no move, no signal.
    return std::nullopt;
}

// This module type is separate from ModuleIdentity and needs its own table; the words are the same
// as those rawValue gives for the matching identities.
std::string_view moduleWord(MenuBarPresentationUsage::Module module) {
    switch (module) {
        case MenuBarPresentationUsage::Module::network: return "network";
        case MenuBarPresentationUsage::Module::cpu: return "cpu";
        case MenuBarPresentationUsage::Module::gpu: return "gpu";
        case MenuBarPresentationUsage::Module::memory: return "memory";
        case MenuBarPresentationUsage::Module::disk: return "disk";
    }
    return "network";
}

// Says which presentations a module offers. The network module pairs its graph with text and the
// three fraction modules pair it with a bar, so cpu with textAndGraph is refused, as is network
// with barAndGraph.
bool isChoiceOf(MenuBarPresentationUsage::Module module, UsageSignalMenuBarPresentation presentation) {
    using P = UsageSignalMenuBarPresentation;
    switch (module) {
        case MenuBarPresentationUsage::Module::network:
            return presentation == P::text || presentation == P::graph || presentation == P::textAndGraph;
        case MenuBarPresentationUsage::Module::cpu:
        case MenuBarPresentationUsage::Module::gpu:
        case MenuBarPresentationUsage::Module::memory:
            return presentation == P::bar || presentation == P::graph || presentation == P::barAndGraph;
        case MenuBarPresentationUsage::Module::disk: return presentation == P::space || presentation == P::activity;
    }
    return false;
}

}  // namespace

std::optional<ModulePopoverUsage> ModulePopoverUsage::make(ModuleIdentity module, bool isInAmbrel) {
    if (!isInAmbrel) return standalone(module);
    // Only a module with a monitor identity can be reported inside The Ambrel; the standalone case
    // above takes any module.
    auto monitor = monitorModuleIdentity(module);
    if (!monitor) return std::nullopt;
    return inAmbrel(*monitor);
}

std::optional<ModulePlacementUsage> ModulePlacementUsage::make(ModuleIdentity module, ModulePlacement from,
                                                               ModulePlacement to) {
    // This branch returns in both outcomes, so the date rules below see only modules without a
    // monitor identity. For those, a move from or to inAmbrel matches neither rule and gives none.
    if (auto monitor = monitorModuleIdentity(module)) {
        auto transition = monitorTransition(from, to);
        if (!transition) return std::nullopt;
        return ModulePlacementUsage::monitor(*monitor, *transition);
    }
    if (from == ModulePlacement::hidden && to == ModulePlacement::standalone) {
        return date(DateModulePlacementTransition::hiddenToStandalone);
    }
    if (from == ModulePlacement::standalone && to == ModulePlacement::hidden) {
        return date(DateModulePlacementTransition::standaloneToHidden);
    }
    return std::nullopt;
}

ModuleIdentity ModulePlacementUsage::module() const {
    // The date alternative carries no module field, since its type already says which module it
    // is; the monitor alternative converts its narrower identity back.
    return std::visit(Overloaded{[](const Date&) { return ModuleIdentity::date; },
                                 [](const Monitor& monitor) { return moduleIdentity(monitor.module); }},
                      value_);
}

UsageSignalModulePlacement ModulePlacementUsage::fromPlacement() const {
    // One generic lambda serves both alternatives because each has a transition member, whose type
    // selects the placements overload.
    return std::visit([](const auto& value) { return placements(value.transition).first; }, value_);
}

UsageSignalModulePlacement ModulePlacementUsage::toPlacement() const {
    return std::visit([](const auto& value) { return placements(value.transition).second; }, value_);
}

std::optional<MenuBarPresentationUsage> MenuBarPresentationUsage::make(Module module,
                                                                       UsageSignalMenuBarPresentation presentation) {
    if (!isChoiceOf(module, presentation)) return std::nullopt;
    return MenuBarPresentationUsage{module, presentation};
}

std::optional<std::string_view> CalendarActionUsage::outcomeWord() const {
    // Both handlers spell out the return type because std::visit needs the same one from each; a
    // bare std::nullopt would have a type of its own. The monostate handler is an exact
    // non-template match and so wins over the generic one.
    return std::visit(Overloaded{[](std::monostate) -> std::optional<std::string_view> { return std::nullopt; },
                                 [](auto outcome) -> std::optional<std::string_view> { return rawValue(outcome); }},
                      outcome_);
}

std::string_view FeatureSettingUsage::selectionWord() const {
    // Every selection type the variant can hold needs a rawValue overload with the same return
    // type, or this does not compile.
    return std::visit([](auto selection) { return rawValue(selection); }, selection_);
}

UsageSignalName ProductUsageSignal::eventName() const {
    // The variant's order is tied to the numbering of UsageSignalName, shifted by two: the first
    // alternative, index 0, gives the name with value 2, and index 3 gives 5. Reordering or
    // inserting on one side alone would send events under the wrong name without any compile
    // error.
    return static_cast<UsageSignalName>(payload_.index() + 2);
}

std::vector<UsageSignalProperty> ProductUsageSignal::properties() const {
    using K = UsageSignalPropertyKey;
    // An alternative that no handler accepts fails to compile, so a new payload type cannot be
    // forgotten here. Each handler states its return type so that all of them agree.
    return std::visit(
        Overloaded{
            [](const ModulePopoverUsage& usage) -> std::vector<UsageSignalProperty> {
                auto placement = usage.kind() == ModulePopoverUsage::Kind::standalone
                                     ? UsageSignalModulePlacement::standalone
                                     : UsageSignalModulePlacement::inAmbrel;
                return {{K::module, rawValue(usage.module())}, {K::placement, rawValue(placement)}};
            },
            [](const ModulePlacementUsage& usage) -> std::vector<UsageSignalProperty> {
                return {{K::module, rawValue(usage.module())},
                        {K::fromPlacement, rawValue(usage.fromPlacement())},
                        {K::toPlacement, rawValue(usage.toPlacement())}};
            },
            [](AmbrelLayoutUsageAction action) -> std::vector<UsageSignalProperty> {
                return {{K::action, rawValue(action)}};
            },
            [](const MenuBarPresentationUsage& usage) -> std::vector<UsageSignalProperty> {
                return {{K::module, moduleWord(usage.module())},
                        {K::menuBarPresentation, rawValue(usage.presentation())}};
            },
            [](const CalendarNavigationUsage& usage) -> std::vector<UsageSignalProperty> {
                std::vector<UsageSignalProperty> properties{{K::action, rawValue(usage.action())}};
                // An absent day relation leaves the key out entirely, so the event has one
                // property or two. The outcome of a calendar action below is treated the same way.
                if (auto relation = usage.dayRelation()) properties.push_back({K::dayRelation, rawValue(*relation)});
                return properties;
            },
            [](const CalendarActionUsage& usage) -> std::vector<UsageSignalProperty> {
                std::vector<UsageSignalProperty> properties{{K::action, rawValue(usage.action())}};
                if (auto outcome = usage.outcomeWord()) properties.push_back({K::outcome, *outcome});
                return properties;
            },
            [](CalendarAccessRequestUsageOutcome outcome) -> std::vector<UsageSignalProperty> {
                return {{K::outcome, rawValue(outcome)}};
            },
            [](const SettingsPageViewedUsage& usage) -> std::vector<UsageSignalProperty> {
                return {{K::page, rawValue(usage.page)}, {K::entryPoint, rawValue(usage.entryPoint)}};
            },
            [](const FeatureSettingUsage& usage) -> std::vector<UsageSignalProperty> {
                // The selection's type varies with the feature, so its word comes from
                // selectionWord, which visits the inner variant.
                return {{K::feature, rawValue(usage.feature())}, {K::selection, usage.selectionWord()}};
            },
        },
        payload_);
}

}  // namespace pelorix
