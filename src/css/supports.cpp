#include "css/supports.h"

#include "css/condition_grammar.h"
#include "css/scanner.h"
#include "css/selector_parser.h"

namespace qm::css {

bool SupportsTests::supports_selector(std::string_view selector_text) const {
    return css::supports_selector(selector_text);
}

namespace {

// An @supports condition: a leaf is a declaration test "(name: value)" or selector(…); any
// unsupported piece makes "or" unsupported.
struct SupportsLanguage {
    const SupportsTests& tests;

    ConditionOutcome invalid() const { return ConditionOutcome::Unsupported; }

    template <class Read>
    ConditionOutcome any_of(std::span<const std::string_view> pieces, const Read& read) const {
        bool any = false;
        for (const std::string_view piece : pieces) {
            const ConditionOutcome r = read(piece);
            if (r == ConditionOutcome::Unsupported) return r;
            any = any || r == ConditionOutcome::True;
        }
        return any ? ConditionOutcome::True : ConditionOutcome::False;
    }

    template <class Read>
    ConditionOutcome all_of(std::span<const std::string_view> pieces, const Read& read) const {
        return all_true(pieces, read);
    }

    ConditionOutcome negated(ConditionOutcome r) const { return negate_outcome(r); }

    std::optional<ConditionOutcome> call_form(std::string_view term) const {
        const auto arg = function_arguments(term, "selector");
        if (!arg) return std::nullopt;
        return tests.supports_selector(trim_white_space(*arg)) ? ConditionOutcome::True : ConditionOutcome::False;
    }

    ConditionOutcome unparenthesised(std::string_view) const { return ConditionOutcome::Unsupported; }

    bool nested_call_form(std::string_view inner) const { return function_arguments(inner, "selector").has_value(); }

    ConditionOutcome feature(std::string_view inner) const {
        const TopLevelColon colon = find_top_level_colon(inner);
        if (colon.kind != TopLevelColon::Kind::Found) return ConditionOutcome::Unsupported;
        const std::string_view name = trim_white_space(inner.substr(0, colon.pos));
        const std::string_view value = trim_white_space(inner.substr(colon.pos + 1));
        if (name.empty() || value.empty()) return ConditionOutcome::Unsupported;
        return tests.supports_declaration(name, value) ? ConditionOutcome::True : ConditionOutcome::False;
    }
};

}  // namespace

ConditionOutcome evaluate_supports_condition(std::string_view text, std::uint32_t depth, const SupportsTests& tests) {
    return read_condition(text, depth, SupportsLanguage{tests});
}

}  // namespace qm::css
