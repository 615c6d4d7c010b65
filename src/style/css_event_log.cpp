#include "style/css_event_log.h"

#include <string>

#include "css/scanner.h"
#include "trace/json_line.h"

namespace qm::style {

namespace {

std::string parse_error_line(const css::CssSyntaxError& error, bool recovered) {
    return trace::JsonLine("css.parse_error")
        .boolean("recovered", recovered)
        .text("message", error.message)
        .number("offset", error.offset)
        .finish();
}

}  // namespace

void EventLogCssSink::add_count(std::string_view key, std::uint64_t amount) { log_.add_count(key, amount); }

void EventLogCssSink::stylesheet_rejected(const css::CssSyntaxError& error) {
    log_.add_count("css.stylesheets_rejected", 1);
    log_.write_line(parse_error_line(error, false));
}

void EventLogCssSink::syntax_error_recovered(const css::CssSyntaxError& error) {
    log_.add_count("css.syntax_errors_recovered", 1);
    log_.write_line(parse_error_line(error, true));
}

void EventLogCssSink::font_source_failed(std::string_view source, std::string_view message) {
    log_.add_count("css.font_face.sources_failed", 1);
    log_.write_line(
        trace::JsonLine("css.font_face.source_failed").text("source", source).text("message", message).finish());
}

}  // namespace qm::style
