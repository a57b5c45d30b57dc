#include "tools/nettop/NettopCSV.h"

#include <charconv>

#include "Pelorix/readers/UTF8Text.h"

namespace pelorix::nettop {

namespace {

void appendNumber(std::string& out, std::uint64_t value) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

}  // namespace

std::string nettopRowLine(const ProcessTrafficRow& row) {
    std::string name = repairedUTF8(row.name);
    if (name.empty()) return {};
    bool needsQuotes = false;
    for (auto& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
        if (c == ',' || c == '"') needsQuotes = true;
    }
    std::string field = name + "." + std::to_string(row.processIdentifier);
    std::string line;
    if (needsQuotes) {
        line.push_back('"');
        for (char c : field) {
            if (c == '"') line.push_back('"');
            line.push_back(c);
        }
        line.push_back('"');
    } else {
        line = std::move(field);
    }
    line.push_back(',');
    appendNumber(line, row.bytesIn);
    line.push_back(',');
    appendNumber(line, row.bytesOut);
    line.append(",\n");
    return line;
}

}  // namespace pelorix::nettop
