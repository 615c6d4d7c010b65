#pragma once
// What every trace report shares: its schema version, when it was made, whether its input could
// be traced and the problems met on the way, in the order met. Each report adds its own keys and
// chooses where these go.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The keys common to the reports. `origin` is the traced file's path as the caller gave it, or
// for render-time traces where the evidence comes from; the report decides which key names it.
struct TraceFrame {
    std::string_view schema;
    bool seed_only = true;
    std::string origin;
    std::string_view extractor;
    std::uint64_t generated_at_unix_ms = 0;
    bool ok = true;
    std::vector<TraceWarning> warnings;
};

// Whole milliseconds since the Unix epoch; a clock reading before the epoch is 0.
[[nodiscard]] std::uint64_t unix_ms(std::chrono::system_clock::time_point when) noexcept;
[[nodiscard]] std::uint64_t unix_ms_now() noexcept;

// {"code", "page" when present, "message"} as one JSON object.
[[nodiscard]] std::string trace_warning_json(const TraceWarning& warning);
// The warnings as a JSON array, in order.
[[nodiscard]] std::string trace_warnings_json(std::span<const TraceWarning> warnings);

}  // namespace qm::trace
