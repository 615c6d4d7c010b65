#pragma once
// ContainerFlowable: the block container the HTML builders make for every block-level box. It
// keeps the element's box style as computed and unresolved (lengths stay CssLength and are
// resolved against the available size and its own font sizes wherever they are needed), lays
// its children out one below the other, cuts itself across pages and paints its decoration.
//
// The style fields live in ContainerRecord, a plain copyable value; the container adds its
// children. A container is built, completed by its builders, boxed and then only read: the
// layout cache is the one part that changes afterwards, behind its own mutex.
//
// The operations are split by concern over several files: container_flowable.cpp (record,
// builders, copies of the record, small answers), container_measure.cpp (intrinsic widths,
// baselines, outer sizes), container_copies.cpp (stretched sizes and draws, marked copies),
// container_fragments.cpp and container_split.cpp (fragmentation) and container_draw.cpp.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/filter_spec.h"
#include "canvas/paint_values.h"
#include "css/image_types.h"
#include "css/shape_types.h"
#include "css/transform_types.h"
#include "css/value_types.h"
#include "base/lazy_shared.h"
#include "base/shared_part.h"
#include "layout/background_layers.h"
#include "layout/break_hints.h"
#include "layout/container_children.h"
#include "layout/container_layout.h"
#include "paint/box_geometry.h"
#include "paint/image_layer.h"
#include "layout/flowable.h"
#include "style/computed_types.h"
#include "style/cow.h"
#include "svg/compiled.h"

namespace qm::layout {

using canvas::Color;
using css::CssImage;
using css::CssLength;

// Indices into the eight corner radii: the horizontal radii of the top-left, top-right,
// bottom-right and bottom-left corners, then the vertical radii in the same corner order.
enum RadiusIndex : std::size_t {
    kHorizontalTopLeft = 0,
    kHorizontalTopRight = 1,
    kHorizontalBottomRight = 2,
    kHorizontalBottomLeft = 3,
    kVerticalTopLeft = 4,
    kVerticalTopRight = 5,
    kVerticalBottomRight = 6,
    kVerticalBottomLeft = 7,
};

// The geometry of the whole, unsplit box, carried by each fragment of a split container so
// that the fragment paints its slice of the whole decoration.
struct SliceGeometry {
    std::array<CssLength, 8> radius_lengths;
    // Top of this fragment's border box within the whole border box.
    Pt offset;
    // Border-box height of the whole box.
    Pt extent;
    EdgeInsets border_widths;
    // Scrollbar gutters included.
    EdgeInsets paddings;
    friend bool operator==(const SliceGeometry&, const SliceGeometry&) = default;
};

// The CSS mask: the mask border and the mask layers, one entry per layer in each list (a
// shorter list repeats).
struct ContainerMask {
    style::BorderImageStyle border;
    std::vector<CssImage> images;
    std::vector<css::BackgroundPosition> positions;
    std::vector<css::BackgroundSize> sizes;
    std::vector<css::BackgroundRepeat> repeats;
    std::vector<std::uint8_t> origins;
    std::vector<std::uint8_t> clips;
    std::vector<std::uint8_t> modes;
    std::vector<std::uint8_t> composites;
    friend bool operator==(const ContainerMask&, const ContainerMask&) = default;
};

// The transform of a box and the perspective it shows its children under. The origins are read
// only with a transform or a perspective.
struct BoxTransform {
    css::TransformList transforms;
    // x, y, z.
    std::array<CssLength, 3> transform_origin = {CssLength::percent(0.5f), CssLength::percent(0.5f),
                                                 CssLength::absolute(Pt{})};
    // 1: the transform refers to the content box; otherwise the border box.
    std::uint8_t transform_box = 0;
    // Takes effect only when it resolves above 0.
    std::optional<CssLength> perspective;
    // x, y, z; z is carried but not read.
    std::array<CssLength, 3> perspective_origin = {
        CssLength::percent(0.5f), CssLength::percent(0.5f), CssLength::absolute(Pt{})};
    friend bool operator==(const BoxTransform&, const BoxTransform&) = default;
};

// N absolute zero lengths, the default of box edges and corner radii.
template <std::size_t N>
std::array<CssLength, N> zero_lengths() {
    std::array<CssLength, N> lengths;
    lengths.fill(CssLength::absolute(Pt{}));
    return lengths;
}

// The baseline a line aligns an inline-level box by.
enum class LineBaseline : std::uint8_t {
    // Its last line box's: an inline-block.
    LastLine,
    // Its first: an inline-table's, its first row's.
    First,
    // The bottom edge of its margin box: an inline-block whose overflow is not visible.
    MarginBottom,
};

// The paint values most boxes do not have: an outline, box shadows, a clip-path and the
// rasterisers of SVG border images and spread image layers.
struct ContainerPaintExtras {
    // Paints SVG border images and mask borders as PNG; null when the box has neither.
    std::shared_ptr<const svg::SvgRasterizer> rasterize_svg;
    // Paints spaced and rounded image layers as one raster; null when no layer asks for it.
    std::shared_ptr<const paint::LayerRasterizer> rasterize_layer;
    // No outline is painted when the width resolves to 0 or less.
    CssLength outline_width = CssLength::absolute(Pt{});
    CssLength outline_offset = CssLength::absolute(Pt{});
    std::uint8_t outline_style = 0;
    Color outline_color;
    bool has_outline = false;
    // clip-path with the box it refers to.
    css::ClipPathValue clip_path;
    // In CSS order; painted last to first.
    std::vector<css::CssShadow> box_shadows;
    friend bool operator==(const ContainerPaintExtras&, const ContainerPaintExtras&) = default;
};

// The style fields of a block container. Four values per edge are in the order top, right,
// bottom, left. Copying a record copies every value; `role` is shared, and so are the rarer effect
// values held in Cow storage (border image, mask, filters, outline and shadows, single background
// image) until a copy writes one: most boxes have none. A container holds its record as a
// SharedPart: alike boxes of one story share one record, and so do the copies made for every draw
// and split until one of them writes a field.
struct ContainerRecord {
    std::array<CssLength, 4> margin = zero_lengths<4>();
    std::array<CssLength, 4> border_widths = zero_lengths<4>();
    // See RadiusIndex for the order.
    // Held only when a radius is not zero; read through radii().
    style::Cow<std::array<CssLength, 8>> border_radii;
    std::array<CssLength, 4> padding = zero_lengths<4>();
    // Added to the padding of the same edge by the box model.
    // Held only with a gutter; read through gutters().
    style::Cow<std::array<CssLength, 4>> scrollbar_gutter;
    CssLength width;
    CssLength max_width;
    CssLength min_width;
    CssLength height;
    CssLength min_height;
    CssLength max_height;
    // Preferred width divided by height; used only when positive and finite.
    std::optional<float> aspect_ratio;
    // The width is a replaced element's natural width standing for an automatic one: a height
    // imposed on the box gives the width through the aspect ratio instead.
    bool width_follows_ratio = false;
    // The width is the content's widest layout standing for an automatic one (an automatic table,
    // an inline box around its items): it does not hold the box's narrowest layout at that width.
    bool width_from_content = false;
    bool box_sizing_border_box = false;
    // The containing block runs right to left: with no auto margin, the left margin gives way
    // when the width and margins do not fill the line, so the box keeps to the right.
    bool rtl_containing_block = false;
    // The em and rem bases of every length.
    Pt font_size;
    Pt root_font_size;
    // The container's own hints; break_hints() completes them from the children.
    BreakHints own_break_hints;
    // At most this many lines; a count of 0 or less clamps nothing.
    std::optional<std::int32_t> line_clamp;
    // One line's height for the clamp.
    Pt line_height;
    // A lower bound of the border-box height, applied last: a split sets it on a first fragment
    // so that the fragment fills the space it was cut for.
    std::optional<Pt> min_border_box_height;
    // Contains its floats; no margin collapses through it.
    bool establishes_formatting_context = false;
    // Where a line aligns the box when it stands in one (CSS 2.1 §10.8.1).
    LineBaseline line_baseline = LineBaseline::LastLine;
    // With LineBaseline::First, the child whose first baseline is the box's: an inline-table's
    // table box, after the captions above it.
    std::size_t first_baseline_child = 0;
    // The floats of the block formatting context around the box that reach into its content,
    // in its content box's coordinates: its lines are shortened by them (CSS 2.1 §9.5). Set on
    // the copy its parent lays out beside them; a split's remainder, which starts below them,
    // has none.
    std::shared_ptr<const std::vector<FloatBox>> outer_floats;
    style::Overflow overflow_x = style::Overflow::Visible;
    style::Overflow overflow_y = style::Overflow::Visible;
    // Grows the clip on an axis whose overflow is `clip`.
    CssLength overflow_clip_margin = CssLength::absolute(Pt{});
    // On a fragment of a split container: the whole box it is a slice of. Held only on fragments.
    style::Cow<SliceGeometry> fragmented_flow;
    // box-decoration-break: clone. Each fragment keeps its whole decoration and no slice.
    bool fragmented_flow_off = false;
    // One css::BorderStyle code per edge, top in the lowest byte.
    std::uint32_t border_styles = 0;
    std::array<Color, 4> border_colors{};
    std::array<float, 4> border_alphas{1.0f, 1.0f, 1.0f, 1.0f};
    // Held only when the box has a border image: most boxes have none, and an absent one reads as
    // the initial value, which paints nothing.
    style::Cow<style::BorderImageStyle> border_image;
    // Held only when the box has an outline, a box shadow, a clip-path shape or a rasteriser;
    // absent, it reads as none of them.
    style::Cow<ContainerPaintExtras> paint_extras;
    std::optional<Color> background_color;
    float background_alpha = 1.0f;
    // The first layer's image, kept beside the layer list for a single background image.
    style::Cow<CssImage> background_image;
    // Held only when a list is not empty; absent lists read as empty.
    style::Cow<BackgroundLayers> background_layers;
    // Held only with `has_mask`; an absent mask reads as empty.
    style::Cow<ContainerMask> mask;
    // A mask layer image other than none, or a mask-border source.
    bool has_mask = false;
    // The `clip` property's rect(): top, right, bottom, left.
    // Held only when the box has one.
    style::Cow<std::array<CssLength, 4>> clip_inset;
    // Set on draw copies only: the clip-root group was formed already.
    bool clip_group_off = false;
    // will-change asks for a group of its own.
    bool will_change_group = false;
    // Set on draw copies only: the will-change group was formed already.
    bool will_change_group_off = false;
    // Absent when it is the identity (set_filter).
    style::Cow<canvas::PaintFilterSpec> filter;
    // Set on draw copies whose mask has been applied: a present filter then gets its group.
    bool filter_outside_mask = false;
    style::Cow<canvas::PaintFilterSpec> backdrop_filter;
    canvas::BlendMode blend_mode = canvas::BlendMode::Normal;
    // Clamped to 0..1 by the draw.
    float opacity = 1.0f;
    bool isolate = false;
    // Held only when the box has a transform or a perspective; absent, it reads as neither.
    style::Cow<BoxTransform> box_transform;
    // visibility: the box's own decoration is painted; its children are drawn either way.
    bool paints_decoration = true;
    // The containing block of its positioned descendants: they stay inside it (extraction and
    // splits keep them) and its draw pushes its padding box for them.
    bool contains_positioned = false;
    // Painting order: a positioned (or transformed) box.
    bool positioned = false;
    // Structure role; "Caption" makes is_caption true.
    std::shared_ptr<const std::string> role;
    // Set on both parts of a cut: their tags make one element (BeginTag::fragment_key).
    std::optional<std::uint64_t> fragment_key;
    // The language of the tag where it differs from the document's.
    SharedString lang;
    // column-span: all.
    bool column_span_all = false;
    // Snap the drawn border box's horizontal (a) or vertical (b) span to the CSS pixel grid.
    bool pixel_snap_a = false;
    bool pixel_snap_b = false;
    // Set on a split remainder that begins with a whole child: the next split then accepts a
    // small overflow of a single child.
    bool carried_child = false;
    // A stacking context: its deferred z-layer is sorted and flushed when its draw ends.
    bool flush_deferred_layer = false;

    // The corner radii (see RadiusIndex) and the scrollbar gutters, zero where none are held.
    const std::array<CssLength, 8>& radii() const;
    const std::array<CssLength, 4>& gutters() const;
    // The outline, shadows, clip-path and rasterisers; none where none are held.
    const ContainerPaintExtras& extras() const { return paint_extras.value_or_default(); }

    // Field by field: Cow values by what they hold, `role` and `outer_floats` by their storage.
    friend bool operator==(const ContainerRecord&, const ContainerRecord&) = default;
};

// The hash a story build interns records by (see PartInterner): the fields that most often tell
// two boxes apart.
struct ContainerRecordHash {
    std::uint64_t operator()(const ContainerRecord& record) const;
};
using ContainerRecordInterner = PartInterner<ContainerRecord, ContainerRecordHash>;

class ContainerFlowable final : public Flowable {
public:
    ContainerFlowable(std::vector<FlowableBox> children, Pt font_size, Pt root_font_size);

    ChildList children;
    // Shared by plain copies; a copy that changes an input of the layout gets a fresh one.
    LazyShared<ContainerLayoutCache> layout_cache;

    const ContainerRecord& record() const { return *record_; }
    // The record to change, cloned first when another box shares it.
    ContainerRecord& record_mut() { return record_.mut(); }
    // Shares the record of an equal box built before in the same story.
    void share_record(ContainerRecordInterner& interner) { interner.intern(record_); }

    // --- Builders: only before the container is boxed --------------------------------------

    ContainerFlowable& with_role(std::string_view role_text);
    // An empty list on a box without paint extras stores nothing.
    ContainerFlowable& set_box_shadows(std::vector<css::CssShadow> shadows);
    // Stored as absent when the filter is the identity.
    ContainerFlowable& set_filter(std::optional<canvas::PaintFilterSpec> spec);
    ContainerFlowable& set_backdrop_filter(std::optional<canvas::PaintFilterSpec> spec);
    // The single image and a one-layer list of it; the other lists stay.
    ContainerFlowable& set_background_image(std::optional<CssImage> image);
    // Replaces the layer lists; the first image becomes the single image.
    ContainerFlowable& set_background_layers(std::vector<CssImage> images,
                                             std::vector<css::BackgroundPosition> positions,
                                             std::vector<css::BackgroundSize> sizes,
                                             std::vector<css::BackgroundRepeat> repeats,
                                             std::vector<std::uint8_t> attachments,
                                             std::vector<std::uint8_t> origins,
                                             std::vector<std::uint8_t> clips,
                                             std::vector<std::uint8_t> blend_modes);

    // --- Copies ------------------------------------------------------------------------------

    // Every field copied; children, role and cache shared.
    [[nodiscard]] ContainerFlowable clone() const;
    // The same copy built on the heap. A container record is several kilobytes and the draws that
    // copy one recurse once per level of nesting: copies on the stack would let a deep document
    // overflow it.
    [[nodiscard]] std::unique_ptr<ContainerFlowable> heap_clone() const;
    // A copy with other children and a fresh layout cache.
    [[nodiscard]] ContainerFlowable with_children(ChildList new_children) const;
    // Gives the two parts this box was cut into one structure element.
    void share_element(ContainerFlowable& first, ContainerFlowable& rest) const;
    // Installs a fresh, empty layout cache (after a change to a layout input).
    void reset_layout_cache();

    // --- Flowable ----------------------------------------------------------------------------

    FlowableBox clone_box() const override;
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    // The border-box width of the box model, without a layout of the children.
    Pt wrap_width(Pt avail_w, Pt avail_h) const override;
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    std::vector<FootnoteEntry> footnotes() const override;
    std::optional<FootnoteEntry> first_footnote() const override;
    SplitResult split_at_footnote_call(Pt avail_w) const override;
    SplitResult split_overflowing_first(Pt avail_w, Pt avail_h) const override;
    // Its layouts and box models; the answers its parent asks once per child stay.
    void drop_own_layouts(std::vector<const Flowable*>& children) const override;
    void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    bool has_auto_height() const override;
    std::optional<RatioSize> size_through_ratio(RatioTransfer transfer, Pt outer, Pt avail_w) const override;
    std::optional<MarginSet> margins(Pt avail_w) const override;
    Pt horizontal_extras(Pt avail_w) const override;
    Pt outer_width(Pt width, Pt avail_w) const override;
    Pt outer_height(Pt height, Pt avail_w, Pt avail_h) const override;
    WrapSize wrap_stretched(Pt avail_w, Pt avail_h) const override;
    WrapSize wrap_stretched_with_basis(Pt fill_w, Pt percent_base, Pt avail_h) const override;
    void draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const override;
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                   bool stretch_height) const override;
    void draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    std::optional<Pt> natural_width() const override;
    void draw_leader(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, Pt leader_origin) const override;
    std::optional<Pt> min_content_width(Pt avail_w) const override;
    std::optional<Pt> max_content_width(Pt avail_w) const override;
    std::optional<Pt> outer_min_width(Pt avail_w) const override;
    std::optional<Pt> outer_max_width(Pt avail_w) const override;
    std::optional<Pt> outer_min_height(Pt avail_w, Pt avail_h) const override;
    std::optional<Pt> outer_max_height(Pt avail_w, Pt avail_h) const override;
    std::optional<Pt> first_baseline(Pt avail_w) const override;
    std::optional<Pt> last_baseline(Pt avail_w) const override;
    std::optional<Pt> trailing_letter_spacing() const override;
    std::optional<VerticalMargins> vertical_margins(Pt avail_w) const override;
    bool contains_out_of_flow() const override;
    PositionedExtraction extract_positioned() const override;
    std::optional<Pt> single_line_height(Pt avail_w) const override;
    bool contains_replaced() const override;
    bool is_atomic() const override;
    bool overflows_fixed_height(Pt avail_w, Pt limit) const override;
    std::optional<Pt> overflow_end(Pt avail_w, Pt avail_h) const override;
    bool is_caption() const override;
    std::optional<Pt> widest_unbreakable_width(Pt avail_w) const override;
    bool is_positioned() const override;
    BreakHints break_hints() const override;
    bool spans_all_columns() const override;
    bool keeps_trailing_break() const override;
    bool has_percentage_height() const override;
    std::optional<Pt> wrap_fragmented_flow(Pt avail_w, Pt avail_h) const override;
    FlowableBox with_extent(Pt extent) const override;
    FragmentSplit split_grid_row_fragment(Pt avail_w, Pt avail_h) const override;
    BesideFloats beside_outer_floats(const std::vector<FloatBox>& floats, Pt avail_w) const override;
    // Its floats and those of its children, unless it holds them in a formatting context of its own.
    std::vector<FloatBox> placed_floats(Pt avail_w, Pt avail_h) const override;
    FlowableBox as_formatting_context_root() const override;
    FlowableBox with_percentages_at(Pt base) const override;
    // Null when no child shows a page counter.
    FlowableBox with_page_numbers(const PageNumbers& numbers) const override;
    FlowableBox variant_copy_a() const override;
    FlowableBox variant_copy_b() const override;
    FlowableBox variant_copy_c() const override;
    FlowableBox variant_copy_d(Pt shift) const override;
    bool has_text_decoration() const override;
    FlowableBox pixel_snapped_copy_a() const override;
    FlowableBox pixel_snapped_copy_b() const override;
    FlowableBox variant_copy_f() const override;
    std::string_view type_name() const override;

private:
    BreakHints compute_break_hints() const;
    // The first baseline among the in-flow children from index `first` on.
    std::optional<Pt> first_baseline_from(Pt avail_w, std::size_t first) const;
    // The baseline of the last in-flow child that has one, walked afresh.
    std::optional<Pt> last_baseline_uncached(Pt avail_w) const;
    // What overflow_end answers, walked afresh.
    std::optional<Pt> overflow_end_uncached(Pt avail_w, Pt avail_h) const;
    // It holds its floats: a new formatting context, or content that does not overflow visibly.
    bool has_own_formatting_context() const;
    // Shares the record and the cache, with the given children.
    ContainerFlowable(const ContainerFlowable& source, ChildList new_children);

    SharedPart<ContainerRecord> record_;
};

// --- Helpers of the container's operations ---------------------------------------------------

// The sum of the terms on the milli-point grid, saturating.
Pt pt_sum(std::initializer_list<Pt> terms);
// target = pt_add(target, addend).
void pt_add_assign(Pt& target, Pt addend);
// The layers the draw paints when the layer list is empty: none, or the single image.
std::vector<CssImage> single_background_layer_list(const style::Cow<CssImage>& image);

}  // namespace qm::layout
