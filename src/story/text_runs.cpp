#include "story/text_runs.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "layout/collapsible_space_flowable.h"
#include "layout/small_flowables.h"
#include "layout/structure_roles.h"
#include "story/shared_style_parts.h"
#include "story/style_queries.h"
#include "story/text_filters.h"
#include "story/vertical_align.h"
#include "text/bidi.h"
#include "text/line_decorations.h"
#include "text/line_metrics.h"

namespace qm::story {
namespace {

using style::TextAlign;
using style::TextAlignLast;
using text::TextAlignment;

TextAlignment start_side(const style::ComputedStyle& s) {
    return s.direction == style::Direction::Rtl ? TextAlignment::Right : TextAlignment::Left;
}

TextAlignment end_side(const style::ComputedStyle& s) {
    return s.direction == style::Direction::Rtl ? TextAlignment::Left : TextAlignment::Right;
}

fonts::SharedName shared_name(const style::SharedString& name) {
    return std::make_shared<const std::string>(name ? *name : std::string());
}

bool is_edge_white_space(char c) { return c == '\t' || c == '\n' || c == ' '; }

}  // namespace

TextAlignment paragraph_alignment(const style::ComputedStyle& style) {
    switch (style.text_align) {
        case TextAlign::Start:
        case TextAlign::MatchParent: return start_side(style);
        case TextAlign::End: return end_side(style);
        case TextAlign::Left: return TextAlignment::Left;
        case TextAlign::Center: return TextAlignment::Center;
        case TextAlign::Right: return TextAlignment::Right;
        case TextAlign::Justify:
        case TextAlign::JustifyAll: return TextAlignment::Justify;
    }
    return TextAlignment::Left;
}

std::optional<TextAlignment> last_line_alignment(const style::ComputedStyle& style) {
    switch (style.text_align_last) {
        case TextAlignLast::Auto:
            if (style.text_align == TextAlign::Justify) return start_side(style);
            if (style.text_align == TextAlign::JustifyAll) return TextAlignment::Justify;
            return std::nullopt;
        case TextAlignLast::Start: return start_side(style);
        case TextAlignLast::End: return end_side(style);
        case TextAlignLast::Left: return TextAlignment::Left;
        case TextAlignLast::Center: return TextAlignment::Center;
        case TextAlignLast::Right: return TextAlignment::Right;
        case TextAlignLast::Justify: return TextAlignment::Justify;
    }
    return std::nullopt;
}

layout::InlineTextAlign inline_text_align(const style::ComputedStyle& style) {
    layout::InlineTextAlign align{paragraph_alignment(style), last_line_alignment(style),
                                  style.direction == style::Direction::Rtl};
    const layout::InlineTextIndent none;
    if (style.text_indent != none.length || style.text_indent_hanging || style.text_indent_each_line)
        align.indent = layout::InlineTextIndent{style.text_indent, canvas::Pt{style.font_size},
                                                canvas::Pt{style.root_font_size}, style.text_indent_hanging,
                                                style.text_indent_each_line};
    return align;
}

text::Paragraph styled_paragraph_text(std::string text, text::ParagraphStyle text_style,
                                      const style::ComputedStyle& style, const BuildEnv& env,
                                      canvas::Pt decoration_offset) {
    text::Paragraph paragraph = text::Paragraph::from_text(std::move(text), std::move(text_style));
    const style::WhiteSpace mode = style.white_space;
    paragraph.preserve_spaces = white_space_keeps_spaces(mode);
    paragraph.break_spaces = mode == style::WhiteSpace::BreakSpaces;
    paragraph.no_wrap = mode == style::WhiteSpace::Pre || mode == style::WhiteSpace::NoWrap ||
                        style.text_wrap_mode == style::TextWrapMode::NoWrap;
    paragraph.font_registry = env.fonts();
    paragraph.decoration_offset = decoration_offset;
    share_style_parts(paragraph);
    return paragraph;
}

layout::ParagraphFlowable element_paragraph(text::Paragraph paragraph, const style::ComputedStyle& style) {
    layout::ParagraphFlowable flowable(std::move(paragraph));
    flowable.set_alignment(paragraph_alignment(style));
    if (const auto last = last_line_alignment(style)) flowable.set_last_line_alignment(*last);
    flowable.set_break_hints(break_hints_of(style));
    flowable.set_lang(style.part_lang);
    return flowable;
}

layout::ParagraphFlowable style_text_paragraph(std::string text, text::ParagraphStyle text_style,
                                               const style::ComputedStyle& style, const BuildEnv& env,
                                               canvas::Pt decoration_offset) {
    return element_paragraph(styled_paragraph_text(std::move(text), std::move(text_style), style, env, decoration_offset),
                             style);
}

bool line_box_rounds_baseline(const BuildEnv& env, const text::ParagraphStyle& text_style) {
    if (canvas::pt_to_milli(text_style.font_size) % 750 == 0 || text_style.line_height != text_style.font_size ||
        !text_style.css_derived)
        return false;
    const std::int64_t metric =
        canvas::pt_to_milli(text::text_style_line_metrics(text_style, env.registry(), text_style.font_size));
    return metric > 0 && metric % 750 >= 375;
}

void report_text_glyphs(const BuildEnv& env, const text::ParagraphStyle& text_style, std::string_view text) {
    if (env.registry() == nullptr || env.inputs().glyph_report == nullptr) return;
    std::vector<fonts::SharedName> fallbacks;
    fallbacks.reserve(text_style.font_fallbacks.size());
    for (const style::SharedString& name : text_style.font_fallbacks) fallbacks.push_back(shared_name(name));
    const fonts::SharedName primary = shared_name(text_style.font_name);
    fonts::collect_missing_glyphs(primary, fallbacks, *env.registry(), text, *env.inputs().glyph_report);
    if (text_style.text_overflow == style::TextOverflow::Ellipsis)
        fonts::collect_missing_glyphs(primary, fallbacks, *env.registry(), "\u2026", *env.inputs().glyph_report);
}

FlowableBox strut_paragraph(const style::ComputedStyle& style, const BuildEnv& env) {
    text::Paragraph paragraph = styled_paragraph_text(std::string(), inline_item_text_style(style), style, env);
    paragraph.no_wrap = true;
    return std::make_unique<layout::ParagraphFlowable>(std::move(paragraph));
}

namespace {

// A space as text in the element's style: the glyph a tagged page draws between two words.
std::shared_ptr<const text::Paragraph> word_space_text(text::ParagraphStyle text_style, const style::ComputedStyle& style,
                                                       const BuildEnv& env) {
    return std::make_shared<const text::Paragraph>(styled_paragraph_text(" ", std::move(text_style), style, env));
}

}  // namespace

StoryItem collapsible_space_item(const style::ComputedStyle& style, const BuildEnv& env) {
    text::ParagraphStyle text_style = run_text_style(style);
    const layout::SpaceLineMetrics metrics = layout::measure_space_line_metrics(text_style, env.fonts());
    // The space's text draws its glyph on tagged pages and carries the lines of the words around
    // it; untagged, an undecorated space draws nothing and needs none.
    std::shared_ptr<const text::Paragraph> space;
    if (env.inputs().word_spaces || (text_style.visible && text::has_decoration_lines(text_style)))
        space = word_space_text(std::move(text_style), style, env);
    return StoryItem::inline_item(std::make_unique<layout::CollapsibleSpaceFlowable>(metrics, std::move(space), style.part_lang),
                                  own_run_vertical_align(style));
}

namespace {

// The text (single spaces between its words) cut at the spaces where its words change
// direction: a line orders its items by their direction, so each piece reads in one. Words
// without a strong character stay with the piece before them. Those that open the text stand
// apart, one piece each, when right-to-left text may stand before them: that text, outside,
// gives their direction, which may differ from word to word (a colon, then digits).
std::vector<std::string_view> direction_pieces(std::string_view text, bool leading_apart) {
    std::vector<std::string_view> pieces;
    std::size_t piece_start = 0;
    using layout::InlineDirection;
    InlineDirection piece = InlineDirection::Neutral;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const InlineDirection word = layout::text_direction(text.substr(at, end - at));
        const bool strong = word == InlineDirection::LeftToRight || word == InlineDirection::RightToLeft;
        const bool after_opening_word = piece == InlineDirection::Neutral && leading_apart && at > piece_start;
        if (after_opening_word || (strong && piece != InlineDirection::Neutral && piece != word)) {
            pieces.push_back(text.substr(piece_start, at - 1 - piece_start));
            piece_start = at;
        }
        if (strong) piece = word;
        at = end + 1;
    }
    pieces.push_back(text.substr(piece_start));
    return pieces;
}

}  // namespace

StoryItem forced_line_break_item(const style::ComputedStyle& style, BuildEnv& env) {
    text::ParagraphStyle text_style = run_text_style(style);
    const canvas::Pt height = canvas::pt_max(canvas::Pt{style.font_size}, text_style.line_height);
    std::shared_ptr<const text::Paragraph> space;
    if (env.inputs().word_spaces && env.inline_text_ends_in_word()) space = word_space_text(std::move(text_style), style, env);
    return StoryItem::block(std::make_unique<layout::ForcedLineBreakFlowable>(height, std::move(space), style.part_lang));
}

namespace {

// The items of text without line feeds, its white space already processed: a collapsible space
// for a space at either edge (collapsing modes) and the paragraphs between.
StoryItems line_text_items(std::string_view t, const style::ComputedStyle& style, BuildEnv& env,
                           bool inline_items) {
    const bool collapsing = !white_space_keeps_spaces(style.white_space);
    bool leading_space = false;
    bool trailing_space = false;
    if (collapsing) {
        leading_space = !t.empty() && t.front() == ' ';
        trailing_space = !t.empty() && t.back() == ' ';
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    }
    if (!leading_space && !trailing_space && t.empty()) return {};

    auto started = env.span_start();
    bool& in_word = env.inline_text_ends_in_word();
    const bool continues_word = inline_items && in_word && !leading_space;
    std::string transformed = text::transform_text(t, transform_code(style.text_transform), continues_word, style.case_language);
    if (inline_items) in_word = !trailing_space && text::ends_inside_word(t, continues_word);
    env.log_span("story.text.transform", started);
    text::ParagraphStyle text_style = inline_items ? inline_item_text_style(style) : run_text_style(style);
    started = env.span_start();
    if (!transformed.empty()) report_text_glyphs(env, text_style, transformed);
    env.log_span("story.glyph.report", started);

    const VerticalAlign vertical_align = inline_items ? own_run_vertical_align(style) : VerticalAlign{};
    auto item_of = [&](FlowableBox flowable) {
        return inline_items ? StoryItem::inline_item(std::move(flowable), vertical_align)
                            : StoryItem::block(std::move(flowable));
    };
    auto space_item = [&] {
        StoryItem space = collapsible_space_item(style, env);
        return item_of(std::move(space.box.flowable));
    };
    StoryItems items;
    if (leading_space) items.push_back(space_item());
    if (!transformed.empty()) {
        bool& after_right_to_left = env.inline_text_after_right_to_left();
        const bool leading_apart = after_right_to_left || style.direction == style::Direction::Rtl ||
                                   text::has_right_to_left(transformed);
        if (inline_items) after_right_to_left = leading_apart;
        const std::vector<std::string_view> pieces = inline_items && collapsing
                                                         ? direction_pieces(transformed, leading_apart)
                                                         : std::vector<std::string_view>{transformed};
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) items.push_back(space_item());
            layout::ParagraphFlowable paragraph = style_text_paragraph(std::string(pieces[i]), text_style, style, env);
            paragraph.set_role(layout::shared_role(inline_items ? "Span" : "P"));
            items.push_back(item_of(std::make_unique<layout::ParagraphFlowable>(std::move(paragraph))));
        }
        if (trailing_space) items.push_back(space_item());
    } else if (trailing_space && !leading_space) {
        items.push_back(space_item());
    }
    return wrap_reading_layout(std::move(items));
}

}  // namespace

StoryItems build_text_node_items(std::string_view text, const style::ComputedStyle& style, bool trim_start,
                                 bool trim_end, BuildEnv& env, bool inline_items) {
    env.log_count("story.text_nodes", "count", 1);
    const auto started = env.span_start();
    std::string normalized = process_white_space(text, style.white_space, false);
    std::string_view t = normalized;
    if (!white_space_keeps_spaces(style.white_space)) {
        if (trim_start)
            while (!t.empty() && is_edge_white_space(t.front())) t.remove_prefix(1);
        if (trim_end)
            while (!t.empty() && is_edge_white_space(t.back())) t.remove_suffix(1);
    }
    env.log_span("story.text.normalize", started);
    if (!inline_items) return line_text_items(t, style, env, false);
    // Among inline items each line feed left ends its line, wherever the elements around it end.
    StoryItems items;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(t.find('\n', start), t.size());
        for (StoryItem& item : line_text_items(t.substr(start, end - start), style, env, true))
            items.push_back(std::move(item));
        if (end == t.size()) return items;
        // Inline, so that a decorated element around it keeps drawing its fragments as bands.
        StoryItem line_break = forced_line_break_item(style, env);
        line_break.kind = StoryItem::Kind::Inline;
        items.push_back(std::move(line_break));
        env.inline_text_ends_in_word() = false;
        start = end + 1;
    }
}

}  // namespace qm::story
