#pragma once

#include <memory>
#include <set>
#include <string>

#include "Pelorix/preferences/SoftwareUpdating.h"

namespace pelorix {

// The updater delegate: answers which channels the updater may offer besides the default
// (release) one, from the channel of the moment it is asked.
class ChannelDelegate {
public:
    explicit ChannelDelegate(UpdateChannel channel) : channel_(channel) {}

    std::set<std::string> allowedChannelsForUpdater() const;
    void setChannel(UpdateChannel channel) { channel_ = channel; }

private:
    UpdateChannel channel_;
};

// The updater itself: owns the check and whatever it shows the user.
class UpdaterController {
public:
    virtual ~UpdaterController() = default;

    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
};

// The adapter the application uses, over an updater controller and its channel delegate.
class FrameworkSoftwareUpdater final : public SoftwareUpdating {
public:
    FrameworkSoftwareUpdater(std::unique_ptr<UpdaterController> controller,
                             std::shared_ptr<ChannelDelegate> channelDelegate);

    bool canCheckForUpdates() const override { return controller_->canCheckForUpdates(); }
    void checkForUpdates() override { controller_->checkForUpdates(); }
    void setChannel(UpdateChannel channel) override { channelDelegate_->setChannel(channel); }

private:
    std::unique_ptr<UpdaterController> controller_;
    std::shared_ptr<ChannelDelegate> channelDelegate_;
};

}  // namespace pelorix
