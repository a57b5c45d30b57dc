#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelorix {

// The error a snapshot reader throws: one case of the reader's own enumeration, plus the
// return code (errno) of the system call when a call caused it. Each reader instantiates it
// with its enumeration, so the sampler can catch one reader's failures by type.
//
// The enumeration must provide `std::string_view describe(Kind)` next to it (found by ADL),
// so that what() says which case it is.
template <typename Kind>
class ReaderError : public std::runtime_error {
public:
    explicit ReaderError(Kind kind, std::int32_t code = 0)
        : std::runtime_error(message(kind, code)), kind_(kind), code_(code) {}

    Kind kind() const { return kind_; }
    // The system call's return code; 0 when no call caused the error.
    std::int32_t code() const { return code_; }

    friend bool operator==(const ReaderError& a, const ReaderError& b) {
        return a.kind_ == b.kind_ && a.code_ == b.code_;
    }

private:
    static std::string message(Kind kind, std::int32_t code) {
        std::string text(describe(kind));
        if (code != 0) {
            text += " (code ";
            text += std::to_string(code);
            text += ")";
        }
        return text;
    }

    Kind kind_;
    std::int32_t code_;
};

}  // namespace pelorix
