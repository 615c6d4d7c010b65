#pragma once
// What the CSS readers report to the render's event log. The pipeline passes its log in
// through this interface; a missing sink is never an error.

#include <cstdint>
#include <string_view>

namespace qm::css {

struct CssSyntaxError;

class CssEventSink {
public:
    virtual ~CssEventSink() = default;
    // Adds `amount` to the named counter ("css.media.matched" and the like).
    virtual void add_count(std::string_view key, std::uint64_t amount) = 0;
    // A stylesheet that the rule-list parser rejected as a whole.
    virtual void stylesheet_rejected(const CssSyntaxError& error) = 0;
    // An error the rule-list parser recovered from: the rules around it were kept.
    virtual void syntax_error_recovered(const CssSyntaxError& error) = 0;
    // A url() source of an @font-face rule that could not be loaded (`source` as it may be
    // shown: a data URI without its payload); the rule falls back to its other sources.
    virtual void font_source_failed(std::string_view source, std::string_view message) {
        (void)source;
        (void)message;
    }
};

}  // namespace qm::css
