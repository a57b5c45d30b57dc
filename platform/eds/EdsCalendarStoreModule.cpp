/*
 * Wraps the shared module's plain entry as a loader for LazyCalendarStore: the loader resolves the
 * entry or answers with the error text, and the maker it returns calls the entry.
 */
#include "platform/eds/EdsCalendarStoreModule.h"

#include "platform/SharedModule.h"

namespace pelorix::platform {

LazyCalendarStore::Loader edsCalendarStoreLoader() {
    return []() -> std::variant<LazyCalendarStore::Maker, std::string> {
        auto entry = loadModuleEntry<EdsModuleEntry>(edsModuleName, edsModuleEntry);
        if (const auto* error = std::get_if<SharedModuleError>(&entry)) return error->description();
        return [make = std::get<EdsModuleEntry*>(entry)] {
            std::shared_ptr<CalendarStore> store;
            // The entry returns void, so the new store comes back through this pointer.
            make(&store);
            return store;
        };
    };
}

}  // namespace pelorix::platform
