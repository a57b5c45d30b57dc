#include "Pelorix/app/SoftwareUpdaterAdapter.h"

#include <string>

namespace pelorix {

std::set<std::string> ChannelDelegate::allowedChannelsForUpdater() const {
    if (channel_ == UpdateChannel::beta) return {std::string(rawValue(UpdateChannel::beta))};
    return {};
}

FrameworkSoftwareUpdater::FrameworkSoftwareUpdater(std::unique_ptr<UpdaterController> controller,
                                                   std::shared_ptr<ChannelDelegate> channelDelegate)
    : controller_(std::move(controller)), channelDelegate_(std::move(channelDelegate)) {}

}  // namespace pelorix
