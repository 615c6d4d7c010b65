#pragma once
// The box of an element: its computed box model and decoration copied into a ContainerFlowable
// around the flowables of its items. An element with nothing to paint and nothing inside gets
// no box at all.

#include <array>
#include <optional>
#include <string_view>

#include "layout/container_flowable.h"
#include "layout/flowable.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

// Each side's border colour: its own, else border-color, else color.
[[nodiscard]] std::array<canvas::Color, 4> border_colors(const style::ComputedStyle& style);

// position sticky or fixed, a z-index on a positioned box, opacity below 0.999999, a backdrop
// filter, a transform or perspective, isolation, a blend mode, a backdrop-root flag or a
// clip-path. A filter alone does not.
[[nodiscard]] bool creates_stacking_context(const style::ComputedStyle& style);

// A block, flow-root or inline-block element with column-count above 1 or a column-width: its
// children stand in column boxes.
[[nodiscard]] bool lays_out_in_columns(const style::ComputedStyle& style);

// Nothing the element's own box would paint or change: auto sizes, no margin, padding, border,
// background, outline, shadow, clip, filter or compositing.
[[nodiscard]] bool is_plain_box(const style::ComputedStyle& style);

// The element's container, or nothing for an empty box that paints nothing and forces no
// break. An element that lays out in columns holds its children in column boxes;
// `no_replaced_scan` asks those for rules wherever the content spreads.
[[nodiscard]] std::optional<FlowableBox> build_styled_container(const style::ComputedStyle& style, StoryItems items,
                                                                std::optional<std::string_view> role,
                                                                bool no_replaced_scan);
// The same container before it is boxed, for a builder that sets more of its record.
[[nodiscard]] std::optional<layout::ContainerFlowable> styled_container(const style::ComputedStyle& style,
                                                                        StoryItems items,
                                                                        std::optional<std::string_view> role,
                                                                        bool no_replaced_scan);

// The element's box model, decoration, effects and text fields, as build_styled_container
// copies them into its container.
void apply_element_box_style(layout::ContainerFlowable& container, const style::ComputedStyle& style);

// build_styled_container as one block item carrying the element's flex values (order 0); empty
// when no container is built.
[[nodiscard]] StoryItems styled_container_item(StoryItems items, const style::ComputedStyle& style,
                                               std::optional<std::string_view> role, bool no_replaced_scan);
// The container as that item.
[[nodiscard]] StoryItems container_item(layout::ContainerFlowable container, const style::ComputedStyle& style);

// The wrapper builders' container around several items: the element's font sizes, visible when
// the element is, and the containing block of positioned descendants.
[[nodiscard]] FlowableBox anonymous_container(StoryItems items, const style::ComputedStyle& style);

// The one flowable standing for an element's items in a wrapper: the only item's flowable
// (whatever its kind), or an anonymous container of them; nothing for no items.
[[nodiscard]] std::optional<FlowableBox> single_flowable(StoryItems items, const style::ComputedStyle& style);

}  // namespace qm::story
