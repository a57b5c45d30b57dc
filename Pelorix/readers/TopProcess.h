#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "Pelorix/readers/ProcessIdentity.h"

namespace pelorix {

// What one ranked process uses of the popover's resource.
struct TopProcessMeasurement {
    // CPU seconds per second of elapsed time (1.0 = one full core).
    struct CPU {
        double rate = 0;
        friend bool operator==(const CPU&, const CPU&) = default;
    };
    struct Memory {
        std::uint64_t residentBytes = 0;
        friend bool operator==(const Memory&, const Memory&) = default;
    };
    struct Disk {
        double readBytesPerSecond = 0;
        double writtenBytesPerSecond = 0;
        friend bool operator==(const Disk&, const Disk&) = default;
    };
    struct Network {
        double uploadBytesPerSecond = 0;
        double downloadBytesPerSecond = 0;
        friend bool operator==(const Network&, const Network&) = default;
    };

    std::variant<CPU, Memory, Disk, Network> value;

    friend bool operator==(const TopProcessMeasurement&, const TopProcessMeasurement&) = default;
};

struct TopProcess {
    ProcessIdentity identity;
    // Trimmed of white space and line breaks; never empty in a ranked list.
    std::string name;
    TopProcessMeasurement measurement;

    friend bool operator==(const TopProcess&, const TopProcess&) = default;
};

// The Top Processes block of one popover: a ranked list of up to five processes, or why there
// is none.
struct TopProcessesState {
    struct Known {
        std::vector<TopProcess> processes;
        friend bool operator==(const Known&, const Known&) = default;
    };
    struct Collecting {
        friend bool operator==(const Collecting&, const Collecting&) = default;
    };
    struct Unavailable {
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };

    std::variant<Known, Collecting, Unavailable> value;

    static TopProcessesState known(std::vector<TopProcess> processes) { return {Known{std::move(processes)}}; }
    static TopProcessesState collecting() { return {Collecting{}}; }
    static TopProcessesState unavailable() { return {Unavailable{}}; }

    const std::vector<TopProcess>* knownProcesses() const {
        const auto* known = std::get_if<Known>(&value);
        return known ? &known->processes : nullptr;
    }
    bool isCollecting() const { return std::holds_alternative<Collecting>(value); }
    bool isUnavailable() const { return std::holds_alternative<Unavailable>(value); }

    friend bool operator==(const TopProcessesState&, const TopProcessesState&) = default;
};

}  // namespace pelorix
