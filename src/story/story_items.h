#pragma once
// StoryItem: one item of a builder's result, block-level or inline-level (with its vertical
// alignment), holding the boxed flowable and the flex-item values of the element that made it,
// which flex and grid containers read. The operations every builder applies to a list of items
// live here too: alignment, metadata wrappers, joining generated content.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "css/value_types.h"
#include "layout/flowable.h"
#include "layout/flowable_records.h"
#include "story/vertical_align.h"
#include "style/computed_style.h"

namespace qm::story {

using layout::FlowableBox;

// The payload of both item kinds.
struct ItemBox {
    std::optional<css::CssLength> flex_basis;  // absent for auto, inherit and initial
    FlowableBox flowable;
    float flex_grow = 0.0f;
    float flex_shrink = 1.0f;
    std::int32_t order = 0;
};

struct StoryItem {
    enum class Kind : std::uint8_t { Block = 0, Inline = 1 };
    Kind kind = Kind::Block;
    VerticalAlign vertical_align;  // Inline only
    ItemBox box;


    // An item with no element of its own: no basis, grow 0, shrink 1, order 0.
    static StoryItem block(FlowableBox flowable);
    static StoryItem inline_item(FlowableBox flowable, VerticalAlign vertical_align);
    bool is_inline() const { return kind == Kind::Inline; }
};

using StoryItems = std::vector<StoryItem>;

// The style's flex-basis unless it is auto, inherit or initial.
[[nodiscard]] std::optional<css::CssLength> definite_flex_basis(const style::ComputedStyle& style);
// A box of the element's flex values (basis when definite, grow, shrink) and `order`.
[[nodiscard]] ItemBox element_item_box(const style::ComputedStyle& style, FlowableBox flowable, std::int32_t order);

// Every item is an Inline item (true for none).
[[nodiscard]] bool all_inline(const StoryItems& items);
// Every item becomes an Inline item with that alignment, keeping its box.
void set_items_vertical_align(StoryItems& items, VerticalAlign vertical_align);
// The inline items of an element shifted by `shift` move with it: those on the baseline take the
// shift, shifted ones add it to their own; those aligned by a keyword keep it.
void carry_baseline_shift(StoryItems& items, VerticalAlign shift);
// The items of an inline element whose unicode-bidi is not normal go inside its frame.
void enter_bidi_frame(StoryItems& items, const layout::BidiFrame& frame);
// The items of an element hidden from assistive technology are drawn as artifacts.
void hide_from_assistive_technology(StoryItems& items);

// Each flowable wrapped in a MetaFlowable holding ("qm.reading.layout", "block" or "inline").
[[nodiscard]] StoryItems wrap_reading_layout(StoryItems items);
// Each flowable wrapped in a MetaFlowable sharing one copy of the list; nothing for an empty list.
void attach_owner_metadata(StoryItems& items, const layout::MetadataPairs& metadata);
// The first item's flowable wrapped in a MetaFlowable carrying the pairs.
void attach_named_strings(StoryItems& items, layout::MetadataPairs pairs);

// The ::before items, the element's items and the ::after items, in this order.
[[nodiscard]] StoryItems concat_generated_items(StoryItems items, StoryItems before, StoryItems after);

}  // namespace qm::story
