#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "Pelorix/preferences/AppPreferences.h"
#include "Pelorix/vocabulary/ModuleIdentity.h"
#include "Pelorix/vocabulary/ModulePlacement.h"
#include "Pelorix/vocabulary/ProductTelemetry.h"

namespace pelorix {

// A module's menu-bar choice as the preferences store it: its enumeration answers rawValue(choice)
// next to the type. The choices live with their modules, which build on this library.
template <typename P>
concept StoredMenuBarPresentation = requires(P choice) {
    { rawValue(choice) } -> std::convertible_to<std::string_view>;
};

// The one way settings change where modules appear and how their items draw: placements, shown or
// hidden, the menu-bar choices, and merging every module into The Ambrel or separating them all.
// Each change goes through the preferences (which publish and persist it) and records one usage
// signal when something really changed; the module controllers follow the published change.
// Copies act on the same objects. Main thread only.
class ModuleLayoutActions {
public:
    ModuleLayoutActions(AppPreferences& appPreferences, ProductTelemetry& productTelemetry)
        : appPreferences_(&appPreferences), productTelemetry_(&productTelemetry) {}

    // The menu-bar choices are assigned and written even when unchanged, so the store always holds
    // the word the page shows; the signal needs a real change.
    template <StoredMenuBarPresentation P>
    void setNetworkMenuBarPresentation(P choice) {
        setPresentation(MenuBarPresentationUsage::Module::network, std::string(rawValue(choice)));
    }
    void setCPUMenuBarPresentation(CPUMenuBarPresentation choice);
    void setGPUMenuBarPresentation(GPUMenuBarPresentation choice);
    template <StoredMenuBarPresentation P>
    void setMemoryMenuBarPresentation(P choice) {
        setPresentation(MenuBarPresentationUsage::Module::memory, std::string(rawValue(choice)));
    }
    template <StoredMenuBarPresentation P>
    void setDiskMenuBarPresentation(P choice) {
        setPresentation(MenuBarPresentationUsage::Module::disk, std::string(rawValue(choice)));
    }

    // Showing a module that is already shown keeps its place (its own item or The Ambrel).
    void setShown(bool shown, ModuleIdentity module);
    // The preferences keep the last visible module shown and the date module out of The Ambrel.
    void setPlacement(ModulePlacement placement, ModuleIdentity module);
    // Hidden modules and the date module stay where they are.
    void mergeAllIntoAmbrel();
    void separateAll();

    AppPreferences& appPreferences() const { return *appPreferences_; }

private:
    void setPresentation(MenuBarPresentationUsage::Module module, const std::string& word);
    void recordPresentationChange(MenuBarPresentationUsage::Module module, std::string_view word);
    void recordPlacementChange(ModuleIdentity module, ModulePlacement before);
    void replacePlacements(ModulePlacement from, ModulePlacement to, AmbrelLayoutUsageAction action);

    AppPreferences* appPreferences_;
    ProductTelemetry* productTelemetry_;
};

// The usage word of a stored menu-bar choice; none for a word no module stores.
std::optional<UsageSignalMenuBarPresentation> usagePresentationOfStoredWord(std::string_view word);

}  // namespace pelorix
