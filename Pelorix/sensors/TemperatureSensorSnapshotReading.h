#pragma once

#include <mutex>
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

// The raw temperatures and fans of the machine, one snapshot per sample. The sampler holds
// lock() around a read and around the session reset at the end of its run.
class TemperatureSensorSnapshotReading {
public:
    virtual ~TemperatureSensorSnapshotReading() = default;
    virtual std::mutex& lock() = 0;
    // Throws TemperatureSourceError.
    virtual TemperatureSensorSnapshot readSnapshot() = 0;
    virtual void resetSession() = 0;
};

}  // namespace pelorix
