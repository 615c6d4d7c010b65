// Lists: ol, ul, menu and dir number their items and give each a marker; an element displayed as
// a list item outside such a list is built the same way on its own, numbered by the "list-item"
// counter. Each item is a ListItemFlowable (marker "Lbl", body "LBody") in an "LI" box, the
// list an "L" box around its items and whatever else it holds.

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "layout/container_flowable.h"
#include "layout/css_line_box_flowables.h"
#include "layout/list_item_flowable.h"
#include "layout/small_flowables.h"
#include "layout/structure_roles.h"
#include "story/child_walk.h"
#include "story/content_values.h"
#include "story/counters.h"
#include "story/element_builders.h"
#include "story/element_dispatch.h"
#include "story/generated_content.h"
#include "story/inline_coercion.h"
#include "story/inline_runs.h"
#include "story/shared_style_parts.h"
#include "story/list_markers.h"
#include "story/style_queries.h"
#include "story/styled_container.h"
#include "story/subtree_tests.h"
#include "story/target_counters.h"
#include "story/text_filters.h"
#include "story/text_runs.h"
#include "style/container_fields.h"
#include "style/counter_styles.h"
#include "text/computed_text_style.h"

namespace qm::story {
namespace {

using canvas::Pt;
using style::ComputedStyle;

// An image marker keeps this much room before the body.
const Pt kImageMarkerGap = canvas::pt_from_milli(6000);

// A start or value attribute: a signed 32-bit decimal with one optional sign, trimmed.
std::optional<std::int32_t> parse_list_number(std::optional<std::string_view> attribute) {
    if (!attribute) return std::nullopt;
    std::string_view text = trim_white_space(*attribute);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool names_list_item(const ComputedStyle& style) {
    const auto& increments = style.counter_increment.value_or_default();
    return std::any_of(increments.begin(), increments.end(),
                       [](const style::CounterEntry& entry) { return entry.name == "list-item"; });
}

bool has_list_child(const html::NodeRef& node) {
    for (const html::NodeRef& child : node->child_handles())
        if (child->is_element_named("ol") || child->is_element_named("ul")) return true;
    return false;
}

// What one item is built from. The ancestor list ends with the item's own record.
struct ItemInput {
    const html::NodeRef& node;
    const ComputedStyle& style;
    // The ::marker style, or null when no ::marker rule applies.
    const ComputedStyle* marker_style = nullptr;
    // The ::marker content text, evaluated where the marker stands: ahead of the ::before box.
    std::optional<std::string> marker_content;
    StoryItems before;
    AfterBoxAhead after;
    bool ordered = false;
    std::int32_t number = 1;
    // Items of a list draw bullets and CJK numerals outside only and drop an empty body; an item
    // on its own keeps an inside bullet and an empty body.
    bool in_list = true;
};

// The marker text of the ::marker content: absent when it declares none (the list style
// decides), empty when its content gives no text (no marker).
std::optional<std::string> marker_content_text(const ComputedStyle* marker_style, const StoryBuildContext& context) {
    if (marker_style == nullptr || !marker_style->marker_content_declared) return std::nullopt;
    StoryBuildContext local = context;
    const std::optional<std::string> text = pseudo_content_text(*marker_style, local);
    return text ? apply_text_transform(*text, *marker_style) : std::string();
}

// A text marker keeps its spaces: the space after "1." is what separates it from the body.
FlowableBox text_marker_paragraph(std::string text, const ComputedStyle& marker_style, const ComputedStyle& item_style,
                                  BuildEnv& env) {
    ComputedStyle style = marker_style;
    style.white_space = style::WhiteSpace::Pre;
    text::ParagraphStyle text_style = run_text_style(style);
    if (item_style.font_size < marker_style.font_size) text_style.line_height_normal = true;
    report_text_glyphs(env, text_style, text);
    layout::ParagraphFlowable paragraph = style_text_paragraph(std::move(text), std::move(text_style), style, env);
    paragraph.set_role(layout::shared_role("Lbl"));
    return std::make_unique<layout::ParagraphFlowable>(std::move(paragraph));
}

struct Marker {
    FlowableBox flowable;
    Pt gap;
    bool inside = false;
    std::optional<Pt> line_height;
    // An inside marker of this kind may join plain text in one paragraph.
    bool joins_text = false;
};

// The item's marker, first match: the ::marker content text, an image, a bullet, a CJK numeral,
// the counter text. `text` receives the marker text when there is one, for the single-paragraph
// form. No flowable means no marker.
Marker choose_marker(const ItemInput& in, BuildEnv& env, std::optional<std::string>& text) {
    Marker marker;
    const ComputedStyle& marker_style = in.marker_style != nullptr ? *in.marker_style : in.style;
    const bool inside = in.style.list_style_position == style::ListStylePosition::Inside;
    if (std::optional<std::string> content = in.marker_content) {
        if (content->empty()) return marker;
        text = *content;
        marker.flowable = text_marker_paragraph(std::move(*content), marker_style, in.style, env);
        marker.inside = inside;
        marker.joins_text = true;
        return marker;
    }
    if (layout::FlowableBox image = build_list_marker(marker_style, env)) {
        marker.flowable = std::move(image);
        marker.gap = kImageMarkerGap;
        marker.inside = inside;
        marker.line_height = canvas::pt_max(text::text_style_from_computed(marker_style).line_height, Pt{});
        return marker;
    }
    const std::int32_t ordinal = std::max<std::int32_t>(1, in.number);
    text = style::format_counter_text(in.style, in.ordered, static_cast<std::uint32_t>(ordinal));
    if (!inside || !in.in_list) {
        if (auto bullet = list_bullet_marker(marker_style, in.ordered)) {
            marker.gap = inside ? inside_bullet_gap(marker_style, *bullet->first) : bullet->second;
            marker.flowable = std::move(bullet->first);
            marker.inside = inside;
            marker.joins_text = text.has_value();
            return marker;
        }
    }
    if (!inside) {
        if (auto cjk = cjk_decimal_marker(marker_style, ordinal)) {
            marker.flowable = std::move(cjk);
            return marker;
        }
    }
    if (text) {
        marker.flowable = text_marker_paragraph(*text, marker_style, in.style, env);
        marker.inside = inside;
        marker.joins_text = true;
    }
    return marker;
}

// The item's body: the ::before items, the children's items and the ::after items in a plain
// container with the role "LBody".
std::optional<FlowableBox> item_body(ItemInput& in, BuildEnv& env, StoryBuildContext& context) {
    const bool inline_content = all_inline(in.before) && all_inline(in.after.items) &&
                                children_are_inline_content(env, in.node, in.style);
    // The children's inline content alone keeps its lines as they are, only opened by the strut,
    // which gives a line of nothing but atomic boxes the font's descent; plain text in the item's
    // own style has those metrics already.
    const bool children_only = in.before.empty() && in.after.items.empty();
    const bool strut = inline_content && (!children_only || !children_are_plain_text(env, in.node, in.style));
    StoryItems child_items = collect_child_items(in.node, in.style, env, context);
    StoryItems after = settle_after_box(in.after, in.style, env, context);
    StoryItems items = concat_generated_items(std::move(child_items), std::move(in.before), std::move(after));
    items = coerce_block_content(std::move(items), strut, resolve_vertical_align(in.style, Pt{in.style.font_size}),
                                 in.style, env, !(inline_content && children_only));
    std::vector<FlowableBox> children =
        wrap_inline_runs(std::move(items), InlineRunOptions::of(in.style));
    if (children.empty()) {
        // An empty item of a list goes unless its own box shows: sized, spaced or painted.
        if (in.in_list && is_plain_box(in.style)) return std::nullopt;
        return std::make_unique<layout::Spacer>(layout::BreakHints{}, Pt{});
    }
    auto body = std::make_unique<layout::ContainerFlowable>(std::move(children), Pt{in.style.font_size},
                                                            Pt{in.style.root_font_size});
    body->with_role("LBody");
    body->record_mut().lang = in.style.part_lang;
    body->record_mut().positioned = in.style.position != style::Position::Static || !in.style.transform.value_or_default().empty();
    share_style_parts(*body);
    return body;
}

// The item's flowable before its line box: the single paragraph of an inside text marker and
// plain text, the ListItemFlowable, or the body alone without a marker. Nothing for an item of
// a list without content.
std::optional<FlowableBox> item_flowable(ItemInput& in, BuildEnv& env, StoryBuildContext& context) {
    std::optional<std::string> text;
    Marker marker = choose_marker(in, env, text);
    if (marker.joins_text && marker.inside && in.before.empty() && in.after.items.empty() &&
        children_are_plain_text(env, in.node, in.style)) {
        const std::string content = element_text_with_white_space(in.node, in.style.white_space);
        std::string joined = apply_text_transform(*text + content, in.style);
        text::ParagraphStyle text_style = run_text_style(in.style);
        report_text_glyphs(env, text_style, joined);
        layout::ParagraphFlowable paragraph = style_text_paragraph(std::move(joined), std::move(text_style), in.style, env);
        paragraph.set_role(layout::shared_role("LBody"));
        return std::make_unique<layout::ParagraphFlowable>(std::move(paragraph));
    }
    std::optional<FlowableBox> body = item_body(in, env, context);
    if (!body) return std::nullopt;
    if (!marker.flowable) return body;
    return std::make_unique<layout::ListItemFlowable>(marker.line_height, break_hints_of(in.style),
                                                      std::move(marker.flowable), std::move(*body), marker.gap,
                                                      marker.inside, in.style.direction == style::Direction::Rtl);
}

// The "LI" box around the item's line box, as an inline item for an inline list item that
// does not float.
StoryItems li_box_items(FlowableBox line_box, const ComputedStyle& style) {
    StoryItem inner = StoryItem::block(std::move(line_box));
    inner.box.flex_basis = definite_flex_basis(style);
    StoryItems wrapped;
    wrapped.push_back(std::move(inner));
    std::optional<FlowableBox> container = build_styled_container(style, std::move(wrapped), "LI", false);
    StoryItems out;
    if (!container) return out;
    const bool floats = style.float_side == style::FloatSide::Left || style.float_side == style::FloatSide::Right;
    if (!floats && style.display == DisplayKind::InlineListItem) {
        out.push_back(StoryItem::inline_item(std::move(*container), resolve_vertical_align(style, Pt{style.font_size})));
    } else {
        StoryItem item = StoryItem::block(std::move(*container));
        item.box.flex_basis = definite_flex_basis(style);
        out.push_back(std::move(item));
    }
    return out;
}

struct ListNumbering {
    bool ordered = false;
    std::int32_t ordinal = 1;
    std::int32_t step = 1;
};

ListNumbering list_numbering(const ElementBuild& list) {
    ListNumbering numbering;
    numbering.ordered = list.info.tag == "ol";
    if (!numbering.ordered) return numbering;
    const bool reversed = list.node->has_attribute("reversed");
    if (reversed) numbering.step = -1;
    if (const std::optional<std::int32_t> start = parse_list_number(list.node->attribute("start"))) {
        numbering.ordinal = *start;
    } else if (reversed) {
        std::int32_t items = 0;
        for (const html::NodeRef& child : list.node->child_handles())
            if (child->is_element_named("li") && items < std::numeric_limits<std::int32_t>::max()) ++items;
        numbering.ordinal = std::max(items, 1);
    }
    return numbering;
}

// One child of a list that is a list item: numbered, its counters applied, built and boxed.
void build_list_child_item(const html::NodeRef& node, css::ElementInfo info, const ComputedStyle& item_style,
                           ListNumbering& numbering, bool first_of_nested, BuildEnv& env, StoryBuildContext& context,
                           StoryItems& out) {
    if (numbering.ordered) {
        if (const std::optional<std::int32_t> value = parse_list_number(node->attribute("value")))
            numbering.ordinal = *value;
    }
    const std::vector<std::string> scopes = apply_counter_changes(item_style, context);
    const bool named = names_list_item(item_style);
    if (!named) increment_counter("list-item", context, 1);
    const std::int32_t number = named ? lookup_counter_value("list-item", context) : numbering.ordinal;
    if (numbering.ordered && !named) set_counter_value("list-item", context, numbering.ordinal);
    if (const std::optional<std::string_view> id = node->attribute("id")) record_counter_targets(*id, context);

    enter_counter_scope(context);
    const std::unique_ptr<ComputedStyle> marker_style = env.marker_style_boxed(info, item_style, false);
    std::optional<std::string> marker_content = marker_content_text(marker_style.get(), context);
    StoryItems before = build_pseudo_element_items(info, item_style, css::PseudoElement::Before, env, context);
    AfterBoxAhead after = build_after_box_ahead(info, item_style, env, context);
    numbering.ordinal = saturating_add(numbering.ordinal, numbering.step);

    env.ancestors().push_back(std::move(info));
    ItemInput in{node,          item_style, marker_style.get(), std::move(marker_content), std::move(before),
                 std::move(after), numbering.ordered, number, true};
    std::optional<FlowableBox> flowable = item_flowable(in, env, context);
    info = std::move(env.ancestors().back());
    env.ancestors().pop_back();
    settle_after_box_changes(in.after, context);
    leave_counter_scope(scopes, context);
    if (!flowable) return;
    const bool round = (marker_style && item_style.font_size < marker_style->font_size) || first_of_nested;
    FlowableBox line_box = std::make_unique<layout::CssLineBoxFlowable>(std::move(*flowable), layout::LineBoxFlags{round, false});
    if (has_list_child(node)) line_box = std::make_unique<layout::CssPixelHeightFlowable>(std::move(line_box));
    // An item floats, clears and is positioned as any other box of the list's flow.
    StoryItems placed = place_element_box(li_box_items(std::move(line_box), item_style), node, info, item_style, false, env);
    if (hoists_fixed_box(placed, item_style, env)) return;
    for (StoryItem& item : placed) out.push_back(std::move(item));
}

}  // namespace

bool is_list_element_tag(std::string_view tag) { return tag == "ol" || tag == "ul" || tag == "menu" || tag == "dir"; }

StoryItems build_list_element(ElementBuild& list, BuildEnv& env, StoryBuildContext& context) {
    ListNumbering numbering = list_numbering(list);
    const std::vector<css::ElementInfo>& chain = env.ancestors();
    const bool nested = std::any_of(chain.begin(), chain.end() - (chain.empty() ? 0 : 1),
                                    [](const css::ElementInfo& info) { return info.tag == "li"; });
    StoryItems items;
    // Most children are items of one box each: a long list's items are not doubled into place.
    const std::span<const html::NodeRef> children = list.node->child_handles();
    items.reserve(static_cast<std::size_t>(
        std::count_if(children.begin(), children.end(), [](const html::NodeRef& child) { return child->is_element(); })));
    std::size_t index = 0;
    // Children that are not items, text among them, are the list's own flow content in their
    // place: each run of them is built as one anonymous box would hold it, and takes no number.
    std::vector<html::NodeRef> loose;
    auto close_loose = [&] {
        if (loose.empty()) return;
        for (StoryItem& item : collect_run_items(loose, list.style, env, context)) items.push_back(std::move(item));
        loose.clear();
    };
    for (const html::NodeRef& child : children) {
        if (child->is_text()) loose.push_back(child);
        if (!child->is_element()) continue;
        css::ElementInfo info = env.element_info(child);
        const std::unique_ptr<ComputedStyle> style = env.resolve_element_style_boxed(info, child, list.style);
        style::set_container_fields(info, *style, env.ancestors());
        const bool li = child->is_element_named("li");
        if (li && style->display == DisplayKind::None) continue;
        // A list-item display makes an item; an li shown as a block, inline, inline-block, flex,
        // grid or a table part is that box, with no marker and no number.
        const bool li_contents = li && style->display == DisplayKind::Contents;
        const bool item = is_list_item(style->display);
        if (!li_contents && !item) {
            loose.push_back(child);
            continue;
        }
        close_loose();
        if (li_contents) {
            env.ancestors().push_back(std::move(info));
            for (const html::NodeRef& grandchild : child->child_handles())
                for (StoryItem& item : html_element_to_story(grandchild, *style, env, context))
                    items.push_back(std::move(item));
            env.ancestors().pop_back();
            continue;
        }
        build_list_child_item(child, std::move(info), *style, numbering, nested && index == 0, env, context, items);
        ++index;
    }
    close_loose();
    StoryItems after = settle_after_box(list.after, list.style, env, context);
    items = concat_generated_items(std::move(items), std::move(list.before), std::move(after));
    StoryItems out = styled_container_item(std::move(items), list.style, "L", false);
    if (!nested)
        for (StoryItem& item : out)
            item.box.flowable = std::make_unique<layout::CssPixelHeightFlowable>(std::move(item.box.flowable));
    return out;
}

StoryItems build_list_item(ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    const ComputedStyle& style = element.style;
    const std::unique_ptr<ComputedStyle> marker_style = env.marker_style_boxed(element.info, style, true);
    // The ::before box has built already: the marker ahead of it sees the context it found.
    const StoryBuildContext& marker_context = element.context_before ? *element.context_before : context;
    ItemInput in{element.node,
                 style,
                 marker_style.get(),
                 marker_content_text(marker_style.get(), marker_context),
                 std::move(element.before),
                 std::move(element.after),
                 false,
                 std::max<std::int32_t>(1, lookup_counter_value("list-item", context)),
                 false};
    std::optional<FlowableBox> flowable = item_flowable(in, env, context);
    settle_after_box_changes(in.after, context);
    if (!flowable) return {};
    const bool round = marker_style && style.font_size < marker_style->font_size;
    return li_box_items(std::make_unique<layout::CssLineBoxFlowable>(std::move(*flowable), layout::LineBoxFlags{round, false}),
                        style);
}

}  // namespace qm::story
