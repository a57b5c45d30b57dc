// The public-IP echo service's answer as the network module reads it.
#include "Pelorix/network/PublicNetworkStatus.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelorix;
    if (auto address = publicIPAddressFromEchoBody(fuzz::textOf(data, size))) {
        fuzz::require(!address->empty() && address->size() <= 45, "an address is as long as an IP address can be");
    }
    return 0;
}
