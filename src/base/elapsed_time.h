#pragma once
// Timings for the event logs: milliseconds of the steady clock.

#include <chrono>

namespace qm {

using SteadyClock = std::chrono::steady_clock;

inline double ms_since(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

}  // namespace qm
