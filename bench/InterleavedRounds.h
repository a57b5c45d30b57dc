#pragma once

// Compares a candidate with its floor on a machine that other work shares: the two run in
// alternating rounds, so a burst of load hits both alike, and each reports the median CPU
// time of this thread per iteration over the rounds (CPU time, not wall time, so time spent
// waiting for a busy core does not count). Prints one line per pair with the ratio.

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <functional>
#include <string>
#include <vector>

namespace pelorix::bench {

inline double threadCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Comparison {
    double candidateSeconds = 0;  // per iteration, median over the rounds
    double floorSeconds = 0;
    double ratio() const { return floorSeconds > 0 ? candidateSeconds / floorSeconds : 0; }
};

// Runs `iterations` of each, alternating, for `rounds` rounds after one warm-up round.
inline Comparison compareInRounds(const std::function<void()>& candidate, const std::function<void()>& floor,
                                  int rounds, int iterations) {
    auto timed = [iterations](const std::function<void()>& work) {
        const double start = threadCPUSeconds();
        for (int i = 0; i < iterations; ++i) work();
        return (threadCPUSeconds() - start) / iterations;
    };
    timed(candidate);
    timed(floor);
    std::vector<double> candidateTimes;
    std::vector<double> floorTimes;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so neither always runs on a cache the other warmed.
        if (round % 2 == 0) {
            candidateTimes.push_back(timed(candidate));
            floorTimes.push_back(timed(floor));
        } else {
            floorTimes.push_back(timed(floor));
            candidateTimes.push_back(timed(candidate));
        }
    }
    return {median(candidateTimes), median(floorTimes)};
}

// A number with a fixed count of decimals, the same in every locale.
inline std::string fixed(double value, int decimals) {
    char text[64];
    auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

inline void report(const std::string& name, const Comparison& comparison, double target) {
    std::cout << name << ": " << fixed(comparison.candidateSeconds * 1e6, 1) << " us, floor "
              << fixed(comparison.floorSeconds * 1e6, 1) << " us, ratio " << fixed(comparison.ratio(), 2)
              << "x (target at most " << fixed(target, 2) << "x: " << (comparison.ratio() <= target ? "met" : "NOT met")
              << ")\n";
}

// How loaded the machine is while it measures, from /proc/loadavg.
inline std::string loadAverages() {
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    if (!file) return "unknown";
    char text[128] = {};
    const auto length = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    std::string averages(text, length);
    return averages.substr(0, averages.find(' ', averages.find(' ', averages.find(' ') + 1) + 1));
}

}  // namespace pelorix::bench
