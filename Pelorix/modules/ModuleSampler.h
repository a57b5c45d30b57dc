#pragma once

#include <chrono>
#include <concepts>

#include "platform/Clock.h"

namespace pelorix {

// A module's measuring code, as a value type: the sampling engine copies it into its background
// run, so a sampler shares no mutable state with the main thread except through the objects it
// refers to.
//   S::State                 the state it produces
//   S::interval()            the wait after each published sample before the next one
//   S::placeholderState()    the state published before sampling starts (collecting)
//   s.prepare()              once at the start of each run, before the first sample
//   s.sample() -> State      one measurement; never fails: readers' errors become states
//   s.finish()               once when a prepared run ends, for any reason
template <typename S>
concept ModuleSampler = std::copyable<S> && requires(S& sampler) {
    typename S::State;
    { S::interval() } -> std::convertible_to<platform::ContinuousDuration>;
    { S::placeholderState() } -> std::same_as<typename S::State>;
    sampler.prepare();
    { sampler.sample() } -> std::same_as<typename S::State>;
    sampler.finish();
};

}  // namespace pelorix
