#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "Pelorix/readers/MemorySnapshot.h"
#include "Pelorix/readers/TopProcess.h"
#include "platform/Uuid.h"

namespace pelorix {

// Every breakdown list follows this order.
enum class MemoryBreakdownComponent { app, wired, compressed, cachedFiles };

inline constexpr std::array<MemoryBreakdownComponent, 4> allMemoryBreakdownComponents{
    MemoryBreakdownComponent::app, MemoryBreakdownComponent::wired, MemoryBreakdownComponent::compressed,
    MemoryBreakdownComponent::cachedFiles};

struct MemoryUsageSample {
    std::uint64_t installedMemoryBytes = 0;
    MemoryBreakdown breakdown;
    std::optional<MemorySwapUsage> swap;
    std::optional<MemoryPressureLevel> pressureLevel;
    TopProcessesState topProcesses = TopProcessesState::collecting();
    std::optional<platform::Uuid> processCollectionID;

    // Installed and wired memory present, and neither the used memory (app + wired + compressed,
    // without overflow) nor the cached files above the installed memory.
    bool isValid() const;
    // App + wired + compressed; cached files are not in use. Exact only for a valid sample.
    std::uint64_t usedBytes() const;
    // Used over installed; 0 with nothing installed.
    double usedFraction() const;

    friend bool operator==(const MemoryUsageSample&, const MemoryUsageSample&) = default;
};

class MemoryUsageState {
public:
    using Measurement = MemoryUsageSample;
    enum class Kind { known, collecting, unavailable };

    static MemoryUsageState known(MemoryUsageSample sample) { return MemoryUsageState(Kind::known, std::move(sample)); }
    static MemoryUsageState collecting() { return MemoryUsageState(Kind::collecting); }
    static MemoryUsageState unavailable() { return MemoryUsageState(Kind::unavailable); }

    Kind kind() const { return kind_; }
    // The sample of a known state, valid or not.
    const MemoryUsageSample* sample() const { return kind_ == Kind::known ? &sample_ : nullptr; }
    MemoryUsageSample* mutableSample() { return kind_ == Kind::known ? &sample_ : nullptr; }

    // The sample when it is known and valid: what every consumer shows.
    std::optional<MemoryUsageSample> measurement() const;
    bool isHardwareMissing() const { return false; }
    std::optional<platform::Uuid> processCollectionID() const;
    MemoryUsageState withoutTopProcesses() const;
    // Itself with a usable measurement or while collecting; unavailable otherwise.
    MemoryUsageState validated() const;

    friend bool operator==(const MemoryUsageState&, const MemoryUsageState&) = default;

private:
    explicit MemoryUsageState(Kind kind, MemoryUsageSample sample = {}) : kind_(kind), sample_(std::move(sample)) {}
    Kind kind_;
    MemoryUsageSample sample_;
};

// Turns one memory snapshot and the top processes of the same step into a validated state.
struct MemoryUsageModel {
    MemoryUsageState state(const MemorySnapshot& snapshot, const TopProcessesState& topProcesses) const;
};

}  // namespace pelorix
