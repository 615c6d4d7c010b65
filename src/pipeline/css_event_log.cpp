#include "pipeline/css_event_log.h"

#include <string>

#include "css/scanner.h"

namespace qm::pipeline {

void CssEventLog::add_count(std::string_view key, std::uint64_t amount) { log_->add_count(key, amount); }

void CssEventLog::stylesheet_rejected(const css::CssSyntaxError& error) {
    write_error(error, false, "css.stylesheet_rejected");
}

void CssEventLog::syntax_error_recovered(const css::CssSyntaxError& error) {
    write_error(error, true, "css.syntax_error_recovered");
}

void CssEventLog::write_error(const css::CssSyntaxError& error, bool recovered, std::string_view counter) {
    std::string line = R"({"type":"css.syntax_error","recovered":)";
    line += recovered ? "true" : "false";
    line += R"(,"offset":)";
    line += std::to_string(error.offset);
    line += R"(,"message":")";
    line += trace::escape_json_string(error.message);
    line += "\"}";
    log_->write_line(line);
    log_->add_count(counter, 1);
}

std::unique_ptr<CssEventLog> css_event_log_for(const std::shared_ptr<trace::EventLog>& jit_log) {
    if (!jit_log) return nullptr;
    return std::make_unique<CssEventLog>(jit_log);
}

}  // namespace qm::pipeline
