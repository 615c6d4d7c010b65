#pragma once
// The stylesheet compiler: the parsed rule lists of a document's stylesheets (the default one,
// then the document's) turned into compiled style rules, one per selector, with their
// declaration blocks applied once, their specificity, source order, cascade layer and the
// @container and @scope conditions around them; plus the registries of @font-face,
// @counter-style, @property and @layer. @media and @supports are decided here, once.
//
// The compiled result is immutable once finished and is shared between threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "css/contexts.h"
#include "css/definition_rules.h"
#include "css/font_face_rule.h"
#include "css/media_features.h"
#include "css/rule_list_parser.h"
#include "style/compiled_rules.h"
#include "style/counter_styles.h"

namespace qm::trace {
class EventLog;
}

namespace qm::style {

// The accumulator, filled in place by every call: the default stylesheet's rules first, then
// the document's, continuing the source order and the layer numbering.
struct CompiledStylesheet {
    std::vector<CompiledStyleRule> normal_rules;
    std::vector<CompiledStyleRule> important_rules;
    // The rules' selector texts one after another, each stored once for the rules it names and
    // followed by the name they are indexed under: short texts cost a rule nothing beyond their bytes.
    std::string selector_texts;
    // The @container and @scope blocks the rules sit in, shared with the sheet's copies, whose
    // rules point into them too.
    std::vector<std::shared_ptr<const RuleContainment>> containments;
    std::uint32_t next_source_order = 0;
    // The viewport the rules were compiled for, which their blocks read viewport units against
    // when first used: one pair per sheet rather than per block.
    Pt viewport_width;
    Pt viewport_height;
    // The blocks of rules whose selector does not parse but mentions :root, for the root element.
    std::vector<std::shared_ptr<const DeferredBlock>> root_normal_styles;
    std::vector<std::shared_ptr<const DeferredBlock>> root_important_styles;
    css::CounterStyleRuleMap counter_style_rules;
    // The rules above resolved against each other; refreshed after each sheet.
    CounterStyleMap counter_styles;
    css::PropertyRegistrationMap property_registrations;
    css::FontFaceTable font_faces;
    css::LayerOrder layer_order;
    std::uint32_t next_layer_index = 0;
    // Per layer index, the index of the layer it was first declared in; kTopLayer at the top.
    std::vector<std::uint32_t> layer_parents;
    bool has_positional_selectors = false;
    bool has_sibling_selectors = false;
    // The attributes some selector tests, sorted; and whether a value reads an element's
    // attributes (attr()).
    std::vector<std::string> selector_attribute_names;
    bool values_read_attributes = false;

    [[nodiscard]] std::string_view selector_text(const CompiledStyleRule& rule) const {
        return std::string_view(selector_texts).substr(rule.text.offset, rule.text.length);
    }
    [[nodiscard]] const css::ComplexSelector& selector(const CompiledStyleRule& rule) const {
        return rule.selector.get(selector_text(rule));
    }
    [[nodiscard]] const SpecifiedStyle& block(const DeferredBlock& block) const {
        return block.get(viewport_width, viewport_height);
    }
    [[nodiscard]] ComputedStages stages(const DeferredBlock& block) const {
        return block.stages(viewport_width, viewport_height);
    }
};

inline constexpr std::uint32_t kTopLayer = UINT32_MAX;

// What one level of nesting passes down.
struct CompileContext {
    std::optional<std::uint32_t> layer;
    std::optional<std::string> layer_name;
    std::vector<css::ContainerContext> containers;
    std::vector<css::ScopeContext> scopes;
    trace::EventLog* event_log = nullptr;             // may be null
    css::MediaEnvironment environment;                // viewport units use the page size too
    const css::FontFaceSourceLoader* font_loader = nullptr;  // may be null: url() sources are not loaded
};

// A finished stylesheet with the indexes the cascade matches through.
struct CompiledStyles {
    CompiledStylesheet stylesheet;
    RuleIndex normal_index;
    RuleIndex important_index;
    // The normal rules that style a pseudo-element: elements are asked for their ::before and
    // ::after, which only these rules can match.
    RuleIndex pseudo_element_index;
    // Per layer index, its place in the cascade: every layer after the layers nested in it, the
    // layers of one level in the order their names first appeared.
    std::vector<std::uint32_t> layer_ranks;
    // Rules with a source order below this one come from the default stylesheet.
    std::uint32_t author_boundary = 0;
    // Bit p set when a normal rule styles pseudo-element p: most elements are asked for pseudo-
    // elements no rule names.
    std::uint32_t pseudo_elements_with_rules = 0;

    [[nodiscard]] bool has_rules_for(css::PseudoElement pseudo) const {
        return (pseudo_elements_with_rules >> static_cast<unsigned>(pseudo) & 1U) != 0;
    }
};

// The cascade place of every layer from the nesting record (see CompiledStyles::layer_ranks).
[[nodiscard]] std::vector<std::uint32_t> layer_cascade_ranks(std::span<const std::uint32_t> layer_parents);

// Compiles the default stylesheet, then the document's, and indexes the result.
[[nodiscard]] std::shared_ptr<const CompiledStyles> compile_document_styles(std::string_view default_css,
                                                                            std::string_view document_css,
                                                                            const CompileContext& context);
// The same from rule lists already parsed; their style rules' declarations move into the result.
[[nodiscard]] std::shared_ptr<const CompiledStyles> compile_document_styles(std::span<css::CssRule> default_rules,
                                                                            std::span<css::CssRule> document_rules,
                                                                            const CompileContext& context);

// The default stylesheet compiled alone, for compile_document_styles_from to start documents from.
[[nodiscard]] CompiledStylesheet compile_default_stylesheet(std::span<css::CssRule> default_rules,
                                                            const CompileContext& context);
// Compiles the document's rules after a copy of the compiled default stylesheet and indexes the
// result: the same as compiling both at once when no rule of the default one reads the context
// (media queries, viewport units, font sources), so that one compilation serves every document.
[[nodiscard]] std::shared_ptr<const CompiledStyles> compile_document_styles_from(
    const CompiledStylesheet& compiled_default, std::span<css::CssRule> document_rules, const CompileContext& context);

}  // namespace qm::style
