#pragma once
// Stylesheet text to an ordered list of style rules and at-rules. Selectors, conditions and
// values stay text here; their own readers parse them later.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "css/declarations.h"
#include "css/event_sink.h"
#include "css/scanner.h"

namespace qm::css {

// At most this many nested at-rule blocks below the outermost list.
inline constexpr std::uint32_t kMaxAtRuleNesting = 128;

struct CssRule;

enum class AtRuleBlockKind : std::uint8_t { None = 0, Rules = 1, Declarations = 2, RawText = 3 };

struct AtRuleBlock {
    AtRuleBlockKind kind = AtRuleBlockKind::None;
    // Rules; for an @page block (Declarations) its margin-box and footnote rules, each an
    // at-rule with a block of declarations.
    std::vector<CssRule> rules;
    std::vector<Declaration> declarations;  // Declarations
    std::string raw_text;                    // RawText: the cleaned block content
};

enum class CssRuleKind : std::uint8_t { Style = 0, AtRule = 1 };

// What only an at-rule has, kept aside: most rules of a large sheet are style rules.
struct AtRuleParts {
    std::string name;     // lower-cased
    std::string prelude;  // cleaned
    AtRuleBlock block;
};

struct CssRule {
    CssRuleKind kind = CssRuleKind::Style;
    // Style rule: the cleaned selector text and the declarations of its block.
    std::string selector_text;
    PackedDeclarations declarations;
    // At-rule: its name, prelude and block; null for a style rule.
    std::unique_ptr<AtRuleParts> at_rule;

    // The at-rule's name, or empty for a style rule.
    [[nodiscard]] std::string_view at_rule_name() const {
        return at_rule ? std::string_view(at_rule->name) : std::string_view();
    }
};

// The entry: base 0, depth 0, fresh limits. The end of the text closes every open block and
// comment, and a "}" that closes nothing is skipped; every other error is final and no partial
// list is returned. The errors recovered from are dropped here: parse_css_rules_reporting
// reports them.
CssResult<std::vector<CssRule>> parse_css_rules(std::string_view text);
// The nested form: `base` is the offset of `text` in the outermost text; `limits` collects the
// errors recovered from.
CssResult<std::vector<CssRule>> parse_css_rules(std::string_view text, std::size_t base, std::uint32_t depth,
                                                CssParseLimits& limits);

// The entry for a stylesheet whose errors must not vanish: every error recovered from goes to
// the sink, in the order found; a rejected text gives no rules and its final error goes to the sink
// after them.
std::vector<CssRule> parse_css_rules_reporting(std::string_view text, CssEventSink* sink);

// "media", "layer", "scope", "supports", "container", "starting-style".
bool is_nested_rules_at_rule(std::string_view name);
// "page", "property", "counter-style", "view-transition", "font-face".
bool is_declaration_at_rule(std::string_view name);

}  // namespace qm::css
