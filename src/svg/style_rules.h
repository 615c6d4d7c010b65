#pragma once
// The style sheets of SVG documents: rules compiled from parsed CSS with a small selector
// language (type, #id, .class and the descendant combinator), indexed by the key of their last
// compound so that an element only tests the rules that can match it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "css/declarations.h"
#include "css/rule_list_parser.h"
#include "svg/xml.h"

namespace qm::svg {

struct SvgCompoundSelector {
    std::optional<std::string> type_lower;
    std::optional<std::string> id;
    std::vector<std::string> classes;
    friend bool operator==(const SvgCompoundSelector&, const SvgCompoundSelector&) = default;
};

// One selector of a style rule: its compounds left to right, joined by descendant combinators.
struct SvgStyleRule {
    std::vector<SvgCompoundSelector> compounds;
    std::uint16_t ids = 0;
    std::uint16_t classes = 0;
    std::uint16_t types = 0;
    std::vector<css::Declaration> declarations;
    std::uint32_t order = 0;  // the source rule's index over every style element of the document
};

// Appends the rules of a parsed sheet; `order` counts style rules across the document's sheets.
// Media rules are compiled whatever their query; other at-rules are ignored. A selector outside
// the language (pseudo-classes, attribute selectors, other combinators) is dropped alone.
void compile_svg_style_rules(const std::vector<css::CssRule>& rules, std::vector<SvgStyleRule>& out,
                             std::uint32_t& order);

// The rules of one document with their index.
class SvgRuleSet {
public:
    SvgRuleSet() = default;
    explicit SvgRuleSet(std::vector<SvgStyleRule> rules);

    bool empty() const { return rules_.empty(); }

    // The rules that match the element, sorted stably by (ids, classes, types, order); none
    // when matching would take more than `budget` steps (candidate rules and ancestors
    // visited). `steps` receives what was spent.
    [[nodiscard]] std::optional<std::vector<const SvgStyleRule*>> matching(const XmlDocument& doc, std::size_t element,
                                                                           std::uint64_t budget,
                                                                           std::uint64_t& steps) const;

private:
    std::vector<SvgStyleRule> rules_;
    std::unordered_map<std::string, std::vector<std::size_t>> by_id_;
    std::unordered_map<std::string, std::vector<std::size_t>> by_class_;
    std::unordered_map<std::string, std::vector<std::size_t>> by_type_;
    std::vector<std::size_t> universal_;
};

}  // namespace qm::svg
