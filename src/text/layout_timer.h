#pragma once
// Layout spans through the thread's performance context: callers note a start only when the
// context holds a log, and finish_layout_timer writes the span when one was noted.

#include <chrono>
#include <optional>
#include <string_view>

namespace qm::text {

using LayoutTimerStart = std::optional<std::chrono::steady_clock::time_point>;

// Now, when the thread's performance context holds a log; otherwise nothing.
[[nodiscard]] LayoutTimerStart start_layout_timer();
// Writes a "perf.span" of the milliseconds since start; nothing without a start.
void finish_layout_timer(std::string_view name, LayoutTimerStart start);

}  // namespace qm::text
