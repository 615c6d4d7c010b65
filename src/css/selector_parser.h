#pragma once
// Selector texts to the selector model. No parser here reports an error text: a selector
// either parses or it is absent.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "css/selector.h"

namespace qm::css {

std::optional<CompoundSelector> parse_compound_selector(std::string_view text);
std::optional<RelativeSelector> parse_relative_selector(std::string_view text);
// The compounds of a segment written name(a, b, ...); none when any piece is no compound.
std::optional<std::vector<CompoundSelector>> parse_compound_selector_list(std::string_view text,
                                                                          std::string_view name);
// The trimmed text between the first "(" and a final ")" of a segment written name(...).
std::optional<std::string_view> functional_argument(std::string_view text, std::string_view name);
std::optional<AnB> parse_nth_expression(std::string_view text);
std::optional<AnB> parse_anb(std::string_view text);
// The two sides of "An+B of S".
std::optional<std::pair<std::string_view, std::string_view>> split_nth_of(std::string_view text);

// One selector (no top-level commas expected) split at its combinators.
std::optional<ComplexSelector> parse_complex_selector(std::string_view text);
// A rule's selector text split at top-level commas; empty when any piece (a blank one
// included) does not parse, since one invalid selector invalidates the whole list.
SelectorList parse_selector_list(std::string_view text);
// The selector() test of @supports.
bool supports_selector(std::string_view text);

// Predicates behind the stylesheet flags has_positional_selectors and has_sibling_selectors.
bool pseudo_class_is_positional(const PseudoClass& pseudo);
bool pseudo_class_needs_relatives(const PseudoClass& pseudo);
bool selector_is_positional(const ComplexSelector& selector);
bool selector_needs_relatives(const ComplexSelector& selector);
// Adds the name of every attribute the selector tests, nested lists and :has() included, to
// `names` (kept sorted, without duplicates).
void add_selector_attribute_names(const ComplexSelector& selector, std::vector<std::string>& names);

}  // namespace qm::css
