#pragma once
// The grammar that @supports, media and container conditions share, read straight from the
// prelude text: "or" binds more loosely than "and", "not" negates one term, and a term is a
// parenthesised condition or a leaf that the condition's own language reads (CSS Conditional
// Rules 3 §2.1, Media Queries 4 §3).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "css/condition_text.h"
#include "css/scanner.h"

namespace qm::css {

// Reads one condition with what its language says, in this shape:
//   Result invalid() const;                                  malformed or nested too deep
//   Result any_of(std::span<const std::string_view>, read) const;   "or" pieces
//   Result all_of(std::span<const std::string_view>, read) const;   "and" pieces
//     (read(piece) reads one piece a level deeper, when the language asks for it)
//   Result negated(Result) const;                            "not" and its term
//   std::optional<Result> call_form(std::string_view term) const;   a leaf such as selector(…)
//   Result unparenthesised(std::string_view term) const;     a term without parentheses
//   bool nested_call_form(std::string_view inner) const;     a parenthesised call read again
//   Result feature(std::string_view inner) const;            the test inside one pair of parentheses
template <class Language>
auto read_condition(std::string_view text, std::uint32_t depth, const Language& language)
    -> decltype(language.invalid()) {
    if (depth > kMaxConditionDepth) return language.invalid();
    text = trim_white_space(text);
    if (text.empty()) return language.invalid();
    const auto deeper = [&](std::string_view piece) { return read_condition(piece, depth + 1, language); };

    const auto ors = split_top_level_keyword(text, "or");
    if (!ors) return language.invalid();
    if (ors->size() >= 2) return language.any_of(*ors, deeper);
    const auto ands = split_top_level_keyword(text, "and");
    if (!ands) return language.invalid();
    if (ands->size() >= 2) return language.all_of(*ands, deeper);

    const std::string_view term = trim_unicode_start(text);
    if (keyword_at(term, 0, "not")) return language.negated(deeper(term.substr(3)));
    if (auto leaf = language.call_form(term)) return std::move(*leaf);
    const std::optional<std::string_view> inner_raw = strip_outer_parentheses(term);
    if (!inner_raw) return language.unparenthesised(term);
    const std::string_view inner = trim_white_space(*inner_raw);
    for (const std::string_view keyword : {std::string_view("and"), std::string_view("or")}) {
        const ConditionOutcome has = has_top_level_keyword(inner, keyword);
        if (has == ConditionOutcome::Unsupported) return language.invalid();
        if (has == ConditionOutcome::True) return deeper(inner);
    }
    if (starts_with_not_keyword(inner) || strip_outer_parentheses(inner) || language.nested_call_form(inner))
        return deeper(inner);
    return language.feature(inner);
}

// "and" over evaluated pieces, in order: the first piece that is not true decides.
template <class Read>
ConditionOutcome all_true(std::span<const std::string_view> pieces, const Read& read) {
    for (const std::string_view piece : pieces) {
        const ConditionOutcome r = read(piece);
        if (r != ConditionOutcome::True) return r;
    }
    return ConditionOutcome::True;
}

// "not" over an evaluated term: unsupported stays unsupported.
inline ConditionOutcome negate_outcome(ConditionOutcome r) {
    if (r == ConditionOutcome::Unsupported) return r;
    return r == ConditionOutcome::True ? ConditionOutcome::False : ConditionOutcome::True;
}

}  // namespace qm::css
