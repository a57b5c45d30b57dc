#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace pelorix {

// The user's choice for the disk item: the startup volume's space as a bar, or the current read
// and write rates as two text rows.
enum class DiskMenuBarPresentation { space, activity };

constexpr std::array<DiskMenuBarPresentation, 2> allDiskMenuBarPresentations{DiskMenuBarPresentation::space,
                                                                             DiskMenuBarPresentation::activity};

constexpr std::string_view rawValue(DiskMenuBarPresentation choice) {
    return choice == DiskMenuBarPresentation::activity ? "activity" : "space";
}

// The settings picker's option.
constexpr std::string_view optionLabel(DiskMenuBarPresentation choice) {
    return choice == DiskMenuBarPresentation::activity ? "Activity" : "Space";
}

// The exact word; none for any other text.
std::optional<DiskMenuBarPresentation> diskMenuBarPresentationFromRawValue(std::string_view word);
// Absent or unknown words read as space.
DiskMenuBarPresentation diskMenuBarPresentationFromStoredValue(const std::optional<std::string>& storedValue);

inline DiskMenuBarPresentation defaultMenuBarPresentation(std::type_identity<DiskMenuBarPresentation>) {
    return DiskMenuBarPresentation::space;
}
inline bool showsSymbol(DiskMenuBarPresentation) {
    return false;
}
inline bool showsText(DiskMenuBarPresentation choice) {
    return choice == DiskMenuBarPresentation::activity;
}
inline bool showsBar(DiskMenuBarPresentation choice) {
    return choice == DiskMenuBarPresentation::space;
}
inline bool showsGraph(DiskMenuBarPresentation) {
    return false;
}

}  // namespace pelorix
