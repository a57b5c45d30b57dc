// One nl80211 message as the Wi-Fi client reads it: as an interface of a dump, as the station it
// is associated with, and as an event naming its command.
#include "platform/readers/Nl80211ReplyParser.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    const std::span bytes(data, size);
    const auto command = platform::nl80211Command(bytes);
    if (const auto interface = platform::parseNl80211Interface(bytes)) {
        fuzz::require(command.has_value(), "a message read as an interface has a command");
        fuzz::require(interface->name.find('\0') == std::string::npos, "a name ends at its NUL");
        fuzz::require(interface->name.size() + interface->networkName.value_or("").size() < size,
                      "names come from the message's own bytes");
    }
    if (platform::parseNl80211Station(bytes)) fuzz::require(command.has_value(), "a station's message is framed");
    return 0;
}
