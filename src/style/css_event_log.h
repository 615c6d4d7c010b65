#pragma once
// The CSS readers' reports written to a render's event log: counters, and one JSON line per
// stylesheet error (recovered or final) and per @font-face source that could not be loaded.

#include "css/event_sink.h"
#include "trace/event_log.h"

namespace qm::style {

class EventLogCssSink final : public css::CssEventSink {
public:
    explicit EventLogCssSink(trace::EventLog& log) : log_(log) {}

    void add_count(std::string_view key, std::uint64_t amount) override;
    // {"type":"css.parse_error","recovered":false,"message":...,"offset":N}
    void stylesheet_rejected(const css::CssSyntaxError& error) override;
    // {"type":"css.parse_error","recovered":true,"message":...,"offset":N}
    void syntax_error_recovered(const css::CssSyntaxError& error) override;
    // {"type":"css.font_face.source_failed","source":...,"message":...}
    void font_source_failed(std::string_view source, std::string_view message) override;

private:
    trace::EventLog& log_;
};

}  // namespace qm::style
