#include "Pelorix/modules/ModuleLayoutActions.h"

#include <array>
#include <utility>

namespace pelorix {

namespace {

using UsageModule = MenuBarPresentationUsage::Module;

struct PresentationSetting {
    platform::Published<std::string>& property;
    void (AppPreferencesStore::*write)(std::string_view);
};

PresentationSetting presentationSetting(AppPreferences& preferences, UsageModule module) {
    switch (module) {
        case UsageModule::network:
            return {preferences.networkMenuBarPresentation, &AppPreferencesStore::setNetworkMenuBarPresentation};
        case UsageModule::memory:
            return {preferences.memoryMenuBarPresentation, &AppPreferencesStore::setMemoryMenuBarPresentation};
        case UsageModule::disk:
            return {preferences.diskMenuBarPresentation, &AppPreferencesStore::setDiskMenuBarPresentation};
        case UsageModule::cpu:
        case UsageModule::gpu:
            break;  // typed choices, see setCPUMenuBarPresentation
    }
    return {preferences.networkMenuBarPresentation, &AppPreferencesStore::setNetworkMenuBarPresentation};
}

// Assigns and writes the choice even when unchanged; true when the published value changed.
template <typename P, typename Stored>
bool assignAndStore(platform::Published<P>& property, AppPreferencesStore& store,
                    void (AppPreferencesStore::*write)(Stored), const P& choice) {
    const P old = property.value();
    property.set(choice);
    (store.*write)(choice);
    return property.value() != old;
}

}  // namespace

std::optional<UsageSignalMenuBarPresentation> usagePresentationOfStoredWord(std::string_view word) {
    using P = UsageSignalMenuBarPresentation;
    constexpr std::array<std::pair<std::string_view, P>, 7> words{{{"text", P::text},
                                                                  {"graph", P::graph},
                                                                  {"textAndGraph", P::textAndGraph},
                                                                  {"bar", P::bar},
                                                                  {"barAndGraph", P::barAndGraph},
                                                                  {"space", P::space},
                                                                  {"activity", P::activity}}};
    for (const auto& [stored, presentation] : words) {
        if (stored == word) return presentation;
    }
    return std::nullopt;
}

void ModuleLayoutActions::setPresentation(UsageModule module, const std::string& word) {
    auto setting = presentationSetting(*appPreferences_, module);
    if (assignAndStore(setting.property, appPreferences_->store(), setting.write, word)) {
        recordPresentationChange(module, setting.property.value());
    }
}

void ModuleLayoutActions::setCPUMenuBarPresentation(CPUMenuBarPresentation choice) {
    auto& preferences = *appPreferences_;
    if (assignAndStore(preferences.cpuMenuBarPresentation, preferences.store(),
                       &AppPreferencesStore::setCpuMenuBarPresentation, choice)) {
        recordPresentationChange(UsageModule::cpu, rawValue(preferences.cpuMenuBarPresentation.value()));
    }
}

void ModuleLayoutActions::setGPUMenuBarPresentation(GPUMenuBarPresentation choice) {
    auto& preferences = *appPreferences_;
    if (assignAndStore(preferences.gpuMenuBarPresentation, preferences.store(),
                       &AppPreferencesStore::setGpuMenuBarPresentation, choice)) {
        recordPresentationChange(UsageModule::gpu, rawValue(preferences.gpuMenuBarPresentation.value()));
    }
}

void ModuleLayoutActions::recordPresentationChange(UsageModule module, std::string_view word) {
    auto presentation = usagePresentationOfStoredWord(word);
    if (!presentation) return;
    if (auto usage = MenuBarPresentationUsage::make(module, *presentation)) {
        productTelemetry_->record(ProductUsageSignal::menuBarPresentationChanged(*usage));
    }
}

void ModuleLayoutActions::setShown(bool shown, ModuleIdentity module) {
    const auto before = appPreferences_->placement(module);
    if (!shown) {
        appPreferences_->setPlacement(ModulePlacement::hidden, module);
    } else if (before == ModulePlacement::hidden) {
        appPreferences_->setPlacement(ModulePlacement::standalone, module);
    }
    recordPlacementChange(module, before);
}

void ModuleLayoutActions::setPlacement(ModulePlacement placement, ModuleIdentity module) {
    const auto before = appPreferences_->placement(module);
    appPreferences_->setPlacement(placement, module);
    recordPlacementChange(module, before);
}

void ModuleLayoutActions::recordPlacementChange(ModuleIdentity module, ModulePlacement before) {
    if (auto usage = ModulePlacementUsage::make(module, before, appPreferences_->placement(module))) {
        productTelemetry_->record(ProductUsageSignal::modulePlacementChanged(*usage));
    }
}

void ModuleLayoutActions::mergeAllIntoAmbrel() {
    replacePlacements(ModulePlacement::standalone, ModulePlacement::inAmbrel, AmbrelLayoutUsageAction::mergeAll);
}

void ModuleLayoutActions::separateAll() {
    replacePlacements(ModulePlacement::inAmbrel, ModulePlacement::standalone, AmbrelLayoutUsageAction::separateAll);
}

void ModuleLayoutActions::replacePlacements(ModulePlacement from, ModulePlacement to,
                                            AmbrelLayoutUsageAction action) {
    const auto before = appPreferences_->modulePlacements.value();
    appPreferences_->replacePlacements(from, to);
    if (appPreferences_->modulePlacements.value() == before) return;
    productTelemetry_->record(ProductUsageSignal::ambrelLayoutActionUsed(action));
}

}  // namespace pelorix
