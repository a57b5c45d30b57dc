#include "Pelorix/app/SoftwareUpdaterAdapter.h"

#include <string>

namespace pelorix {

namespace {

class UnavailableSoftwareUpdater final : public SoftwareUpdating {
public:
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
    void setChannel(UpdateChannel) override {}
};

}  // namespace

std::unique_ptr<SoftwareUpdating> makeUnavailableSoftwareUpdater() {
    return std::make_unique<UnavailableSoftwareUpdater>();
}

std::set<std::string> ChannelDelegate::allowedChannelsForUpdater() const {
    if (channel_ == UpdateChannel::beta) return {std::string(rawValue(UpdateChannel::beta))};
    return {};
}

FrameworkSoftwareUpdater::FrameworkSoftwareUpdater(std::unique_ptr<UpdaterController> controller,
                                                   std::shared_ptr<ChannelDelegate> channelDelegate)
    : controller_(std::move(controller)), channelDelegate_(std::move(channelDelegate)) {}

}  // namespace pelorix
