#include "text/layout_timer.h"

#include "trace/event_log.h"

namespace qm::text {

LayoutTimerStart start_layout_timer() {
    if (trace::PerfContext::current() == nullptr) return std::nullopt;
    return std::chrono::steady_clock::now();
}

void finish_layout_timer(std::string_view name, LayoutTimerStart start) {
    if (!start) return;
    const auto elapsed = std::chrono::steady_clock::now() - *start;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
    const double ms = (static_cast<double>(seconds.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
    trace::PerfContext::log_span(name, ms);
}

}  // namespace qm::text
