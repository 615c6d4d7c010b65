#pragma once
// One declaration block of an element resolved into the element's computed style: CSS-wide
// keywords against the parent's style and the initial values, lengths the computed value needs
// against the element's font size, colours flattened over white where the field is opaque,
// logical sides mapped by the writing mode and direction, registered custom properties checked
// and merged, and var() texts kept for the later passes. A property the block does not declare
// keeps its value.

#include <cstdint>
#include <map>
#include <string>

#include "css/definition_rules.h"
#include "css/value_var.h"
#include "fonts/registry.h"
#include "style/computed_style.h"
#include "style/specified_style.h"

namespace qm::style {

// What one block is resolved against. The line-height cell holds the line height that inherit
// takes (a fresh copy of the parent's for every block) and receives the block's declared one.
struct ComputedValueContext {
    const ComputedStyle& parent;
    const css::PropertyRegistrationMap& registrations;
    const fonts::FontRegistry* registry = nullptr;  // may be null
    I32F32 parent_font_size;
    I32F32 root_font_size;
    LineHeightValue& line_height_cell;
    // The element's attributes, which attr() items of `content` read; null when it has none.
    const std::map<std::string, std::string, std::less<>>* attributes = nullptr;
    Pt viewport_width;
    Pt viewport_height;
    // The element's final custom properties, which a block's held declarations are substituted
    // with; null while they are still being found, and the held declarations then wait.
    const css::CustomPropertyView* held_substitution = nullptr;
    // The style that a held declaration substituted to revert rolls back to.
    const ComputedStyle* held_revert_snapshot = nullptr;
};

// The stages of the computed-value step as bits (style/computed_stages.def): a block runs only
// the stages whose fields it declares, so a block of two declarations does not walk every slot.
enum ComputedStage : std::uint32_t {
#define QM_COMPUTED_STAGE(name, bit) kStage##name = 1u << (bit),
#include "style/computed_stages.def"
};
using ComputedStages = std::uint32_t;
inline constexpr ComputedStages kEveryComputedStage = (kStageHeldDeclarations << 1) - 1;

// The stages that read a field the block declares; every stage when it declares `all`.
[[nodiscard]] ComputedStages declared_stages(const SpecifiedStyle& block);

// The block's declared values applied in the stages given; `stages` must hold every stage of
// declared_stages(block) (kEveryComputedStage walks them all).
void resolve_element_computed_values(const SpecifiedStyle& block, ComputedStages stages, ComputedStyle& style,
                                     ComputedValueContext& context);

// transform := translate, rotate, scale, then the transform property's own functions.
void rebuild_effective_transform(ComputedStyle& style);
// The colours declared currentcolor (text decoration and emphasis, borders) become the element's
// colour again after a block or a var() changed it.
void follow_current_color(ComputedStyle& style);

// A text-decoration thickness as computed: absolute, percentage, em and rem lengths that are
// not negative, and calc() sums; every other length is auto.
[[nodiscard]] DecorationThickness usable_thickness(const CssLength& length);

// c * a + (1 - a) per channel, a clamped to 0..1 first; a of 1 keeps the colour.
[[nodiscard]] Color flatten_over_white(const Color& color, float alpha);

}  // namespace qm::style
