// Inline elements: their content joins the inline run of their parent. A plain background
// colour becomes a band behind each inline fragment; padding, borders or a background image
// make one inline box around the whole content. sub and super shift their content by the
// parent's font size.

#include "base/keyword_text.h"
#include "layout/inline_background_flowable.h"
#include "story/child_walk.h"
#include "story/element_builders.h"
#include "story/generated_content.h"
#include "story/inline_runs.h"
#include "story/shared_style_parts.h"
#include "story/style_queries.h"
#include "story/styled_container.h"
#include "story/text_filters.h"
#include "story/text_runs.h"
#include "text/line_metrics.h"

namespace qm::story {
namespace {

using css::CssLength;
using style::ComputedStyle;

bool starts_with_collapsible_space(std::string_view text) {
    const char c = text.front();
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The first (or last) text of the element's own children, passing over comments, style and
// script elements and empty texts; nothing when another node comes first.
std::optional<std::string_view> edge_text(const std::vector<html::NodeRef>& children, bool from_start) {
    for (std::size_t k = 0; k < children.size(); ++k) {
        const html::NodeRef& child = children[from_start ? k : children.size() - 1 - k];
        if (child->kind() == html::NodeKind::Comment) continue;
        if (child->is_element() && (child->local_name() == "style" || child->local_name() == "script")) continue;
        if (child->is_text()) {
            if (child->text().empty()) continue;
            return child->text();
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Generated content joins the element's items; a collapsible space stands between them where the
// element's text begins (or ends) with white space and the generated item is not a space itself.
StoryItems join_with_collapsible_spaces(StoryItems before, StoryItems items, StoryItems after,
                                        const html::NodeRef& node, const ComputedStyle& style, const BuildEnv& env) {
    bool leading = false;
    bool trailing = false;
    if (!white_space_keeps_spaces(style.white_space)) {
        const std::vector<html::NodeRef> children = html::Node::children(node);
        if (!before.empty() && !before.back().box.flowable->is_collapsible_space())
            if (auto text = edge_text(children, true)) leading = starts_with_collapsible_space(*text);
        if (!after.empty() && !after.front().box.flowable->is_collapsible_space())
            if (auto text = edge_text(children, false)) trailing = starts_with_collapsible_space(text->substr(text->size() - 1));
    }
    StoryItems out;
    out.reserve(before.size() + items.size() + after.size() + 2);
    for (StoryItem& item : before) out.push_back(std::move(item));
    if (leading) out.push_back(collapsible_space_item(style, env));
    for (StoryItem& item : items) out.push_back(std::move(item));
    if (trailing) out.push_back(collapsible_space_item(style, env));
    for (StoryItem& item : after) out.push_back(std::move(item));
    return out;
}

// The height of the band behind each fragment: the font's two vertical metrics together, or 1.2
// times the font size.
canvas::Pt band_height(const ComputedStyle& style, const BuildEnv& env) {
    const canvas::Pt font_size{style.font_size};
    if (env.registry() != nullptr)
        if (auto metrics = text::scaled_font_vertical_metrics(*env.registry(), *style.font_name, font_size))
            return canvas::pt_add(metrics->ascent, metrics->descent);
    return canvas::pt_mul_div(font_size, 6, 5);
}

// Margins and padding resolve against no containing block width here: a percentage counts as 0
// until the line the element is set on resolves it against its width.
layout::InlineBoxEdges inline_box_edges(const ComputedStyle& style) {
    const auto resolve_sides = [&](const style::LengthSides& sides) {
        std::array<canvas::Pt, 4> out{};
        for (std::size_t i = 0; i < 4; ++i)
            out[i] = canvas::pt_max(css::resolve_length_to_pt(sides[i], canvas::Pt{}, canvas::Pt{style.font_size},
                                                              canvas::Pt{style.root_font_size}),
                                    canvas::Pt{});
        return paint::EdgeInsets{out[0], out[1], out[2], out[3]};
    };
    layout::InlineBoxEdges edges;
    // Auto margins of an inline box are 0 (CSS 2.1 §10.3.1).
    const auto margin = [&](const CssLength& length) {
        return css::resolve_length_to_pt(length, canvas::Pt{}, canvas::Pt{style.font_size}, canvas::Pt{style.root_font_size});
    };
    const auto used_margin = [](const CssLength& length) {
        return length.is(CssLength::Kind::Auto) ? CssLength::absolute(canvas::Pt{}) : length;
    };
    edges.margin_left = margin(used_margin(style.margin[3]));
    edges.margin_right = margin(used_margin(style.margin[1]));
    edges.border = resolve_sides(style.border_width);
    edges.padding = resolve_sides(style.padding);
    edges.border_colors = border_colors(style);
    edges.border_styles = style.border_style;
    const bool percentages = css::length_has_percentage(style.margin[1]) || css::length_has_percentage(style.margin[3]) ||
                             std::any_of(style.padding.begin(), style.padding.end(),
                                         [](const CssLength& length) { return css::length_has_percentage(length); });
    if (percentages)
        edges.percentages = layout::InlineBoxPercentages{style.padding, used_margin(style.margin[3]),
                                                         used_margin(style.margin[1]), canvas::Pt{style.font_size},
                                                         canvas::Pt{style.root_font_size}};
    return edges;
}

canvas::Pt sum_natural_widths(const StoryItems& items) {
    canvas::Pt sum;
    for (const StoryItem& item : items)
        if (auto width = item.box.flowable->natural_width()) sum = canvas::pt_add(sum, *width);
    return sum;
}

// One inline box around all of the element's items, as wide as their natural widths when the
// element sets no width. Kept apart so that the style copy stays out of the recursive frames.
[[gnu::noinline]] StoryItems inline_box(const ComputedStyle& style, const VerticalAlign& vertical_align, StoryItems items) {
    const auto boxed = std::make_unique<ComputedStyle>(style);
    const canvas::Pt width = sum_natural_widths(items);
    const bool auto_width = boxed->width.is(CssLength::Kind::Auto) || boxed->width.is(CssLength::Kind::Inherit) ||
                            boxed->width.is(CssLength::Kind::Initial);
    const bool width_from_content = canvas::Pt{} < width && auto_width;
    if (width_from_content) boxed->width = CssLength::absolute(width);
    std::optional<layout::ContainerFlowable> container = styled_container(*boxed, std::move(items), std::nullopt, false);
    StoryItems out;
    if (!container) return out;
    container->record_mut().width_from_content = width_from_content;
    share_style_parts(*container);
    StoryItem item = StoryItem::inline_item(std::make_unique<layout::ContainerFlowable>(std::move(*container)), vertical_align);
    item.box.flex_basis = definite_flex_basis(style);
    item.box.flex_grow = style.flex_grow;
    item.box.flex_shrink = style.flex_shrink;
    out.push_back(std::move(item));
    return out;
}

bool flat_inline_box(const ComputedStyle& style) {
    return all_zero(style.padding) && all_zero(style.border_width) && is_zero(style.margin[1]) && is_zero(style.margin[3]);
}

// The frame an inline element sets its content in: its unicode-bidi unless normal; HTML's
// rendering rules isolate an element with a dir attribute. None for normal.
std::optional<layout::BidiFrame> bidi_frame(const ElementBuild& element, BuildEnv& env) {
    const ComputedStyle& style = element.style;
    std::uint8_t kind = style.unicode_bidi;
    if (kind == 0 && element.node->has_attribute("dir")) kind = 2;
    if (kind == 0 || kind > 5) return std::nullopt;
    return layout::BidiFrame{env.next_bidi_frame_id(), kind, style.direction == style::Direction::Rtl};
}

}  // namespace

bool draws_inline_bands(const ComputedStyle& style) {
    const bool decorated = style.background || !flat_inline_box(style) || !style.box_shadow.value_or_default().empty();
    return decorated && !style.background_paint.has_value() && !style.outline_visible;
}

StoryItems build_inline_element_items(ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    const ComputedStyle& style = element.style;
    const ComputedStyle& parent = *element.parent;
    StoryItems items = collect_child_items(element.node, style, env, context);
    StoryItems after = build_after_box_items(element.info, style, env, context);
    items = join_with_collapsible_spaces(std::move(element.before), std::move(items), std::move(after),
                                         element.node, style, env);
    if (const std::optional<layout::BidiFrame> frame = bidi_frame(element, env)) enter_bidi_frame(items, *frame);

    const bool flat_box = flat_inline_box(style);
    const bool image = style.background_paint.has_value();
    // An absolutely positioned box keeps its place among the element's items without taking room.
    const bool nothing_in_flow =
        std::all_of(items.begin(), items.end(), [](const StoryItem& i) { return is_absolutely_positioned(i); });
    // An element with nothing in the flow and with edges draws them around nothing on the line,
    // which they leave as tall as its text would; with a background alone it takes no room (CSS
    // 2.1 §9.4.2).
    if (nothing_in_flow && !flat_box && !image && !style.outline_visible) {
        items.push_back(StoryItem::inline_item(strut_paragraph(style, env), own_run_vertical_align(style)));
    }
    const bool all_inline = !items.empty() && std::all_of(items.begin(), items.end(), [](const StoryItem& i) {
        return i.is_inline() || is_absolutely_positioned(i);
    });

    // Sub and super are measured on the parent's font, a length's em on the element's own.
    const auto* keyword = std::get_if<css::VerticalAlignKeyword>(&style.vertical_align);
    const bool sub_or_super =
        keyword && (*keyword == css::VerticalAlignKeyword::Sub || *keyword == css::VerticalAlignKeyword::Super);
    const VerticalAlign own = resolve_vertical_align(style, canvas::Pt{sub_or_super ? parent.font_size : style.font_size});
    const auto carry_own_shift = [&] {
        if (own.kind == VerticalAlignKind::BaselineShift) carry_baseline_shift(items, own);
    };

    if (draws_inline_bands(style) && all_inline) {
        carry_own_shift();
        layout::InlineBackgroundSettings band;
        band.break_hints = break_hints_of(style);
        band.paints_background = style.background.has_value();
        if (style.background) band.color = *style.background;
        band.edges = inline_box_edges(style);
        band.band_height = canvas::pt_max(band_height(style, env), canvas::Pt{});
        band.snap_to_css_pixels = !run_text_style(style).line_height_normal;
        band.rtl = style.direction == style::Direction::Rtl;
        band.clone = style.box_decoration_break == 1;
        band.radii = style.border_radius;
        band.shadows = style.box_shadow.value_or_default();
        band.font_size = canvas::Pt{style.font_size};
        band.root_font_size = canvas::Pt{style.root_font_size};
        // The element's start and end edges stand at its first and last items; its line breaks
        // and positioned boxes stay bare, for the line to see them.
        std::vector<std::size_t> drawn;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!is_forced_line_break(items[i]) && !is_absolutely_positioned(items[i])) drawn.push_back(i);
        for (std::size_t i : drawn) {
            band.starts = i == drawn.front();
            band.ends = i == drawn.back();
            items[i].box.flowable =
                std::make_unique<layout::InlineBackgroundFlowable>(std::move(items[i].box.flowable), band);
        }
        return items;
    }
    if (!style.background && !image && flat_box) {
        carry_own_shift();
        return items;
    }

    return inline_box(style, own, std::move(items));
}

}  // namespace qm::story
