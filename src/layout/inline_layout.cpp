#include "layout/inline_layout.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/panic.h"
#include "css/value_length.h"
#include "layout/float_area.h"
#include "text/bidi.h"

namespace qm::layout {
namespace {

using canvas::kCssPixelMilli;

std::int64_t m(Pt p) { return canvas::pt_to_milli(p); }
Pt from_milli(i128 milli) { return canvas::pt_from_milli(milli); }

// num / den to nearest, halves away from zero; den > 0.
i128 round_div(i128 num, i128 den) {
    const i128 q = ((num < 0 ? -num : num) + den / 2) / den;
    return num < 0 ? -q : q;
}

// A text item's width up to a whole 1/64 CSS pixel, then to the milli-point.
Pt ceil_to_sixty_fourth_pixel(Pt width) {
    const i128 w = m(width);
    const i128 steps = (w * 64 + kCssPixelMilli - 1) / kCssPixelMilli;
    return from_milli(round_div(steps * kCssPixelMilli, 64));
}

struct LineContext {
    const InlineItems& items;
    std::vector<std::shared_ptr<const Flowable>>& pieces;
    std::vector<std::optional<InlinePieceSource>>& piece_sources;
    const InlineTextAlign& text_align;
    // The width of the block the run fills: items are measured against it.
    Pt avail_w;
    bool snap;
    // The current line's room beside the floats: from line_left, line_w wide.
    Pt line_left;
    Pt line_w;

    const Flowable& flowable(const PlacedInlineItem& placed) const {
        return placed.piece ? *pieces[*placed.piece] : *items[placed.item_index].flowable;
    }
};

struct Totals {
    Pt widest;
    // The bottom of the lines so far: the next line's top.
    Pt height;
};

bool is_atomic_baseline_item(const PlacedInlineItem& item) {
    return item.vertical_align.kind == InlineAlignKind::Baseline && !item.x_height && item.baseline &&
           *item.baseline == item.height;
}

bool is_raised_atomic_item(const PlacedInlineItem& item) {
    return item.vertical_align.kind == InlineAlignKind::BaselineShift && item.vertical_align.shift < Pt{} &&
           !item.x_height && item.baseline && *item.baseline == item.height;
}

void share_free_width_among_leaders(const LineContext& ctx, std::vector<PlacedInlineItem>& items, Pt& content,
                                    std::size_t leaders) {
    if (!is_bounded(ctx.line_w) || !(content < ctx.line_w)) return;
    const std::int64_t free = m(ctx.line_w) - m(content);
    std::int64_t left = free;
    std::int64_t offset = 0;
    for (PlacedInlineItem& item : items) {
        item.x = canvas::pt_add(item.x, from_milli(offset));
        if (!ctx.flowable(item).is_leader()) continue;
        const std::int64_t share = leaders == 1 ? left : static_cast<std::int64_t>(round_div(left, leaders));
        item.width = canvas::pt_add(item.width, from_milli(share));
        offset += share;
        left -= share;
        --leaders;
    }
    content = canvas::pt_add(content, from_milli(free));
}

bool is_space_item(const Flowable& item) { return item.is_collapsible_space() || item.justifiable_spaces().space_only; }

// The spaces that end a line hang outside its aligned width: the first of them, or the end.
std::size_t hanging_spaces_start(const LineContext& ctx, const std::vector<PlacedInlineItem>& items) {
    std::size_t start = items.size();
    while (start > 0 && is_space_item(ctx.flowable(items[start - 1]))) --start;
    return start;
}

Pt width_from(const std::vector<PlacedInlineItem>& items, std::size_t start) {
    Pt width{};
    for (std::size_t i = start; i < items.size(); ++i) width = canvas::pt_add(width, items[i].width);
    return width;
}

// Widens the spaces between the words of a justified line until it fills the width: a text item
// is drawn through a copy with wider spaces, and the items after it move along. Spaces before
// the first word and after the last are not widened.
void justify_line(LineContext& ctx, std::vector<PlacedInlineItem>& items, Pt& content, bool ends_paragraph) {
    if (!is_bounded(ctx.line_w)) return;
    const InlineTextAlign& align = ctx.text_align;
    if (text::line_alignment_of(align.alignment, align.last_line, align.rtl, ends_paragraph) !=
        text::TextAlignment::Justify)
        return;
    std::vector<JustifiableSpaces> spaces;
    spaces.reserve(items.size());
    for (const PlacedInlineItem& item : items) spaces.push_back(ctx.flowable(item).justifiable_spaces());
    std::size_t first = 0;
    while (first < items.size() && spaces[first].space_only) ++first;
    const std::size_t end = std::max(first, hanging_spaces_start(ctx, items));
    std::int64_t count = 0;
    for (std::size_t i = first; i < end; ++i) count += spaces[i].count;
    const std::int64_t free = m(ctx.line_w) - (m(content) - m(width_from(items, end)));
    if (count == 0 || free <= 0) return;
    const std::int64_t per_space = free / count;
    if (per_space == 0) return;
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        PlacedInlineItem& item = items[i];
        item.x = canvas::pt_add(item.x, from_milli(offset));
        if (i < first || i >= end || spaces[i].count == 0) continue;
        FlowableBox wider = ctx.flowable(item).with_wider_spaces(from_milli(per_space));
        if (!wider) continue;
        const std::int64_t grown = per_space * spaces[i].count;
        item.width = canvas::pt_add(item.width, from_milli(grown));
        offset += grown;
        item.drawn_copy = static_cast<std::uint32_t>(ctx.pieces.size());
        ctx.pieces.push_back(std::shared_ptr<const Flowable>(std::move(wider)));
        ctx.piece_sources.push_back(std::nullopt);
    }
    content = canvas::pt_add(content, from_milli(offset));
}

// Moves a line without leaders by its share of the free width, as the block's text-align asks.
// A justified line that could not be filled keeps to the start side.
void align_line(const LineContext& ctx, std::vector<PlacedInlineItem>& items, Pt content, bool ends_paragraph) {
    if (!is_bounded(ctx.line_w)) return;
    const InlineTextAlign& align = ctx.text_align;
    text::TextAlignment alignment =
        text::line_alignment_of(align.alignment, align.last_line, align.rtl, ends_paragraph);
    if (alignment == text::TextAlignment::Justify)
        alignment = align.rtl ? text::TextAlignment::Right : text::TextAlignment::Left;
    // A space that ends the line hangs after the line's end, which is its left edge in a
    // right-to-left run.
    const Pt hang = width_from(items, hanging_spaces_start(ctx, items));
    Pt shift = text::aligned_line_offset(ctx.line_w, alignment, canvas::pt_sub(content, hang));
    if (align.rtl) shift = canvas::pt_sub(shift, hang);
    if (shift == Pt{}) return;
    for (PlacedInlineItem& item : items) item.x = canvas::pt_add(item.x, shift);
}

// A right-to-left run lays its items from the line's right end: the first item rightmost.
void mirror_line(std::vector<PlacedInlineItem>& items, Pt content) {
    for (PlacedInlineItem& item : items) item.x = canvas::pt_sub(canvas::pt_sub(content, item.x), item.width);
}

// The explicit formatting characters that open and close a frame, as CSS Writing Modes 3 §2.4.2
// maps each unicode-bidi value to them.
void open_frame(std::string& line, const BidiFrame& frame) {
    const bool override_kind = frame.unicode_bidi == 3 || frame.unicode_bidi == 4;
    if (frame.unicode_bidi == 5) line += "\u2068";
    else if (frame.unicode_bidi == 2 || frame.unicode_bidi == 4) line += frame.rtl ? "\u2067" : "\u2066";
    if (frame.unicode_bidi == 1) line += frame.rtl ? "\u202B" : "\u202A";
    if (override_kind) line += frame.rtl ? "\u202E" : "\u202D";
}

void close_frame(std::string& line, const BidiFrame& frame) {
    if (frame.unicode_bidi == 1 || frame.unicode_bidi == 3 || frame.unicode_bidi == 4) line += "\u202C";
    if (frame.unicode_bidi == 2 || frame.unicode_bidi == 4 || frame.unicode_bidi == 5) line += "\u2069";
}

// The frames of the inline elements around each item.
std::vector<BidiNesting> item_nestings(const LineContext& ctx, const std::vector<PlacedInlineItem>& items) {
    std::vector<BidiNesting> nestings(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) ctx.flowable(items[i]).append_bidi_frames(nestings[i]);
    return nestings;
}

// A line's text as the Unicode Bidirectional Algorithm (UAX #9) reads it whole: each item
// standing for its characters and the frames of its inline elements for their formatting
// characters, so that text across the edge of an element without a frame reorders as one run.
struct AnalysedLine {
    std::string text;
    std::vector<text::TextPiece> items;  // each item's characters in `text`
    std::vector<std::uint8_t> levels;    // the embedding level of each byte of `text`
    std::uint8_t base = 0;
};

// None for a left-to-right line without right-to-left text or frames, which keeps its logical
// order.
std::optional<AnalysedLine> analyse_line(const LineContext& ctx, const std::vector<PlacedInlineItem>& items,
                                         const std::vector<BidiNesting>& nestings) {
    bool analysed = ctx.text_align.rtl;
    for (std::size_t i = 0; i < items.size(); ++i) {
        analysed = analysed || text::has_right_to_left(ctx.flowable(items[i]).bidi_text()) ||
                   std::any_of(nestings[i].begin(), nestings[i].end(), [](const BidiFrame& f) { return f.rtl; });
    }
    if (!analysed) return std::nullopt;
    AnalysedLine line;
    line.base = ctx.text_align.rtl ? 1 : 0;
    line.items.reserve(items.size());
    std::span<const BidiFrame> open;
    const auto close_down_to = [&](std::size_t kept) {
        while (open.size() > kept) {
            close_frame(line.text, open.back());
            open = open.first(open.size() - 1);
        }
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::span<const BidiFrame> frames = nestings[i];
        std::size_t shared = 0;
        while (shared < open.size() && shared < frames.size() && open[shared].id == frames[shared].id) ++shared;
        close_down_to(shared);
        for (std::size_t k = shared; k < frames.size(); ++k) open_frame(line.text, frames[k]);
        open = frames;
        // An item without text (an empty inline box) is neutral, as an atomic inline is.
        const std::string_view text = ctx.flowable(items[i]).bidi_text();
        const std::size_t start = line.text.size();
        line.text += text.empty() ? "\uFFFC" : text;
        line.items.push_back({start, line.text.size()});
    }
    close_down_to(0);
    line.levels = text::line_levels(line.text, line.base);
    return line;
}

// A word whose characters the line sets at different levels (digits after Arabic, then a
// percent sign that reads with the Latin after it) is drawn as one copy per level run, side by
// side where the word stands, so that each reorders on its own; the line still breaks by the
// word. The last copy takes what is left of the word's width.
void cut_at_level_changes(LineContext& ctx, std::vector<PlacedInlineItem>& items, std::vector<BidiNesting>& nestings,
                          AnalysedLine& line) {
    std::vector<PlacedInlineItem> cut_items;
    std::vector<BidiNesting> cut_nestings;
    std::vector<text::TextPiece> cut_pieces;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const text::TextPiece whole = line.items[i];
        const std::vector<text::TextPiece> runs = text::level_runs(line.text, line.levels, whole);
        std::vector<FlowableBox> copies;
        if (runs.size() >= 2) {
            const Flowable& shown = items[i].drawn_copy ? *ctx.pieces[*items[i].drawn_copy] : ctx.flowable(items[i]);
            for (const text::TextPiece& run : runs) {
                FlowableBox copy = shown.with_text_range(run.start - whole.start, run.end - whole.start);
                if (!copy) {
                    copies.clear();
                    break;
                }
                copies.push_back(std::move(copy));
            }
        }
        if (copies.empty()) {
            cut_items.push_back(items[i]);
            cut_nestings.push_back(std::move(nestings[i]));
            cut_pieces.push_back(whole);
            continue;
        }
        Pt x = items[i].x;
        Pt left = items[i].width;
        for (std::size_t k = 0; k < copies.size(); ++k) {
            PlacedInlineItem part = items[i];
            part.x = x;
            part.width = left;
            if (k + 1 < copies.size()) part.width = pt_min(copies[k]->wrap(ctx.avail_w, canvas::kPtUnbounded).width, left);
            x = canvas::pt_add(x, part.width);
            left = canvas::pt_sub(left, part.width);
            part.drawn_copy = static_cast<std::uint32_t>(ctx.pieces.size());
            ctx.pieces.push_back(std::shared_ptr<const Flowable>(std::move(copies[k])));
            ctx.piece_sources.push_back(std::nullopt);
            cut_items.push_back(std::move(part));
            cut_nestings.push_back(nestings[i]);
            cut_pieces.push_back(runs[k]);
        }
    }
    items = std::move(cut_items);
    nestings = std::move(cut_nestings);
    line.items = std::move(cut_pieces);
}

// Each text item reads in the direction of the level it is set at; inside an override, with
// nothing nearer that sets one apart, every character runs in the override's direction, those
// of nested elements too.
void turn_to_levels(LineContext& ctx, std::vector<PlacedInlineItem>& items, const std::vector<std::uint8_t>& levels,
                    const std::vector<BidiNesting>& nestings) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        PlacedInlineItem& item = items[i];
        const std::uint8_t innermost = nestings[i].empty() ? 0 : nestings[i].back().unicode_bidi;
        const bool overridden = innermost == 3 || innermost == 4;
        const Flowable& shown = item.drawn_copy ? *ctx.pieces[*item.drawn_copy] : ctx.flowable(item);
        FlowableBox turned = shown.with_base_direction((levels[i] & 1) != 0, overridden);
        if (!turned) continue;
        item.drawn_copy = static_cast<std::uint32_t>(ctx.pieces.size());
        ctx.pieces.push_back(std::shared_ptr<const Flowable>(std::move(turned)));
        ctx.piece_sources.push_back(std::nullopt);
    }
}

// Sets the items of a line in visual order: a run of items in the other direction than the
// block's reads in its own order, and a right-to-left block starts from the line's right end.
// The items keep their logical order in the list; only their x changes.
void order_line(LineContext& ctx, std::vector<PlacedInlineItem>& items, Pt content) {
    std::vector<BidiNesting> nestings = item_nestings(ctx, items);
    std::optional<AnalysedLine> line = analyse_line(ctx, items, nestings);
    if (!line) return;
    cut_at_level_changes(ctx, items, nestings, *line);
    const std::vector<std::uint8_t> levels = text::piece_levels(line->levels, line->items, line->base);
    turn_to_levels(ctx, items, levels, nestings);
    const std::vector<std::size_t> order = text::visual_order(levels);
    bool logical = true;
    bool reversed = true;
    for (std::size_t k = 0; k < order.size(); ++k) {
        logical = logical && order[k] == k;
        reversed = reversed && order[k] == order.size() - 1 - k;
    }
    if (!ctx.text_align.rtl && logical) return;
    if (ctx.text_align.rtl && reversed) {
        mirror_line(items, content);
        return;
    }
    // Each item keeps the room before it (letter spacing between items); the indent of the
    // line's start lies at its left end, or after the items of a right-to-left line.
    std::vector<Pt> before(items.size());
    for (std::size_t i = 1; i < items.size(); ++i)
        before[i] = canvas::pt_sub(items[i].x, canvas::pt_add(items[i - 1].x, items[i - 1].width));
    Pt x = ctx.text_align.rtl || items.empty() ? Pt{} : items.front().x;
    for (const std::size_t i : order) {
        x = canvas::pt_add(x, before[i]);
        items[i].x = x;
        x = canvas::pt_add(x, items[i].width);
    }
}

// Line height rules of a snapping run.
Pt used_line_height(const LineContext& ctx, const std::vector<PlacedInlineItem>& items, Pt raw) {
    if (!ctx.snap) return raw;
    Pt tallest_with_x{};
    Pt tallest_plain_baseline{};
    bool plain_baseline = false;
    Pt tallest_raised{};
    bool raised = false;
    bool bottom = false;
    Pt tallest{};
    Pt tallest_without_x{};
    bool without_x = false;
    bool not_text_baseline = false;
    for (const PlacedInlineItem& item : items) {
        tallest = pt_max(tallest, item.height);
        if (item.x_height) tallest_with_x = pt_max(tallest_with_x, item.height);
        else {
            without_x = true;
            tallest_without_x = pt_max(tallest_without_x, item.height);
        }
        if (item.vertical_align.kind == InlineAlignKind::Baseline && !item.x_height) {
            plain_baseline = true;
            tallest_plain_baseline = pt_max(tallest_plain_baseline, item.height);
        }
        if (is_raised_atomic_item(item)) {
            raised = true;
            tallest_raised = pt_max(tallest_raised, item.height);
        }
        bottom = bottom || item.vertical_align.kind == InlineAlignKind::Bottom;
        not_text_baseline = not_text_baseline || !(item.vertical_align.kind == InlineAlignKind::Baseline && item.x_height);
    }
    const Pt t = tallest_with_x;
    if (t > Pt{} && plain_baseline && tallest_plain_baseline > t) return pt_max(floor_to_css_pixel(raw), tallest_plain_baseline);
    if (raised) return pt_max(floor_to_css_pixel(raw), tallest_raised);
    if (bottom) return pt_max(floor_to_css_pixel(raw), tallest);
    if (t > Pt{} && t >= raw && !(without_x && tallest_without_x > t)) return raw;
    if (not_text_baseline) return ceil_to_css_pixel(raw);
    return raw;
}

void finish_inline_line(std::vector<InlineLine>& lines, LineContext& ctx, std::vector<PlacedInlineItem>& current,
                        Pt content, Pt line_height, Totals& totals, bool ends_paragraph) {
    std::vector<PlacedInlineItem> items = std::move(current);
    current.clear();
    std::size_t leaders = 0;
    for (const PlacedInlineItem& item : items) leaders += ctx.flowable(item).is_leader() ? 1 : 0;
    // Leaders take the free width themselves.
    if (leaders > 0) share_free_width_among_leaders(ctx, items, content, leaders);
    else justify_line(ctx, items, content, ends_paragraph);
    order_line(ctx, items, content);
    if (leaders == 0) align_line(ctx, items, content, ends_paragraph);
    // The line is set in the room the floats leave it.
    if (ctx.line_left != Pt{})
        for (PlacedInlineItem& item : items) item.x = canvas::pt_add(item.x, ctx.line_left);

    InlineLine line;
    Pt x_height{};
    for (const PlacedInlineItem& item : items) {
        if (item.x_height) x_height = pt_max(x_height, *item.x_height);
        if (item.vertical_align.kind == InlineAlignKind::Baseline && item.font_metrics) {
            line.font_ascent = pt_max(line.font_ascent, item.font_metrics->ascent);
            line.font_descent = pt_max(line.font_descent, item.font_metrics->descent);
        }
    }
    if (x_height > Pt{}) {
        const bool atomic = std::any_of(items.begin(), items.end(), is_atomic_baseline_item);
        for (PlacedInlineItem& item : items) {
            if (item.vertical_align.kind != InlineAlignKind::Middle) continue;
            Pt baseline = from_milli(round_div(i128{m(item.height)} + m(x_height), 2));
            if (ctx.snap) baseline = atomic ? floor_to_css_pixel(baseline) : ceil_to_css_pixel(baseline);
            item.baseline = baseline;
        }
    }
    Pt ascent{};
    Pt descent{};
    bool aligned = false;
    for (const PlacedInlineItem& item : items) {
        const bool middle = item.vertical_align.kind == InlineAlignKind::Middle && item.baseline;
        if (!item.vertical_align.baseline_relative() && !middle) continue;
        if (!item.baseline) continue;
        const Pt shift = item.vertical_align.kind == InlineAlignKind::BaselineShift ? item.vertical_align.shift : Pt{};
        ascent = pt_max(ascent, canvas::pt_sub(item.ascent.value_or(*item.baseline), shift));
        descent = pt_max(descent, canvas::pt_add(canvas::pt_sub(item.height, *item.baseline), shift));
        aligned = true;
    }
    // A text-bottom item hangs up from the bottom of the text beside it, a text-top one down
    // from its top: the line holds what they reach past the baseline-aligned items.
    if (aligned)
        for (const PlacedInlineItem& item : items) {
            if (item.vertical_align.kind == InlineAlignKind::TextBottom)
                ascent = pt_max(ascent, canvas::pt_sub(item.height, line.font_descent));
            else if (item.vertical_align.kind == InlineAlignKind::TextTop)
                descent = pt_max(descent, canvas::pt_sub(item.height, line.font_ascent));
        }
    // A bottom-aligned item taller than the baseline-aligned ones puts them at the line's bottom
    // beside it, a top-aligned one at its top.
    if (aligned)
        for (const PlacedInlineItem& item : items) {
            const Pt taller = canvas::pt_sub(item.height, canvas::pt_add(ascent, descent));
            if (!(taller > Pt{})) continue;
            if (item.vertical_align.kind == InlineAlignKind::Bottom) ascent = canvas::pt_add(ascent, taller);
            else if (item.vertical_align.kind == InlineAlignKind::Top) descent = canvas::pt_add(descent, taller);
        }
    const Pt raw = pt_max(canvas::pt_add(ascent, descent), line_height);
    const Pt used = used_line_height(ctx, items, raw);
    line.top = totals.height;
    totals.height = canvas::pt_add(totals.height, used);
    totals.widest = pt_max(totals.widest, content);
    if (aligned) line.baseline = ascent;
    line.items = std::move(items);
    line.height = used;
    line.raw_height = raw;
    line.content = content;
    lines.push_back(std::move(line));
}

// The horizontal margins of an in-flow item with a box of its own, resolved against the line's
// width; an inline-level box's auto margins are 0 (CSS 2.1 §10.3.9). None for text and the
// other items.
std::optional<Pt> inline_box_margins(const Flowable& item, Pt avail_w) {
    if (item.is_out_of_flow()) return std::nullopt;
    const std::optional<MarginSet> margins = item.margins(avail_w);
    if (!margins) return std::nullopt;
    return canvas::pt_add(margins->left.value_or(Pt{}), margins->right.value_or(Pt{}));
}

// An item's size and the answers its placement needs, asked once.
struct MeasuredItem {
    Pt width;
    Pt height;
    std::optional<Pt> x_height;
    std::optional<Pt> trailing;
    bool boxed = false;
};

// A text run's rest is broken again at another line's width at most this many times; past that,
// a line narrower than the width its text was broken at moves down past the floats instead, so
// that floats keep the layout linear in the text. Counted per text run, so that the rest of a
// run cut across pages is set as the lines it was cut from.
constexpr int kMaxTextRebreaks = 64;

// Places the run's items into lines, one item (or one piece of a broken text run) at a time.
class LineBuilder {
public:
    LineBuilder(const InlineRun& run, Pt avail_w, std::int64_t key)
        : run_(run),
          ctx_{run.items,     layout_.pieces,         layout_.piece_sources, run.text_align,
               avail_w,       run.snap_to_css_pixels, Pt{},
               avail_w},
          floats_(avail_w) {
        layout_.width_key = key;
        // Lines measured at an unbounded width (the widest line) stand beside no float.
        if (run.outer_floats && is_bounded(avail_w))
            for (const FloatBox& box : *run.outer_floats) floats_.add_placed(box);
        start_line(false);
    }

    InlineLayout build() && {
        for (std::size_t index = 0; index < run_.items.size(); ++index) {
            const InlineItem& entry = run_.items[index];
            if (std::optional<Pt> forced = entry.flowable->forced_line_break_height()) {
                forced_break(*forced, index);
                continue;
            }
            if (entry.flowable->is_out_of_flow()) {
                const FloatPlacement placement = entry.flowable->float_placement(ctx_.avail_w, canvas::kPtUnbounded);
                if (placement.side != FloatPlacementSide::None) {
                    add_float(placement, index);
                    continue;
                }
            }
            add_item(entry, index);
            if (entry.ends_line && !current_.empty()) finish(line_height_, false, index + 1);
        }
        if (!current_.empty()) finish(line_height_, true, run_.items.size());
        place_deferred_floats();
        layout_.width = totals_.widest;
        layout_.height = totals_.height;
        return std::move(layout_);
    }

private:
    struct DeferredFloat {
        std::size_t index = 0;
        FloatPlacement placement;
    };

    Pt line_top() const { return totals_.height; }

    void forced_break(Pt forced, std::size_t index) {
        if (!current_.empty()) {
            finish(pt_max(line_height_, forced), true, index + 1);
        } else {
            Pt height = forced;
            if (run_.snap_to_css_pixels) height = ceil_to_css_pixel(height);
            InlineLine empty;
            empty.height = height;
            empty.raw_height = height;
            empty.top = line_top();
            empty.start_item = line_start_;
            layout_.lines.push_back(std::move(empty));
            totals_.height = canvas::pt_add(totals_.height, height);
            line_start_ = static_cast<std::uint32_t>(index + 1);
        }
        layout_.lines.back().ends_with_forced_break = 1;
        start_line(true);
    }

    void start_line(bool after_forced_break) {
        const bool applies =
            run_.text_align.line_indent().indents(layout_.lines.empty() && !run_.continues, after_forced_break);
        indent_ = applies ? resolved_indent() : Pt{};
        content_ = indent_;
        pen_ = indent_;
        floats_.pass(line_top());
        set_line_room();
    }

    // The room the floats leave at the line's top (CSS 2.1 §9.5).
    void set_line_room() {
        ctx_.line_left = Pt{};
        ctx_.line_w = ctx_.avail_w;
        if (!is_bounded(ctx_.avail_w)) return;
        if (const std::optional<FloatBand> band = floats_.band_at(line_top())) {
            ctx_.line_left = band->left;
            ctx_.line_w = pt_max(canvas::pt_sub(band->right, band->left), Pt{});
        }
    }

    bool line_narrowed() const { return ctx_.line_left != Pt{} || ctx_.line_w != ctx_.avail_w; }

    // A line too short for its content moves down to where the floats beside it end or others
    // begin, and takes the room there; false where no float narrows it.
    bool move_below_floats() {
        if (!line_narrowed()) return false;
        const std::optional<FloatBand> band = floats_.band_at(line_top());
        if (!band) return false;
        totals_.height = band->end;
        floats_.pass(line_top());
        set_line_room();
        return true;
    }

    // A float goes on the line it is met in, beside the content placed there, when it fits
    // there; else below the line, as does every float after it on that line (CSS 2.1 §9.5.1).
    // The line is shortened by it, and the content already on it moves to its other side.
    void add_float(const FloatPlacement& placement, std::size_t index) {
        if (deferred_.empty()) {
            const bool blank = content_ <= indent_;
            const FloatBox box = floats_.fit(placement.side, placement.size, line_top());
            // The spaces that end the line so far take no room from it: they collapse there.
            const Pt content = canvas::pt_sub(content_, width_from(current_, hanging_spaces_start(ctx_, current_)));
            if (blank || (box.top == line_top() && room_beside(box) >= content)) {
                place_float(placement, index);
                set_line_room();
                return;
            }
        }
        deferred_.push_back(DeferredFloat{index, placement});
    }

    // The current line's room with that float beside it too.
    Pt room_beside(const FloatBox& box) const {
        Pt left = ctx_.line_left;
        Pt right = canvas::pt_add(ctx_.line_left, ctx_.line_w);
        if (box.side == FloatPlacementSide::Right) right = pt_min(right, box.left);
        else left = pt_max(left, box.right);
        return pt_max(canvas::pt_sub(right, left), Pt{});
    }

    void place_float(const FloatPlacement& placement, std::size_t index) {
        const FloatBox box = floats_.place(placement.side, placement.size, line_top());
        layout_.floats.push_back(InlineFloat{static_cast<std::uint32_t>(index), box});
    }

    // The floats that did not fit beside the line they were met in go below it.
    void place_deferred_floats() {
        for (const DeferredFloat& deferred : deferred_) place_float(deferred.placement, deferred.index);
        deferred_.clear();
    }

    // A text run that does not fit the rest of its line leaves there the longest leading part
    // that fits and goes on in lines of its own; one laid out over several lines on an empty
    // line is set line by line too, so the items after it follow its last line. A line that
    // holds nothing yet moves down past the floats when its first content does not fit beside
    // them.
    void add_item(const InlineItem& entry, std::size_t index) {
        // A collapsible space that would open a line, as one after a float that stands before
        // any content does, is removed; one inside an inline element's edges leaves them.
        FlowableBox collapsed;
        if (entry.flowable->holds_collapsible_space() && holds_only_empty_items()) {
            if (entry.flowable->is_collapsible_space()) return;
            collapsed = entry.flowable->with_space_collapsed(SpaceCollapse::Silent);
            if (!collapsed || collapsed->natural_width().value_or(Pt{}) <= Pt{}) return;
        }
        const Pt avail_w = ctx_.avail_w;
        // An item with percentages of the line's width is set as a copy with them resolved,
        // which the layout keeps as a piece: drawn alone, it no longer sees that width.
        FlowableBox fixed =
            is_bounded(avail_w) ? (collapsed ? *collapsed : *entry.flowable).with_percentages_at(avail_w) : nullptr;
        if (!fixed) fixed = std::move(collapsed);
        std::optional<std::uint32_t> fixed_piece;
        if (fixed) {
            fixed_piece = static_cast<std::uint32_t>(layout_.pieces.size());
            layout_.pieces.push_back(std::shared_ptr<const Flowable>(std::move(fixed)));
            layout_.piece_sources.push_back(std::nullopt);
        }
        const Flowable& item = fixed_piece ? *layout_.pieces[*fixed_piece] : *entry.flowable;
        const MeasuredItem measured = measure(item);
        while (true) {
            if (!current_.empty() && !run_.no_wrap) {
                const Pt spacing = spacing_before(item);
                const Pt lead = canvas::pt_add(canvas::pt_add(content_, run_.item_gap), spacing);
                const bool overflows = canvas::pt_add(lead, measured.width) > ctx_.line_w;
                // Text that takes several lines at the full width goes on from this line too, even
                // when its widest line would fit the room left (after an empty strut).
                const bool several_lines = measured.x_height && !item.single_line_height(avail_w);
                // A collapsible space that reaches past the line's end hangs there, so the line
                // breaks after it and the next line does not open with it.
                if (overflows && is_space_item(item)) {
                    place(item, measured, entry.vertical_align, index, fixed_piece);
                    return;
                }
                if (overflows && content_ <= indent_ && first_line_overflows(item, measured) && move_below_floats())
                    continue;
                const Pt room = canvas::pt_sub(ctx_.line_w, lead);
                if ((overflows || several_lines) && room > Pt{} &&
                    place_pieces(item, item.text_line_pieces(room, wrapped_line_room()), entry, index,
                                 TextCut{room, wrapped_line_room()}))
                    return;
                // Text that fits but for the text glued to its end ("test" before ",") leaves that
                // room on the line, or moves on with it.
                const Pt glue = overflows ? Pt{} : glued_width_after(item, index, canvas::pt_add(lead, measured.width));
                const Pt glued_room = canvas::pt_sub(room, glue);
                if (glue > Pt{} && glued_room > Pt{} &&
                    place_pieces(item, item.text_line_pieces(glued_room, wrapped_line_room()), entry, index,
                                 TextCut{glued_room, wrapped_line_room()}))
                    return;
                // Nothing but empty items (the strut) before it: a break there would leave an empty line.
                if ((overflows || glue > Pt{}) && !holds_only_empty_items()) finish(line_height_, false, index);
            }
            if (current_.empty() && !run_.no_wrap) {
                if (first_line_overflows(item, measured) && move_below_floats()) continue;
                const TextCut cut = empty_line_cut();
                if (place_pieces(item, item.text_line_pieces(cut.first_width, cut.width), entry, index, cut)) return;
            }
            place(item, measured, entry.vertical_align, index, fixed_piece);
            return;
        }
    }

    // The width of the first piece of the text that follows text item `index` with no wrap
    // opportunity between them, when the line ending at `end` has no room for it; else none. A
    // line of a cut run ends where its text broke, so nothing is glued to it.
    Pt glued_width_after(const Flowable& item, std::size_t index, Pt end) const {
        if (!item.trailing_letter_spacing() || run_.items[index].ends_line) return Pt{};
        // Floats and positioned boxes open no wrap opportunity (CSS Text 3 §5.1): the text after
        // them is glued to this one.
        std::size_t next_index = index + 1;
        while (next_index < run_.items.size() && run_.items[next_index].flowable->is_out_of_flow() &&
               !run_.items[next_index].ends_line)
            ++next_index;
        if (next_index >= run_.items.size()) return Pt{};
        const Flowable& next = *run_.items[next_index].flowable;
        if (!next.trailing_letter_spacing() || opens_wrap_opportunity(next)) return Pt{};
        const Pt whole = measure(next).width;
        if (canvas::pt_add(end, whole) <= ctx_.line_w) return Pt{};
        const std::vector<FlowableBox> pieces = next.text_line_pieces(std::nullopt, canvas::pt_from_milli(1000));
        const Pt first = pieces.size() >= 2 ? measure(*pieces.front()).width : whole;
        return canvas::pt_add(end, first) > ctx_.line_w ? first : Pt{};
    }

    // The widths a text run is broken at: its first line, none for `width`, then the others.
    struct TextCut {
        std::optional<Pt> first_width;
        Pt width;
    };

    Pt resolved_indent() const {
        const InlineTextIndent& indent = run_.text_align.line_indent();
        // A percentage of an unbounded width (a measure of the widest line) counts as none.
        const Pt base = is_bounded(ctx_.avail_w) ? ctx_.avail_w : Pt{};
        return css::resolve_length_to_pt(indent.length, base, indent.font_size, indent.root_font_size);
    }

    // The room of the lines a text run wraps onto: a hanging indent opens each of them.
    Pt wrapped_line_room() const {
        return run_.text_align.line_indent().hanging ? canvas::pt_sub(ctx_.line_w, resolved_indent()) : ctx_.line_w;
    }

    // A text run that starts an empty line: at the line's room, its indent off the first line.
    TextCut empty_line_cut() const {
        return TextCut{indent_ == Pt{} ? std::nullopt : std::optional(canvas::pt_sub(ctx_.line_w, indent_)),
                       wrapped_line_room()};
    }

    // Whether the item's first line, or the item when it does not break, is wider than what a
    // line beside floats has left after its content; false on a line no float narrows.
    bool first_line_overflows(const Flowable& item, const MeasuredItem& measured) const {
        if (!line_narrowed() || canvas::pt_add(content_, measured.width) <= ctx_.line_w) return false;
        const TextCut cut = empty_line_cut();
        const std::vector<FlowableBox> pieces = item.text_line_pieces(cut.first_width, cut.width);
        const Pt first = pieces.size() >= 2 ? measure(*pieces.front()).width : measured.width;
        return canvas::pt_add(content_, first) > ctx_.line_w;
    }

    // Each piece after the first starts a line; the layout keeps them. Where a line's room
    // differs from the width the text was broken at, or the last piece leaves no room for the
    // text glued to it, the rest of the text is broken again at that room.
    bool place_pieces(const Flowable& text, std::vector<FlowableBox> pieces, const InlineItem& entry, std::size_t index,
                      TextCut cut) {
        if (pieces.size() < 2) return false;
        // The text the pieces were cut from when it is not the item: the rest broken again.
        std::shared_ptr<const Flowable> source;
        int rebreaks_left = kMaxTextRebreaks;
        std::size_t i = 0;
        while (i < pieces.size()) {
            if (i > 0) {
                finish(line_height_, false, index);
                const Pt end = canvas::pt_add(content_, measure(*pieces[i]).width);
                const Pt glue = i + 1 == pieces.size() ? glued_width_after(*pieces[i], index, end) : Pt{};
                const bool rebreaks = canvas::pt_sub(ctx_.line_w, indent_) != cut.width || glue > Pt{};
                if (rebreaks && rebreaks_left == 0) layout_.text_rebreaks_ran_out = true;
                if (rebreaks && rebreaks_left > 0) {
                    if (FlowableBox rest = (source ? *source : text).text_continuation(cut.first_width, cut.width, i)) {
                        --rebreaks_left;
                        source = std::shared_ptr<const Flowable>(std::move(rest));
                        cut = empty_line_cut();
                        if (glue > Pt{}) cut.first_width = canvas::pt_sub(cut.first_width.value_or(cut.width), glue);
                        pieces = source->text_line_pieces(cut.first_width, cut.width);
                        i = 0;
                        if (pieces.empty()) {
                            place_piece(source, InlinePieceSource{source, cut.first_width, cut.width, 0}, entry, index);
                            return true;
                        }
                    }
                }
                // A line narrower than the width its text was broken at, or than the word it
                // starts with, moves down past the floats (CSS 2.1 §9.5).
                const Pt piece_width = measure(*pieces[i]).width;
                while ((canvas::pt_sub(ctx_.line_w, indent_) < cut.width ||
                        canvas::pt_sub(ctx_.line_w, indent_) < piece_width) &&
                       move_below_floats()) {
                }
            }
            place_piece(std::shared_ptr<const Flowable>(std::move(pieces[i])),
                        InlinePieceSource{source, cut.first_width, cut.width, i}, entry, index);
            ++i;
        }
        return true;
    }

    void place_piece(std::shared_ptr<const Flowable> piece, InlinePieceSource where, const InlineItem& entry,
                     std::size_t index) {
        const auto piece_index = static_cast<std::uint32_t>(layout_.pieces.size());
        layout_.pieces.push_back(std::move(piece));
        layout_.piece_sources.push_back(std::move(where));
        const Flowable& placed = *layout_.pieces.back();
        place(placed, measure(placed), entry.vertical_align, index, piece_index);
    }

    MeasuredItem measure(const Flowable& item) const {
        const Pt avail_w = ctx_.avail_w;
        const WrapSize size = item.wrap(avail_w, canvas::kPtUnbounded);
        MeasuredItem out{size.width, size.height, item.x_height(avail_w), item.trailing_letter_spacing()};
        // A box takes its margin box on the line, narrower than the box under negative margins.
        if (const std::optional<Pt> margins = inline_box_margins(item, avail_w)) {
            out.width = canvas::pt_add(out.width, *margins);
            out.boxed = true;
        }
        if (out.x_height) {
            if (std::optional<Pt> natural = item.natural_width())
                out.width = pt_max(out.width, pt_min(*natural, avail_w));
        }
        out.width = inline_item_advance(run_, out.width, out.trailing.has_value());
        return out;
    }

    bool holds_only_empty_items() const {
        return std::all_of(current_.begin(), current_.end(),
                           [](const PlacedInlineItem& placed) { return !placed.boxed && placed.width <= Pt{}; });
    }

    Pt spacing_before(const Flowable& item) const {
        if (current_.empty() || previous_ == nullptr) return Pt{};
        return inline_item_spacing(*previous_, item);
    }

    void place(const Flowable& item, const MeasuredItem& measured, InlineVerticalAlign align, std::size_t index,
               std::optional<std::uint32_t> piece) {
        const Pt avail_w = ctx_.avail_w;
        const Pt w = measured.width;
        const Pt h = measured.height;
        Pt x = indent_;
        if (current_.empty()) {
            content_ = canvas::pt_add(indent_, w);
        } else {
            const Pt spacing = spacing_before(item);
            x = canvas::pt_add(canvas::pt_add(pen_, run_.item_gap), spacing);
            content_ = canvas::pt_add(content_, canvas::pt_add(canvas::pt_add(run_.item_gap, spacing), w));
        }
        pen_ = canvas::pt_add(x, w);

        PlacedInlineItem placed;
        placed.vertical_align = align;
        if (align.baseline_relative()) {
            // Text that runs over several lines shares this line with its first line, and its
            // ascent is that line's: aligning it by its last baseline would lift it by the lines
            // above that one.
            std::optional<Pt> baseline;
            // An absolutely positioned box stands where its first line would have lined up.
            if (measured.x_height || (item.is_out_of_flow() && item.is_positioned())) baseline = item.first_baseline(avail_w);
            if (!baseline) baseline = item.last_baseline(avail_w);
            placed.baseline = baseline.value_or(h);
            Pt ascent = item.inline_baseline(avail_w).value_or(h);
            if (align.kind == InlineAlignKind::BaselineShift && run_.snap_to_css_pixels && ascent > Pt{})
                ascent = floor_to_css_pixel(ascent);
            placed.ascent = ascent;
            placed.x_height = measured.x_height;
        }
        placed.font_metrics = item.font_vertical_metrics(avail_w);
        placed.item_index = static_cast<std::uint32_t>(index);
        placed.piece = piece;
        placed.boxed = measured.boxed;
        placed.x = x;
        placed.width = w;
        placed.height = h;
        current_.push_back(std::move(placed));
        line_height_ = pt_max(line_height_, h);
        previous_ = &item;
    }

    // Ends the current line; the next one starts at item `next_start`.
    // The spaces that end a line collapse there; one inside an inline element's edges leaves
    // them, so that they stand at its last word. A bare space hangs instead (it draws nothing).
    void collapse_line_end_spaces() {
        std::size_t start = current_.size();
        while (start > 0 && is_space_item(ctx_.flowable(current_[start - 1]))) --start;
        Pt removed{};
        for (std::size_t i = start; i < current_.size(); ++i) {
            PlacedInlineItem& placed = current_[i];
            placed.x = canvas::pt_sub(placed.x, removed);
            const Flowable& item = ctx_.flowable(placed);
            if (item.is_collapsible_space() || !item.holds_collapsible_space()) continue;
            FlowableBox edges = item.with_space_collapsed(SpaceCollapse::KeepsWordBreak);
            if (!edges) continue;
            const Pt width = measure(*edges).width;
            removed = canvas::pt_add(removed, canvas::pt_sub(placed.width, width));
            placed.width = width;
            placed.piece = static_cast<std::uint32_t>(layout_.pieces.size());
            layout_.pieces.push_back(std::shared_ptr<const Flowable>(std::move(edges)));
            layout_.piece_sources.push_back(std::nullopt);
        }
        content_ = canvas::pt_sub(content_, removed);
        pen_ = canvas::pt_sub(pen_, removed);
    }

    void finish(Pt line_height, bool ends_paragraph, std::size_t next_start) {
        collapse_line_end_spaces();
        finish_inline_line(layout_.lines, ctx_, current_, content_, line_height, totals_, ends_paragraph);
        layout_.lines.back().start_item = line_start_;
        line_start_ = static_cast<std::uint32_t>(next_start);
        line_height_ = Pt{};
        previous_ = nullptr;
        place_deferred_floats();
        start_line(false);
    }

    const InlineRun& run_;
    InlineLayout layout_;
    LineContext ctx_;
    Totals totals_;
    std::vector<PlacedInlineItem> current_;
    Pt content_{};
    Pt line_height_{};
    Pt pen_{};
    Pt indent_{};  // of the current line
    const Flowable* previous_ = nullptr;
    std::uint32_t line_start_ = 0;
    // The floats of the run's formatting context, its own and those around it.
    FloatArea floats_;
    std::vector<DeferredFloat> deferred_;
};

InlineLayout compute_inline_layout(const InlineRun& run, Pt avail_w, std::int64_t key) {
    return LineBuilder(run, avail_w, key).build();
}

}  // namespace

InlineItems::InlineItems(std::vector<InlineItem> items) {
    // A lone item is the list's own: a shared list pays for itself only where the rest of a cut
    // run keeps several items, and most runs of a long story of small boxes hold one.
    if (items.size() == 1) {
        own_ = std::move(items);
    } else if (!items.empty()) {
        building() = std::move(items);
    }
}

std::vector<InlineItem>& InlineItems::building() {
    QM_ASSERT(shared_first_ == 0 && (!shared_ || (own_.empty() && shared_.use_count() == 1 && !shared_->facts)));
    if (!shared_) {
        shared_ = std::make_shared<Shared>();
        shared_->items = std::exchange(own_, {});
    }
    return shared_->items;
}

void InlineItems::push_back(InlineItem item) { building().push_back(std::move(item)); }

void InlineItems::reserve(std::size_t count) { building().reserve(count); }

const InlineItem& InlineItems::at(std::size_t index) const {
    if (index >= size()) throw std::out_of_range("inline item index");
    return (*this)[index];
}

InlineItems InlineItems::with_leading(std::vector<InlineItem> leading, std::size_t from) const {
    InlineItems out;
    out.own_ = std::move(leading);
    for (std::size_t i = from; i < own_.size(); ++i)
        out.own_.push_back(own_[i].holding(own_[i].flowable->clone_box()));
    const std::size_t shared_from = shared_first_ + (from > own_.size() ? from - own_.size() : 0);
    if (shared_ && shared_from < shared_->items.size()) {
        out.shared_ = shared_;
        out.shared_first_ = shared_from;
    }
    return out;
}

namespace {

bool is_float(const Flowable& item) { return item.is_out_of_flow() && !item.is_positioned(); }

}  // namespace

const InlineItems::Facts& InlineItems::shared_facts() const {
    std::call_once(shared_->facts_once, [&] {
        Facts facts;
        for (std::size_t i = 0; i < shared_->items.size(); ++i) {
            const Flowable& item = *shared_->items[i].flowable;
            if (is_float(item)) facts.floats.push_back(i);
            if (!item.footnotes().empty()) facts.footnote_holders.push_back(i);
        }
        shared_->facts = std::move(facts);
    });
    return *shared_->facts;
}

bool InlineItems::holds_floats() const {
    if (std::any_of(own_.begin(), own_.end(), [](const InlineItem& item) { return is_float(*item.flowable); }))
        return true;
    if (shared_count() == 0) return false;
    const std::vector<std::size_t>& floats = shared_facts().floats;
    return std::lower_bound(floats.begin(), floats.end(), shared_first_) != floats.end();
}

std::vector<std::size_t> InlineItems::footnote_holders() const {
    std::vector<std::size_t> holders;
    for (std::size_t i = 0; i < own_.size(); ++i)
        if (!own_[i].flowable->footnotes().empty()) holders.push_back(i);
    if (shared_count() == 0) return holders;
    const std::vector<std::size_t>& shared = shared_facts().footnote_holders;
    for (auto it = std::lower_bound(shared.begin(), shared.end(), shared_first_); it != shared.end(); ++it)
        holders.push_back(own_.size() + (*it - shared_first_));
    return holders;
}

const Flowable& placed_flowable(const InlineRun& run, const InlineLayout& layout, const PlacedInlineItem& placed,
                                std::uint32_t first_item) {
    if (!placed.piece) return *run.items.at(placed.item_index - first_item).flowable;
    return *layout.pieces.at(*placed.piece);
}

const Flowable& drawn_flowable(const InlineRun& run, const InlineLayout& layout, const PlacedInlineItem& placed,
                               std::uint32_t first_item) {
    if (placed.drawn_copy) return *layout.pieces.at(*placed.drawn_copy);
    return placed_flowable(run, layout, placed, first_item);
}

Pt ceil_to_css_pixel(Pt value) {
    const std::int64_t v = m(value);
    if (v <= 0) return value;
    return from_milli((i128{v} + kCssPixelMilli - 1) / kCssPixelMilli * kCssPixelMilli);
}

Pt floor_to_css_pixel(Pt value) {
    const std::int64_t v = m(value);
    if (v <= 0) return value;
    return from_milli(i128{v} / kCssPixelMilli * kCssPixelMilli);
}

Pt inline_item_advance(const InlineRun& run, Pt width, bool spaced_text) {
    return run.snap_to_css_pixels && spaced_text ? ceil_to_sixty_fourth_pixel(width) : width;
}

Pt intrinsic_line_indent(const InlineRun& run, bool first_line, bool after_forced_break) {
    const InlineTextIndent& indent = run.text_align.line_indent();
    if (!indent.indents(first_line && !run.continues, after_forced_break)) return Pt{};
    return css::resolve_length_to_pt(indent.length, Pt{}, indent.font_size, indent.root_font_size);
}

bool opens_wrap_opportunity(const Flowable& item) {
    return item.forced_line_break_height().has_value() || is_space_item(item);
}

Pt inline_item_spacing(const Flowable& previous, const Flowable& item) {
    const std::optional<Pt> before = previous.trailing_letter_spacing();
    if (before && (item.trailing_letter_spacing() || item.is_replaced())) return *before;
    return Pt{};
}

std::shared_ptr<const InlineLayout> inline_layout_cached(const InlineRun& run, Pt avail_w) {
    const std::int64_t width_key = m(avail_w);
    using Layouts = InlineLayoutCache::Layouts;
    const std::optional<std::shared_ptr<const InlineLayout>> hit = run.layout_cache->layouts.with_entries(
        [&](Layouts& kept) -> std::shared_ptr<const InlineLayout> { return kept.find(width_key, 0); });
    if (!hit) QM_PANIC("inline layout cache poisoned");
    if (*hit) return *hit;
    auto layout = std::make_shared<const InlineLayout>(compute_inline_layout(run, avail_w, width_key));
    const bool stored = run.layout_cache->layouts
                            .with_entries([&](Layouts& kept) {
                                kept.insert(width_key, 0, layout);
                                return true;
                            })
                            .has_value();
    if (!stored) QM_PANIC("inline layout cache poisoned");
    return layout;
}

}  // namespace qm::layout
