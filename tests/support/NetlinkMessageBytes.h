#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace pelorix::testing {

// Builds netlink datagrams byte by byte for the parsers' tests, including damaged ones.
using NetlinkBytes = std::vector<std::uint8_t>;

template <typename T>
void appendValue(NetlinkBytes& bytes, const T& value) {
    const auto at = bytes.size();
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

inline void padTo4(NetlinkBytes& bytes) { bytes.resize((bytes.size() + 3) & ~std::size_t{3}); }

// One attribute (route and generic netlink share the layout), padded to 4 bytes.
inline void appendAttribute(NetlinkBytes& bytes, std::uint16_t type, const void* data, std::size_t size) {
    appendValue(bytes, static_cast<std::uint16_t>(4 + size));
    appendValue(bytes, type);
    const auto at = bytes.size();
    bytes.resize(at + size);
    if (size > 0) std::memcpy(bytes.data() + at, data, size);
    padTo4(bytes);
}

// Finishes a message started at `start` by writing its length into its header.
inline void closeMessage(NetlinkBytes& bytes, std::size_t start) {
    const auto length = static_cast<std::uint32_t>(bytes.size() - start);
    std::memcpy(bytes.data() + start, &length, sizeof(length));
}

}  // namespace pelorix::testing
