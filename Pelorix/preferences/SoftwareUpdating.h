#pragma once

#include <cstdint>

#include "Pelorix/preferences/UpdateChannel.h"

namespace pelorix {

// What the rest of the program sees of software updates: whether a check may start now, start
// one, and choose the channel. Main thread only.
class SoftwareUpdating {
public:
    virtual ~SoftwareUpdating() = default;

    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
    virtual void setChannel(UpdateChannel channel) = 0;
};

// Records what it is asked; for tests and previews.
class InMemorySoftwareUpdater final : public SoftwareUpdating {
public:
    explicit InMemorySoftwareUpdater(UpdateChannel channel = UpdateChannel::release, bool canCheck = true)
        : channel(channel), canCheck(canCheck) {}

    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checkCount; }
    void setChannel(UpdateChannel newChannel) override { channel = newChannel; }

    std::int64_t checkCount = 0;
    UpdateChannel channel;
    bool canCheck;
};

}  // namespace pelorix
