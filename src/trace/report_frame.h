#pragma once
// What every trace report shares: its schema version, when it was made, whether its input could
// be traced and the problems met on the way, in the order met. Each report adds its own keys and
// chooses where these go.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace qm::trace {

inline constexpr std::uint32_t kTraceSchemaVersion = 1;

// A problem met while tracing. The page is context that some reports add between the code and
// the message.
struct TraceWarning {
    std::string code;  // upper snake case
    std::optional<std::uint32_t> page;
    std::string message;

    friend bool operator==(const TraceWarning&, const TraceWarning&) = default;
};

// Whole milliseconds since the Unix epoch; a clock reading before the epoch is 0.
[[nodiscard]] std::uint64_t unix_ms(std::chrono::system_clock::time_point when) noexcept;
[[nodiscard]] std::uint64_t unix_ms_now() noexcept;

}  // namespace qm::trace
