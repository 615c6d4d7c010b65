#include "layout/flowable.h"

#include <atomic>

#include "canvas/canvas.h"

namespace qm::layout {

Flowable::~Flowable() = default;

WrapSize Flowable::wrap(Pt, Pt) const { return WrapSize{}; }

Pt Flowable::wrap_width(Pt avail_w, Pt avail_h) const { return wrap(avail_w, avail_h).width; }

SplitResult Flowable::split(Pt, Pt) const { return std::nullopt; }

void Flowable::draw(Canvas&, Pt, Pt, Pt, Pt) const {}

Rect Flowable::draw_origin(Pt x, Pt y, Pt, Pt, Pt size_w, Pt size_h) const {
    return Rect{x, y, size_w, size_h};
}

std::vector<FootnoteEntry> Flowable::footnotes() const { return {}; }

std::optional<FootnoteEntry> Flowable::first_footnote() const {
    std::vector<FootnoteEntry> entries = footnotes();
    if (entries.empty()) return std::nullopt;
    return std::move(entries.front());
}

SplitResult Flowable::split_at_footnote_call(Pt) const { return std::nullopt; }

SplitResult Flowable::split_overflowing_first(Pt, Pt) const { return std::nullopt; }
SplitResult Flowable::split_beside_floats(Pt avail_w, Pt avail_h) const { return split(avail_w, avail_h); }

BesideFloats Flowable::beside_outer_floats(const std::vector<FloatBox>&, Pt) const { return {}; }

std::vector<FloatBox> Flowable::placed_floats(Pt, Pt) const { return {}; }

FlowableBox Flowable::with_fixed_size(Pt, Pt) const { return nullptr; }

void Flowable::draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    draw(canvas, x, y, w, h);
}

bool Flowable::has_auto_height() const { return false; }

std::optional<RatioSize> Flowable::size_through_ratio(RatioTransfer, Pt, Pt) const { return std::nullopt; }

std::optional<MarginSet> Flowable::margins(Pt) const { return std::nullopt; }

Pt Flowable::horizontal_extras(Pt) const { return Pt{}; }

Pt Flowable::outer_width(Pt width, Pt) const { return canvas::pt_max(width, Pt{}); }

Pt Flowable::outer_height(Pt height, Pt, Pt) const { return canvas::pt_max(height, Pt{}); }

WrapSize Flowable::wrap_stretched(Pt avail_w, Pt avail_h) const { return wrap(avail_w, avail_h); }

WrapSize Flowable::wrap_stretched_with_basis(Pt fill_w, Pt, Pt avail_h) const {
    return wrap(fill_w, avail_h);
}

void Flowable::draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool) const {
    draw(canvas, x, y, w, h);
}

void Flowable::draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt, Pt h, bool) const {
    draw(canvas, x, y, w, h);
}

void Flowable::draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    draw(canvas, x, y, w, h);
}

std::optional<Pt> Flowable::natural_width() const { return std::nullopt; }

bool Flowable::is_leader() const { return false; }

void Flowable::draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt) const {
    draw(canvas, x, y, w, h);
}

bool Flowable::is_collapsible_space() const { return false; }

bool Flowable::holds_collapsible_space() const { return is_collapsible_space(); }

FlowableBox Flowable::with_space_collapsed(SpaceCollapse) const { return nullptr; }

std::vector<FlowableBox> Flowable::text_line_pieces(std::optional<Pt>, Pt) const { return {}; }

std::string_view Flowable::bidi_text() const { return "\uFFFC"; }

JustifiableSpaces Flowable::justifiable_spaces() const { return {}; }

FlowableBox Flowable::with_wider_spaces(Pt) const { return nullptr; }

FlowableBox Flowable::with_base_direction(bool, bool) const { return nullptr; }

FlowableBox Flowable::with_joining_neighbours(bool, bool) const { return nullptr; }

FlowableBox Flowable::with_text_range(std::size_t, std::size_t) const { return nullptr; }

void Flowable::append_bidi_frames(BidiNesting&) const {}

FlowableBox Flowable::text_continuation(std::optional<Pt>, Pt, std::size_t) const { return nullptr; }

std::optional<Pt> Flowable::min_content_width(Pt) const { return natural_width(); }

std::optional<Pt> Flowable::max_content_width(Pt) const { return natural_width(); }

std::optional<Pt> Flowable::outer_min_width(Pt) const { return std::nullopt; }

std::optional<Pt> Flowable::outer_max_width(Pt) const { return std::nullopt; }

std::optional<Pt> Flowable::outer_min_height(Pt, Pt) const { return std::nullopt; }

std::optional<Pt> Flowable::outer_max_height(Pt, Pt) const { return std::nullopt; }

std::optional<Pt> Flowable::first_baseline(Pt) const { return std::nullopt; }

std::optional<Pt> Flowable::last_baseline(Pt) const { return std::nullopt; }

bool Flowable::has_multiple_lines(Pt) const { return false; }

std::optional<Pt> Flowable::inline_baseline(Pt avail_w) const { return last_baseline(avail_w); }

std::optional<Pt> Flowable::x_height(Pt) const { return std::nullopt; }

std::optional<FontVerticalMetrics> Flowable::font_vertical_metrics(Pt) const {
    return std::nullopt;
}

std::optional<Pt> Flowable::trailing_letter_spacing() const { return std::nullopt; }

std::optional<VerticalMargins> Flowable::vertical_margins(Pt) const { return std::nullopt; }

std::optional<Pt> Flowable::forced_line_break_height() const { return std::nullopt; }

void Flowable::draw_line_end_space(Canvas&, Pt, Pt, bool) const {}

bool Flowable::is_out_of_flow() const { return false; }

bool Flowable::uses_local_containing_block() const { return false; }

bool Flowable::contains_out_of_flow() const { return is_out_of_flow(); }

bool Flowable::is_bottom_anchored() const { return false; }

PositionedExtraction Flowable::extract_positioned() const {
    return PositionedExtraction{clone_box(), {}};
}

std::optional<Pt> Flowable::single_line_height(Pt) const { return std::nullopt; }

bool Flowable::contains_replaced() const { return false; }

bool Flowable::is_replaced() const { return false; }

bool Flowable::is_atomic() const { return false; }

bool Flowable::overflows_fixed_height(Pt, Pt) const { return false; }
std::optional<Pt> Flowable::overflow_end(Pt, Pt) const { return std::nullopt; }
std::optional<Pt> Flowable::positioned_end(Pt, Pt, Pt) const { return std::nullopt; }
SplitResult Flowable::split_positioned(Pt, Pt, Pt, Pt) const { return std::nullopt; }

bool Flowable::is_caption() const { return false; }

std::optional<Pt> Flowable::widest_unbreakable_width(Pt) const { return std::nullopt; }

std::optional<WrapSize> Flowable::positioned_size(Pt, Pt) const { return std::nullopt; }
std::optional<RelativeInlineBox> Flowable::relative_inline_box(Pt, Pt) const { return std::nullopt; }

bool Flowable::is_positioned() const { return false; }

FloatPlacement Flowable::float_placement(Pt, Pt) const { return FloatPlacement{}; }

ClearSide Flowable::clear_side() const { return ClearSide::None; }

std::int32_t Flowable::z_index() const { return 0; }

BreakHints Flowable::break_hints() const { return BreakHints{}; }

bool Flowable::spans_all_columns() const { return false; }

bool Flowable::keeps_trailing_break() const { return false; }

bool Flowable::has_percentage_height() const { return false; }

bool Flowable::fills_given_height() const { return false; }

bool Flowable::has_column_index_list() const { return false; }

std::optional<Pt> Flowable::wrap_fragmented_flow(Pt, Pt) const { return std::nullopt; }

std::uint32_t Flowable::grid_row_span() const { return 1; }

std::uint32_t Flowable::grid_column_span() const { return 1; }

std::optional<Pt> Flowable::span_max_content_width(Pt) const { return std::nullopt; }

SplitResult Flowable::split_spanning_item(Pt, Pt, bool) const { return std::nullopt; }

FlowableBox Flowable::with_extent(Pt) const { return clone_box(); }

FragmentSplit Flowable::split_grid_row_fragment(Pt avail_w, Pt avail_h) const {
    SplitResult cut = split(avail_w, avail_h);
    if (!cut) return FragmentSplit{};
    return FragmentSplit{std::move(cut->first), std::move(cut->rest), FragmentState::Cut};
}

bool Flowable::is_spacer() const { return false; }

FlowableBox Flowable::as_formatting_context_root() const { return clone_box(); }

FlowableBox Flowable::variant_copy_a() const { return clone_box(); }

FlowableBox Flowable::variant_copy_b() const { return clone_box(); }

FlowableBox Flowable::variant_copy_c() const { return clone_box(); }

FlowableBox Flowable::variant_copy_d(Pt) const { return clone_box(); }
FlowableBox Flowable::with_percentages_at(Pt) const { return nullptr; }
FlowableBox Flowable::with_page_numbers(const PageNumbers&) const { return nullptr; }

bool Flowable::has_text_decoration() const { return false; }

FlowableBox Flowable::pixel_snapped_copy_a() const { return clone_box(); }

FlowableBox Flowable::pixel_snapped_copy_b() const { return clone_box(); }

FlowableBox Flowable::variant_copy_f() const { return clone_box(); }

bool Flowable::is_fixed_position() const { return false; }

MetadataPairs Flowable::metadata() const { return {}; }

bool Flowable::is_running_element_marker() const { return false; }

void Flowable::drop_own_layouts(std::vector<const Flowable*>&) const {}

namespace {

thread_local int child_layout_keepers = 0;

}  // namespace

ChildLayoutsKept::ChildLayoutsKept() { ++child_layout_keepers; }

ChildLayoutsKept::~ChildLayoutsKept() { --child_layout_keepers; }

bool child_layouts_kept() { return child_layout_keepers > 0; }

std::uint64_t new_fragment_keys(std::size_t count) {
    static std::atomic<std::uint64_t> next_key{1};
    return next_key.fetch_add(count, std::memory_order_relaxed);
}

std::uint64_t split_fragment_key(std::optional<std::uint64_t> cut) { return cut ? *cut : new_fragment_keys(1); }

void drop_kept_layouts(const Flowable& root) {
    // A stack rather than recursion: the tree may be as deep as the document nests.
    std::vector<const Flowable*> pending{&root};
    while (!pending.empty()) {
        const Flowable* flowable = pending.back();
        pending.pop_back();
        flowable->drop_own_layouts(pending);
    }
}

std::vector<FlowableBox> clone_flowable_list(std::span<const FlowableBox> list) {
    std::vector<FlowableBox> copies;
    copies.reserve(list.size());
    for (const FlowableBox& flowable : list) copies.push_back(flowable->clone_box());
    return copies;
}

Pt height_at_break(const Flowable& flowable, Pt avail_w, Pt height) {
    const std::optional<VerticalMargins> margins = flowable.vertical_margins(avail_w);
    if (!margins) return height;
    return canvas::pt_max(canvas::pt_sub(height, canvas::pt_max(margins->bottom.collapsed(), Pt{})), Pt{});
}

Pt hanging_floats_end(const Flowable& flowable, Pt avail_w, Pt avail_h) {
    Pt end;
    for (const FloatBox& box : flowable.placed_floats(avail_w, avail_h)) end = canvas::pt_max(end, box.bottom);
    return end;
}

Pt height_with_hanging_floats(const Flowable& flowable, Pt avail_w, Pt avail_h) {
    return canvas::pt_max(flowable.wrap(avail_w, avail_h).height, hanging_floats_end(flowable, avail_w, avail_h));
}

void clip_to_page_slice(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) {
    const Pt page_w = canvas.page_size().width;
    canvas::canvas_save_state(canvas);
    canvas::canvas_clip_rect(canvas, canvas::pt_sub(x, page_w), y, canvas::pt_add(w, canvas::pt_add(page_w, page_w)), h);
}

Pt placed_floats_height(const Flowable& flowable, Pt avail_w, Pt avail_h) {
    Pt total;
    for (const FloatBox& box : flowable.placed_floats(avail_w, avail_h)) {
        total = canvas::pt_add(total, canvas::pt_sub(box.bottom, box.top));
    }
    return total;
}

bool rest_as_tall_as_whole(const Flowable& rest, const Flowable& whole, Pt avail_w, Pt avail_h, Pt whole_height) {
    return height_with_hanging_floats(rest, avail_w, avail_h) >=
               canvas::pt_max(whole_height, hanging_floats_end(whole, avail_w, avail_h)) &&
           placed_floats_height(rest, avail_w, avail_h) >= placed_floats_height(whole, avail_w, avail_h);
}

bool is_empty_cell(const Flowable& item, Pt avail_w) {
    return item.wrap(avail_w, canvas::kPtUnbounded).height <= canvas::pt_from_milli(10);
}

SplitResult cut_fixed_row_item(const Flowable& item, Pt avail_w, Pt avail_h, bool keep_content) {
    if (is_empty_cell(item, avail_w)) return SplitPair{item.clone_box(), item.clone_box()};
    if (!keep_content) return std::nullopt;
    FragmentSplit fragment = item.split_grid_row_fragment(avail_w, avail_h);
    if (fragment.state != FragmentState::Cut) return std::nullopt;
    return SplitPair{std::move(fragment.first), std::move(fragment.rest)};
}

}  // namespace qm::layout
