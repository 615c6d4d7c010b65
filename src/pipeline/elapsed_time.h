#pragma once
// Stage timings of a render: milliseconds of the steady clock.

#include <chrono>

namespace qm::pipeline {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace qm::pipeline
