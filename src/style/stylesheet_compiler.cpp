#include "style/stylesheet_compiler.h"

#include <algorithm>
#include <utility>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "css/media_query.h"
#include "css/scanner.h"
#include "css/selector_parser.h"
#include "css/supports.h"
#include "fonts/registry.h"
#include "style/counter_styles.h"
#include "style/css_event_log.h"
#include "style/declaration_blocks.h"
#include "style/known_loss.h"
#include "style/revert_layer.h"
#include "style/svg_content_properties.h"
#include "style/value_texts.h"
#include "trace/event_log.h"
#include "trace/json_line.h"

namespace qm::style {

namespace {

// The event sinks of one compilation, present exactly when the context has an event log.
class CompileEvents {
public:
    explicit CompileEvents(trace::EventLog* log) : log_(log) {
        if (log_ != nullptr) css_sink_.emplace(*log_);
    }
    bool active() const { return log_ != nullptr; }
    void count(std::string_view key, std::uint64_t amount = 1) const {
        if (log_ != nullptr) log_->add_count(key, amount);
    }
    void line(std::string_view text) const {
        if (log_ != nullptr) log_->write_line(text);
    }
    css::CssEventSink* css_sink() { return css_sink_ ? &*css_sink_ : nullptr; }
    trace::EventLog* log() const { return log_; }

private:
    trace::EventLog* log_;
    std::optional<EventLogCssSink> css_sink_;
};


std::vector<std::string> selector_pieces(const std::string& selector_text) {
    auto split = css::split_css_top_level(selector_text, ',');
    if (split.is_err()) return {selector_text};
    return std::move(split).value();
}

// The containment every rule compiled in `context` shares; null when there is none.
const RuleContainment* containment_of(const CompileContext& context, CompiledStylesheet& sheet) {
    if (context.containers.empty() && context.scopes.empty()) return nullptr;
    return sheet.containments.emplace_back(std::make_shared<const RuleContainment>(RuleContainment{context.containers, context.scopes})).get();
}

// Whether a value takes text from the element's attributes: attr(), alone or naming the target of
// target-counter() and target-text().
bool declarations_read_attributes(const std::vector<css::Declaration>& declarations) {
    return std::any_of(declarations.begin(), declarations.end(), [](const css::Declaration& declaration) {
        return ascii_contains_ignoring_case(declaration.value, "attr(");
    });
}

// The parsed selector is not kept: the rule parses its text again when it is first tried.
CompiledStyleRule compiled_rule(const CompileContext& context, const RuleContainment* containment,
                                std::shared_ptr<const DeferredBlock> block, const RevertLayerRequests& reverts,
                                const css::ComplexSelector& selector, const StoredSelector& stored,
                                std::uint32_t source_order) {
    CompiledStyleRule rule;
    rule.layer = context.layer;
    rule.style = std::move(block);
    rule.containment = containment;
    rule.text = stored.text;
    rule.index_key_kind = stored.index_key_kind;
    rule.source_order = source_order;
    rule.specificity = selector_specificity(selector);
    rule.pseudo_element = selector_pseudo_element(selector);
    rule.reverts_layer = has_revert_requests(reverts, kRevertLayer);
    rule.reverts_origin = has_revert_requests(reverts, kRevertOrigin);
    rule.position_sensitive = containment != nullptr || css::selector_is_positional(selector) ||
                              css::selector_needs_relatives(selector);
    return rule;
}

void compile_style_rule(css::CssRule& rule, CompiledStylesheet& sheet, const CompileContext& context,
                        const RuleContainment* containment, CompileEvents& events) {
    // The blocks are read here for what the compiled rule records about them, then dropped:
    // each is read again when a rule holding it first matches.
    const std::vector<css::Declaration> declarations = rule.declarations.unpack();
    DeclarationBlocks blocks =
        split_inline_declarations(declarations, context.environment.width, context.environment.height);
    // A block that sets only properties of SVG content does nothing to HTML boxes, but inline
    // svg drawings read it.
    const bool normal_unset = blocks.normal.is_all_unset() && !declares_svg_content_property(declarations, false);
    const bool important_unset = blocks.important.is_all_unset() && !declares_svg_content_property(declarations, true);
    sheet.values_read_attributes = sheet.values_read_attributes || declarations_read_attributes(declarations);

    const std::vector<std::string> pieces = selector_pieces(rule.selector_text);
    std::vector<std::optional<css::ComplexSelector>> selectors;
    selectors.reserve(pieces.size());
    for (const std::string& piece : pieces) selectors.push_back(css::parse_complex_selector(trim_white_space(piece)));

    if (events.active()) {
        EventLogKnownLossSink losses(*events.log());
        audit_declarations(declarations, rule.selector_text, losses);
        for (const css::Declaration& d : declarations) {
            if (d.name.size() < 2 || !d.name.starts_with("--")) continue;
            events.line(
                trace::JsonLine("css.custom").text("name", d.name).text("value", d.value).text("tokens", d.value).finish());
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const bool parsed = selectors[i].has_value();
            events.line(trace::JsonLine("css.rule")
                            .text("selector", trim_white_space(pieces[i]))
                            .boolean("parsed", parsed)
                            .finish());
            if (!parsed) events.count("css.selector_unparsed");
        }
    }

    // A block that declares nothing is never kept, so it is not made: most rules have no
    // important part, and a large stylesheet would pay for one per rule. The declarations move
    // into the last block made rather than being copied: the parsed list and the compiled sheet
    // are alive together, and a large sheet would hold every block twice.
    const auto make_block = [&](bool important, bool last) {
        css::PackedDeclarations packed = last ? std::move(rule.declarations) : rule.declarations;
        return std::make_shared<const DeferredBlock>(std::move(packed), important,
                                                     inherited_svg_declarations_of(declarations, important));
    };
    const std::shared_ptr<const DeferredBlock> important = important_unset ? nullptr : make_block(true, normal_unset);
    const std::shared_ptr<const DeferredBlock> normal = normal_unset ? nullptr : make_block(false, true);

    // One invalid selector invalidates the whole list.
    const bool list_valid = std::all_of(selectors.begin(), selectors.end(), [](const auto& s) { return s.has_value(); });
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view text = trim_white_space(pieces[i]);
        if (!selectors[i]) {
            const bool root_rule = ascii_lowercase(text).find(":root") != std::string::npos;
            if (root_rule && context.containers.empty() && context.scopes.empty()) {
                if (!normal_unset) sheet.root_normal_styles.push_back(normal);
                if (!important_unset) sheet.root_important_styles.push_back(important);
            }
            continue;
        }
        if (!list_valid) continue;
        const css::ComplexSelector& selector = *selectors[i];
        sheet.has_positional_selectors = sheet.has_positional_selectors || css::selector_is_positional(selector);
        sheet.has_sibling_selectors = sheet.has_sibling_selectors || css::selector_needs_relatives(selector);
        css::add_selector_attribute_names(selector, sheet.selector_attribute_names);
        if (normal_unset && important_unset) continue;
        const StoredSelector stored = store_selector_text(sheet.selector_texts, text, selector);
        if (!normal_unset)
            sheet.normal_rules.push_back(compiled_rule(context, containment, normal, blocks.normal.revert_layer, selector,
                                                       stored, sheet.next_source_order));
        if (!important_unset)
            sheet.important_rules.push_back(compiled_rule(context, containment, important,
                                                          blocks.important.revert_layer, selector, stored,
                                                          sheet.next_source_order));
    }
    sheet.next_source_order = saturating_add(sheet.next_source_order, 1);
}

// The layers numbered since the last call were declared inside `enclosing`.
void record_new_layers(CompiledStylesheet& sheet, std::optional<std::uint32_t> enclosing) {
    while (sheet.layer_parents.size() < sheet.next_layer_index) sheet.layer_parents.push_back(enclosing.value_or(kTopLayer));
}

// The recorded nesting, with a dotted name's parent taken from the name: "a.b" belongs to "a"
// wherever it was written.
std::vector<std::uint32_t> nesting_parents(const CompiledStylesheet& sheet) {
    std::vector<std::uint32_t> parents = sheet.layer_parents;
    for (const auto& [name, index] : sheet.layer_order) {
        const std::size_t dot = name.rfind('.');
        if (index >= parents.size() || dot == std::string::npos) continue;
        const auto prefix = sheet.layer_order.find(std::string_view(name).substr(0, dot));
        if (prefix != sheet.layer_order.end() && prefix->second != index) parents[index] = prefix->second;
    }
    return parents;
}

// Keyframe blocks in the raw text of a keyframes rule: the braces that open at the top level.
std::uint64_t count_keyframe_blocks(std::string_view raw) {
    static constexpr css::ByteSet kOpenBrace("{");
    std::uint64_t blocks = 0;
    css::ComponentScanner scanner(raw, 0, kOpenBrace);
    for (auto stop = scanner.next(); stop.kind == css::TopLevelByte::Kind::Found; stop = scanner.next()) ++blocks;
    return blocks;
}

void compile_rules(std::span<css::CssRule> rules, CompiledStylesheet& sheet, const CompileContext& context,
                   CompileEvents& events);

void compile_font_face_rule(const css::AtRuleParts& rule, CompiledStylesheet& sheet, const CompileContext& context,
                            CompileEvents& events) {
    if (rule.block.kind != css::AtRuleBlockKind::Declarations) return;
    events.count("css.font_face.rules");
    auto compiled = css::compile_font_face(rule.block.declarations, context.font_loader);
    const std::string key = compiled ? fonts::normalize_font_family_key(compiled->family) : std::string();
    if (key.empty()) {
        events.count("css.font_face.aliases_skipped");
        return;
    }
    sheet.font_faces[key].push_back(std::move(compiled->rule));
    events.count("css.font_face.aliases_compiled");
}

void compile_nested(css::AtRuleParts& rule, CompiledStylesheet& sheet, const CompileContext& context,
                    CompileEvents& events) {
    if (rule.block.kind == css::AtRuleBlockKind::Rules) compile_rules(rule.block.rules, sheet, context, events);
}

void compile_at_rule(css::AtRuleParts& rule, CompiledStylesheet& sheet, const CompileContext& context,
                     CompileEvents& events) {
    const std::string& name = rule.name;
    if (name == "media") {
        const bool matched = css::evaluate_media_query_list(rule.prelude, context.environment, events.css_sink());
        events.count("css.media.rules");
        events.count(matched ? "css.media.rules_matched" : "css.media.rules_skipped");
        if (matched) compile_nested(rule, sheet, context, events);
    } else if (name == "supports") {
        const bool matched = css::evaluate_supports_condition(rule.prelude, 0, SetterSupportsTests{}) ==
                             css::ConditionOutcome::True;
        events.count("css.supports.rules");
        events.count(matched ? "css.supports.rules_matched" : "css.supports.rules_skipped");
        if (matched) compile_nested(rule, sheet, context, events);
    } else if (name == "layer") {
        if (rule.block.kind == css::AtRuleBlockKind::Rules) {
            const css::LayerContext layer =
                css::enter_layer_block(rule.prelude, context.layer_name, sheet.layer_order, sheet.next_layer_index);
            record_new_layers(sheet, context.layer);
            CompileContext inner = context;
            inner.layer = layer.index;
            inner.layer_name = layer.name;
            compile_rules(rule.block.rules, sheet, inner, events);
        } else {
            css::register_layer_statement(rule.prelude, context.layer_name, sheet.layer_order, sheet.next_layer_index);
            record_new_layers(sheet, context.layer);
        }
    } else if (name == "container") {
        events.count("css.container.rules");
        if (rule.block.kind != css::AtRuleBlockKind::Rules) return;
        CompileContext inner = context;
        inner.containers.push_back(css::container_context_from_prelude(rule.prelude));
        compile_rules(rule.block.rules, sheet, inner, events);
    } else if (name == "scope") {
        events.count("css.scope.rules");
        auto scope = css::scope_context_from_prelude(rule.prelude);
        if (!scope || rule.block.kind != css::AtRuleBlockKind::Rules) {
            events.count("css.scope.rules_skipped");
            return;
        }
        CompileContext inner = context;
        inner.scopes.push_back(std::move(*scope));
        compile_rules(rule.block.rules, sheet, inner, events);
    } else if (name == "font-face") {
        compile_font_face_rule(rule, sheet, context, events);
    } else if (name == "counter-style") {
        if (rule.block.kind == css::AtRuleBlockKind::Declarations)
            css::compile_counter_style(rule.prelude, rule.block.declarations, sheet.counter_style_rules);
    } else if (name == "property") {
        if (rule.block.kind == css::AtRuleBlockKind::Declarations)
            css::compile_property_rule(rule.prelude, rule.block.declarations, sheet.property_registrations,
                                       events.css_sink());
    } else if (name.ends_with("keyframes")) {
        events.count("css.keyframes.rules");
        events.count("css.keyframes.rules_skipped");
        const bool raw = rule.block.kind == css::AtRuleBlockKind::RawText;
        events.count("css.keyframes.keyframes_skipped", raw ? count_keyframe_blocks(rule.block.raw_text) : 0);
    } else if (name == "view-transition") {
        events.count("css.view_transition.rules");
        events.count("css.view_transition.rules_skipped");
        const bool declarations = rule.block.kind == css::AtRuleBlockKind::Declarations;
        events.count("css.view_transition.descriptors_skipped", declarations ? rule.block.declarations.size() : 0);
    } else if (name == "starting-style") {
        events.count("css.starting_style.rules");
        events.count("css.starting_style.rules_skipped");
    }
}

void compile_rules(std::span<css::CssRule> rules, CompiledStylesheet& sheet, const CompileContext& context,
                   CompileEvents& events) {
    const RuleContainment* containment = containment_of(context, sheet);
    for (css::CssRule& rule : rules) {
        if (rule.kind == css::CssRuleKind::Style) compile_style_rule(rule, sheet, context, containment, events);
        else compile_at_rule(*rule.at_rule, sheet, context, events);
    }
}

// The style rules' declarations move into the compiled rules; the rest of `rules` is left as it was.
void compile_stylesheets(std::span<css::CssRule> rules, CompiledStylesheet& stylesheet, const CompileContext& context) {
    CompileEvents events(context.event_log);
    // Room for a rule a selector up front: growing a list of a large sheet by doubling holds the
    // old and the new list at once.
    stylesheet.normal_rules.reserve(stylesheet.normal_rules.size() + rules.size());
    compile_rules(rules, stylesheet, context, events);
    stylesheet.counter_styles = resolve_counter_styles(stylesheet.counter_style_rules);
}

// Parses the stylesheet text (every error recovered from, and a rejected text, reaches the event
// log) and compiles its rules.
void compile_stylesheet_text(std::string_view css, CompiledStylesheet& stylesheet, const CompileContext& context) {
    CompileEvents events(context.event_log);
    std::vector<css::CssRule> rules = css::parse_css_rules_reporting(css, events.css_sink());
    compile_rules(rules, stylesheet, context, events);
    stylesheet.counter_styles = resolve_counter_styles(stylesheet.counter_style_rules);
}

}  // namespace

std::vector<std::uint32_t> layer_cascade_ranks(std::span<const std::uint32_t> layer_parents) {
    const std::size_t count = layer_parents.size();
    // Children of each layer in index order; the top level's children last.
    std::vector<std::vector<std::uint32_t>> children(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t parent = layer_parents[i];
        children[parent < count && parent != i ? parent : count].push_back(static_cast<std::uint32_t>(i));
    }
    // Post-order walk: a layer ranks after everything nested in it. A layer caught in a loop of
    // parents is never reached from the top and ranks last.
    std::vector<std::uint32_t> ranks(count, 0);
    std::vector<bool> ranked(count, false);
    std::uint32_t next = 0;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{count, 0}};
    while (!stack.empty()) {
        auto& [node, child] = stack.back();
        if (child < children[node].size()) {
            const std::uint32_t next_node = children[node][child++];
            if (!ranked[next_node]) stack.emplace_back(next_node, 0);
            continue;
        }
        if (node != count) {
            ranks[node] = next++;
            ranked[node] = true;
        }
        stack.pop_back();
    }
    for (std::size_t i = 0; i < count; ++i)
        if (!ranked[i]) ranks[i] = next++;
    return ranks;
}

namespace {

std::shared_ptr<CompiledStyles> empty_styles(const CompileContext& context) {
    auto styles = std::make_shared<CompiledStyles>();
    styles->stylesheet.viewport_width = context.environment.width;
    styles->stylesheet.viewport_height = context.environment.height;
    return styles;
}

void index_compiled_styles(CompiledStyles& styles) {
    styles.normal_index = build_rule_index(styles.stylesheet.normal_rules, styles.stylesheet.selector_texts);
    styles.important_index = build_rule_index(styles.stylesheet.important_rules, styles.stylesheet.selector_texts);
    styles.pseudo_element_index = build_rule_index(styles.stylesheet.normal_rules, styles.stylesheet.selector_texts,
                                                   IndexedRules::PseudoElementRules);
    styles.layer_ranks = layer_cascade_ranks(nesting_parents(styles.stylesheet));
    for (const CompiledStyleRule& rule : styles.stylesheet.normal_rules)
        styles.pseudo_elements_with_rules |= 1U << static_cast<unsigned>(rule.pseudo_element);
}

}  // namespace

std::shared_ptr<const CompiledStyles> compile_document_styles(std::string_view default_css, std::string_view document_css,
                                                              const CompileContext& context) {
    auto styles = empty_styles(context);
    compile_stylesheet_text(default_css, styles->stylesheet, context);
    styles->author_boundary = styles->stylesheet.next_source_order;
    compile_stylesheet_text(document_css, styles->stylesheet, context);
    index_compiled_styles(*styles);
    return styles;
}

std::shared_ptr<const CompiledStyles> compile_document_styles(std::span<css::CssRule> default_rules,
                                                              std::span<css::CssRule> document_rules,
                                                              const CompileContext& context) {
    return compile_document_styles_from(compile_default_stylesheet(default_rules, context), document_rules, context);
}

CompiledStylesheet compile_default_stylesheet(std::span<css::CssRule> default_rules, const CompileContext& context) {
    CompiledStylesheet sheet;
    compile_stylesheets(default_rules, sheet, context);
    return sheet;
}

std::shared_ptr<const CompiledStyles> compile_document_styles_from(const CompiledStylesheet& compiled_default,
                                                                   std::span<css::CssRule> document_rules,
                                                                   const CompileContext& context) {
    auto styles = empty_styles(context);
    CompiledStylesheet& sheet = styles->stylesheet;
    sheet = compiled_default;
    sheet.viewport_width = context.environment.width;
    sheet.viewport_height = context.environment.height;
    styles->author_boundary = sheet.next_source_order;
    compile_stylesheets(document_rules, sheet, context);
    index_compiled_styles(*styles);
    return styles;
}

}  // namespace qm::style
