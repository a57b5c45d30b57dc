#include "Pelorix/app/PelorixResources.h"

#include "Pelorix/app/PelorixBuildSettings.h"

namespace pelorix {

const PropertyList& PelorixResources::propertyList() {
    static const PropertyList list = {
        {"CFBundleDisplayName", std::string(PELORIX_DISPLAY_NAME)},
        {"CFBundleIconName", std::string("AppIcon")},
        {"CFBundleShortVersionString", std::string(PELORIX_MARKETING_VERSION)},
        {"CFBundleVersion", std::string(PELORIX_BUILD_NUMBER)},
        {"NSHumanReadableCopyright", std::string(PELORIX_COPYRIGHT)},
        {"PelorixUpdateFeedURL", std::string(PELORIX_UPDATE_FEED_URL)},
    };
    return list;
}

const PelorixLinks& PelorixResources::links() {
    static const PelorixLinks links{
        .feedbackAddress = PELORIX_FEEDBACK_ADDRESS,
        .blogURL = PELORIX_BLOG_URL,
        .socialHandle = PELORIX_SOCIAL_HANDLE,
        .socialURL = PELORIX_SOCIAL_URL,
        .socialAccessibilityLabel = std::string("Pelorix on social media: ") + PELORIX_SOCIAL_HANDLE,
        .channelName = PELORIX_CHANNEL_NAME,
        .channelURL = PELORIX_CHANNEL_URL,
        .channelAccessibilityLabel = std::string("Pelorix community channel: ") + PELORIX_CHANNEL_NAME,
    };
    return links;
}

}  // namespace pelorix
