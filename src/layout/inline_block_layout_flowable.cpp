#include "layout/inline_block_layout_flowable.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "layout/balanced_search.h"
#include "layout/compiled_fragment_surface.h"
#include "layout/constrained_draw.h"
#include "layout/flowable_kinds.h"
#include "layout/inline_background_flowable.h"
#include "layout/paint_order.h"
#include "layout/paragraph_line_marks.h"
#include "layout/positioned_flowables.h"
#include "text/layout_timer.h"
#include "trace/event_log.h"

namespace qm::layout {
namespace {

using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;

// The item's top below the line's top for its alignment.
Pt aligned_offset(const InlineLine& line, const PlacedInlineItem& placed) {
    const InlineVerticalAlign& align = placed.vertical_align;
    switch (align.kind) {
        case InlineAlignKind::Baseline:
        case InlineAlignKind::BaselineShift: {
            if (!line.baseline || !placed.baseline) return Pt{};
            const Pt offset = pt_sub(*line.baseline, *placed.baseline);
            return align.kind == InlineAlignKind::BaselineShift ? pt_add(offset, align.shift) : offset;
        }
        case InlineAlignKind::Top: return Pt{};
        case InlineAlignKind::TextTop: return line.baseline ? pt_sub(*line.baseline, line.font_ascent) : Pt{};
        // A middle item that got a baseline from the line's x-height sits on it, as the line's
        // height was made for; only without one is it centred.
        case InlineAlignKind::Middle:
            if (line.baseline && placed.baseline) return pt_sub(*line.baseline, *placed.baseline);
            return canvas::pt_half_milli(pt_sub(line.height, placed.height));
        case InlineAlignKind::TextBottom:
            return line.baseline ? pt_sub(pt_add(*line.baseline, line.font_descent), placed.height)
                                 : pt_sub(line.height, placed.height);
        case InlineAlignKind::Bottom: return pt_sub(line.raw_height, placed.height);
    }
    return Pt{};
}

// Tagged text is read without its geometry: a line that a break ends after a word ends in the
// break's space glyph, so that the word does not run on into the next line's first. `items`: the
// line's flowables in document order; `line_break`: the item after them.
void draw_forced_break_space(Canvas& canvas, const InlineLine& line, const std::vector<const Flowable*>& items,
                             const Flowable& line_break, bool rtl, Pt x, Pt top) {
    if (!line.baseline || items.empty() || items.back()->is_collapsible_space() ||
        !line_break.forced_line_break_height())
        return;
    Pt start = line.items.front().x;
    Pt end = start;
    for (const PlacedInlineItem& placed : line.items) {
        start = pt_min(start, placed.x);
        end = pt_max(end, pt_add(placed.x, placed.width));
    }
    line_break.draw_line_end_space(canvas, pt_add(x, rtl ? start : end), pt_add(top, *line.baseline), rtl);
}

}  // namespace

InlineBlockLayoutFlowable::InlineBlockLayoutFlowable(InlineRun run)
    : run_(std::move(run)), holds_floats_(run_.items.holds_floats()) {}

FlowableBox InlineBlockLayoutFlowable::clone_box() const {
    InlineRun copy = settings_with(run_.items.copy());
    copy.layout_cache = run_.layout_cache;
    auto clone = std::make_unique<InlineBlockLayoutFlowable>(std::move(copy));
    clone->kept_ = kept_;
    clone->first_line_window_ = first_line_window_;
    clone->last_line_window_ = last_line_window_;
    return clone;
}

std::string_view InlineBlockLayoutFlowable::type_name() const {
    return flowable_type_name(FlowableKind::InlineBlockLayout);
}

void InlineBlockLayoutFlowable::drop_own_layouts(std::vector<const Flowable*>& children) const {
    if (InlineLayoutCache* cache = run_.layout_cache.existing()) cache->layouts.clear();
    for (const InlineItem& item : run_.items) children.push_back(item.flowable.get());
}

Pt InlineBlockLayoutFlowable::sliced_off() const {
    return first_line_window_ ? first_line_window_->fragment_offset() : Pt{};
}

InlineBlockLayoutFlowable::LineView InlineBlockLayoutFlowable::layout_at(Pt avail_w, bool by_items) const {
    LineView view;
    if (kept_ && kept_->layout->width_key == canvas::pt_to_milli(avail_w) && (kept_->items_as_laid_out || !by_items)) {
        const KeptLines& kept = *kept_;
        view = LineView{kept.layout,
                        kept.first,
                        kept.end,
                        kept.first_item,
                        kept.first_source.get(),
                        pt_add(kept.layout->lines[kept.first].top, sliced_off()),
                        kept.widest->widest(kept.first, kept.end),
                        Pt{},
                        kept.first_float,
                        kept.moved_floats,
                        kept.layout->lines[kept.first].top};
    } else {
        std::shared_ptr<const InlineLayout> layout = inline_layout_cached(run_, avail_w);
        const Pt width = layout->width;
        const std::size_t lines = layout->lines.size();
        view = LineView{std::move(layout), 0, lines, 0, nullptr, sliced_off(), width, Pt{}, 0, 0, Pt{}};
    }
    if (view.size() == 0) return view;
    const std::size_t last = view.size() - 1;
    if (const CompiledFragmentSurfaceFlowable* window = window_of_line(last, view.size())) {
        const Pt shown_end = pt_add(window->fragment_offset(), window->fragment_height());
        view.left_below_last = pt_sub(view.line(last).height, shown_end);
    }
    return view;
}

const CompiledFragmentSurfaceFlowable* InlineBlockLayoutFlowable::window_of_line(std::size_t line,
                                                                                 std::size_t lines) const {
    if (line == 0 && first_line_window_) return first_line_window_.get();
    if (line + 1 == lines && last_line_window_) return last_line_window_.get();
    return nullptr;
}

InlineRun InlineBlockLayoutFlowable::settings_with(InlineItems items) const {
    InlineRun copy;
    copy.items = std::move(items);
    copy.text_align = run_.text_align;
    copy.item_gap = run_.item_gap;
    copy.no_wrap = run_.no_wrap;
    copy.snap_to_css_pixels = run_.snap_to_css_pixels;
    copy.orphans = run_.orphans;
    copy.widows = run_.widows;
    copy.continues = run_.continues;
    copy.outer_floats = run_.outer_floats;
    return copy;
}

FlowableBox InlineBlockLayoutFlowable::with_items(std::vector<InlineItem> items) const {
    return std::make_unique<InlineBlockLayoutFlowable>(settings_with(InlineItems(std::move(items))));
}

template <typename Copy>
FlowableBox InlineBlockLayoutFlowable::map_items(Copy copy) const {
    std::vector<InlineItem> items;
    items.reserve(run_.items.size());
    for (const InlineItem& item : run_.items)
        items.push_back(item.holding(copy(*item.flowable)));
    return with_items(std::move(items));
}

WrapSize InlineBlockLayoutFlowable::wrap(Pt avail_w, Pt) const {
    const text::LayoutTimerStart started = text::start_layout_timer();
    const LineView view = layout_at(avail_w);
    if (started)
        trace::PerfContext::log_counts("layout.inline.counts",
                                       {trace::CountPair{"items", static_cast<std::uint64_t>(run_.items.size())}});
    text::finish_layout_timer("layout.inline.wrap", started);
    return {pt_min(view.width, avail_w), view.height()};
}

// CSS 2.1 §10.1: from the top left of the element's first fragment to the bottom right of its
// last, each fragment the items of the element on one line, moved by the element's offset; the
// padding edges of the fragments where the element draws a box of its own.
InlineBlockLayoutFlowable::InlineContainingBlocks InlineBlockLayoutFlowable::inline_containing_blocks(
    const LineView& view, Pt x, Pt y, Pt w) const {
    struct Fragments {
        std::size_t first_line = 0;
        std::size_t last_line = 0;
        Rect first;
        Rect last;
    };
    const auto join = [](const Rect& a, const Rect& b) {
        const Pt left = pt_min(a.x, b.x);
        const Pt top = pt_min(a.y, b.y);
        const Pt right = pt_max(pt_add(a.x, a.width), pt_add(b.x, b.width));
        const Pt bottom = pt_max(pt_add(a.y, a.height), pt_add(b.y, b.height));
        return Rect{left, top, pt_sub(right, left), pt_sub(bottom, top)};
    };
    std::unordered_map<const InlineBoxIdentity*, Fragments> found;
    const InlineLayout& layout = *view.layout;
    for (std::size_t l = 0; l < view.size(); ++l) {
        const InlineLine& line = view.line(l);
        for (const PlacedInlineItem& placed : line.items) {
            const Flowable& item = drawn_flowable(run_, layout, placed, view.first_item);
            if (item.is_out_of_flow()) continue;
            const std::optional<RelativeInlineBox> box = item.relative_inline_box(w, placed.height);
            if (!box) continue;
            const Pt item_x = pt_add(pt_add(x, placed.x), box->dx);
            const Pt item_y = pt_add(pt_add(pt_add(y, view.line_top(l)), aligned_offset(line, placed)), box->dy);
            const Rect drawn = box->band ? box->band->padding_box(item_x, item_y, placed.width, placed.height)
                                         : Rect{item_x, item_y, placed.width, placed.height};
            const auto [at, added] = found.try_emplace(box->element, Fragments{l, l, drawn, drawn});
            Fragments& fragments = at->second;
            if (added) continue;
            if (l == fragments.first_line) fragments.first = join(fragments.first, drawn);
            if (l == fragments.last_line) {
                fragments.last = join(fragments.last, drawn);
            } else {
                fragments.last_line = l;
                fragments.last = drawn;
            }
        }
    }
    InlineContainingBlocks blocks;
    for (const auto& [element, fragments] : found) {
        const Pt right = pt_add(fragments.last.x, fragments.last.width);
        const Pt bottom = pt_add(fragments.last.y, fragments.last.height);
        blocks.emplace(element, Rect{fragments.first.x, fragments.first.y, pt_sub(right, fragments.first.x),
                                     pt_sub(bottom, fragments.first.y)});
    }
    return blocks;
}

void InlineBlockLayoutFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const text::LayoutTimerStart started = text::start_layout_timer();
    const canvas::InlineContentGuard inline_content(canvas);
    // The available height runs from the first line's top, above a window onto it.
    h = pt_add(h, sliced_off());
    const LineView view = layout_at(w, true);
    const InlineLayout& layout = *view.layout;
    std::vector<const Flowable*> items;
    std::vector<std::uint32_t> indices;
    std::optional<InlineContainingBlocks> containing_blocks;
    std::size_t next_float = view.first_float;
    // Each float is drawn after the line it was met in, in reading order; those of a line shown
    // through a window are in its drawing.
    const auto draw_floats_before = [&](std::size_t item_index, bool shown) {
        for (; next_float < layout.floats.size() && view.float_item(next_float) < item_index; ++next_float) {
            if (!shown) continue;
            const FloatBox& box = layout.floats[next_float].box;
            // A right float draws against the right edge of the width it is given.
            const Pt shift = box.side == FloatPlacementSide::Right ? pt_sub(box.right, w) : box.left;
            const Pt float_y = pt_add(y, pt_sub(box.top, view.top));
            const std::size_t entry_mark = canvas::canvas_deferred_entry_count(canvas);
            run_.items[view.float_item(next_float)].flowable->draw(canvas, pt_add(x, shift), float_y, w,
                                                                   pt_sub(box.bottom, box.top));
            // Its lines read after the line it was met in.
            canvas::canvas_gather_entries_since(canvas, entry_mark, canvas::PaintPhase::Inline,
                                                canvas::PaintPhase::Inline);
        }
    };
    begin_paragraph_lines(canvas, run_.orphans, run_.widows);
    for (std::size_t l = 0; l < view.size(); ++l) {
        mark_paragraph_line(canvas);
        const InlineLine& line = view.line(l);
        const Pt top = pt_add(y, view.line_top(l));
        const std::size_t next_items = l + 1 < view.size() ? view.item(view.line(l + 1).start_item) : run_.items.size();
        if (const CompiledFragmentSurfaceFlowable* window = window_of_line(l, view.size())) {
            window->draw(canvas, x, pt_add(top, window->fragment_offset()), w, window->fragment_height());
            draw_floats_before(next_items, false);
            continue;
        }
        items.clear();
        indices.clear();
        for (const PlacedInlineItem& placed : line.items) {
            items.push_back(&drawn_flowable(run_, layout, placed, view.first_item));
            indices.push_back(view.item(placed.item_index));
        }
        const std::vector<std::size_t> order = paint_order(items, indices);
        const bool reordered = !std::is_sorted(order.begin(), order.end());
        for (const std::size_t position : order) {
            const PlacedInlineItem* placed = &line.items[position];
            const Flowable* item = &drawn_flowable(run_, layout, *placed, view.first_item);
            // An absolutely positioned box paints after the in-flow content of its stacking
            // context, the lines after its own too; a relatively positioned inline stays in its
            // line, where text is read in order.
            const bool filed = item->is_out_of_flow() && item->is_positioned() && item->z_index() >= 0 &&
                               canvas.paints_by_phase();
            std::optional<canvas::DocumentIndexGuard> document_index;
            if (reordered || filed) document_index.emplace(canvas, view.item(placed->item_index));
            const Pt offset = aligned_offset(line, *placed);
            FlowableBox shifted;
            if (line.baseline && placed->baseline) {
                const Pt shift = pt_sub(*line.baseline, pt_add(offset, *placed->baseline));
                if (shift != Pt{} && item->has_text_decoration()) {
                    shifted = item->variant_copy_d(shift);
                    item = shifted.get();
                }
            }
            const Pt item_x = pt_add(x, placed->x);
            const Pt item_y = pt_add(top, offset);
            const Pt item_w = pt_min(placed->width, w);
            const Pt item_h = item->fills_given_height() ? h : pt_min(placed->height, h);
            // A box was measured against the line's width: its percentages resolve against that
            // width again, not against its own place; so do the offsets of a shifted inline box.
            const std::optional<Pt> percent_base =
                placed->boxed || (item->is_positioned() && !item->is_out_of_flow()) ? std::optional(w) : std::nullopt;
            std::optional<canvas::ContainingBlockGuard> containing_block;
            canvas::ClipScope clip_scope = filed_clip_scope(*item);
            if (item->is_out_of_flow() && item->is_positioned())
                if (const std::optional<RelativeInlineBox> box = item->relative_inline_box(w, item_h)) {
                    // Placed in an inline element of these lines, it is clipped as they are.
                    clip_scope = canvas::ClipScope::EveryLayer;
                    if (!containing_blocks) containing_blocks = inline_containing_blocks(view, x, y, w);
                    if (const auto found = containing_blocks->find(box->element); found != containing_blocks->end())
                        containing_block.emplace(canvas, found->second);
                }
            const std::size_t entry_mark = canvas::canvas_deferred_entry_count(canvas);
            // Taking a mark forgets the tracked state: only content that is filed takes one.
            std::optional<canvas::DeferralMark> deferral;
            if (filed) deferral = canvas::canvas_deferral_mark(canvas);
            // The constraint is read only while compiled documents record their text.
            if (line.items.size() == 1 && !item->is_out_of_flow())
                draw_with_text_constraint(*item, canvas, item_x, item_y, item_w, item_h, x, percent_base,
                                          pt_max(pt_sub(w, placed->x), Pt{}));
            else
                draw_inline_item(*item, canvas, item_x, item_y, item_w, item_h, x, percent_base);
            if (!deferral) {
                // An inline block paints as a whole, its floats and lines inside it.
                canvas::canvas_gather_entries_since(canvas, entry_mark, canvas::PaintPhase::Floats,
                                                    canvas::PaintPhase::Inline);
            } else if (item->z_index() == 0) {
                canvas::canvas_defer_whole_since(canvas, *deferral, canvas::PaintPhase::Positioned, clip_scope);
            } else {
                canvas::canvas_defer_child_since(canvas, *deferral, item->z_index(), clip_scope);
            }
        }
        if (line.ends_with_forced_break != 0) {
            canvas::canvas_meta(canvas, "qm.reading.text", "\n");
            if (canvas.draws_word_spaces() && next_items > 0)
                draw_forced_break_space(canvas, line, items, *run_.items[next_items - 1].flowable, run_.text_align.rtl,
                                        x, top);
        }
        draw_floats_before(next_items, true);
    }
    end_paragraph_lines(canvas);
    draw_floats_before(run_.items.size(), true);
    text::finish_layout_timer("layout.inline.draw", started);
}

std::vector<FootnoteEntry> InlineBlockLayoutFlowable::footnotes() const {
    std::vector<FootnoteEntry> out;
    for (const std::size_t index : run_.items.footnote_holders())
        for (FootnoteEntry& entry : run_.items[index].flowable->footnotes()) out.push_back(std::move(entry));
    return out;
}

std::optional<FootnoteEntry> InlineBlockLayoutFlowable::first_footnote() const {
    const std::vector<std::size_t> holders = run_.items.footnote_holders();
    if (holders.empty()) return std::nullopt;
    return run_.items[holders.front()].flowable->first_footnote();
}

std::size_t InlineBlockLayoutFlowable::lines_within(const LineView& view, Pt avail_h) {
    std::size_t k = 0;
    while (k < view.size() && view.line_bottom(k) <= avail_h) ++k;
    return k;
}

BreakHints InlineBlockLayoutFlowable::break_hints() const {
    BreakHints hints;
    hints.orphans = run_.orphans;
    hints.widows = run_.widows;
    return hints;
}

SplitResult InlineBlockLayoutFlowable::split(Pt avail_w, Pt avail_h) const {
    const LineView view = layout_at(avail_w, true);
    const std::size_t n = view.size();
    std::size_t k = lines_within(view, avail_h);
    if (k < n) {
        // A line no page can show whole is sliced where it stands, between the text lines of its
        // drawing: moved on whole, it would leave the room here empty and be sliced there.
        const std::optional<Pt> page = tallest_page();
        if (page && pt_sub(view.line_bottom(k), pt_max(view.line_top(k), Pt{})) > *page) {
            if (k == 0) return slice_first_line(view, avail_w, avail_h, false);
            if (SplitResult sliced = slice_line_below(view, k, avail_w, avail_h)) return sliced;
        } else if (k == 0) {
            return std::nullopt;
        }
    }
    // A float that reaches below the space goes on with what follows, from the first line at
    // its top on; one beside the first line stays, cut at the space's end. The floats after one
    // that starts below the space, lower still, leave the cut where it is.
    std::vector<FloatCut> cuts;
    for (std::size_t f = view.first_float; f < view.layout->floats.size(); ++f) {
        const FloatBox box = view.float_box(f);
        if (k > 0 && box.top > avail_h) break;
        if (box.bottom <= avail_h) continue;
        std::size_t line = 0;
        while (line < k && view.line(line).top < view.layout->floats[f].box.top) ++line;
        if (line > 0) {
            k = std::min(k, line);
            continue;
        }
        const std::uint32_t item = view.float_item(f);
        if (SplitResult parts = run_.items[item].flowable->split(avail_w, pt_sub(avail_h, box.top)))
            cuts.push_back(FloatCut{item, std::move(parts->first), std::move(parts->rest)});
    }
    if (k >= n) return cuts.empty() ? std::nullopt : cut_floats_only(std::move(cuts));
    const BreakHints hints = break_hints();
    k = n > hints.widows ? std::min<std::size_t>(k, n - hints.widows) : 0;
    if (k < std::max<std::size_t>(hints.orphans, 1)) return std::nullopt;
    return cut_before_line(view, k, std::move(cuts));
}

SplitResult InlineBlockLayoutFlowable::cut_floats_only(std::vector<FloatCut> cuts) const {
    std::vector<InlineItem> head;
    head.reserve(run_.items.size());
    for (std::uint32_t i = 0; i < run_.items.size(); ++i) head.push_back(kept_item(i, cuts));
    std::vector<InlineItem> rests;
    take_float_rests(cuts, rests);
    Parts parts = parts_of(std::move(head), InlineItems(std::move(rests)));
    // Every line stays with the head, its last one too.
    parts.head->last_line_window_ = std::move(parts.rest->last_line_window_);
    return SplitPair{std::move(parts.head), std::move(parts.rest)};
}

void InlineBlockLayoutFlowable::take_float_rests(std::vector<FloatCut>& cuts, std::vector<InlineItem>& items) const {
    for (FloatCut& cut : cuts) {
        InlineItem rest = run_.items[cut.item].holding(std::move(cut.rest));
        rest.ends_line = false;
        items.push_back(std::move(rest));
    }
}

InlineItem InlineBlockLayoutFlowable::kept_item(std::uint32_t i, std::vector<FloatCut>& cuts) const {
    const InlineItem& item = run_.items[i];
    const auto cut = std::find_if(cuts.begin(), cuts.end(), [i](const FloatCut& c) { return c.item == i; });
    FlowableBox kept = cut != cuts.end() ? std::move(cut->first) : item.flowable->clone_box();
    return item.holding(std::move(kept));
}

InlineBlockLayoutFlowable::Parts InlineBlockLayoutFlowable::parts_of(std::vector<InlineItem> head,
                                                                     InlineItems rest) const {
    InlineRun rest_run = settings_with(std::move(rest));
    rest_run.continues = true;
    // The rest starts below the floats around the head.
    rest_run.outer_floats.reset();
    Parts parts{std::make_unique<InlineBlockLayoutFlowable>(settings_with(InlineItems(std::move(head)))),
                std::make_unique<InlineBlockLayoutFlowable>(std::move(rest_run))};
    parts.head->first_line_window_ = first_line_window_;
    parts.rest->last_line_window_ = last_line_window_;
    return parts;
}

// The lines that fit go first whatever their orphans and widows, nothing else being cut here.
// A first line taller than the page, as one holding a tall inline box, is sliced, through a
// text line of its drawing only when no cut between them leaves the page anything.
SplitResult InlineBlockLayoutFlowable::split_overflowing_first(Pt avail_w, Pt avail_h) const {
    const LineView view = layout_at(avail_w, true);
    if (!(Pt{} < avail_h)) return std::nullopt;
    const std::size_t fitting = lines_within(view, avail_h);
    if (fitting == view.size()) return std::nullopt;
    if (fitting > 0) return cut_before_line(view, fitting);
    return slice_first_line(view, avail_w, avail_h, true);
}

SplitResult InlineBlockLayoutFlowable::slice_first_line(const LineView& view, Pt avail_w, Pt avail_h,
                                                        bool through_lines) const {
    SplitResult lines_after = view.size() > 1 ? cut_before_line(view, 1) : std::nullopt;
    FlowableBox first = lines_after ? std::move(lines_after->first) : clone_box();
    std::shared_ptr<const CompiledFragmentSurfaceFlowable> window = first_line_window_;
    if (!window) {
        // Tagged, each window keeps the structure of the text it shows; its cuts keep the orphans
        // and widows of the paragraphs in the boxes on the line, as a page break between them would.
        const Pt height = view.line(0).height;
        const std::string label = "inline-line-slice:" + std::to_string(canvas::pt_to_milli(avail_w)) + ":" +
                                  std::to_string(canvas::pt_to_milli(height));
        window = CompiledFragmentSurfaceFlowable::make(first->clone_box(), avail_w, height, label, true, BreakHints{})
                     .keeping_orphans_and_widows();
    }
    SplitResult windows = through_lines ? window->split(avail_w, avail_h) : window->split_between_lines(avail_h);
    if (!windows) return std::nullopt;
    const auto window_of = [](FlowableBox part) {
        return std::shared_ptr<const CompiledFragmentSurfaceFlowable>(
            static_cast<const CompiledFragmentSurfaceFlowable*>(part.release()));
    };
    static_cast<InlineBlockLayoutFlowable&>(*first).first_line_window_ = window_of(std::move(windows->first));
    FlowableBox rest = clone_box();
    static_cast<InlineBlockLayoutFlowable&>(*rest).first_line_window_ = window_of(std::move(windows->rest));
    return SplitPair{std::move(first), std::move(rest)};
}

SplitResult InlineBlockLayoutFlowable::slice_line_below(const LineView& view, std::size_t line, Pt avail_w,
                                                        Pt avail_h) const {
    // The parts show this layout's lines only where no float moves between them.
    if (view.holds_floats() || run_.outer_floats) return std::nullopt;
    SplitResult from_line = cut_before_line(view, line);
    if (!from_line) return std::nullopt;
    const auto& lines_on = static_cast<const InlineBlockLayoutFlowable&>(*from_line->rest);
    if (!lines_on.kept_) return std::nullopt;
    SplitResult sliced = lines_on.slice_first_line(lines_on.layout_at(avail_w, true), avail_w,
                                                   pt_sub(avail_h, view.line_top(line)), false);
    if (!sliced) return std::nullopt;
    SplitResult through_line = line + 1 < view.size() ? cut_before_line(view, line + 1) : std::nullopt;
    FlowableBox first = through_line ? std::move(through_line->first) : clone_box();
    static_cast<InlineBlockLayoutFlowable&>(*first).last_line_window_ =
        static_cast<const InlineBlockLayoutFlowable&>(*sliced->first).first_line_window_;
    return SplitPair{std::move(first), std::move(sliced->rest)};
}

SplitResult InlineBlockLayoutFlowable::split_at_footnote_call(Pt avail_w) const {
    const LineView view = layout_at(avail_w, true);
    for (std::size_t line = 0; line < view.size(); ++line) {
        for (const PlacedInlineItem& placed : view.line(line).items) {
            const std::vector<FootnoteEntry> entries =
                placed_flowable(run_, *view.layout, placed, view.first_item).footnotes();
            if (entries.empty()) continue;
            if (line == 0 || !entries.front().cut_before_call()) return std::nullopt;
            return cut_before_line(view, line);
        }
    }
    return std::nullopt;
}

SplitResult InlineBlockLayoutFlowable::cut_before_line(const LineView& view, std::size_t line,
                                                       std::vector<FloatCut> cuts) const {
    const InlineLayout& layout = *view.layout;
    const InlineLine& first_rest_line = view.line(line);
    const std::uint32_t start = view.item(first_rest_line.start_item);
    if (start >= run_.items.size()) return std::nullopt;
    auto copy_of = [](const InlineItem& item) { return item.holding(item.flowable->clone_box()); };
    std::vector<InlineItem> head;
    // What the rest holds before the items after the cut, which it shares with this run.
    std::vector<InlineItem> rest;
    // The rests of the floats cut beside the head, then the floats met above the cut but placed
    // below it, go on with the rest, before its lines.
    const bool floats_cut = !cuts.empty();
    take_float_rests(cuts, rest);
    std::vector<bool> moved(start, false);
    // The floats are in item order, and so in the order of their tops: those met above the cut
    // that stay above it come first. The rest laid out anew stands beside none of them where they
    // end above its first line.
    std::size_t first_moved = layout.floats.size();
    std::size_t moved_floats = 0;
    bool floats_above_end_there = true;
    std::size_t f = view.first_float;
    for (; f < layout.floats.size() && view.float_item(f) < start; ++f) {
        const FloatBox& box = layout.floats[f].box;
        if (box.top < first_rest_line.top) {
            floats_above_end_there = floats_above_end_there && box.bottom <= first_rest_line.top && moved_floats == 0;
            continue;
        }
        if (moved_floats++ == 0) first_moved = f;
        const std::uint32_t item = view.float_item(f);
        moved[item] = true;
        rest.push_back(copy_of(run_.items[item]));
    }
    if (moved_floats == 0) first_moved = f;
    if (run_.outer_floats)
        for (const FloatBox& box : *run_.outer_floats)
            floats_above_end_there = floats_above_end_there && box.bottom <= first_rest_line.top;
    for (std::uint32_t i = 0; i < start; ++i)
        if (!moved[i]) head.push_back(kept_item(i, cuts));
    // A text run broken above the cut leaves its lines there to the head; the rest goes on with
    // its text from the first line below the cut, broken again at the width the rest is given
    // (or, for a run that cannot go on so, with its other lines, each ending its line as it did).
    const InlineItem& straddling = run_.items[start];
    // The text the view's pieces of that item were cut from when they name none.
    const Flowable& straddling_source =
        start == 0 && view.first_source != nullptr ? *view.first_source : *straddling.flowable;
    // Its lines from view line `from` on, up to `to`, each ending its line, with where each was
    // cut; only the first when `first_only`.
    struct StraddlingLine {
        InlineItem piece;
        std::optional<InlinePieceSource> source;
    };
    const auto straddling_lines = [&](std::size_t from, std::size_t to, bool first_only) {
        std::vector<StraddlingLine> found;
        for (std::size_t l = from; l < to; ++l) {
            // A line's piece cut where its levels change is placed once per level run.
            std::optional<std::uint32_t> taken;
            for (const PlacedInlineItem& placed : view.line(l).items) {
                if (!placed.piece || view.item(placed.item_index) != start || placed.piece == taken) continue;
                taken = placed.piece;
                InlineItem piece = straddling.holding(layout.pieces[*placed.piece]->clone_box());
                piece.ends_line = true;
                found.push_back(StraddlingLine{std::move(piece), layout.piece_sources[*placed.piece]});
                if (first_only) return found;
            }
        }
        return found;
    };
    std::vector<StraddlingLine> lines_above = straddling_lines(0, line, false);
    const bool straddles = !lines_above.empty();
    // The rest holds the straddling run whole, or its continuation as one item.
    bool keeps_item_order = !straddles;
    if (straddles) {
        for (StraddlingLine& above : lines_above) head.push_back(std::move(above.piece));
        // Only the first line below the cut is looked at when the text goes on from it, so that a
        // cut costs the lines above it, not the length still to come.
        const std::vector<StraddlingLine> first_below = straddling_lines(line, view.size(), true);
        FlowableBox continued;
        if (!first_below.empty() && first_below.front().source) {
            const InlinePieceSource& below = *first_below.front().source;
            const Flowable& text = below.text ? *below.text : straddling_source;
            continued = text.text_continuation(below.first_width, below.width, below.line);
            // Broken again into one line, the text goes on whole.
            if (!continued && below.text && below.line == 0) continued = below.text->clone_box();
        }
        if (continued) {
            rest.push_back(straddling.holding(std::move(continued)));
            keeps_item_order = true;
        } else if (!first_below.empty()) {
            std::vector<StraddlingLine> lines_below = straddling_lines(line, view.size(), false);
            lines_below.back().piece.ends_line = straddling.ends_line;
            for (StraddlingLine& below : lines_below) rest.push_back(std::move(below.piece));
        }
    }
    InlineItems rest_items = run_.items.with_leading(std::move(rest), straddles ? start + 1 : start);
    if (head.empty() || rest_items.empty()) return std::nullopt;
    // The head's last line stays a line that the run goes on from.
    if (view.line(line - 1).ends_with_forced_break == 0) head.back().ends_line = true;
    Parts parts = parts_of(std::move(head), std::move(rest_items));
    // The parts show the lines of this layout, the rest's item moved_floats + i being the
    // layout's item start + i, where floats move nothing between them.
    const bool floats_beside = view.holds_floats() || run_.outer_floats;
    const bool head_keeps = !floats_beside;
    const bool rest_keeps =
        keeps_item_order && (!floats_beside || (!floats_cut && floats_above_end_there && !layout.text_rebreaks_ran_out));
    if (!head_keeps && !rest_keeps) return SplitPair{std::move(parts.head), std::move(parts.rest)};
    std::shared_ptr<const WidestLines> widest = kept_ && view.layout == kept_->layout ? kept_->widest : nullptr;
    if (!widest) {
        std::vector<Pt> contents;
        contents.reserve(layout.lines.size());
        for (const InlineLine& laid_out : layout.lines) contents.push_back(laid_out.content);
        widest = std::make_shared<const WidestLines>(contents);
    }
    const std::shared_ptr<const Flowable> kept_source = view.first_source != nullptr ? kept_->first_source : nullptr;
    if (head_keeps) {
        parts.head->kept_ = std::make_shared<const KeptLines>(KeptLines{
            view.layout, view.first, view.first + line, view.first_item, kept_source, widest, !straddles, f, 0});
    }
    if (rest_keeps) {
        std::shared_ptr<const Flowable> first_source;
        if (start == 0 && kept_source) first_source = kept_source;
        else if (straddles) first_source = std::shared_ptr<const Flowable>(straddling.flowable->clone_box());
        parts.rest->kept_ = std::make_shared<const KeptLines>(
            KeptLines{view.layout, view.first + line, view.end, view.first_item + start - static_cast<std::uint32_t>(moved_floats),
                      std::move(first_source), widest, true, first_moved, moved_floats});
    }
    return SplitPair{std::move(parts.head), std::move(parts.rest)};
}

std::optional<Pt> InlineBlockLayoutFlowable::widest_line() const {
    const Pt spacing = pt_max(run_.item_gap, Pt{});
    Pt widest{};
    // The indent counts on a line that holds an item.
    Pt indent = intrinsic_line_indent(run_, true, false);
    Pt line{};
    bool holds_width = false;
    const Flowable* previous = nullptr;
    for (const InlineItem& entry : run_.items) {
        const Flowable& item = *entry.flowable;
        if (item.is_out_of_flow()) continue;
        if (item.forced_line_break_height()) {
            widest = pt_max(widest, line);
            indent = intrinsic_line_indent(run_, false, true);
            line = Pt{};
            holds_width = false;
            previous = nullptr;
            continue;
        }
        // A collapsible space that would open the line, as one after a float does, is removed;
        // one inside an inline element's edges leaves them.
        FlowableBox collapsed;
        if (!holds_width && item.holds_collapsible_space()) {
            if (item.is_collapsible_space()) continue;
            collapsed = item.with_space_collapsed(SpaceCollapse::Silent);
        }
        if (previous == nullptr) line = indent;
        const std::optional<Pt> item_width = (collapsed ? *collapsed : item).natural_width();
        if (!item_width) return std::nullopt;
        holds_width = holds_width || *item_width > Pt{};
        if (previous != nullptr) line = pt_add(pt_add(line, spacing), inline_item_spacing(*previous, item));
        const bool spaced_text = item.trailing_letter_spacing().has_value();
        line = pt_add(line, inline_item_advance(run_, pt_max(*item_width, Pt{}), spaced_text));
        previous = &item;
    }
    return pt_max(pt_max(widest, line), Pt{});
}

// The natural width does not depend on the available width: it is kept under the width 0.
std::optional<Pt> InlineBlockLayoutFlowable::natural_width() const {
    return run_.layout_cache->widths.answer(IntrinsicWidth::MaxContent, Pt{}, [&] { return widest_line(); });
}

std::optional<Pt> InlineBlockLayoutFlowable::max_content_width(Pt) const { return natural_width(); }

namespace {

// An item's unbreakable pieces at its narrowest: the first, the last and the widest.
struct ItemPieces {
    Pt first;
    Pt last;
    Pt widest;
    bool breaks = false;  // it has a soft wrap opportunity inside
};

// Only an item glued to a neighbour needs its edge pieces; text tells them by its lines at the
// narrowest width.
ItemPieces item_pieces(const Flowable& item, Pt min_content, bool glued) {
    if (!glued) return ItemPieces{min_content, min_content, min_content, true};
    const std::vector<FlowableBox> lines = item.text_line_pieces(std::nullopt, canvas::pt_from_milli(1000));
    if (lines.size() < 2) return ItemPieces{min_content, min_content, min_content, false};
    return ItemPieces{lines.front()->natural_width().value_or(Pt{}), lines.back()->natural_width().value_or(Pt{}),
                      min_content, true};
}

}  // namespace

std::optional<Pt> InlineBlockLayoutFlowable::min_content_width(Pt avail_w) const {
    return run_.layout_cache->widths.answer(IntrinsicWidth::MinContent, avail_w, [&]() -> std::optional<Pt> {
        if (run_.no_wrap) return natural_width();
        // The widest piece of the run that no soft wrap opportunity breaks (CSS Text 3 §5, CSS
        // Sizing 3 §5.1): the run breaks at its spaces and inside its text, never between two
        // items that touch, so "K" and a superscript "-1" after it stay one piece.
        const Pt spacing = pt_max(run_.item_gap, Pt{});
        std::vector<const Flowable*> items;
        items.reserve(run_.items.size());
        for (const InlineItem& entry : run_.items)
            if (!entry.flowable->is_out_of_flow()) items.push_back(entry.flowable.get());
        Pt widest{};
        // Every wrap opportunity taken, each piece after one opens a line, with that line's indent;
        // one before any item opens none.
        Pt indent = intrinsic_line_indent(run_, true, false);
        bool line_open = false;
        Pt piece{};
        const Flowable* previous = nullptr;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Flowable& item = *items[i];
            if (opens_wrap_opportunity(item)) {
                widest = pt_max(widest, piece);
                const bool forced = item.forced_line_break_height().has_value();
                if (forced || line_open) indent = intrinsic_line_indent(run_, false, forced);
                line_open = false;
                piece = Pt{};
                previous = nullptr;
                continue;
            }
            if (!line_open) piece = indent;
            line_open = true;
            const std::optional<Pt> min_content = item.min_content_width(avail_w);
            if (!min_content) return std::nullopt;
            const bool glued_after = i + 1 < items.size() && !opens_wrap_opportunity(*items[i + 1]);
            const ItemPieces pieces = item_pieces(item, pt_max(*min_content, Pt{}), previous != nullptr || glued_after);
            const bool spaced_text = item.trailing_letter_spacing().has_value();
            auto advance = [&](Pt width) { return inline_item_advance(run_, width, spaced_text); };
            if (previous != nullptr) piece = pt_add(pt_add(piece, spacing), inline_item_spacing(*previous, item));
            piece = pt_add(piece, advance(pieces.first));
            if (pieces.breaks) {
                widest = pt_max(pt_max(widest, piece), advance(pieces.widest));
                piece = advance(pieces.last);
            }
            previous = &item;
        }
        return pt_max(pt_max(widest, piece), Pt{});
    });
}

std::optional<Pt> InlineBlockLayoutFlowable::widest_unbreakable_width(Pt avail_w) const {
    const Pt spacing = pt_max(run_.item_gap, Pt{});
    std::optional<Pt> result;
    for (const InlineItem& entry : run_.items) {
        if (entry.flowable->is_out_of_flow()) continue;
        const std::optional<Pt> value = entry.flowable->widest_unbreakable_width(avail_w);
        if (!value) continue;
        const Pt width = pt_max(*value, Pt{});
        if (!result) result = width;
        else result = run_.no_wrap ? pt_add(pt_add(*result, spacing), width) : pt_max(*result, width);
    }
    return result;
}

std::optional<Pt> InlineBlockLayoutFlowable::first_baseline(Pt avail_w) const {
    const LineView view = layout_at(avail_w);
    if (view.size() == 0 || !view.line(0).baseline) return std::nullopt;
    return pt_add(view.line_top(0), *view.line(0).baseline);
}

std::optional<Pt> InlineBlockLayoutFlowable::last_baseline(Pt avail_w) const {
    const LineView view = layout_at(avail_w);
    for (std::size_t i = view.size(); i-- > 0;) {
        if (view.line(i).baseline) return pt_add(view.line_top(i), *view.line(i).baseline);
    }
    return std::nullopt;
}

std::optional<Pt> InlineBlockLayoutFlowable::trailing_letter_spacing() const {
    if (run_.items.empty()) return std::nullopt;
    // Asked once of a lone item: the answer walks the item's subtree, and asking twice at every
    // level of nested inline boxes would double the work per level.
    const std::optional<Pt> first = run_.items.front().flowable->trailing_letter_spacing();
    if (!first || run_.items.size() == 1) return first;
    return run_.items.back().flowable->trailing_letter_spacing();
}

std::optional<Pt> InlineBlockLayoutFlowable::single_line_height(Pt avail_w) const {
    if (layout_at(avail_w).size() != 1) return std::nullopt;
    std::optional<Pt> common;
    for (const InlineItem& entry : run_.items) {
        if (entry.flowable->is_out_of_flow()) continue;
        const std::optional<Pt> value = entry.flowable->single_line_height(avail_w);
        if (!value || (common && *common != *value)) return std::nullopt;
        common = value;
    }
    return common;
}

bool InlineBlockLayoutFlowable::contains_out_of_flow() const {
    return std::any_of(run_.items.begin(), run_.items.end(),
                       [](const InlineItem& i) { return i.flowable->contains_out_of_flow(); });
}

bool InlineBlockLayoutFlowable::contains_replaced() const {
    return std::any_of(run_.items.begin(), run_.items.end(),
                       [](const InlineItem& i) { return i.flowable->contains_replaced(); });
}

bool InlineBlockLayoutFlowable::fills_given_height() const {
    return std::any_of(run_.items.begin(), run_.items.end(),
                       [](const InlineItem& i) { return i.flowable->fills_given_height(); });
}

bool InlineBlockLayoutFlowable::has_text_decoration() const {
    return std::any_of(run_.items.begin(), run_.items.end(),
                       [](const InlineItem& i) { return i.flowable->has_text_decoration(); });
}

PositionedExtraction InlineBlockLayoutFlowable::extract_positioned() const {
    std::vector<InlineItem> remaining;
    PositionedExtraction out;
    for (const InlineItem& item : run_.items) {
        PositionedExtraction part = item.flowable->extract_positioned();
        if (part.remaining)
            remaining.push_back(item.holding(std::move(part.remaining)));
        for (FlowableBox& box : part.extracted) out.extracted.push_back(std::move(box));
    }
    out.remaining = with_items(std::move(remaining));
    return out;
}

BesideFloats InlineBlockLayoutFlowable::beside_outer_floats(const std::vector<FloatBox>& floats, Pt avail_w) const {
    BesideFloats answer;
    answer.in_same_context = true;
    auto reaching = std::make_shared<std::vector<FloatBox>>();
    for (const FloatBox& box : floats)
        if (box.reaches_into(avail_w)) reaching->push_back(box);
    if (reaching->empty()) return answer;
    InlineRun copy = settings_with(run_.items.copy());
    copy.outer_floats = std::move(reaching);
    answer.copy = std::make_unique<InlineBlockLayoutFlowable>(std::move(copy));
    return answer;
}

std::vector<FloatBox> InlineBlockLayoutFlowable::placed_floats(Pt avail_w, Pt) const {
    std::vector<FloatBox> boxes;
    if (!holds_floats_) return boxes;
    const LineView view = layout_at(avail_w);
    boxes.reserve(view.layout->floats.size() - view.first_float);
    for (std::size_t f = view.first_float; f < view.layout->floats.size(); ++f) boxes.push_back(view.float_box(f));
    return boxes;
}

FlowableBox InlineBlockLayoutFlowable::variant_copy_a() const {
    return map_items([](const Flowable& f) { return f.variant_copy_a(); });
}

FlowableBox InlineBlockLayoutFlowable::variant_copy_b() const {
    return map_items([](const Flowable& f) { return f.variant_copy_b(); });
}

FlowableBox InlineBlockLayoutFlowable::variant_copy_c() const {
    return map_items([](const Flowable& f) { return f.variant_copy_c(); });
}

FlowableBox InlineBlockLayoutFlowable::variant_copy_d(Pt shift) const {
    return map_items([shift](const Flowable& f) { return f.variant_copy_d(shift); });
}

FlowableBox InlineBlockLayoutFlowable::with_page_numbers(const PageNumbers& numbers) const {
    std::vector<InlineItem> items;
    bool any = false;
    items.reserve(run_.items.size());
    for (const InlineItem& item : run_.items) {
        FlowableBox shown = item.flowable->with_page_numbers(numbers);
        any = any || shown != nullptr;
        items.push_back(item.holding(shown ? std::move(shown) : item.flowable->clone_box()));
    }
    return any ? with_items(std::move(items)) : nullptr;
}

}  // namespace qm::layout
