// The text-block builders: headings and paragraphs (with ::first-line, ::first-letter and
// initial-letter), preformatted text, stray list items, and the text of generated content.

#include <cmath>

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "fonts/glyph_query.h"
#include "fonts/text_width.h"
#include "layout/css_line_box_flowables.h"
#include "layout/paragraph_flowable.h"
#include "layout/structure_roles.h"
#include "story/child_walk.h"
#include "story/content_values.h"
#include "story/element_builders.h"
#include "story/generated_content.h"
#include "story/inline_coercion.h"
#include "story/style_queries.h"
#include "story/styled_container.h"
#include "story/subtree_tests.h"
#include "story/text_filters.h"
#include "story/text_runs.h"
#include "story/wrappers.h"
#include "text/font_resolution.h"
#include "text/line_metrics.h"
#include "text/text_measure.h"

namespace qm::story {
namespace {

using style::ComputedStyle;

const canvas::Pt kCssPixel = canvas::pt_from_milli(750);
constexpr int kMaxInitialLetterRounds = 512;

bool is_first_letter_punctuation(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E) || (c >= 0x2000 && c <= 0x206F) || (c >= 0x2E00 && c <= 0x2E7F) ||
           (c >= 0x3001 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF65);
}

// The end of the first letter: white space before it passed over, punctuation before and right
// after it taken with it. Nothing when the text has no letter.
std::optional<std::size_t> first_letter_split(std::string_view text) {
    bool seen_letter = false;
    std::size_t split = 0;
    for (std::size_t i = 0; i < text.size();) {
        const DecodedCodePoint cp = decode_utf8_lossy_at(text, i);
        const std::size_t end = i + cp.length;
        if (is_unicode_white_space(cp.code_point)) {
            if (seen_letter) break;
        } else if (is_first_letter_punctuation(cp.code_point)) {
            split = end;
        } else {
            if (seen_letter) break;
            seen_letter = true;
            split = end;
        }
        i = end;
    }
    if (!seen_letter) return std::nullopt;
    return split;
}

std::optional<canvas::Color> background_color_of(const ComputedStyle& s) {
    return s.background_color_source ? s.background_color_source : s.background;
}

float clamped_alpha(const ComputedStyle& s) { return std::clamp(s.background_alpha, 0.0f, 1.0f); }

bool synthesises_bold(const text::ParagraphStyle& s) {
    return s.font_weight >= 700 && s.font_synthesis_weight == 1 && !s.no_synthetic_bold;
}

// A font-unit bound at a font size, in milli-points on the CSS pixel grid (ties away from zero).
std::int64_t scaled_bound_on_pixel_grid(std::int64_t bound, std::int64_t size_milli, std::int64_t units_per_em) {
    const double milli = round_half_away(static_cast<double>(bound) * static_cast<double>(size_milli) /
                                         static_cast<double>(units_per_em));
    return static_cast<std::int64_t>(round_half_away(milli / 750.0)) * 750;
}

canvas::Pt ceil_to_pixels(canvas::Pt value) {
    const std::int64_t milli = canvas::pt_to_milli(value);
    if (milli <= 0) return value;
    return canvas::pt_from_milli((milli + 749) / 750 * 750);
}

struct InkMetrics {
    canvas::Pt ink_offset;
    canvas::Pt reserved_width;
};

// The letter's ink from its glyph bounds, or its advance when the face has no outline for it.
InkMetrics drop_cap_ink(const BuildEnv& env, const text::ParagraphStyle& letter_style, std::string_view letter) {
    const std::int64_t size_milli = canvas::pt_to_milli(letter_style.font_size);
    const fonts::FontRegistry* registry = env.registry();
    const fonts::SharedName name = text::primary_font_name(registry, letter_style);
    if (registry != nullptr) {
        const char32_t first = decode_utf8_lossy_at(letter, 0).code_point;
        if (const auto bounds = fonts::font_char_outline(*registry, *name, first)) {
            std::int64_t left = bounds->x_min;
            std::int64_t right = bounds->x_max;
            const std::int64_t upem = std::max<std::int64_t>(bounds->units_per_em, 1);
            const fonts::FontFaceEntry* face = fonts::font_registry_lookup(*registry, *name);
            if (synthesises_bold(letter_style) && face != nullptr && face->metrics.weight_class < 700) {
                left -= upem / 64;
                right += upem / 64;
            }
            const std::int64_t scaled_left = scaled_bound_on_pixel_grid(left, size_milli, upem);
            const std::int64_t scaled_right = scaled_bound_on_pixel_grid(right, size_milli, upem);
            const canvas::Pt width = canvas::pt_from_milli(std::max<std::int64_t>(scaled_right - scaled_left, 0));
            return {canvas::pt_from_milli(scaled_left), ceil_to_pixels(width)};
        }
    }
    return {{}, ceil_to_pixels(fonts::measure_text_width(registry, *name, letter_style.font_size, letter))};
}

// Sizes the letter so that its cap height spans `size` lines of the heading.
void size_drop_cap(const BuildEnv& env, const text::ParagraphStyle& heading, text::ParagraphStyle& letter, float size) {
    const fonts::FontRegistry* registry = env.registry();
    const canvas::Pt letter_cap = text::font_cap_height(registry, letter);
    if (!(canvas::Pt{} < letter_cap)) return;
    const canvas::Pt heading_cap = text::font_cap_height(registry, heading);
    const float spanned = (size - 1.0f) * canvas::pt_to_f32(text::paragraph_line_height(registry, heading));
    const canvas::Pt target = canvas::pt_add(heading_cap, canvas::pt_from_f32(std::isfinite(spanned) ? spanned : 0.0f));
    canvas::Pt guess = canvas::pt_from_f32(canvas::pt_to_f32(letter.font_size) * canvas::pt_to_f32(target) /
                                           canvas::pt_to_f32(letter_cap));
    for (int round = 0; round < kMaxInitialLetterRounds; ++round) {
        letter.font_size = guess;
        if (!(target < text::font_cap_height(registry, letter)) || !(kCssPixel < guess)) break;
        guess = canvas::pt_sub(guess, kCssPixel);
    }
    letter.font_size = canvas::pt_max(guess, kCssPixel);
    letter.line_height = letter.font_size;
    letter.line_height_normal = false;
}

// Points the child walk at the text node of the block's first letter when a ::first-letter rule
// applies. A ::before box would hold the letter; it is not set apart there.
void aim_first_letter(const ElementBuild& element, BuildEnv& env, ChildStyles& child_styles) {
    if (!element.before.empty() || !env.pseudo_style(element.info, element.style, css::PseudoElement::FirstLetter, true))
        return;
    if (const html::Node* text = first_letter_text(env, element.node, element.style, &child_styles))
        env.first_letter_target() = BuildEnv::FirstLetterTarget{text, env.ancestors().size() - 1};
}

StoryItems container_form(ElementBuild& element, std::optional<std::string_view> role, BuildEnv& env,
                          StoryBuildContext& context, ChildStyles& child_styles) {
    const auto all_inline = [](const StoryItems& items) {
        return std::all_of(items.begin(), items.end(), [](const StoryItem& i) { return i.is_inline(); });
    };
    const bool inline_only = all_inline(element.before) && all_inline(element.after.items) &&
                             children_are_inline_content(env, element.node, element.style, &child_styles);
    aim_first_letter(element, env, child_styles);
    StoryItems children = collect_child_items(element.node, element.style, env, context, &child_styles);
    env.first_letter_target().reset();
    StoryItems after = settle_after_box(element.after, element.style, env, context);
    StoryItems items = concat_generated_items(std::move(children), std::move(element.before), std::move(after));
    items = coerce_block_content(std::move(items), inline_only,
                                 resolve_vertical_align(element.style, canvas::Pt{element.style.font_size}),
                                 element.style, env, true);
    return styled_container_item(std::move(items), element.style, role, false);
}

// A ::first-letter that floats: a box of its own beside the lines of the rest.
struct FloatedLetter {
    std::string text;
    ComputedStyle style;
};

// ::first-letter and ::first-line of a single-paragraph heading.
struct FirstParts {
    std::optional<text::InitialLetter> initial_letter;
    std::optional<FloatedLetter> floated_letter;
    std::shared_ptr<const text::FirstLineStyle> first_line;
    std::string rest;
};

FirstParts first_parts(const ElementBuild& element, const text::ParagraphStyle& heading, std::string text, BuildEnv& env) {
    FirstParts parts;
    const ComputedStyle& style = element.style;
    if (auto letter_style = env.pseudo_style(element.info, style, css::PseudoElement::FirstLetter, true)) {
        text::ParagraphStyle letter = run_text_style(*letter_style);
        const std::optional<style::InitialLetter> initial = letter_style->initial_letter;
        const bool changes_nothing = !initial && letter == heading && !background_color_of(*letter_style) &&
                                     letter_style->text_transform == style.text_transform;
        const bool bad_size = initial && (!std::isfinite(initial->size) || initial->size < 1.0f);
        const std::optional<std::size_t> split = changes_nothing || bad_size ? std::nullopt : first_letter_split(text);
        const bool floats = !initial && (letter_style->float_side == style::FloatSide::Left ||
                                         letter_style->float_side == style::FloatSide::Right);
        if (split && floats) {
            parts.floated_letter = FloatedLetter{
                apply_text_transform(std::string_view(text).substr(0, *split), *letter_style),
                *letter_style};
            parts.rest = text.substr(*split);
        } else if (split) {
            text::InitialLetter block;
            block.text = apply_text_transform(std::string_view(text).substr(0, *split), *letter_style);
            parts.rest = text.substr(*split);
            block.background_color = background_color_of(*letter_style);
            block.background_alpha = clamped_alpha(*letter_style);
            if (initial) {
                size_drop_cap(env, heading, letter, initial->size);
                const InkMetrics ink = drop_cap_ink(env, letter, block.text);
                block.ink_offset = ink.ink_offset;
                block.reserved_width = ink.reserved_width;
                block.lines = std::max<std::uint32_t>(initial->sink, 1);
            } else {
                text::Paragraph scratch = text::Paragraph::from_text(block.text, letter);
                scratch.font_registry = env.fonts();
                if (parts.rest.empty()) {
                    block.reserved_width = text::measure_text_segment(scratch, block.text);
                } else {
                    const std::string next(parts.rest.substr(0, decode_utf8_lossy_at(parts.rest, 0).length));
                    block.reserved_width = canvas::pt_sub(text::measure_text_segment(scratch, block.text + next),
                                                          text::measure_text_segment(scratch, next));
                }
                block.lines = 1;
                block.inline_box = true;
            }
            block.style = std::move(letter);
            parts.initial_letter = std::move(block);
        }
    }
    if (!parts.initial_letter && !parts.floated_letter) parts.rest = std::move(text);
    if (auto line_style = env.pseudo_style(element.info, style, css::PseudoElement::FirstLine, true)) {
        text::ParagraphStyle line = run_text_style(*line_style);
        const bool changes_nothing =
            line == heading && !background_color_of(*line_style) && line_style->text_transform == style.text_transform;
        if (!changes_nothing)
            parts.first_line = std::make_shared<const text::FirstLineStyle>(text::FirstLineStyle{
                std::move(line), background_color_of(*line_style), clamped_alpha(*line_style),
                transform_code(line_style->text_transform), line_style->case_language});
    }
    return parts;
}

// The floated first letter: a float in the letter's style holding its one-line paragraph.
StoryItems floated_letter_items(FloatedLetter letter, std::string_view role, BuildEnv& env) {
    text::ParagraphStyle letter_text = run_text_style(letter.style);
    report_text_glyphs(env, letter_text, letter.text);
    const bool round_baseline = line_box_rounds_baseline(env, letter_text);
    layout::ParagraphFlowable paragraph =
        style_text_paragraph(std::move(letter.text), std::move(letter_text), letter.style, env);
    paragraph.set_role(layout::shared_role(role));
    StoryItems box = styled_container_item(paragraph_line_box_item(std::move(paragraph), round_baseline), letter.style,
                                           std::nullopt, false);
    return wrap_float(std::move(box), letter.style);
}

// The single-paragraph form of a text block. Kept apart so that its text styles stay out of the
// recursive frames of the container form.
[[gnu::noinline]] StoryItems single_paragraph_block(ElementBuild& element, std::string_view role, BuildEnv& env,
                                                    StoryBuildContext& context) {
    const ComputedStyle& style = element.style;
    auto started = env.span_start();
    std::string text = element_text_with_white_space(element.node, style.white_space);
    env.log_span("story.text.extract", started);
    text = text_with_generated(element, std::move(text), env, context);
    if (text.empty()) return styled_container_item({}, style, role, false);

    started = env.span_start();
    text = apply_text_transform(text, style);
    text::ParagraphStyle heading = run_text_style(style);
    FirstParts parts = first_parts(element, heading, std::move(text), env);
    env.log_span("story.text.transform", started);

    started = env.span_start();
    std::string whole = parts.initial_letter ? parts.initial_letter->text + parts.rest : parts.rest;
    report_text_glyphs(env, heading, parts.rest);
    if (parts.initial_letter) report_text_glyphs(env, parts.initial_letter->style, parts.initial_letter->text);
    if (parts.first_line)
        report_text_glyphs(env, parts.first_line->style,
                           text::transform_text(whole, parts.first_line->text_transform, false,
                                                parts.first_line->case_language));
    env.log_span("story.glyph.report", started);

    const bool round_baseline = line_box_rounds_baseline(env, heading);
    text::Paragraph text_paragraph = styled_paragraph_text(std::move(parts.rest), std::move(heading), style, env);
    text_paragraph.first_line_style = std::move(parts.first_line);
    text_paragraph.initial_letter = std::move(parts.initial_letter);
    layout::ParagraphFlowable paragraph = element_paragraph(std::move(text_paragraph), style);
    paragraph.set_role(layout::shared_role(role));
    StoryItems items;
    if (parts.floated_letter) items = floated_letter_items(std::move(*parts.floated_letter), role, env);
    for (StoryItem& item : paragraph_line_box_item(std::move(paragraph), round_baseline)) items.push_back(std::move(item));
    return styled_container_item(std::move(items), style, std::nullopt, false);
}

}  // namespace

StoryItems paragraph_line_box_item(layout::ParagraphFlowable paragraph, bool round_baseline) {
    StoryItems items;
    items.push_back(StoryItem::block(std::make_unique<layout::CssLineBoxFlowable>(
        std::make_unique<layout::ParagraphFlowable>(std::move(paragraph)), layout::LineBoxFlags{round_baseline, false})));
    return items;
}

std::string text_with_generated(ElementBuild& element, std::string text, BuildEnv& env,
                                StoryBuildContext& context) {
    // The ::before box's changes have reached `context`: its text is evaluated where it stood.
    const std::string before = element.context_before
                                   ? pseudo_element_text(element, css::PseudoElement::Before, env, *element.context_before)
                                   : std::string();
    // The ::after box's changes reach `context` after the text, and not again when the element ends.
    element.after = {};
    const std::string after = pseudo_element_text(element, css::PseudoElement::After, env, context);
    if (before.empty() && after.empty()) return text;
    return before + text + after;
}

std::string pseudo_element_text(const ElementBuild& element, css::PseudoElement pseudo, BuildEnv& env,
                                StoryBuildContext& context) {
    const std::optional<ComputedStyle> style = env.pseudo_style(element.info, element.style, pseudo, true);
    if (!style) return {};
    const std::optional<std::vector<ContentItem>> content = apply_generated_changes(*style, context);
    if (!content) return {};
    std::string text = apply_text_transform(content_text(*content), *style);
    report_text_glyphs(env, run_text_style(*style), text);
    return text;
}

StoryItems first_letter_text_items(std::string_view text, const ComputedStyle& style, bool trim_start, bool trim_end,
                                   BuildEnv& env) {
    const std::size_t block_depth = env.first_letter_target()->block_depth;
    env.first_letter_target().reset();
    const std::size_t start = std::min(text.find_first_not_of(" \t\n\r\f"), text.size());
    const std::optional<std::size_t> split = first_letter_split(text.substr(start));
    std::optional<ComputedStyle> letter_style = split ? env.first_letter_style(block_depth, style) : std::nullopt;
    if (!letter_style) return build_text_node_items(text, style, trim_start, trim_end, env, true);
    const std::string_view letter = text.substr(start, *split);
    const std::string_view rest = text.substr(start + *split);
    StoryItems items = build_text_node_items(text.substr(0, start), style, trim_start, false, env, true);
    const bool floats = letter_style->float_side == style::FloatSide::Left ||
                        letter_style->float_side == style::FloatSide::Right;
    StoryItems letter_items =
        floats ? floated_letter_items(FloatedLetter{apply_text_transform(letter, *letter_style),
                                                    std::move(*letter_style)},
                                      "Span", env)
               : build_text_node_items(letter, *letter_style, false, rest.empty() && trim_end, env, true);
    for (StoryItem& item : letter_items) items.push_back(std::move(item));
    for (StoryItem& item : build_text_node_items(rest, style, false, trim_end, env, true)) items.push_back(std::move(item));
    return items;
}

bool is_text_block_tag(std::string_view tag) {
    return tag == "p" || (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6');
}

std::string_view text_block_role(std::string_view tag) {
    if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') {
        static constexpr std::string_view kHeadings[] = {"H1", "H2", "H3", "H4", "H5", "H6"};
        return kHeadings[tag[1] - '1'];
    }
    return "P";
}

StoryItems build_text_block(ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    const std::string_view role = text_block_role(element.info.tag);
    ChildStyles child_styles;
    if (!children_are_plain_text(env, element.node, element.style, &child_styles) || element.has_generated)
        return container_form(element, role, env, context, child_styles);
    return single_paragraph_block(element, role, env, context);
}

StoryItems build_preformatted_text(ElementBuild& element, BuildEnv& env, StoryBuildContext& context) {
    const ComputedStyle& style = element.style;
    // Children styled apart from the text (highlighted code, links, emphasis) keep their styles:
    // the text is laid out as the box's inline content, its spaces and line breaks kept by the
    // box's white-space.
    ChildStyles child_styles;
    if (!children_are_plain_text(env, element.node, style, &child_styles)) {
        return container_form(element, "Code", env, context, child_styles);
    }
    auto started = env.span_start();
    // The built-in stylesheet gives `white-space: pre`; the document's CSS may wrap it.
    std::string text = element_text_with_white_space(element.node, style.white_space);
    env.log_span("story.text.extract", started);
    text = text_with_generated(element, std::move(text), env, context);
    // A line feed that ends the block opens no line of its own, as in the inline form above.
    if (text.ends_with('\n')) text.pop_back();
    if (text.empty()) return styled_container_item({}, style, std::nullopt, false);
    started = env.span_start();
    text = apply_text_transform(text, style);
    env.log_span("story.text.transform", started);
    text::ParagraphStyle text_style = run_text_style(style);
    started = env.span_start();
    report_text_glyphs(env, text_style, text);
    env.log_span("story.glyph.report", started);
    text::Paragraph paragraph = styled_paragraph_text(std::move(text), std::move(text_style), style, env);
    layout::ParagraphFlowable flowable = element_paragraph(std::move(paragraph), style);
    flowable.set_role(layout::shared_role("Code"));
    StoryItems items;
    items.push_back(StoryItem::block(std::make_unique<layout::ParagraphFlowable>(std::move(flowable))));
    return styled_container_item(std::move(items), style, std::nullopt, false);
}

}  // namespace qm::story
