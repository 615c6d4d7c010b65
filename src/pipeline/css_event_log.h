#pragma once
// The CSS readers' events written to a render's JIT event log: counters go to the log's
// counters, syntax errors become "css.syntax_error" lines with a counter beside them, so a
// stylesheet that was dropped in part or whole is visible after the render.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "css/event_sink.h"
#include "trace/event_log.h"

namespace qm::pipeline {

class CssEventLog final : public css::CssEventSink {
public:
    explicit CssEventLog(std::shared_ptr<trace::EventLog> log) : log_(std::move(log)) {}

    void add_count(std::string_view key, std::uint64_t amount) override;
    // {"type":"css.syntax_error","recovered":false,"offset":N,"message":"..."} and the counter
    // "css.stylesheet_rejected".
    void stylesheet_rejected(const css::CssSyntaxError& error) override;
    // The same line with "recovered":true and the counter "css.syntax_error_recovered".
    void syntax_error_recovered(const css::CssSyntaxError& error) override;

private:
    void write_error(const css::CssSyntaxError& error, bool recovered, std::string_view counter);

    std::shared_ptr<trace::EventLog> log_;
};

// The sink of a render: none when the engine keeps no JIT log.
[[nodiscard]] std::unique_ptr<CssEventLog> css_event_log_for(const std::shared_ptr<trace::EventLog>& jit_log);

}  // namespace qm::pipeline
