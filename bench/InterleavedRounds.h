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

// Runs `iterations` of each subject in turn, for `rounds` rounds after one warm-up round, and
// returns each one's median seconds per iteration. The order turns by one every round, so that
// no subject always runs first or always on a cache another one warmed.
inline std::vector<double> medianSecondsInRounds(const std::vector<std::function<void()>>& subjects, int rounds,
                                                 int iterations) {
    auto timed = [iterations](const std::function<void()>& work) {
        const double start = threadCPUSeconds();
        for (int i = 0; i < iterations; ++i) work();
        return (threadCPUSeconds() - start) / iterations;
    };
    for (const auto& subject : subjects) timed(subject);
    std::vector<std::vector<double>> times(subjects.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < subjects.size(); ++turn) {
            const std::size_t subject = (turn + static_cast<std::size_t>(round)) % subjects.size();
            times[subject].push_back(timed(subjects[subject]));
        }
    }
    std::vector<double> medians;
    for (auto& subjectTimes : times) medians.push_back(median(std::move(subjectTimes)));
    return medians;
}

// A candidate beside its floor, alternating round after round.
inline Comparison compareInRounds(const std::function<void()>& candidate, const std::function<void()>& floor,
                                  int rounds, int iterations) {
    const auto medians = medianSecondsInRounds({candidate, floor}, rounds, iterations);
    return {medians[0], medians[1]};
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
