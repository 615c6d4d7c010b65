#pragma once
// InlineBlockLayoutFlowable: a run of inline-level items (text paragraphs, inline boxes and
// images, leaders, forced line breaks) and the floats among them set in line boxes by the cached
// inline layout. It measures from that layout, draws each item (or line of a broken text run)
// aligned in its line and each float where the layout placed it, and is cut between lines. A
// first line taller than the page is drawn once and shown a window at a time, each cut between
// the text lines of its drawing.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "layout/inline_layout.h"
#include "layout/widest_lines.h"

namespace qm::layout {

class CompiledFragmentSurfaceFlowable;

class InlineBlockLayoutFlowable final : public Flowable {
public:
    // The run's layout settings; its cache is shared by plain copies.
    explicit InlineBlockLayoutFlowable(InlineRun run);

    const InlineRun& run() const { return run_; }

    // Own items cloned, shared items and cache shared; the other plain copies answer the same.
    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;
    // Its lines; its intrinsic widths stay.
    void drop_own_layouts(std::vector<const Flowable*>& children) const override;

    // (min(content width, avail_w), content height) of the layout at avail_w.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    // Between lines, keeping the orphans and widows of break_hints; a text run broken across the
    // cut leaves its lines above it to the first part and goes on in the rest.
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    SplitResult split_overflowing_first(Pt avail_w, Pt avail_h) const override;
    WrapSize wrap_stretched(Pt avail_w, Pt avail_h) const override { return wrap(avail_w, avail_h); }
    WrapSize wrap_stretched_with_basis(Pt fill_w, Pt, Pt avail_h) const override { return wrap(fill_w, avail_h); }
    // Lines top to bottom; in each line the items in painting order (z-index, then positioned
    // ones, then item order), each aligned vertically by its alignment. A line ended by a forced
    // break records a line feed for reading order. Every draw variant draws so.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override { draw(canvas, x, y, w, h); }
    void draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool) const override { draw(canvas, x, y, w, h); }
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt, Pt h, bool) const override {
        draw(canvas, x, y, w, h);
    }
    void draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override { draw(canvas, x, y, w, h); }
    void draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt) const override { draw(canvas, x, y, w, h); }

    std::vector<FootnoteEntry> footnotes() const override;
    std::optional<FootnoteEntry> first_footnote() const override;
    // Before the line that holds the first footnote, when that line is not the first and the
    // footnote must stay on its call's page.
    SplitResult split_at_footnote_call(Pt avail_w) const override;

    // The widest line of the items' natural widths (forced breaks end lines, out-of-flow items
    // add nothing); absent when an in-flow item has none.
    std::optional<Pt> natural_width() const override;
    std::optional<Pt> max_content_width(Pt avail_w) const override;
    std::optional<Pt> min_content_width(Pt avail_w) const override;
    // The sum (no-wrap) or the largest of the items' own contributions.
    std::optional<Pt> widest_unbreakable_width(Pt avail_w) const override;
    std::optional<Pt> first_baseline(Pt avail_w) const override;
    std::optional<Pt> last_baseline(Pt avail_w) const override;
    std::optional<Pt> inline_baseline(Pt avail_w) const override { return last_baseline(avail_w); }
    // The last item's, when the first item answers one.
    std::optional<Pt> trailing_letter_spacing() const override;
    // The common answer of the in-flow items of a one-line layout.
    std::optional<Pt> single_line_height(Pt avail_w) const override;

    // True when any item answers true.
    bool contains_out_of_flow() const override;
    bool contains_replaced() const override;
    bool fills_given_height() const override;
    bool has_text_decoration() const override;

    PositionedExtraction extract_positioned() const override;
    // The run's orphans and widows; no break value or page name of its own.
    BreakHints break_hints() const override;

    // The run sets each of its lines in the room the floats of its formatting context leave and
    // places its own floats beside them: a copy with the floats that reach into it.
    BesideFloats beside_outer_floats(const std::vector<FloatBox>& floats, Pt avail_w) const override;
    // Its own floats.
    std::vector<FloatBox> placed_floats(Pt avail_w, Pt avail_h) const override;

    // A new block of the items' own answers, with a fresh cache.
    [[nodiscard]] FlowableBox variant_copy_a() const override;
    [[nodiscard]] FlowableBox variant_copy_b() const override;
    [[nodiscard]] FlowableBox variant_copy_c() const override;
    [[nodiscard]] FlowableBox variant_copy_d(Pt shift) const override;
    // Null when no item shows a page counter.
    [[nodiscard]] FlowableBox with_page_numbers(const PageNumbers& numbers) const override;

private:
    // The lines a split's parts keep from the layout they were cut from, at the width of the cut:
    // asked at that width again, the rest shows them from its first line on instead of laying out
    // its whole remaining run once more, which made each page of a long paragraph cost the whole
    // length still to come, and the first part shows the lines above the cut instead of laying
    // out its items again for every height a search tries. The first part keeps them only where
    // the layout holds no floats, so that its item i is the layout's item first_item + i, but for
    // the lines of a text run broken above a cut, which it holds as items of their own. The rest
    // keeps them beside floats too where it would be laid out alike: it begins with the floats
    // met above the cut and placed below it, and the floats that stay above end there.
    struct KeptLines {
        std::shared_ptr<const InlineLayout> layout;
        std::size_t first = 0;
        // One past the last line shown.
        std::size_t end = 0;
        std::uint32_t first_item = 0;
        // The text the layout's pieces of item first_item were cut from, when the rest's first
        // item is a continuation of it instead.
        std::shared_ptr<const Flowable> first_source;
        // The widest content of any run of the layout's lines.
        std::shared_ptr<const WidestLines> widest;
        // Item i is the layout's item first_item + i on every line: cuts and draws read the
        // items through the kept lines only then.
        bool items_as_laid_out = true;
        // The layout's floats shown, from this one on; the first `moved_floats` of them are the
        // part's first items, the others the floats of its lines' items.
        std::size_t first_float = 0;
        std::size_t moved_floats = 0;
    };
    // The lines shown at a width: the kept ones, or the run's own layout.
    struct LineView {
        std::shared_ptr<const InlineLayout> layout;
        std::size_t first = 0;
        std::size_t end = 0;
        std::uint32_t first_item = 0;
        const Flowable* first_source = nullptr;
        Pt top;    // of the first line shown
        Pt width;  // the widest line shown
        // What a window onto the last line leaves of it to the parts after this one.
        Pt left_below_last;
        // The floats shown, as in KeptLines, placed `origin` lower in the layout than in the part.
        std::size_t first_float = 0;
        std::size_t moved_floats = 0;
        Pt origin;
        std::size_t size() const { return end - first; }
        bool holds_floats() const { return first_float < layout->floats.size(); }
        // The run's index of the layout's float k.
        std::uint32_t float_item(std::size_t k) const {
            return k < first_float + moved_floats ? static_cast<std::uint32_t>(k - first_float)
                                                  : item(layout->floats[k].item_index);
        }
        FloatBox float_box(std::size_t k) const { return layout->floats[k].box.moved(Pt{}, canvas::pt_neg(origin)); }
        // Below the last line shown.
        Pt bottom() const { return end == layout->lines.size() ? layout->height : layout->lines[end].top; }
        Pt height() const { return canvas::pt_sub(canvas::pt_sub(bottom(), top), left_below_last); }
        const InlineLine& line(std::size_t i) const { return layout->lines[first + i]; }
        Pt line_top(std::size_t i) const { return canvas::pt_sub(line(i).top, top); }
        Pt line_bottom(std::size_t i) const {
            const Pt bottom = canvas::pt_add(line_top(i), line(i).height);
            return i + 1 == size() ? canvas::pt_sub(bottom, left_below_last) : bottom;
        }
        // The run's index of a placed item, or of the first item of a line.
        std::uint32_t item(std::uint32_t layout_item) const { return layout_item - first_item; }
    };
    // How many of the view's lines, from its first, end within avail_h.
    static std::size_t lines_within(const LineView& view, Pt avail_h);
    // The containing block each relatively positioned inline element of the view forms for the
    // absolutely positioned boxes among its items, the view drawn at (x, y) in width w.
    using InlineContainingBlocks = std::unordered_map<const InlineBoxIdentity*, Rect>;
    InlineContainingBlocks inline_containing_blocks(const LineView& view, Pt x, Pt y, Pt w) const;
    // `by_items`: a view whose item i is the layout's item first_item + i, for reading items.
    LineView layout_at(Pt avail_w, bool by_items = false) const;
    // How far down the first line's window starts.
    Pt sliced_off() const;
    // The window that shows line `line` of a view of `lines` lines, if any.
    const CompiledFragmentSurfaceFlowable* window_of_line(std::size_t line, std::size_t lines) const;
    // The view's first line, taller than avail_h, cut after the window of its drawing that
    // avail_h holds, cut `through_lines` or between them only; lines after it go on with the rest.
    SplitResult slice_first_line(const LineView& view, Pt avail_w, Pt avail_h, bool through_lines) const;
    // The lines above line `line` (> 0) and the top of that line, taller than the room left under
    // them, sliced between the text lines of its drawing; none where no such cut is found.
    SplitResult slice_line_below(const LineView& view, std::size_t line, Pt avail_w, Pt avail_h) const;
    // A float that stays beside the lines a cut keeps, cut at the space's end as a block is:
    // its first part stands in its place, its rest begins the run's rest.
    struct FloatCut {
        std::uint32_t item = 0;
        FlowableBox first;
        FlowableBox rest;
    };
    // The block cut before line `line` (> 0) of the view, the floats of `cuts` cut too: parts
    // with fresh caches, or none when a part would be empty.
    SplitResult cut_before_line(const LineView& view, std::size_t line, std::vector<FloatCut> cuts = {}) const;
    // Every line kept, only the floats of `cuts` going on.
    SplitResult cut_floats_only(std::vector<FloatCut> cuts) const;
    // The rests of the floats of `cuts`, in order, onto `items`.
    void take_float_rests(std::vector<FloatCut>& cuts, std::vector<InlineItem>& items) const;
    // Item i, or the first part of its float when `cuts` cut it.
    InlineItem kept_item(std::uint32_t i, std::vector<FloatCut>& cuts) const;
    // The parts holding these items, the rest going on from the head's last line.
    struct Parts {
        std::unique_ptr<InlineBlockLayoutFlowable> head;
        std::unique_ptr<InlineBlockLayoutFlowable> rest;
    };
    Parts parts_of(std::vector<InlineItem> head, InlineItems rest) const;
    // These items with this block's settings and a fresh cache.
    InlineRun settings_with(InlineItems items) const;
    // A block with these items and this block's settings, and a fresh cache.
    FlowableBox with_items(std::vector<InlineItem> items) const;
    template <typename Copy>
    FlowableBox map_items(Copy copy) const;
    // The items' natural widths set on one line (each forced break starting another).
    std::optional<Pt> widest_line() const;

    InlineRun run_;
    // Some item is a float.
    bool holds_floats_ = false;
    // Set on a split's rest only; copies that change the items drop it.
    std::shared_ptr<const KeptLines> kept_;
    // The part of the first line this block shows, when that line is taller than the page: a
    // window onto its drawing, shared by the parts it is cut into.
    std::shared_ptr<const CompiledFragmentSurfaceFlowable> first_line_window_;
    // The top of its last line, when that line is taller than the page and its slices start
    // below the lines before it.
    std::shared_ptr<const CompiledFragmentSurfaceFlowable> last_line_window_;
};

}  // namespace qm::layout
