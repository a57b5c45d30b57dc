#pragma once

#include <mutex>
#include <optional>
#include <stdexcept>

#include "Pelorix/sensors/TemperatureSensorSnapshot.h"

namespace pelorix {

// Why a temperature source gave no snapshot.
class TemperatureSourceError : public std::runtime_error {
public:
    enum class Kind {
        unsupported,  // the machine has no temperature or fan source at all
        unreadable,   // the source exists but could not be read
    };
    TemperatureSourceError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A snapshot, or the error that took its place.
struct TemperatureSensorSnapshotResult {
    std::optional<TemperatureSensorSnapshot> snapshot;
    std::optional<TemperatureSourceError> error;  // set exactly when snapshot is not
};

// The raw temperatures and fans of the machine, one snapshot per sample. The sampler holds
// lock() around a read and around the session reset at the end of its run.
class TemperatureSensorSnapshotReading {
public:
    virtual ~TemperatureSensorSnapshotReading() = default;
    virtual std::mutex& lock() = 0;
    // Throws TemperatureSourceError.
    virtual TemperatureSensorSnapshot readSnapshot() = 0;
    // The same reading with TemperatureSourceError as a value (other exceptions pass through):
    // a machine without any source answers so every tick, and should not pay for a throw each time.
    virtual TemperatureSensorSnapshotResult tryReadSnapshot() {
        try {
            return {readSnapshot(), std::nullopt};
        } catch (const TemperatureSourceError& error) {
            return {std::nullopt, error};
        }
    }
    virtual void resetSession() = 0;
};

}  // namespace pelorix
