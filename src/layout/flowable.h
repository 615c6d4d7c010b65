#pragma once
// Flowable: the one interface through which pagination, the block, flex, table, multi-column
// and inline layouts and the wrapper kinds measure, cut, query and paint one another. A parent
// never looks inside a child: it owns it as a FlowableBox and asks these questions.
//
// Conventions of every operation:
// - A flowable is immutable once built; only a kind's own layout cache (behind its own mutex)
//   changes. Every operation is const and may be asked from any thread.
// - Lengths are Pt. avail_w and avail_h are the available width and height; an unbounded one is
//   canvas::kPtUnbounded (see is_bounded). x, y is the top-left corner of the flowable's box on
//   the canvas (y grows downward), w, h the size of that box, as a rule the WrapSize answered for
//   the same available size.
// - Answered heights include the flowable's own vertical margins; min_content_width,
//   max_content_width and the outer_* widths are margin-box widths, so a parent never adds a
//   child's margins again.
// - No operation fails: absent, false, empty and "no cut" are ordinary answers. An operation
//   that answers a FlowableBox answers a new flowable owned by the caller and leaves this one
//   as it was.
// - Paired operations: a flowable measured with wrap is drawn with draw, draw_stretched_height
//   or draw_fixed_height; with wrap_stretched, by draw_stretched; with wrap_stretched_with_basis,
//   by draw_stretched_with_basis, always with the same box.
//
// The operations keep one fixed order, grouped by purpose. A kind overrides only what concerns
// it; the defaults answer for a kind with nothing to say (absent, false, empty, no cut, nothing
// drawn unless noted), and those written in terms of another operation follow that operation's
// override. clone_box and type_name have no default.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "canvas/pt.h"
#include "layout/break_hints.h"
#include "layout/flowable_box.h"
#include "layout/flowable_records.h"
#include "layout/footnote_entry.h"

namespace qm::canvas {
class Canvas;
}  // namespace qm::canvas

namespace qm::layout {

using canvas::Canvas;

// The other axis of a clip that bounds one axis only: a span far past any page.
inline constexpr canvas::Pt kOpenClipStart = canvas::pt_from_milli(-1'000'000'000);
inline constexpr canvas::Pt kOpenClipLength = canvas::pt_from_milli(2'000'000'000);

// Why a collapsible space goes: where another space or a line's start parts the words already
// (nothing of it is drawn), or removed at a line end, where it still parts them for reading
// and text extraction.
enum class SpaceCollapse : std::uint8_t { Silent, KeepsWordBreak };

// How a block in the normal flow meets the floats of its block formatting context beside it.
struct BesideFloats {
    // False for a box that establishes a formatting context of its own (and for lines and
    // replaced content): it is laid out in the room the floats leave.
    bool in_same_context = false;
    // A box of its own formatting context that is not cut beside the floats: its border box
    // stays out of theirs for its whole height, below them where the room is too narrow.
    bool whole = false;
    // A copy whose lines are shortened by the floats (CSS 2.1 §9.5); null when none of them
    // reaches its content.
    FlowableBox copy;
};

// What CSS counter(page) and counter(pages) show on one page.
struct PageNumbers {
    std::int32_t page = 0;
    std::int32_t pages = 0;
};

class Flowable {
public:
    virtual ~Flowable();

    // --- Measure, cut and paint -------------------------------------------------------------

    // An independent deep copy: owned flowables through their clone_box, shared immutable data
    // by reference, the layout cache handle shared.
    [[nodiscard]] virtual FlowableBox clone_box() const = 0;
    // The size taken within (avail_w, avail_h). Default: 0 x 0.
    virtual WrapSize wrap(Pt avail_w, Pt avail_h) const;
    // The width wrap answers, for a caller that needs no height: a kind whose width does not
    // come from laying its content out answers it without doing so. Default: wrap's width.
    virtual Pt wrap_width(Pt avail_w, Pt avail_h) const;
    // A cut whose first part fits within avail_h; none when no cut is possible at this size.
    virtual SplitResult split(Pt avail_w, Pt avail_h) const;
    // At the top of a page too short for the flowable's first part (a child that cannot be
    // cut): a cut after that part, which may be taller than avail_h, so that what follows it
    // goes on to the next page rather than being clipped with it. Default: none.
    virtual SplitResult split_overflowing_first(Pt avail_w, Pt avail_h) const;
    // Beside floats that end avail_h down: a cut after every line whose top lies within avail_h
    // (the last may reach past it, as the floats still shorten it). No page ends there, so a
    // paragraph's orphans and widows do not hold it. Default: split.
    virtual SplitResult split_beside_floats(Pt avail_w, Pt avail_h) const;
    // Records the drawing commands for the box (x, y, w, h). Default: nothing.
    virtual void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const;
    // The rectangle covered when drawn at (x, y) with the answered size (size_w, size_h).
    // Default: (x, y, size_w, size_h); the available size never enters it.
    virtual Rect draw_origin(Pt x, Pt y, Pt avail_w, Pt avail_h, Pt size_w, Pt size_h) const;

    // --- Footnotes ---------------------------------------------------------------------------

    // The footnotes whose calls lie inside, in document order. Default: none.
    virtual std::vector<FootnoteEntry> footnotes() const;
    // The first of them. Default: the front of footnotes(); a long flowable tells it without
    // cloning the others, which a question asked on every page would make cost all of them.
    virtual std::optional<FootnoteEntry> first_footnote() const;
    // A cut just before the call whose footnote must stay on its call's page (policy `line`).
    virtual SplitResult split_at_footnote_call(Pt avail_w) const;

    // --- Imposed sizes -----------------------------------------------------------------------

    // A copy pinned to the size (w, h); null when the kind cannot be pinned.
    [[nodiscard]] virtual FlowableBox with_fixed_size(Pt w, Pt h) const;
    // Draws with the height h imposed on an automatic height. Default: draw.
    virtual void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const;
    // The `height` property is automatic (auto, inherit, initial); only such items stretch.
    virtual bool has_auto_height() const;
    // The other length when the margin box is given the `outer` one and its automatic lengths
    // follow the aspect ratio, as a replaced box's do; none when they do not. Default: none.
    virtual std::optional<RatioSize> size_through_ratio(RatioTransfer transfer, Pt outer, Pt avail_w) const;

    // --- Box edges ---------------------------------------------------------------------------

    // The four margins resolved against avail_w, an `auto` edge absent; absent when the kind
    // has no margins.
    virtual std::optional<MarginSet> margins(Pt avail_w) const;
    // Horizontal margins + borders + paddings against avail_w, not clamped. Default: 0.
    virtual Pt horizontal_extras(Pt avail_w) const;
    // The margin-box width when the box takes `width`. Default: width, 0 when negative.
    virtual Pt outer_width(Pt width, Pt avail_w) const;
    // The margin-box height when the box takes `height`. Default: height, 0 when negative.
    virtual Pt outer_height(Pt height, Pt avail_w, Pt avail_h) const;

    // --- Stretched sizing and drawing --------------------------------------------------------

    // The size when the margin box must fill avail_w exactly. Default: wrap.
    virtual WrapSize wrap_stretched(Pt avail_w, Pt avail_h) const;
    // As wrap_stretched(fill_w, avail_h), percentages resolved against percent_base.
    // Default: wrap(fill_w, avail_h).
    virtual WrapSize wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const;
    // Draw pair of wrap_stretched; stretch_height also imposes h as draw_stretched_height does.
    // Default: draw.
    virtual void draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const;
    // Draw pair of wrap_stretched_with_basis (percent_base comes before h). Default: draw.
    virtual void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                           bool stretch_height) const;
    // Draws with the margin box made to fill h whatever the own height. Default: draw.
    virtual void draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const;

    // --- Inline items ------------------------------------------------------------------------

    // The preferred width without a constraint.
    virtual std::optional<Pt> natural_width() const;
    // A leader that fills the free width of its line.
    virtual bool is_leader() const;
    // Draws as an item of a line; a leader aligns its pattern to x = leader_origin.
    // Default: draw.
    virtual void draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const;
    // A collapsible space between inline items.
    virtual bool is_collapsible_space() const;
    // Holds nothing but one collapsible space, bare or inside the edges of inline elements.
    // Default: is_collapsible_space.
    virtual bool holds_collapsible_space() const;
    // What stays where that space collapses: the edges around it, around nothing (no width
    // where there are none). Null when the item holds no such space. Default: null.
    [[nodiscard]] virtual FlowableBox with_space_collapsed(SpaceCollapse how) const;
    // A run of text cut into its lines, one flowable per line, in order: line 0 fitted within
    // first_width (when given) and the others within width. Empty when the item is not text that
    // breaks so, lays out in one line, or its first word does not fit first_width whole.
    [[nodiscard]] virtual std::vector<FlowableBox> text_line_pieces(std::optional<Pt> first_width, Pt width) const;
    // The text from piece `index` of text_line_pieces(first_width, width) on, as one run that
    // breaks again at whatever width it is given. Null when there are no such pieces.
    [[nodiscard]] virtual FlowableBox text_continuation(std::optional<Pt> first_width, Pt width, std::size_t index) const;
    // The characters the item stands for when its line is put in bidirectional order: its text,
    // a space for a space. Default: one object replacement character, as an atomic inline is.
    [[nodiscard]] virtual std::string_view bidi_text() const;
    // Appends the frames of the inline elements around the item, the outermost first. Default:
    // none.
    virtual void append_bidi_frames(BidiNesting& out) const;
    // The spaces a justified line may widen: those between the words of the item's text, or
    // the item itself when it is one collapsible space. Default: none.
    [[nodiscard]] virtual JustifiableSpaces justifiable_spaces() const;
    // A copy set on one line with each of those spaces `extra` wider. Null when it has none.
    [[nodiscard]] virtual FlowableBox with_wider_spaces(Pt extra) const;
    // A copy whose text reads with that base direction, for a line that sets it at a level of
    // that direction: its digits and punctuation then order as they do in the line. Overridden
    // (an override frame is the innermost around it), every character runs in that direction.
    // Null when it reads so already or holds no text. Default: null.
    [[nodiscard]] virtual FlowableBox with_base_direction(bool rtl, bool overridden) const;
    // A copy whose text joins the letters of the items before it (`before`) and after it
    // (`after`), for a word whose cursive letters run across the edge of an inline element.
    // Null when it holds no text it can join. Default: null.
    [[nodiscard]] virtual FlowableBox with_joining_neighbours(bool before, bool after) const;
    // A copy set on one line holding only the bytes [start, end) of bidi_text, for a word whose
    // characters its line sets at different levels. Null when the item cannot be cut so.
    // Default: null.
    [[nodiscard]] virtual FlowableBox with_text_range(std::size_t start, std::size_t end) const;

    // --- Intrinsic and outer limits ----------------------------------------------------------

    // The min-content margin-box width. Default: natural_width.
    virtual std::optional<Pt> min_content_width(Pt avail_w) const;
    // The max-content margin-box width. Default: natural_width.
    virtual std::optional<Pt> max_content_width(Pt avail_w) const;
    // The minimum margin-box width.
    virtual std::optional<Pt> outer_min_width(Pt avail_w) const;
    // The maximum margin-box width.
    virtual std::optional<Pt> outer_max_width(Pt avail_w) const;
    // The minimum margin-box height.
    virtual std::optional<Pt> outer_min_height(Pt avail_w, Pt avail_h) const;
    // The maximum margin-box height.
    virtual std::optional<Pt> outer_max_height(Pt avail_w, Pt avail_h) const;

    // --- Baselines and fonts -----------------------------------------------------------------

    // Distance from the top to the first line's baseline.
    virtual std::optional<Pt> first_baseline(Pt avail_w) const;
    // Distance from the top to the last line's baseline.
    virtual std::optional<Pt> last_baseline(Pt avail_w) const;
    // A paragraph that lays out in more than one line at avail_w.
    virtual bool has_multiple_lines(Pt avail_w) const;
    // The baseline that aligns the flowable inside a line. Default: last_baseline.
    virtual std::optional<Pt> inline_baseline(Pt avail_w) const;
    // The x-height of the primary font at its size.
    virtual std::optional<Pt> x_height(Pt avail_w) const;
    // The primary font's ascent and descent at its size.
    virtual std::optional<FontVerticalMetrics> font_vertical_metrics(Pt avail_w) const;
    // The letter spacing that follows the last character.
    virtual std::optional<Pt> trailing_letter_spacing() const;
    // The own top and bottom margins, for margin collapsing.
    virtual std::optional<VerticalMargins> vertical_margins(Pt avail_w) const;
    // Present only for a forced line break: the height of the line it ends.
    virtual std::optional<Pt> forced_line_break_height() const;
    // A forced line break on a page that draws word spaces: the space glyph that parts the words
    // on each side of it, drawn past `line_end` (before it when `rtl`) on the line's baseline.
    // Default: nothing.
    virtual void draw_line_end_space(Canvas& canvas, Pt line_end, Pt baseline, bool rtl) const;

    // --- Out of flow -------------------------------------------------------------------------

    // A float or an absolutely positioned box; block layouts skip it in the flow.
    virtual bool is_out_of_flow() const;
    // An absolutely positioned box whose containing block is the box of the overlay holding it.
    virtual bool uses_local_containing_block() const;
    // This flowable or something inside it is out of flow. Default: is_out_of_flow.
    virtual bool contains_out_of_flow() const;
    // Absolutely positioned, not fixed, top `auto` and bottom set.
    virtual bool is_bottom_anchored() const;
    // This flowable with its bottom-anchored positioned descendants taken out, and those boxes.
    // Default: (clone_box, nothing taken out).
    virtual PositionedExtraction extract_positioned() const;
    // An item of a relatively positioned inline element, the innermost one, its offset taken
    // against (percent_base, height). Default: none.
    virtual std::optional<RelativeInlineBox> relative_inline_box(Pt percent_base, Pt height) const;

    // --- Content questions -------------------------------------------------------------------

    // The height of a paragraph that lays out in exactly one line.
    virtual std::optional<Pt> single_line_height(Pt avail_w) const;
    // An image or SVG drawing is inside.
    virtual bool contains_replaced() const;
    // An image or SVG drawing.
    virtual bool is_replaced() const;
    // One piece that column balancing does not cut.
    virtual bool is_atomic() const;
    // A box of definite height that does not fit within `limit` and can be cut at that height.
    virtual bool overflows_fixed_height(Pt avail_w, Pt limit) const;
    // How far below its top the content reaches that overflows a box of its own height with
    // visible overflow, inside it or itself; none when nothing reaches below its own height.
    virtual std::optional<Pt> overflow_end(Pt avail_w, Pt avail_h) const;
    // A block container whose structure role is "Caption".
    virtual bool is_caption() const;
    // The widest piece of content that cannot be broken (a paragraph's min-content width).
    virtual std::optional<Pt> widest_unbreakable_width(Pt avail_w) const;

    // --- Positioning and stacking ------------------------------------------------------------

    // The used size of an absolutely positioned box in a containing block of that size.
    virtual std::optional<WrapSize> positioned_size(Pt avail_w, Pt avail_h) const;
    // How far below the top of its containing block of (block_w, block_h) an absolutely
    // positioned box reaches, its static position static_y below that top.
    virtual std::optional<Pt> positioned_end(Pt block_w, Pt block_h, Pt static_y) const;
    // The cut of such a box by a fragment of its containing block that ends fragment_h below the
    // block's top: the part within it (null when none) and the rest, placed from the top of the
    // next fragment. None when the box ends within the fragment or cannot be cut there.
    virtual SplitResult split_positioned(Pt block_w, Pt block_h, Pt static_y, Pt fragment_h) const;
    // A positioned box; painting order sorts on z_index, then this, then document order.
    virtual bool is_positioned() const;
    // A float's side and its content's wrap at the same size. Default: side None.
    virtual FloatPlacement float_placement(Pt avail_w, Pt avail_h) const;
    // The floats this flowable clears. Default: None.
    virtual ClearSide clear_side() const;
    // The stacking order value. Default: 0.
    virtual std::int32_t z_index() const;

    // --- Fragmentation -----------------------------------------------------------------------

    // Named page, orphans, widows and break values. Default: BreakHints{}.
    virtual BreakHints break_hints() const;
    // `column-span: all`: kept between the multi-column runs of its parent.
    virtual bool spans_all_columns() const;
    // A forced break_after starts a new page even when nothing follows.
    virtual bool keeps_trailing_break() const;
    // The `height`, `min-height` or `max-height` is a percentage or a calc() with a percentage
    // part: it resolves against the containing block, not the box's own height.
    virtual bool has_percentage_height() const;
    // A parent draws it with the height it was given, not the wrapped one.
    virtual bool fills_given_height() const;
    // A multi-column flowable whose list of column indices is present.
    virtual bool has_column_index_list() const;
    // The height of the content laid out as a fragmented flow, when it exceeds the box.
    virtual std::optional<Pt> wrap_fragmented_flow(Pt avail_w, Pt avail_h) const;

    // --- Grid and flex items -----------------------------------------------------------------

    // Grid rows spanned. Default: 1.
    virtual std::uint32_t grid_row_span() const;
    // Grid columns spanned. Default: 1.
    virtual std::uint32_t grid_column_span() const;
    // The max-content width of an item spanning two columns or more.
    virtual std::optional<Pt> span_max_content_width(Pt avail_w) const;
    // The cut of an item spanning two grid rows or more; overflowing_first: at the top of a frame
    // too short for the rows it spans.
    virtual SplitResult split_spanning_item(Pt avail_w, Pt avail_h, bool overflowing_first) const;
    // A copy given an extent (never negative). Default: clone_box, the extent unused.
    [[nodiscard]] virtual FlowableBox with_extent(Pt extent) const;
    // The cut of a grid-row fragment. Default: split, a pair as Cut and none as NoCut.
    virtual FragmentSplit split_grid_row_fragment(Pt avail_w, Pt avail_h) const;
    // A Spacer: the places a row-spanning item covers.
    virtual bool is_spacer() const;

    // A block beside floats that stand in its margin box's coordinates at avail_w (default:
    // not in their formatting context).
    virtual BesideFloats beside_outer_floats(const std::vector<FloatBox>& floats, Pt avail_w) const;
    // The floats a block of the formatting context around it placed there, laid out at (avail_w,
    // avail_h), in its margin box's coordinates: what follows in that context goes around them
    // (CSS 2.1 §9.5). Default: none.
    virtual std::vector<FloatBox> placed_floats(Pt avail_w, Pt avail_h) const;

    // --- Marked copies (default: clone_box) --------------------------------------------------

    // A copy that establishes its own formatting context.
    [[nodiscard]] virtual FlowableBox as_formatting_context_root() const;
    // Marked copy a: a line box rounds its baseline to the CSS pixel grid.
    [[nodiscard]] virtual FlowableBox variant_copy_a() const;
    // Marked copy b: what a grid item of definite height draws; containers pass it to their
    // children, and no kind draws differently for it yet.
    [[nodiscard]] virtual FlowableBox variant_copy_b() const;
    // Marked copy c: a paragraph drawn one CSS pixel lower.
    [[nodiscard]] virtual FlowableBox variant_copy_c() const;
    // Marked copy d, for an inline item whose baseline is shifted by `shift`.
    [[nodiscard]] virtual FlowableBox variant_copy_d(Pt shift) const;
    // A copy whose percentages of its containing block's width are fixed at `base`, for an item
    // that takes its place on a line without knowing the line's width when drawn. Null when it
    // has none to fix. Default: null.
    [[nodiscard]] virtual FlowableBox with_percentages_at(Pt base) const;
    // A copy whose page counters show `numbers`; null when nothing in it shows one. Default: null.
    [[nodiscard]] virtual FlowableBox with_page_numbers(const PageNumbers& numbers) const;
    // Draws text decorations, or holds something that does.
    virtual bool has_text_decoration() const;
    // A copy that snaps x and its width to the CSS pixel grid when drawn.
    [[nodiscard]] virtual FlowableBox pixel_snapped_copy_a() const;
    // A copy that snaps y and its height to the CSS pixel grid when drawn.
    [[nodiscard]] virtual FlowableBox pixel_snapped_copy_b() const;
    // Marked copy f, handed to the children of a box drawn with a stretched height.
    [[nodiscard]] virtual FlowableBox variant_copy_f() const;

    // --- Identity and pagination -------------------------------------------------------------

    // An absolutely positioned box whose containing block is the page.
    virtual bool is_fixed_position() const;
    // The kind's fixed name (flowable_type_name).
    virtual std::string_view type_name() const = 0;
    // Owner and reading-order metadata. Default: none.
    virtual MetadataPairs metadata() const;
    // Marks a running element.
    virtual bool is_running_element_marker() const;

    // --- Kept layouts --------------------------------------------------------------------------

    // Lets go of the layouts this flowable keeps of itself and hands over the children that
    // keep their own (see drop_kept_layouts). Default: none kept, no children.
    virtual void drop_own_layouts(std::vector<const Flowable*>& children) const;

protected:
    Flowable() = default;
    // Kinds copy themselves in clone_box; nothing else copies through the interface.
    Flowable(const Flowable&) = default;
    Flowable(Flowable&&) = default;
    Flowable& operator=(const Flowable&) = default;
    Flowable& operator=(Flowable&&) = default;
};

// Lets go of the layouts kept by `root` and everything inside it. Layouts are pure functions of
// the flowable and the size, so the next question lays them out again with the same answers:
// this trades time for memory where many boxes were measured long before they are drawn.
void drop_kept_layouts(const Flowable& root);

// While one lives on this thread, the walks of long containers keep their children's layouts
// (container_flow.cpp): a box that lays the same children out again and again, as columns are
// filled and balanced, holds one while it lays them out.
class ChildLayoutsKept {
public:
    ChildLayoutsKept();
    ~ChildLayoutsKept();
    ChildLayoutsKept(const ChildLayoutsKept&) = delete;
    ChildLayoutsKept& operator=(const ChildLayoutsKept&) = delete;
};
[[nodiscard]] bool child_layouts_kept();

// The key both parts of a cut share, so their tags make one structure element: the key of
// the fragment cut, or a new one when a whole is cut.
[[nodiscard]] std::uint64_t split_fragment_key(std::optional<std::uint64_t> cut);
// The first of `count` new keys in a row, for the tags of a drawing that fragments show.
[[nodiscard]] std::uint64_t new_fragment_keys(std::size_t count);

// The same flowables in the same order, each copied with its clone_box.
[[nodiscard]] std::vector<FlowableBox> clone_flowable_list(std::span<const FlowableBox> list);

// A height of the flowable, `height` tall with its margins, less the bottom margin that a break
// right after it truncates (CSS Fragmentation 3 §5.2): what it needs at the end of a page.
[[nodiscard]] Pt height_at_break(const Flowable& flowable, Pt avail_w, Pt height);
// Where the floats hanging out of a flowable's box end, below its top; 0 without any.
[[nodiscard]] Pt hanging_floats_end(const Flowable& flowable, Pt avail_w, Pt avail_h);
// The flowable's height at (avail_w, avail_h), down to the end of the floats hanging out of it.
[[nodiscard]] Pt height_with_hanging_floats(const Flowable& flowable, Pt avail_w, Pt avail_h);
// The heights of the floats a flowable places at (avail_w, avail_h), summed: a cut whose rest keeps
// less of them placed some, however tall the rest stands.
[[nodiscard]] Pt placed_floats_height(const Flowable& flowable, Pt avail_w, Pt avail_h);
// Whether a cut's rest at (avail_w, avail_h) is as tall as the whole it was cut from, `whole_height`
// high, the floats hanging out of either counted, and keeps as much of their floats: such a rest
// would start the next page the same.
[[nodiscard]] bool rest_as_tall_as_whole(const Flowable& rest, const Flowable& whole, Pt avail_w, Pt avail_h,
                                         Pt whole_height);
// Saves the state and clips to the part of a box sliced across pages that this page shows, from y
// down h, open a page's width to either side: lines may reach past the box's sides. The caller
// restores the state.
void clip_to_page_slice(Canvas& canvas, Pt x, Pt y, Pt w, Pt h);
// An empty cell: what a grid item at most 10 milli-points tall at avail_w and an unbounded
// height stands for in a fixed row.
[[nodiscard]] bool is_empty_cell(const Flowable& item, Pt avail_w);
// The cut of a grid item that split() does not cut, whose fixed rows go on past avail_h: an
// empty cell stands in both parts; where the rows cannot move on (keep_content), content that
// fits above the cut stays there, the box going on empty below. None otherwise.
[[nodiscard]] SplitResult cut_fixed_row_item(const Flowable& item, Pt avail_w, Pt avail_h, bool keep_content);

}  // namespace qm::layout
