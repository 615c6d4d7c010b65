#include "layout/paragraph_flowable.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "canvas/canvas.h"
#include "fonts/font_text.h"
#include "fonts/unit_metrics.h"
#include "layout/balanced_search.h"
#include "layout/flowable_kinds.h"
#include "layout/paragraph_line_marks.h"
#include "style/counter_styles.h"
#include "text/bidi.h"
#include "text/bidi_reorder.h"
#include "text/font_resolution.h"
#include "text/line_decorations.h"
#include "text/line_metrics.h"
#include "text/run_drawing.h"
#include "text/text_constraint.h"
#include "text/text_measure.h"
#include "text/text_shadows.h"
#include "text/text_spacing.h"
#include "text/upright_metrics.h"
#include "text/upright_runs.h"
#include "text/word_break_space.h"
#include "text/word_breaking.h"

namespace qm::layout {
namespace {

using text::ParagraphLine;
using text::ParagraphLines;
using text::TextAlignment;

const Pt kOnePt = canvas::pt_from_milli(1000);
const Pt kPixelOffset = canvas::pt_from_milli(750);

std::int64_t count_spaces(std::string_view text) { return std::count(text.begin(), text.end(), ' '); }

}  // namespace

ParagraphFlowable::ParagraphFlowable(text::Paragraph paragraph) : paragraph_(std::move(paragraph)) {}

FlowableBox ParagraphFlowable::from_text(std::string text, text::ParagraphStyle style) {
    return std::make_unique<ParagraphFlowable>(text::Paragraph::from_text(std::move(text), std::move(style)));
}

ParagraphFlowable& ParagraphFlowable::set_alignment(TextAlignment alignment) {
    alignment_ = alignment;
    return *this;
}

ParagraphFlowable& ParagraphFlowable::set_last_line_alignment(TextAlignment alignment) {
    last_line_alignment_ = static_cast<std::uint8_t>(alignment);
    return *this;
}

ParagraphFlowable& ParagraphFlowable::set_break_hints(const BreakHints& hints) {
    break_hints_ = hints;
    return *this;
}

ParagraphFlowable& ParagraphFlowable::set_role(text::SharedString role) {
    role_ = std::move(role);
    return *this;
}

ParagraphFlowable& ParagraphFlowable::set_lang(SharedString lang) {
    lang_ = std::move(lang);
    return *this;
}

ParagraphFlowable& ParagraphFlowable::set_page_counter(PageCounterField field) {
    page_counter_ = std::make_shared<const PageCounterField>(std::move(field));
    return *this;
}

FlowableBox ParagraphFlowable::clone_box() const { return std::make_unique<ParagraphFlowable>(*this); }

bool ParagraphFlowable::is_vertical() const {
    return paragraph_.style->writing_mode != style::WritingMode::HorizontalTb;
}

ParagraphFlowable::LineView ParagraphFlowable::lines_at(Pt width) const {
    const std::shared_ptr<const KeptLines>& kept = fragment().kept;
    if (kept && kept->width == width) return LineView{kept->lines, kept->first, kept->widest};
    return LineView{paragraph_.layout_lines(width), 0, nullptr};
}

namespace {

std::shared_ptr<const WidestLines> widest_paragraph_lines(const ParagraphLines& lines) {
    std::vector<Pt> extents;
    extents.reserve(lines.size());
    for (const ParagraphLine& line : lines) extents.push_back(line.extent);
    return std::make_shared<const WidestLines>(extents);
}

}  // namespace

Pt ParagraphFlowable::max_extent(const LineView& lines, std::size_t count) {
    if (lines.widest) return lines.widest->widest(lines.first, lines.first + count);
    Pt widest{};
    for (std::size_t i = 0; i < count; ++i) widest = pt_max(widest, lines[i].extent);
    return widest;
}

std::size_t ParagraphFlowable::line_count(const LineView& lines) const {
    return fragment().line_limit ? std::min(*fragment().line_limit, lines.size()) : lines.size();
}

Pt ParagraphFlowable::column_length(std::string_view column) const {
    const text::ParagraphStyle& s = paragraph_.style;
    Pt length{};
    for (const text::OrientationRun& run : text::split_upright_runs(s.text_orientation, s.writing_mode, column)) {
        if (!run.upright) {
            length = canvas::pt_add(length, text::measure_text_segment(paragraph_, run.text));
            continue;
        }
        fonts::for_each_char(run.text, [&](char32_t c, std::size_t, std::size_t) {
            length = canvas::pt_add(length, text::upright_char_metrics(paragraph_, c).advance);
        });
    }
    return length;
}

Pt ParagraphFlowable::lines_height(std::size_t count) const {
    // Only the first line may have a style of its own (::first-line); every later line box is as
    // tall as the second. Summing line by line would make each wrap of a long paragraph, and so
    // its pagination, cost time with the square of its length.
    if (count == 0) return Pt{};
    const Pt first = text::paragraph_line_box_height(paragraph_, 0);
    if (count == 1) return first;
    const Pt later = text::paragraph_line_box_height(paragraph_, 1);
    return canvas::pt_add(first, canvas::pt_mul_int(later, static_cast<std::int64_t>(count - 1)));
}

template <typename Fits>
std::size_t ParagraphFlowable::lines_within(std::size_t n, Fits fits) const {
    // Line boxes are never negative, so a line fits only when every line before it does: a
    // binary search over the summed heights, which take constant time, finds the count.
    std::size_t lo = 0;
    std::size_t hi = n;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (fits(lines_height(mid + 1), lines_height(mid))) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

Pt ParagraphFlowable::baseline_in_line_box(std::size_t index) const {
    const text::ParagraphStyle& style = paragraph_.line_style(index);
    const fonts::FontRegistry* registry = paragraph_.font_registry.get();
    const text::EmphasisMarkExtents emphasis = text::emphasis_mark_extents(registry, style);
    const Pt line_height = text::paragraph_line_height(registry, style);
    const Pt above = canvas::pt_add(emphasis.above, text::inline_letter_reach(paragraph_, index).above);
    return canvas::pt_add(above, text::text_style_line_metrics(style, registry, line_height));
}

Pt ParagraphFlowable::baseline_of(std::size_t index) const {
    return canvas::pt_add(lines_height(index), baseline_in_line_box(index));
}

WrapSize ParagraphFlowable::wrap(Pt avail_w, Pt avail_h) const {
    if (is_vertical()) return wrap_vertical(avail_w, avail_h);
    const LineView lines = lines_at(avail_w);
    const std::size_t n = line_count(lines);
    std::size_t boxes = n;
    // An initial letter that sinks below the last line keeps its box inside the paragraph.
    if (paragraph_.initial_letter && !fragment().line_limit) boxes = std::max<std::size_t>(n, paragraph_.initial_letter->lines);
    const Pt height = pt_nonneg(canvas::pt_sub(lines_height(boxes), fragment().sliced_off));
    return WrapSize{max_extent(lines, n), fragment().slice_height ? canvas::pt_min(height, *fragment().slice_height) : height};
}

SplitResult ParagraphFlowable::split(Pt avail_w, Pt avail_h) const { return split_within(avail_w, avail_h, true); }

SplitResult ParagraphFlowable::split_overflowing_first(Pt avail_w, Pt avail_h) const {
    // Only a line no page could show whole is sliced; a shorter one overflows its page's end.
    const Pt line_left = canvas::pt_sub(lines_height(1), fragment().sliced_off);
    const std::optional<Pt> page = tallest_page();
    if (is_vertical() || !(Pt{} < avail_h) || line_left <= avail_h || !page || line_left <= *page) {
        return split_within(avail_w, avail_h, false);
    }
    const Pt slice = first_line_slice(avail_h);
    auto first = std::make_unique<ParagraphFlowable>(*this);
    if (line_count(lines_at(avail_w)) > 1) first->fragment_.mut().line_limit = 1;
    first->fragment_.mut().slice_height = slice;
    auto rest = std::make_unique<ParagraphFlowable>(*this);
    Fragment& rest_fragment = rest->fragment_.mut();
    rest_fragment.sliced_off = canvas::pt_add(fragment().sliced_off, slice);
    rest_fragment.slice_height.reset();
    rest_fragment.fragment_key = split_fragment_key(fragment().fragment_key);
    first->fragment_.mut().fragment_key = rest_fragment.fragment_key;
    return SplitPair{std::move(first), std::move(rest)};
}

std::pair<Pt, Pt> ParagraphFlowable::first_line_glyphs() const {
    const FontVerticalMetrics font = *font_vertical_metrics(Pt{});
    const Pt baseline = baseline_in_line_box(0);
    return {canvas::pt_sub(baseline, font.ascent), canvas::pt_add(baseline, font.descent)};
}

// Glyphs that a page could hold whole are not cut through: the slice ends above them, so that
// the next page shows them.
Pt ParagraphFlowable::first_line_slice(Pt avail_h) const {
    const auto [glyphs_top, glyphs_bottom] = first_line_glyphs();
    const Pt end = canvas::pt_add(fragment().sliced_off, avail_h);
    const bool cut_through = glyphs_top > fragment().sliced_off && glyphs_top < end && end < glyphs_bottom;
    if (cut_through && canvas::pt_sub(glyphs_bottom, glyphs_top) <= avail_h) return canvas::pt_sub(glyphs_top, fragment().sliced_off);
    return avail_h;
}

SplitResult ParagraphFlowable::split_within(Pt avail_w, Pt avail_h, bool keep_orphans_and_widows) const {
    if (is_vertical()) return split_vertical(avail_w, avail_h);
    const LineView lines = lines_at(avail_w);
    const std::size_t n = line_count(lines);
    const Pt shown_h = canvas::pt_add(avail_h, fragment().sliced_off);
    std::size_t k = lines_within(n, [&](Pt bottom, Pt) { return bottom <= shown_h; });
    if (k >= n) return std::nullopt;
    if (!keep_orphans_and_widows) return n > 1 ? split_after(lines, std::max<std::size_t>(k, 1), avail_w) : std::nullopt;
    const std::size_t widows = break_hints_.widows;
    k = n > widows ? std::min(k, n - widows) : 0;
    if (k < std::max<std::size_t>(break_hints_.orphans, 1)) return std::nullopt;
    return split_after(lines, k, avail_w);
}

SplitResult ParagraphFlowable::split_beside_floats(Pt avail_w, Pt avail_h) const {
    if (is_vertical()) return std::nullopt;
    const LineView lines = lines_at(avail_w);
    const std::size_t n = line_count(lines);
    // Every line that starts above avail_h.
    const std::size_t k = lines_within(n, [&](Pt, Pt top) { return top < avail_h; });
    if (k == 0 || k >= n) return std::nullopt;
    return split_after(lines, k, avail_w);
}

SplitResult ParagraphFlowable::split_after(const LineView& lines, std::size_t k, Pt avail_w) const {
    auto first = std::make_unique<ParagraphFlowable>(*this);
    first->fragment_.mut().line_limit = k;

    // The rest goes on in the text from where line k starts and is broken again at any other
    // width it is given: below a float the lines set beside it return to the full width. Kept
    // lines start where this paragraph's text starts, so offsets are taken from the view's first.
    auto rest = std::make_unique<ParagraphFlowable>(*this);
    rest->paragraph_ =
        paragraph_.continuation_from(lines[k].source_start - lines[0].source_start, lines[k].break_kind);
    // A part that was itself cut keeps only its own lines: its rest ends where it ends.
    Fragment& rest_fragment = rest->fragment_.mut();
    rest_fragment.line_limit.reset();
    if (fragment().line_limit) rest_fragment.line_limit = *fragment().line_limit - k;
    rest_fragment.kept.reset();
    rest_fragment.sliced_off = Pt{};
    rest_fragment.slice_height.reset();
    rest_fragment.column_limit.reset();
    rest_fragment.fragment_key = split_fragment_key(fragment().fragment_key);
    first->fragment_.mut().fragment_key = rest_fragment.fragment_key;
    // An initial letter or a ::first-line style shapes the first lines alone, so only then may
    // the rest's own breaking differ from the lines kept.
    if (!paragraph_.initial_letter && !paragraph_.first_line_style_in_force()) {
        std::shared_ptr<const WidestLines> widest =
            lines.widest ? lines.widest : widest_paragraph_lines(*lines.lines);
        rest_fragment.kept = std::make_shared<const KeptLines>(KeptLines{lines.lines, lines.first + k, avail_w, std::move(widest)});
    }
    return SplitPair{std::move(first), std::move(rest)};
}

TextAlignment ParagraphFlowable::line_alignment(const LineView& lines, std::size_t index) const {
    // The last line and a line followed by a forced break are never justified. "Forced" is the
    // next line's break kind, which a split's rest keeps, not its line-feed flag.
    const bool last = index + 1 >= lines.size();
    const bool before_forced = !last && lines[index + 1].break_kind == static_cast<std::uint8_t>(text::LineBreakKind::Forced);
    std::optional<TextAlignment> last_line;
    if (last_line_alignment_ != kNoLastLineAlignment) last_line = static_cast<TextAlignment>(last_line_alignment_);
    return text::line_alignment_of(alignment_, last_line, rtl(), last || before_forced);
}

void ParagraphFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    if (!paragraph_.style->visible) return;
    const canvas::InlineContentGuard inline_content(canvas);
    const auto begin_tag = [&](bool group_only) {
        if (!role_.has_value()) return;
        canvas::canvas_begin_tag(canvas, *role_, std::nullopt, lang_, std::nullopt, std::nullopt, std::nullopt, group_only);
        canvas::canvas_set_fragment_key(canvas, fragment().fragment_key);
    };
    if (is_vertical()) {
        begin_tag(false);
        draw_vertical(canvas, x, y, w, h);
        if (role_.has_value()) canvas::canvas_end_tag(canvas);
        return;
    }
    const LineView lines = lines_at(w);
    const std::size_t n = line_count(lines);
    bool lines_read_as_text = false;
    for (std::size_t i = 0; i < n && !lines_read_as_text; ++i)
        lines_read_as_text = text::bidi_line_read_as_text(canvas, *paragraph_.style, lines[i].text);
    begin_tag(lines_read_as_text);
    // What lies above the slice was drawn on an earlier page.
    const bool sliced = fragment().sliced_off > Pt{} || fragment().slice_height;
    const Pt shown_h = sliced ? wrap(w, h).height : Pt{};
    if (sliced) clip_to_page_slice(canvas, x, y, w, shown_h);
    const Pt y0 = canvas::pt_sub(canvas::pt_add(y, fragment().pixel_offset), fragment().sliced_off);
    const style::Cow<text::InitialLetter>& letter = paragraph_.initial_letter;
    const std::size_t letter_line = letter ? std::min<std::size_t>(std::max<std::uint32_t>(letter->lines, 1), n) - 1 : 0;
    // The letter sits beside the lines it spans, from letter_top to letter_bottom.
    Pt letter_top{};
    Pt letter_bottom{};
    for (std::size_t i = 0; letter && n > 0 && i <= letter_line; ++i) {
        letter_top = letter_bottom;
        letter_bottom = canvas::pt_add(letter_bottom, text::paragraph_line_box_height(paragraph_, i));
    }
    const auto draw_letter = [&] {
        const Pt letter_x = rtl() ? canvas::pt_sub(canvas::pt_add(x, w), letter->reserved_width) : x;
        if (lines_read_as_text) text::begin_bidi_line_reading(canvas, letter->text, false);
        draw_initial_letter(canvas, letter_x, y0, letter_top, letter_bottom, letter_line);
        if (lines_read_as_text) canvas::canvas_end_tag(canvas);
    };
    // Lines that read as their text are read in the order they are drawn: the letter that begins
    // the text goes first.
    if (letter && n > 0 && lines_read_as_text) draw_letter();
    Pt top{};
    begin_paragraph_lines(canvas, break_hints_.orphans, break_hints_.widows);
    for (std::size_t i = 0; i < n; ++i) {
        mark_paragraph_line(canvas);
        const Pt bottom = canvas::pt_add(top, text::paragraph_line_box_height(paragraph_, i));
        // A sliced line is drawn only on the pages its glyphs show on, so that they are found there alone.
        const auto [ink_top, ink_bottom] = i == 0 && sliced ? first_line_glyphs() : std::pair{top, bottom};
        if (!sliced || (ink_bottom > fragment().sliced_off && ink_top < canvas::pt_add(fragment().sliced_off, shown_h))) {
            const bool word_break_after = i + 1 < lines.size()
                                              ? text::starts_after_word_break(paragraph_.text, lines[0], lines[i + 1])
                                              : paragraph_.word_break_after;
            if (lines_read_as_text)
                text::begin_bidi_line_reading(canvas, lines[i].text,
                                              text::draws_word_break_space(canvas, lines[i], word_break_after));
            draw_line(canvas, lines[i], i, line_alignment(lines, i), word_break_after, x, y0, top, w);
            if (lines_read_as_text) canvas::canvas_end_tag(canvas);
        }
        top = bottom;
        if (letter && i == letter_line && !lines_read_as_text) draw_letter();
    }
    end_paragraph_lines(canvas);
    if (sliced) canvas::canvas_restore_state(canvas);
    if (role_.has_value()) canvas::canvas_end_tag(canvas);
}

// The letter's ink starts at the line start; it sits on the baseline of the last line it
// spans, over its background filled across the reserved width and the spanned lines.
void ParagraphFlowable::draw_initial_letter(Canvas& canvas, Pt x, Pt y0, Pt line_top, Pt spanned_height,
                                            std::size_t line) const {
    const text::InitialLetter& letter = *paragraph_.initial_letter;
    if (letter.background_color) {
        canvas::canvas_save_state(canvas);
        canvas::canvas_set_opacity(canvas, letter.background_alpha, letter.background_alpha);
        canvas::canvas_set_fill_color(canvas, *letter.background_color);
        canvas::canvas_fill_rect(canvas, x, y0, letter.reserved_width, spanned_height);
        canvas::canvas_restore_state(canvas);
    }
    const text::Paragraph drawn = paragraph_.derive_with_text(letter.text, letter.style, false);
    const Pt baseline = canvas::pt_add(canvas::pt_add(y0, line_top), baseline_in_line_box(line));
    canvas::canvas_set_fill_color(canvas, letter.style.color);
    canvas::canvas_set_font_size(canvas, letter.style.font_size);
    text::bidi_reorder_runs(canvas, drawn, canvas::pt_sub(x, letter.ink_offset),
                            canvas::pt_sub(baseline, letter.style.font_size), letter.text);
}

void ParagraphFlowable::draw_line(Canvas& canvas, const ParagraphLine& line, std::size_t index, TextAlignment alignment,
                                  bool word_break_after, Pt x, Pt y0, Pt top, Pt w) const {
    const bool first_line_styled = index == 0 && paragraph_.first_line_style_in_force();
    const text::ParagraphStyle& style = paragraph_.line_style(index);
    const Pt room = canvas::pt_sub(w, line.offset);
    // The indent (and an initial letter's room) lies on the start side: the right of a
    // right-to-left line.
    const Pt start = rtl() ? Pt{} : line.offset;
    const Pt line_x = canvas::pt_add(canvas::pt_add(x, start), text::aligned_line_offset(room, alignment, line.width));
    const Pt text_y =
        canvas::pt_sub(canvas::pt_add(canvas::pt_add(y0, top), baseline_in_line_box(index)), style.font_size);

    // Justified lines share the free width among their spaces, or between their characters
    // (CSS Text 3 §7.1: inter-character, and auto for CJK lines without spaces); any other line
    // in the first-line style is drawn through a copy in that style.
    std::optional<text::Paragraph> drawn;
    if (alignment == TextAlignment::Justify) {
        const std::int64_t spaces = count_spaces(line.text);
        const std::int64_t free = canvas::pt_to_milli(canvas::pt_sub(room, line.width));
        const bool between_characters =
            style.text_justify == style::TextJustify::InterCharacter ||
            (style.text_justify == style::TextJustify::Auto && spaces == 0 && text::has_cjk_characters(line.text));
        const std::int64_t gaps = between_characters ? text::letter_spacing_gaps(line.text) : spaces;
        if (gaps > 0 && free > 0) {
            text::ParagraphStyle justified = style;
            Pt& spacing = between_characters ? justified.letter_spacing : justified.word_spacing;
            spacing = canvas::pt_add(spacing, canvas::pt_from_milli(free / gaps));
            drawn = paragraph_.derive_with_text(line.text, std::move(justified), paragraph_.is_continuation);
        }
    }
    if (!drawn && first_line_styled) drawn = paragraph_.derive_with_text(line.text, style, paragraph_.is_continuation);
    const text::Paragraph& dp = drawn ? *drawn : paragraph_;

    canvas::canvas_set_fill_color(canvas, style.color);
    canvas::canvas_set_font_size(canvas, style.font_size);
    if (first_line_styled && paragraph_.first_line_style->background_color) {
        canvas::canvas_save_state(canvas);
        const float alpha = paragraph_.first_line_style->background_alpha;
        canvas::canvas_set_opacity(canvas, alpha, alpha);
        canvas::canvas_set_fill_color(canvas, *paragraph_.first_line_style->background_color);
        canvas::canvas_fill_rect(canvas, line_x, canvas::pt_add(y0, top), line.width,
                                 text::paragraph_line_box_height(paragraph_, 0));
        canvas::canvas_restore_state(canvas);
    }
    text::draw_text_shadows(canvas, dp, line_x, text_y, line.text, line.width);
    // Decorations span the line with its trailing letter spacing.
    const bool decorated = text::has_decoration_lines(style);
    const Pt decoration_width = pt_max(canvas::pt_add(line.width, style.letter_spacing), Pt{});
    if (decorated) text::draw_line_decorations(canvas, dp, style, line_x, text_y, decoration_width, line.text, false);
    text::emit_text_constraint_meta(canvas, canvas::pt_add(x, start), room, line.width, line.width,
                                    style.letter_spacing, style.word_spacing, style.css_derived,
                                    static_cast<std::uint8_t>(alignment));
    text::bidi_reorder_runs(canvas, dp, line_x, text_y, line.text);
    // A line that no break could fit in the width (text that may not wrap, or one run without
    // spaces) runs on past it: its page is shrunk to show it.
    const Pt line_end = canvas::pt_add(line_x, line.width);
    if (canvas::pt_add(x, w) < line_end) {
        const std::string_view text = line.text;
        const bool one_run = text.substr(0, text.find_last_not_of(' ') + 1).find(' ') == std::string_view::npos;
        if (paragraph_.no_wrap || one_run) canvas::canvas_mark_scrollable_right(canvas, line_end);
    }
    if (text::draws_word_break_space(canvas, line, word_break_after))
        text::draw_word_break_space(canvas, dp, line, line_x, text_y);
    if (decorated) text::draw_line_decorations(canvas, dp, style, line_x, text_y, decoration_width, line.text, true);
}

bool ParagraphFlowable::rtl() const { return paragraph_.style->direction == style::Direction::Rtl; }

std::optional<Pt> ParagraphFlowable::natural_width() const {
    // Vertical text is as wide as its columns, whatever width it is offered.
    if (is_vertical()) return wrap_vertical(canvas::kPtUnbounded, canvas::kPtUnbounded).width;
    const LineView lines = lines_at(canvas::kPtUnbounded);
    return max_extent(lines, lines.size());
}

std::optional<Pt> ParagraphFlowable::min_content_width(Pt /*avail_w*/) const {
    if (is_vertical()) return natural_width();
    const LineView lines = lines_at(kOnePt);
    return max_extent(lines, lines.size());
}

std::optional<Pt> ParagraphFlowable::max_content_width(Pt /*avail_w*/) const { return natural_width(); }

std::optional<Pt> ParagraphFlowable::widest_unbreakable_width(Pt avail_w) const { return min_content_width(avail_w); }

void ParagraphFlowable::forget_kept_lines() {
    if (fragment().kept) fragment_.mut().kept.reset();
}

std::vector<FlowableBox> ParagraphFlowable::text_line_pieces(std::optional<Pt> first_width, Pt width) const {
    if (is_vertical() || fragment().line_limit || paragraph_.initial_letter) return {};
    const text::SharedLinePieces lines = paragraph_.line_pieces(first_width, width);
    if (!lines) return {};
    std::vector<FlowableBox> pieces;
    pieces.reserve(lines->size());
    for (const text::Paragraph& line : *lines) {
        auto piece = std::make_unique<ParagraphFlowable>(*this);
        piece->paragraph_ = line;
        piece->forget_kept_lines();
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

FlowableBox ParagraphFlowable::text_continuation(std::optional<Pt> first_width, Pt width, std::size_t index) const {
    if (is_vertical() || fragment().line_limit || paragraph_.initial_letter) return nullptr;
    std::optional<text::Paragraph> rest = paragraph_.piece_continuation(first_width, width, index);
    if (!rest) return nullptr;
    auto continued = std::make_unique<ParagraphFlowable>(*this);
    continued->paragraph_ = std::move(*rest);
    continued->forget_kept_lines();
    return continued;
}

InlineDirection text_direction(std::string_view text) {
    const text::StrongDirections found = text::strong_directions(text);
    if (found.left_to_right && found.right_to_left) return InlineDirection::Mixed;
    if (found.left_to_right) return InlineDirection::LeftToRight;
    return found.right_to_left ? InlineDirection::RightToLeft : InlineDirection::Neutral;
}

std::string_view ParagraphFlowable::bidi_text() const { return paragraph_.text; }

// Spaces at the ends of the text hang at a line's ends; a text with line feeds is not one line.
JustifiableSpaces ParagraphFlowable::justifiable_spaces() const {
    if (is_vertical() || fragment().line_limit || paragraph_.initial_letter || paragraph_.first_line_style_in_force())
        return {};
    std::string_view text = paragraph_.text;
    if (text.find('\n') != std::string_view::npos) return {};
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return {static_cast<std::uint32_t>(count_spaces(text)), false};
}

FlowableBox ParagraphFlowable::with_wider_spaces(Pt extra) const {
    if (justifiable_spaces().count == 0) return nullptr;
    text::ParagraphStyle style = paragraph_.style;
    style.word_spacing = canvas::pt_add(style.word_spacing, extra);
    return one_line_in_style(std::move(style));
}

FlowableBox ParagraphFlowable::with_base_direction(bool rtl, bool overridden) const {
    const style::Direction direction = rtl ? style::Direction::Rtl : style::Direction::Ltr;
    const std::uint8_t mode = paragraph_.style->bidi_mode;
    const bool own_override = mode == 3 || mode == 4;
    if (paragraph_.text.empty() || (own_override && !overridden)) return nullptr;
    text::ParagraphStyle style = paragraph_.style;
    style.direction = direction;
    if (overridden) style.bidi_mode = own_override ? mode : 3;
    // Set left to right, a text the shaper would take as right to left without being told (such
    // as Arabic-Indic digits alone) goes through the analysis, which gives its runs their order.
    else if (!rtl && mode == 0 && fonts::shapes_right_to_left(paragraph_.text)) style.bidi_mode = 1;
    if (style.direction == paragraph_.style->direction && style.bidi_mode == mode) return nullptr;
    return one_line_in_style(std::move(style));
}

// The copy still ends where the text did: between two words or not.
std::unique_ptr<ParagraphFlowable> ParagraphFlowable::one_line_in_style(text::ParagraphStyle style) const {
    auto copy = std::make_unique<ParagraphFlowable>(*this);
    copy->paragraph_ = paragraph_.derive_with_text(paragraph_.text, std::move(style), paragraph_.is_continuation);
    copy->paragraph_.no_wrap = true;
    copy->paragraph_.word_break_after = paragraph_.word_break_after;
    return copy;
}

FlowableBox ParagraphFlowable::with_joining_neighbours(bool before, bool after) const {
    if (paragraph_.text.empty() || (!before && !after) || paragraph_.initial_letter || paragraph_.first_line_style)
        return nullptr;
    constexpr std::string_view kJoiner = "\u200D";
    std::string text;
    text.reserve(paragraph_.text.size() + 2 * kJoiner.size());
    if (before) text += kJoiner;
    text += paragraph_.text.view();
    if (after) text += kJoiner;
    auto joined = std::make_unique<ParagraphFlowable>(*this);
    joined->paragraph_.text = std::move(text);
    joined->paragraph_.caches = {};
    return joined;
}

FlowableBox ParagraphFlowable::with_page_numbers(const PageNumbers& numbers) const {
    if (!page_counter_) return nullptr;
    auto shown = std::make_unique<ParagraphFlowable>(*this);
    const std::string number =
        style::counter_representation(page_counter_->style, page_counter_->page_count ? numbers.pages : numbers.page);
    shown->paragraph_ = paragraph_.derive_with_text(
        text::transform_text(number, page_counter_->text_transform, false, page_counter_->case_language),
        paragraph_.style, paragraph_.is_continuation);
    shown->forget_kept_lines();
    return shown;
}

FlowableBox ParagraphFlowable::with_text_range(std::size_t start, std::size_t end) const {
    const std::string_view text = paragraph_.text;
    if (start >= end || end > text.size() || is_vertical() || paragraph_.initial_letter || paragraph_.first_line_style)
        return nullptr;
    auto cut = std::make_unique<ParagraphFlowable>(*this);
    cut->paragraph_ =
        paragraph_.derive_with_text(text.substr(start, end - start), paragraph_.style, paragraph_.is_continuation);
    cut->paragraph_.no_wrap = true;
    cut->paragraph_.word_break_after = end == text.size() && paragraph_.word_break_after;
    cut->forget_kept_lines();
    return cut;
}

// Vertical text has no baseline across a horizontal line: the box in that line sits on its
// bottom edge.
std::optional<Pt> ParagraphFlowable::first_baseline(Pt /*avail_w*/) const {
    if (paragraph_.text.empty() || is_vertical()) return std::nullopt;
    return baseline_of(0);
}

std::optional<Pt> ParagraphFlowable::last_baseline(Pt avail_w) const {
    if (is_vertical()) return std::nullopt;
    return baseline_of(line_count(lines_at(avail_w)) - 1);
}

bool ParagraphFlowable::has_multiple_lines(Pt avail_w) const {
    return line_box_mark_ && line_count(lines_at(avail_w)) > 1;
}

std::optional<Pt> ParagraphFlowable::inline_baseline(Pt /*avail_w*/) const {
    if (is_vertical()) return std::nullopt;
    return baseline_of(0);
}

std::optional<Pt> ParagraphFlowable::x_height(Pt /*avail_w*/) const {
    const text::ParagraphStyle& style = paragraph_.style;
    if (const fonts::FontRegistry* registry = paragraph_.font_registry.get()) {
        const fonts::SharedName primary = text::primary_font_name(registry, style);
        if (auto metrics = fonts::font_relative_unit_metrics(*registry, *primary, style.font_size))
            return metrics->x_height;
    }
    return canvas::pt_half_milli(style.font_size);
}

std::optional<FontVerticalMetrics> ParagraphFlowable::font_vertical_metrics(Pt /*avail_w*/) const {
    const text::ScaledVerticalMetrics m =
        text::text_style_font_metrics(paragraph_.font_registry.get(), paragraph_.style);
    return FontVerticalMetrics{m.ascent, m.descent};
}

std::optional<Pt> ParagraphFlowable::trailing_letter_spacing() const {
    if (paragraph_.text.empty() || is_vertical()) return std::nullopt;
    return paragraph_.line_style(0).letter_spacing;
}

std::optional<Pt> ParagraphFlowable::single_line_height(Pt avail_w) const {
    if (line_count(lines_at(avail_w)) != 1) return std::nullopt;
    return text::paragraph_line_box_height(paragraph_, 0);
}

BreakHints ParagraphFlowable::break_hints() const { return break_hints_; }

bool ParagraphFlowable::fills_given_height() const { return is_vertical(); }

bool ParagraphFlowable::has_text_decoration() const {
    const text::ParagraphStyle& s = paragraph_.style;
    return text::has_decoration_lines(s);
}

FlowableBox ParagraphFlowable::variant_copy_a() const {
    auto copy = std::make_unique<ParagraphFlowable>(*this);
    copy->line_box_mark_ = true;
    return copy;
}

FlowableBox ParagraphFlowable::variant_copy_c() const {
    auto copy = std::make_unique<ParagraphFlowable>(*this);
    if (!fills_given_height()) copy->fragment_.mut().pixel_offset = kPixelOffset;
    return copy;
}

std::string_view ParagraphFlowable::type_name() const { return flowable_type_name(FlowableKind::Paragraph); }

void ParagraphFlowable::drop_own_layouts(std::vector<const Flowable*>&) const {
    text::ParagraphCaches* caches = paragraph_.caches.existing();
    if (caches == nullptr) return;
    caches->lines.clear();
    caches->widths.clear();
    caches->pieces.clear();
}

}  // namespace qm::layout
