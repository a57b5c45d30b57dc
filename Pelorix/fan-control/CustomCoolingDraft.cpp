#include "Pelorix/fan-control/CustomCoolingDraft.h"

#include <charconv>

#include "Pelorix/fan-control/FanControlText.h"

namespace pelorix {

std::optional<std::int64_t> CustomFanDraft::rpmValue() const {
    auto text = trimmedWhitespace(rpm);
    if (text.empty()) return std::nullopt;
    // One sign at most, then digits. from_chars takes a minus sign but not a plus sign, so a plus
    // sign is dropped before it reads.
    bool signed_ = text.front() == '+' || text.front() == '-';
    std::string_view digits = signed_ ? text.substr(1) : text;
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace pelorix
