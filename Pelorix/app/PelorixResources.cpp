#include "Pelorix/app/PelorixResources.h"

#include "Pelorix/app/PelorixBuildSettings.h"
#include "platform/BundleInfo.h"

namespace pelorix {

// Every key the build configured, plus the icon, which ships as a resource of the program.
const PropertyList& PelorixResources::propertyList() {
    static const PropertyList list = [] {
        PropertyList built{{"CFBundleIconName", std::string("AppIcon")}};
        const auto& bundle = platform::BuiltInBundleInfo::main();
        for (const auto& key : bundle.keys()) {
            if (auto value = bundle.value(key)) built[key] = std::move(*value);
        }
        return built;
    }();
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
