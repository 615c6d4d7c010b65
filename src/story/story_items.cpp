#include "story/story_items.h"

#include <algorithm>
#include <utility>

#include "layout/bidi_frame_flowable.h"
#include "layout/hidden_content_flowable.h"
#include "layout/meta_flowable.h"

namespace qm::story {
namespace {

using css::CssLength;

std::shared_ptr<const layout::MetadataPairs> reading_layout_pairs(bool is_inline) {
    static const auto kBlock = std::make_shared<const layout::MetadataPairs>(
        layout::MetadataPairs{{std::string(layout::kMetaReadingLayout), "block"}});
    static const auto kInline = std::make_shared<const layout::MetadataPairs>(
        layout::MetadataPairs{{std::string(layout::kMetaReadingLayout), "inline"}});
    return is_inline ? kInline : kBlock;
}

void wrap_in_meta(StoryItem& item, std::shared_ptr<const layout::MetadataPairs> pairs) {
    item.box.flowable = std::make_unique<layout::MetaFlowable>(std::move(item.box.flowable), std::move(pairs));
}

}  // namespace

StoryItem StoryItem::block(FlowableBox flowable) {
    StoryItem item;
    item.box.flowable = std::move(flowable);
    return item;
}

StoryItem StoryItem::inline_item(FlowableBox flowable, VerticalAlign vertical_align) {
    StoryItem item = block(std::move(flowable));
    item.kind = Kind::Inline;
    item.vertical_align = vertical_align;
    return item;
}

std::optional<CssLength> definite_flex_basis(const style::ComputedStyle& style) {
    const CssLength& basis = style.flex_basis;
    if (basis.is(CssLength::Kind::Auto) || basis.is(CssLength::Kind::Inherit) || basis.is(CssLength::Kind::Initial))
        return std::nullopt;
    return basis;
}

ItemBox element_item_box(const style::ComputedStyle& style, FlowableBox flowable, std::int32_t order) {
    return ItemBox{definite_flex_basis(style), std::move(flowable), style.flex_grow, style.flex_shrink, order};
}

bool all_inline(const StoryItems& items) {
    return std::all_of(items.begin(), items.end(), [](const StoryItem& item) { return item.is_inline(); });
}

void set_items_vertical_align(StoryItems& items, VerticalAlign vertical_align) {
    for (StoryItem& item : items) {
        item.kind = StoryItem::Kind::Inline;
        item.vertical_align = vertical_align;
    }
}

void carry_baseline_shift(StoryItems& items, VerticalAlign shift) {
    for (StoryItem& item : items) {
        if (!item.is_inline()) continue;
        VerticalAlign& own = item.vertical_align;
        if (own.kind == VerticalAlignKind::Baseline) own = shift;
        else if (own.kind == VerticalAlignKind::BaselineShift) own.shift = canvas::pt_add(own.shift, shift.shift);
    }
}

void enter_bidi_frame(StoryItems& items, const layout::BidiFrame& frame) {
    for (StoryItem& item : items)
        item.box.flowable = std::make_unique<layout::BidiFrameFlowable>(std::move(item.box.flowable), frame);
}

void hide_from_assistive_technology(StoryItems& items) {
    for (StoryItem& item : items)
        item.box.flowable = std::make_unique<layout::HiddenContentFlowable>(std::move(item.box.flowable));
}

StoryItems wrap_reading_layout(StoryItems items) {
    for (StoryItem& item : items) wrap_in_meta(item, reading_layout_pairs(item.is_inline()));
    return items;
}

void attach_owner_metadata(StoryItems& items, const layout::MetadataPairs& metadata) {
    if (metadata.empty()) return;
    const auto shared = std::make_shared<const layout::MetadataPairs>(metadata);
    for (StoryItem& item : items) wrap_in_meta(item, shared);
}

void attach_named_strings(StoryItems& items, layout::MetadataPairs pairs) {
    if (items.empty()) return;
    wrap_in_meta(items.front(), std::make_shared<const layout::MetadataPairs>(std::move(pairs)));
}

StoryItems concat_generated_items(StoryItems items, StoryItems before, StoryItems after) {
    if (before.empty() && after.empty()) return items;
    StoryItems out;
    out.reserve(before.size() + items.size() + after.size());
    for (StoryItem& item : before) out.push_back(std::move(item));
    for (StoryItem& item : items) out.push_back(std::move(item));
    for (StoryItem& item : after) out.push_back(std::move(item));
    return out;
}

}  // namespace qm::story
