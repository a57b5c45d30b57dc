#pragma once

#include <optional>
#include <string_view>

namespace pelorix {

// Which builds the software updater offers: releases only, or betas as well.
enum class UpdateChannel { release, beta };

constexpr std::string_view rawValue(UpdateChannel channel) {
    return channel == UpdateChannel::beta ? "beta" : "release";
}

constexpr std::optional<UpdateChannel> updateChannelFromRaw(std::string_view raw) {
    if (raw == "release") return UpdateChannel::release;
    if (raw == "beta") return UpdateChannel::beta;
    return std::nullopt;
}

}  // namespace pelorix
