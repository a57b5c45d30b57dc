#pragma once

#include <string>

#include "Pelorix/app/AboutInfo.h"

namespace pelorix {

// The product's own addresses, set when the build is configured (they are product settings,
// not facts of the code): the feedback mailbox and the three links of the About page.
struct PelorixLinks {
    std::string feedbackAddress;
    std::string blogURL;
    std::string socialHandle;
    std::string socialURL;
    std::string socialAccessibilityLabel;
    std::string channelName;
    std::string channelURL;
    std::string channelAccessibilityLabel;
};

// The application's bundle: its property list and the product links, from the build's
// configuration.
struct PelorixResources {
    static const PropertyList& propertyList();
    static const PelorixLinks& links();
};

}  // namespace pelorix
