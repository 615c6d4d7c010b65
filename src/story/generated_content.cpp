#include "story/generated_content.h"

#include <algorithm>
#include <cmath>

#include "base/keyword_text.h"
#include "layout/css_line_box_flowables.h"
#include "layout/leader_flowable.h"
#include "layout/list_item_flowable.h"
#include "layout/nested_groups.h"
#include "layout/positioned_flowables.h"
#include "layout/structure_roles.h"
#include "story/content_values.h"
#include "story/counters.h"
#include "story/image_elements.h"
#include "story/list_markers.h"
#include "story/style_queries.h"
#include "story/styled_container.h"
#include "story/svg_elements.h"
#include "story/text_filters.h"
#include "story/text_runs.h"
#include "story/wrappers.h"
#include "svg/inline_svg.h"
#include "text/computed_text_style.h"

namespace qm::story {
namespace {

using css::CssLength;
using layout::kOpaqueThreshold;
using style::ComputedStyle;
using Kind = css::CssLength::Kind;

enum class SizeCondition : bool { Ignore, Require };
enum class DisplayCondition : bool { Ignore, Require };

// Whether the pseudo-element's box paints nothing of its own.
bool is_undecorated(const ComputedStyle& s, SizeCondition sizes, DisplayCondition display) {
    if (sizes == SizeCondition::Require) {
        for (const CssLength* size : {&s.width, &s.height, &s.min_width, &s.max_width, &s.min_height, &s.max_height})
            if (!size->is(Kind::Auto)) return false;
    }
    if (display == DisplayCondition::Require && s.display != DisplayKind::Inline) return false;
    return all_zero(s.margin) && all_zero(s.padding) && all_zero(s.border_width) && !s.mask_border.source &&
           !s.background && !s.background_paint.has_value() && s.background_layers.value_or_default().empty() &&
           all_zero(s.border_radius) && !s.outline_visible && s.box_shadow.value_or_default().empty() &&
           !s.first_box_shadow.has_value() && !s.paint_filter.has_value() && !(s.opacity < kOpaqueThreshold) &&
           s.transform.value_or_default().empty();
}

// Synthesised bold is drawn slightly off; its decorations are moved back.
canvas::Pt bold_correction(const text::ParagraphStyle& text_style, css::PseudoElement pseudo) {
    const bool synthesised = text_style.font_weight >= 600 && text_style.font_synthesis_weight == 1 &&
                             !text_style.no_synthetic_bold;
    if (!synthesised) return {};
    return canvas::pt_from_milli(pseudo == css::PseudoElement::Before ? -75 : -225);
}

struct Generated {
    const ComputedStyle& style;
    css::PseudoElement pseudo;
    BuildEnv& env;

    VerticalAlign vertical_align() const { return resolve_vertical_align(style, canvas::Pt{style.font_size}); }

    StoryItem item_of(FlowableBox flowable, bool inline_item, VerticalAlign va) const {
        StoryItem item = inline_item ? StoryItem::inline_item(std::move(flowable), va) : StoryItem::block(std::move(flowable));
        item.box.flex_basis = definite_flex_basis(style);
        item.box.flex_grow = style.flex_grow;
        item.box.flex_shrink = style.flex_shrink;
        return item;
    }

    // Generated text is content (CSS Generated Content §2, as the accessibility tree exposes it):
    // a "Span" within a line, a "P" on its own.
    FlowableBox paragraph(std::string text, text::ParagraphStyle text_style, bool corrected, bool within_line,
                          const std::optional<layout::PageCounterField>& page_counter = std::nullopt) const {
        report_text_glyphs(env, text_style, text);
        const canvas::Pt offset = corrected ? bold_correction(text_style, pseudo) : canvas::Pt{};
        layout::ParagraphFlowable flowable = style_text_paragraph(std::move(text), std::move(text_style), style, env, offset);
        flowable.set_role(layout::shared_role(within_line ? "Span" : "P"));
        if (page_counter) flowable.set_page_counter(*page_counter);
        return std::make_unique<layout::ParagraphFlowable>(std::move(flowable));
    }

    // Spaces at the edges of the text become collapsible spaces around its paragraph.
    void inline_pieces(std::string_view text, StoryItems& out) const {
        const bool leading = !text.empty() && text.front() == ' ';
        const bool trailing = !text.empty() && text.back() == ' ';
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        const VerticalAlign va = vertical_align();
        auto space = [&] { return item_of(std::move(collapsible_space_item(style, env).box.flowable), true, va); };
        if (leading || (text.empty() && trailing)) out.push_back(space());
        if (text.empty()) return;
        out.push_back(item_of(paragraph(std::string(text), inline_item_text_style(style), true, true), true, va));
        if (trailing) out.push_back(space());
    }

    // An SVG image at its own size, else a square of the font size (at least 1 pt).
    FlowableBox svg_image(std::string text) const {
        const canvas::Pt side = canvas::pt_max(canvas::Pt{style.font_size}, canvas::pt_from_milli(1000));
        const std::optional<svg::SvgSize> own = svg::svg_intrinsic_size(text);
        const svg::SvgSize size = own.value_or(svg::SvgSize{side, side});
        layout::SvgFlowable::Fields fields = svg_fields_of(style, env);
        fields.break_hints = break_hints_of(style);
        fields.compiled = compile_story_svg(env, text, size.width, size.height, nullptr);
        fields.source = std::move(text);
        fields.natural_size = layout::WrapSize{size.width, size.height};
        if (own && canvas::Pt{} < own->width && canvas::Pt{} < own->height)
            fields.intrinsic_size = canvas::Size{own->width, own->height};
        return std::make_unique<layout::SvgFlowable>(layout::SvgFlowable(std::move(fields)).with_role("Artifact"));
    }

    // An image as an artifact: SVG drawn as vectors, anything else through its source text.
    FlowableBox image(std::string_view url) const {
        const assets::ResolvedAsset& asset = env.assets().resolve(url);
        std::optional<std::pair<canvas::Pt, canvas::Pt>> size = raster_image_size(asset);
        if (!size)
            if (std::optional<std::string> text = asset.svg_text) return svg_image(std::move(*text));
        layout::ImageSettings settings = image_settings_of(style);
        settings.source = asset.resource_id;
        settings.break_hints = break_hints_of(style);
        if (size) {
            settings.natural_size = canvas::Size{size->first, size->second};
            if (canvas::Pt{} < size->first && canvas::Pt{} < size->second)
                settings.intrinsic_size = canvas::Size{size->first, size->second};
        }
        layout::ImageFlowable flowable(std::move(settings));
        if (style.paint_filter.has_value()) flowable = std::move(flowable).with_filter(*style.paint_filter);
        return std::make_unique<layout::ImageFlowable>(std::move(flowable).with_role("Artifact"));
    }

    // A generated list item: its bullet beside the body, in a line box; the body alone when the
    // list style draws no bullet.
    FlowableBox with_bullet(FlowableBox body) const {
        auto bullet = list_bullet_marker(style, false);
        if (!bullet) return body;
        const bool inside = style.list_style_position == style::ListStylePosition::Inside;
        const canvas::Pt gap = inside ? inside_bullet_gap(style, *bullet->first) : bullet->second;
        auto item = std::make_unique<layout::ListItemFlowable>(std::nullopt, break_hints_of(style), std::move(bullet->first),
                                                               std::move(body), gap, inside,
                                                               style.direction == style::Direction::Rtl);
        return std::make_unique<layout::CssLineBoxFlowable>(std::move(item), layout::LineBoxFlags{});
    }

    StoryItems text_form(const std::vector<ContentItem>& items) const {
        std::string joined;
        for (const ContentItem& item : items) joined += item.text;
        const bool inline_level = is_inline_level(style.display);
        // A block-level box's lines drop the collapsible spaces at their ends (CSS 2.1 §16.6.1):
        // a box of only a space has no line.
        const std::string text =
            process_white_space(apply_text_transform(joined, style), style.white_space, !inline_level);
        const bool undecorated = is_undecorated(style, SizeCondition::Require, DisplayCondition::Ignore);
        if (undecorated && text.empty()) return {};
        StoryItems out;
        if (undecorated && inline_level && !white_space_keeps_spaces(style.white_space)) {
            inline_pieces(text, out);
            return out;
        }
        FlowableBox body;
        if (undecorated) {
            body = paragraph(text, inline_level ? inline_item_text_style(style) : run_text_style(style), inline_level,
                             inline_level);
        } else {
            StoryItems children;
            if (!text.empty()) {
                FlowableBox content = paragraph(text, run_text_style(style), false, inline_level);
                if (inline_level) {
                    layout::RelativePositionedSettings shift;
                    shift.break_hints = break_hints_of(style);
                    shift.insets.left = CssLength::absolute(canvas::pt_from_milli(-250));
                    shift.insets.top = CssLength::absolute(canvas::pt_from_milli(-500));
                    shift.lengths = {canvas::Pt{style.font_size}, canvas::Pt{style.root_font_size}};
                    content = std::make_unique<layout::RelativePositionedFlowable>(std::move(content), shift);
                }
                children.push_back(StoryItem::block(std::move(content)));
            }
            // An inline box with its own decorations shrinks to its text on the line.
            ComputedStyle box_style = style;
            if (style.display == DisplayKind::Inline) box_style.display = DisplayKind::InlineBlock;
            std::optional<FlowableBox> container =
                build_styled_container(box_style, std::move(children), std::nullopt, false);
            if (!container) return {};
            body = std::move(*container);
        }
        if (is_list_item(style.display)) body = with_bullet(std::move(body));
        out.push_back(item_of(std::move(body), inline_level, vertical_align()));
        return out;
    }

    StoryItems mixed_form(const std::vector<ContentItem>& items) const {
        const VerticalAlign va = vertical_align();
        StoryItems out;
        for (const ContentItem& item : items) {
            switch (item.kind) {
                case ContentItem::Kind::Text: {
                    const std::string text = process_white_space(apply_text_transform(item.text, style),
                                                                 style.white_space, false);
                    if (text.empty()) break;
                    const VerticalAlignKind kind = va.kind;
                    if (kind == VerticalAlignKind::BaselineShift || kind == VerticalAlignKind::TextTop ||
                        kind == VerticalAlignKind::Middle || kind == VerticalAlignKind::Bottom)
                        out.push_back(item_of(paragraph(text, inline_item_text_style(style), true, true), true, va));
                    else
                        inline_pieces(text, out);
                    break;
                }
                case ContentItem::Kind::PageCounter:
                    out.push_back(item_of(paragraph(apply_text_transform(item.text, style), inline_item_text_style(style),
                                                    true, true, item.page_counter),
                                          true, va));
                    break;
                case ContentItem::Kind::ImageReference: {
                    const std::string_view url = trim_white_space(item.text);
                    if (url.empty()) break;
                    StoryItem image_item = StoryItem::inline_item(image(url), va);
                    image_item.box.flex_grow = style.flex_grow;
                    image_item.box.flex_shrink = style.flex_shrink;
                    out.push_back(std::move(image_item));
                    break;
                }
                case ContentItem::Kind::Leader: {
                    const text::ParagraphStyle text_style = text::text_style_from_computed(style);
                    const canvas::Pt correction = bold_correction(text_style, pseudo);
                    StoryItem leader = StoryItem::inline_item(
                        std::make_unique<layout::LeaderFlowable>(text_style, break_hints_of(style), item.text,
                                                                 env.fonts(), correction),
                        va);
                    leader.box.flex_grow = style.flex_grow;
                    leader.box.flex_shrink = style.flex_shrink;
                    out.push_back(std::move(leader));
                    break;
                }
            }
        }
        if (out.empty()) return out;
        if (is_undecorated(style, SizeCondition::Ignore, DisplayCondition::Require)) return out;
        // An inline box has no size of its own and shrinks to its content on the line.
        ComputedStyle boxed = style;
        if (boxed.display == DisplayKind::Inline) {
            boxed.width = boxed.height = boxed.min_width = boxed.max_width = boxed.min_height = boxed.max_height =
                CssLength();
            boxed.display = DisplayKind::InlineBlock;
        }
        std::optional<FlowableBox> container = build_styled_container(boxed, std::move(out), std::nullopt, false);
        if (!container) return {};
        StoryItems single;
        single.push_back(item_of(std::move(*container), is_inline_level(style.display), va));
        return single;
    }
};

}  // namespace

std::optional<std::vector<ContentItem>> apply_generated_changes(const ComputedStyle& pseudo_style,
                                                                StoryBuildContext& context) {
    if (pseudo_style.display == DisplayKind::None || pseudo_style.display == DisplayKind::Contents) return std::nullopt;
    const std::vector<std::string> created = apply_counter_changes(pseudo_style, context);
    std::optional<std::vector<ContentItem>> items = evaluate_content_items(pseudo_style, context);
    // Having no children, the box ends at once: the instances its counter-reset made end or stay
    // for what follows it, as an element's do.
    enter_counter_scope(context);
    leave_counter_scope(created, context);
    return items;
}

StoryItems build_generated_content(const ComputedStyle& pseudo_style, css::PseudoElement pseudo, BuildEnv& env,
                                   StoryBuildContext& context) {
    const std::optional<std::vector<ContentItem>> items = apply_generated_changes(pseudo_style, context);
    if (!items) return {};
    const Generated generated{pseudo_style, pseudo, env};
    const bool all_text = std::all_of(items->begin(), items->end(), [](const ContentItem& item) {
        return item.kind == ContentItem::Kind::Text;
    });
    return all_text ? generated.text_form(*items) : generated.mixed_form(*items);
}

StoryItems build_pseudo_box_items(ComputedStyle& pseudo_style, const ComputedStyle& style, css::PseudoElement pseudo,
                                  BuildEnv& env, StoryBuildContext& context) {
    // The ::before and ::after boxes of a flex or grid container are flex or grid items like its
    // children, and so block-level (CSS Flexbox 1 §4, CSS Grid 1 §6).
    if (is_flex_or_grid(style.display)) pseudo_style.display = blockified_display(pseudo_style.display);
    StoryItems items = build_generated_content(pseudo_style, pseudo, env, context);
    switch (pseudo_style.position) {
        case style::Position::Relative: items = wrap_relative_positioned(std::move(items), pseudo_style); break;
        case style::Position::Absolute: return wrap_absolute_positioned(std::move(items), pseudo_style);
        case style::Position::Fixed:
            // The page is its containing block: the story holds it at its top level.
            env.hoist_fixed(wrap_absolute_positioned(std::move(items), pseudo_style));
            return {};
        default: break;
    }
    // An in-flow generated box clears floats as an element does, even with nothing to show: the
    // clearfix idiom relies on it.
    if (items.empty() && pseudo_style.clear_side != style::ClearSide::None) items = clearing_spacer(pseudo_style);
    return wrap_clear(std::move(items), pseudo_style);
}

StoryItems build_pseudo_element_items(const css::ElementInfo& info, const ComputedStyle& style,
                                      css::PseudoElement pseudo, BuildEnv& env, StoryBuildContext& context) {
    std::optional<ComputedStyle> pseudo_style = env.pseudo_style(info, style, pseudo);
    if (!pseudo_style) return {};
    return build_pseudo_box_items(*pseudo_style, style, pseudo, env, context);
}

AfterBoxAhead build_after_box_ahead(const css::ElementInfo& info, const ComputedStyle& style, BuildEnv& env,
                                    const StoryBuildContext& context) {
    std::optional<ComputedStyle> pseudo_style = env.pseudo_style(info, style, css::PseudoElement::After);
    if (!pseudo_style) return {};
    AfterBoxAhead after;
    after.context = std::make_unique<StoryBuildContext>(context);
    StoryBuildContext ahead = context;
    after.items = build_pseudo_box_items(*pseudo_style, style, css::PseudoElement::After, env, ahead);
    after.style = std::make_unique<ComputedStyle>(std::move(*pseudo_style));
    return after;
}

StoryItems settle_after_box(AfterBoxAhead& after, const ComputedStyle& style, BuildEnv& env,
                            StoryBuildContext& context) {
    // A fixed box went to the page when it was built ahead; it is not built twice.
    const bool unchanged = after.context && after.context->quote_depth == context.quote_depth &&
                           after.context->counters == context.counters;
    if (!after.style || unchanged || after.style->position == style::Position::Fixed) {
        settle_after_box_changes(after, context);
        return std::move(after.items);
    }
    StoryItems items = build_pseudo_box_items(*after.style, style, css::PseudoElement::After, env, context);
    after = {};
    return items;
}

void settle_after_box_changes(AfterBoxAhead& after, StoryBuildContext& context) {
    if (after.style) (void)apply_generated_changes(*after.style, context);
    after.style.reset();
    after.context.reset();
}

StoryItems build_after_box_items(const css::ElementInfo& info, const ComputedStyle& style, BuildEnv& env,
                                 StoryBuildContext& context) {
    std::optional<ComputedStyle> pseudo_style = env.pseudo_style(info, style, css::PseudoElement::After, true);
    if (!pseudo_style) return {};
    return build_pseudo_box_items(*pseudo_style, style, css::PseudoElement::After, env, context);
}

}  // namespace qm::story
