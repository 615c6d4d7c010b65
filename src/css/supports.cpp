#include "css/supports.h"

#include "css/scanner.h"
#include "css/selector_parser.h"

namespace qm::css {

bool SupportsTests::supports_selector(std::string_view selector_text) const {
    return css::supports_selector(selector_text);
}

ConditionOutcome evaluate_supports_condition(std::string_view text, std::uint32_t depth, const SupportsTests& tests) {
    using enum ConditionOutcome;
    if (depth > kMaxConditionDepth) return Unsupported;
    text = trim_white_space(text);
    if (text.empty()) return Unsupported;

    const auto ors = split_top_level_keyword(text, "or");
    if (!ors) return Unsupported;
    if (ors->size() >= 2) {
        bool any = false;
        for (const auto piece : *ors) {
            const ConditionOutcome r = evaluate_supports_condition(piece, depth + 1, tests);
            if (r == Unsupported) return Unsupported;
            any = any || r == True;
        }
        return any ? True : False;
    }
    const auto ands = split_top_level_keyword(text, "and");
    if (!ands) return Unsupported;
    if (ands->size() >= 2) {
        for (const auto piece : *ands) {
            const ConditionOutcome r = evaluate_supports_condition(piece, depth + 1, tests);
            if (r != True) return r;
        }
        return True;
    }

    const std::string_view term = trim_unicode_start(text);
    if (keyword_at(term, 0, "not")) {
        const ConditionOutcome r = evaluate_supports_condition(term.substr(3), depth + 1, tests);
        if (r == Unsupported) return Unsupported;
        return r == True ? False : True;
    }
    if (const auto arg = function_arguments(term, "selector"))
        return tests.supports_selector(trim_white_space(*arg)) ? True : False;
    const auto inner_raw = strip_outer_parentheses(term);
    if (!inner_raw) return Unsupported;
    const std::string_view inner = trim_white_space(*inner_raw);
    for (const std::string_view keyword : {std::string_view("and"), std::string_view("or")}) {
        const ConditionOutcome has = has_top_level_keyword(inner, keyword);
        if (has == Unsupported) return Unsupported;
        if (has == True) return evaluate_supports_condition(inner, depth + 1, tests);
    }
    if (starts_with_not_keyword(inner) || strip_outer_parentheses(inner) ||
        function_arguments(inner, "selector")) {
        return evaluate_supports_condition(inner, depth + 1, tests);
    }
    const TopLevelColon colon = find_top_level_colon(inner);
    if (colon.kind != TopLevelColon::Kind::Found) return Unsupported;
    const std::string_view name = trim_white_space(inner.substr(0, colon.pos));
    const std::string_view value = trim_white_space(inner.substr(colon.pos + 1));
    if (name.empty() || value.empty()) return Unsupported;
    return tests.supports_declaration(name, value) ? True : False;
}

}  // namespace qm::css
