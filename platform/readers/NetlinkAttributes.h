#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace pelorix::platform {

// Reads a value of type T at `offset`; the caller has checked the bounds. memcpy, because
// nothing in a received buffer is guaranteed to be aligned for T.
template <typename T>
T loadUnaligned(std::span<const std::uint8_t> bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Hands each attribute of a netlink area to `each(type, payload)`, in order. Route and generic
// netlink attributes share one layout: a 16-bit length that counts the 4-byte header, a 16-bit
// type whose two top bits are flags, and the payload padded to 4 bytes. False, after the
// attributes before it, at an attribute whose length is below its own header or runs past the
// area; fewer than 4 trailing bytes are ignored.
template <typename Each>
bool forEachNetlinkAttribute(std::span<const std::uint8_t> area, Each&& each) {
    constexpr std::size_t header = 4;
    constexpr std::uint16_t typeMask = 0x3FFF;  // without the nested and byte-order flags
    std::size_t offset = 0;
    while (area.size() - offset >= header) {
        const auto length = loadUnaligned<std::uint16_t>(area, offset);
        const auto type = static_cast<std::uint16_t>(loadUnaligned<std::uint16_t>(area, offset + 2) & typeMask);
        if (length < header || length > area.size() - offset) return false;
        each(type, area.subspan(offset + header, length - header));
        offset += std::min((std::size_t{length} + 3) & ~std::size_t{3}, area.size() - offset);
    }
    return true;
}

}  // namespace pelorix::platform
