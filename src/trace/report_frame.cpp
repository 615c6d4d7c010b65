#include "trace/report_frame.h"

namespace qm::trace {

std::uint64_t unix_ms(std::chrono::system_clock::time_point when) noexcept {
    const auto since_epoch = when.time_since_epoch();
    if (since_epoch.count() < 0) return 0;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    const auto sub_second = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
    return static_cast<std::uint64_t>(seconds.count()) * 1000U +
           static_cast<std::uint64_t>(sub_second.count()) / 1'000'000U;
}

std::uint64_t unix_ms_now() noexcept { return unix_ms(std::chrono::system_clock::now()); }

}  // namespace qm::trace
