// Stylesheet text through the rule-list parser and every reader of the rules' preludes:
// selectors (parsed and matched), @media, @supports, @container, @scope and @layer.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/panic.h"
#include "css/contexts.h"
#include "css/media_query.h"
#include "css/rule_list_parser.h"
#include "css/selector_matcher.h"
#include "css/selector_parser.h"
#include "css/supports.h"

namespace {

using namespace qm::css;

class AcceptColor : public SupportsTests {
public:
    bool supports_declaration(std::string_view property, std::string_view) const override {
        return property == "color";
    }
};

const ElementInfo& sample_element() {
    static const ElementInfo element = [] {
        ElementInfo e;
        e.tag = "p";
        e.id = "x";
        e.classes = {"a", "b"};
        e.attributes = {{"lang", "en"}, {"data-x", "1 2"}};
        e.lang = "en";
        e.child_position = 2;
        e.child_count = 3;
        ElementInfo sibling;
        sibling.tag = "h1";
        e.preceding_siblings = {sibling};
        ElementInfo child;
        child.tag = "img";
        e.children = {child};
        e.following_siblings = {sibling};
        return e;
    }();
    return element;
}

void visit(const std::vector<CssRule>& rules, LayerOrder& order, std::uint32_t& next, int depth) {
    const MediaEnvironment env{qm::canvas::pt_from_f32(450.0f), qm::canvas::pt_from_f32(600.0f), false};
    const std::vector<ElementInfo> ancestors(2, sample_element());
    for (const auto& rule : rules) {
        if (rule.kind == CssRuleKind::Style) {
            for (const auto& selector : parse_selector_list(rule.selector_text)) {
                (void)match_selector_entry(sample_element(), selector, ancestors, PseudoElement::None);
                (void)selector_is_positional(selector);
                (void)selector_needs_relatives(selector);
            }
            for (const auto& d : rule.declarations.unpack()) {
                (void)tokenize_css_value(d.value);
                (void)css_unescape_string_list(d.value, true);
                (void)parse_css_absolute_length_px(d.value);
            }
            continue;
        }
        if (!rule.at_rule) continue;
        if (rule.at_rule->name == "media") (void)evaluate_media_query_list(rule.at_rule->prelude, env, nullptr);
        if (rule.at_rule->name == "supports") (void)evaluate_supports_condition(rule.at_rule->prelude, 0, AcceptColor());
        if (rule.at_rule->name == "container") (void)container_context_from_prelude(rule.at_rule->prelude);
        if (rule.at_rule->name == "scope") (void)scope_context_from_prelude(rule.at_rule->prelude);
        if (rule.at_rule->name == "layer") {
            if (rule.at_rule->block.kind == AtRuleBlockKind::None) {
                register_layer_statement(rule.at_rule->prelude, std::nullopt, order, next);
            } else {
                (void)enter_layer_block(rule.at_rule->prelude, std::nullopt, order, next);
            }
        }
        if (rule.at_rule->block.kind == AtRuleBlockKind::Rules) visit(rule.at_rule->block.rules, order, next, depth + 1);
    }
}

// Every reported error points into the text, and at most one rejects it.
class CheckingSink : public CssEventSink {
public:
    explicit CheckingSink(std::size_t size) : size_(size) {}
    void add_count(std::string_view, std::uint64_t) override {}
    void stylesheet_rejected(const CssSyntaxError& error) override {
        QM_VERIFY(!rejected_ && error.offset <= size_);
        rejected_ = true;
    }
    void syntax_error_recovered(const CssSyntaxError& error) override {
        QM_VERIFY(!rejected_ && error.offset <= size_ && ++recovered_ <= kMaxRecoveredErrorsPerParse);
    }

private:
    std::size_t size_;
    bool rejected_ = false;
    std::size_t recovered_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckingSink sink(size);
    const std::vector<CssRule> rules = parse_css_rules_reporting(text, &sink);
    (void)has_print_media_rule(rules);
    LayerOrder order;
    std::uint32_t next = 0;
    visit(rules, order, next, 0);
    return 0;
}
