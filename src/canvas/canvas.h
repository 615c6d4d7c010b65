#pragma once
// The Canvas recorder: the one drawing surface painters record into. It appends CanvasCommand
// values to the current page, tracks the graphics state so that redundant state commands are
// not recorded and a restore can re-record the text state, folds transforms into a 4x4 matrix
// when asked to, defers z-ordered command groups, and writes page markers.
//
// A canvas belongs to one thread at a time. Operations are free functions, canvas_<name>;
// the fields are read through const accessors and changed only through the operations.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/page_info.h"
#include "canvas/pt.h"

namespace qm::canvas {

// 4x4 transform, row-major: m[i][j] is row i, column j (flat index 4i+j). Points are column
// vectors (x, y, z, 1); w comes from row 3.
struct CanvasMatrix {
    std::array<std::array<double, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    static CanvasMatrix identity() { return CanvasMatrix{}; }
    // The 2D affine transform (a b c d e f) as rows (a, c, 0, e), (b, d, 0, f), (0,0,1,0), (0,0,0,1).
    static CanvasMatrix affine(double a, double b, double c, double d, double e, double f);
    std::array<double, 4>& operator[](std::size_t row) { return m[row]; }
    const std::array<double, 4>& operator[](std::size_t row) const { return m[row]; }
    friend bool operator==(const CanvasMatrix&, const CanvasMatrix&) = default;
};

// One saved graphics state; also the canvas's current tracked state.
struct CanvasState {
    bool folding = false;
    // Meaningful only while folding is on.
    CanvasMatrix matrix;
    std::string font_name = "Helvetica";
    Color fill_color;
    Color stroke_color;
    Pt line_width = Pt::from_raw(4294967296LL);       // 1 pt
    Pt font_size = Pt::from_raw(12LL * 4294967296LL);  // 12 pt
    BlendMode blend_mode = BlendMode::Normal;
    std::uint8_t line_cap = 0;
    std::uint8_t line_join = 0;
    std::uint8_t text_rendering_mode = 0;
    // One bit per tracked field whose setter records whatever the value: commands that may be
    // filed and painted elsewhere cannot count on the values before them.
    std::uint16_t unknown_fields = 0;
};

// Every bit of unknown_fields: the nine tracked fields.
inline constexpr std::uint16_t kAllTrackedFields = 0x1FF;

// Where a canvas that leaves structure tags out would have recorded them: ascending positions in
// the list as it would have been with them.
using LeftOutTags = std::vector<std::uint32_t>;

// Where z-index 0 content paints within its stacking context, after the block backgrounds and
// borders left on the page (CSS 2.1 Appendix E): floats, then the inline content of line boxes,
// then positioned boxes and the other stacking contexts of z-index 0.
enum class PaintPhase : std::uint8_t { Floats, Inline, Positioned };

// Where commands that may be filed begin: the command and entry counts, and the tracked state
// before them. Taking it makes every tracked field unknown, so that what follows sets each value
// it needs; a filed run is saved and restored around, and the state goes back to this one.
struct DeferralMark {
    std::size_t commands = 0;
    std::size_t entries = 0;
    CanvasState state;
};

// The clips a filed run is drawn through as it leaves the layers: those of every layer, or, for
// an absolutely positioned box, those of its containing block's layer and the layers around it
// (CSS 2.1 §11.1.1: a box between it and its containing block does not clip it).
enum class ClipScope : std::uint8_t { EveryLayer, FromContainingBlock };

// Commands cut from the page and filed under a stacking key.
struct DeferredEntry {
    std::int32_t z = 0;
    PaintPhase phase = PaintPhase::Positioned;
    std::vector<CanvasCommand> commands;
    LeftOutTags left_out;
    ClipScope clip_scope = ClipScope::EveryLayer;
};

// Where inline content was filed last: the layer's index, the entry count of that layer after
// it, and the tracked state it ended in.
struct InlineEnd {
    std::size_t layer = 0;
    std::size_t entries = 0;
    CanvasState state;
};

// Commands taken out of the page where they were drawn, to go back in at `position` (counted as
// canvas_command_count counts).
struct LiftedRun {
    std::size_t position = 0;
    std::vector<CanvasCommand> commands;
    LeftOutTags left_out;
};

struct DeferredLayer {
    std::vector<DeferredEntry> entries;
    // The clips of the container that opened the layer, without their SaveState: entries carried
    // out into an outer layer are drawn through them, as they would have been in place.
    std::vector<CanvasCommand> clip;
    LeftOutTags clip_left_out;
    // Inline content is being drawn in the layer: what it holds in its lines is filed with it.
    bool inline_open = false;
    // The entry the open inline content goes on in, and the state it counts on.
    std::optional<InlineEnd> inline_joined;
    // The entry the last inline content went to, here or in an outer layer this one opened in
    // without clip, and the state it ended in; none once a deferral mark or clip was taken since.
    std::optional<InlineEnd> inline_end;
    // Opened by the containing block of absolutely positioned descendants.
    bool containing_block = false;
    // Where the layer's first clip begins in the page's list.
    std::optional<std::size_t> clip_start;
    // Absolutely positioned boxes of negative z-index taken out of the clips of layers that are
    // not their containing block's, in drawing order: each goes back under what follows it where
    // the outermost clip it escapes begins.
    std::vector<LiftedRun> lifted;
};

// One entry of the perspective stack of containers.
struct PerspectiveEntry {
    Pt origin_x;
    Pt origin_y;
    Pt distance;
    friend constexpr bool operator==(const PerspectiveEntry&, const PerspectiveEntry&) = default;
};

// The print presentation of a page.
struct PagePresentation {
    Pt bleed;
    PageOrientation orientation = PageOrientation::Upright;
    bool crop_marks = false;
    bool cross_marks = false;
};

// Horizontal covers the right scroll marker; Vertical covers the top and bottom ones.
enum class ScrollAxis : std::uint8_t { Horizontal, Vertical };

namespace detail {
struct CanvasInternals;
}

class Canvas {
public:
    Canvas(Pt width, Pt height);

    // The tracked graphics state.
    const CanvasState& state() const { return state_; }
    bool folding() const { return state_.folding; }
    const CanvasMatrix& matrix() const { return state_.matrix; }
    const std::string& font_name() const { return state_.font_name; }
    Color fill_color() const { return state_.fill_color; }
    Color stroke_color() const { return state_.stroke_color; }
    Pt line_width() const { return state_.line_width; }
    Pt font_size() const { return state_.font_size; }
    BlendMode blend_mode() const { return state_.blend_mode; }
    std::uint8_t line_cap() const { return state_.line_cap; }
    std::uint8_t line_join() const { return state_.line_join; }
    std::uint8_t text_rendering_mode() const { return state_.text_rendering_mode; }

    const std::vector<Page>& pages() const { return pages_; }
    // The current page's commands.
    const std::vector<CanvasCommand>& commands() const { return commands_; }
    const std::vector<CanvasState>& state_stack() const { return state_stack_; }
    const std::vector<DeferredLayer>& deferred_layers() const { return deferred_layers_; }
    Size document_page_size() const { return document_page_size_; }
    // The current page's size.
    Size page_size() const { return page_size_; }
    std::uint32_t next_mcid() const { return next_mcid_; }
    std::uint32_t suppress_scrollable_right() const { return suppress_scrollable_right_; }
    std::uint32_t suppress_scrollable_bottom() const { return suppress_scrollable_bottom_; }
    std::uint32_t suppress_scrollable_top() const { return suppress_scrollable_top_; }
    const std::vector<Rect>& containing_blocks() const { return containing_blocks_; }
    const std::vector<Rect>& page_areas() const { return page_areas_; }
    const std::vector<PerspectiveEntry>& perspectives() const { return perspectives_; }
    bool tracks_document_order() const { return next_order_sequence_ != nullptr; }
    bool records_structure_tags() const { return records_structure_tags_; }
    bool hides_structure() const { return hidden_depth_ > 0; }
    bool draws_word_spaces() const { return draws_word_spaces_; }
    bool paints_by_phase() const { return paints_by_phase_; }
    bool marks_paragraph_lines() const { return marks_paragraph_lines_; }
    std::size_t left_out_tag_count() const { return left_out_.size(); }

private:
    friend struct detail::CanvasInternals;

    CanvasState state_;
    std::vector<Page> pages_;
    std::vector<CanvasCommand> commands_;
    std::vector<CanvasState> state_stack_;
    std::vector<DeferredLayer> deferred_layers_;
    Size document_page_size_;
    Size page_size_;
    std::uint32_t next_mcid_ = 0;
    std::uint32_t suppress_scrollable_right_ = 0;
    std::uint32_t suppress_scrollable_bottom_ = 0;
    std::uint32_t suppress_scrollable_top_ = 0;
    std::vector<Rect> containing_blocks_;
    std::vector<Rect> page_areas_;
    std::vector<PerspectiveEntry> perspectives_;
    // Shared with the nested canvases of groups, whose tags belong to the same document.
    std::shared_ptr<std::uint32_t> next_order_sequence_;
    std::shared_ptr<const std::vector<std::uint32_t>> order_path_;
    // Sequences of the tracked elements open in recording order, innermost last.
    std::vector<std::uint32_t> open_sequences_;
    bool records_structure_tags_ = true;
    // Open canvas_begin_hidden_content calls on a canvas that records tags.
    std::uint32_t hidden_depth_ = 0;
    bool draws_word_spaces_ = false;
    // Floats, lines and positioned boxes of z-index 0 are filed by phase (canvas_defer_whole_since,
    // canvas_open_inline_content); off, they paint where they are drawn.
    bool paints_by_phase_ = true;
    // Paragraphs mark their lines with markers (a drawing cut into bands between them); nested
    // canvases do not, since a cut reads only the lines of its own drawing.
    bool marks_paragraph_lines_ = false;
    // The current page's tags left out.
    LeftOutTags left_out_;
    // The markers' keys met last, most recent first: a marker with one of them shares it.
    std::vector<SharedString> meta_keys_;
    // The current page's.
    PageDependentForms page_dependent_forms_;
};

// ---- Lifecycle ----------------------------------------------------------------------------

Canvas canvas_new(Pt width, Pt height);
// Ends the current page: flushes open deferred layers, moves the commands into a new Page,
// drops saved states unrecorded and puts the default graphics state back.
void canvas_show_page(Canvas& canvas);
// Shows the current page when it holds anything (or no page exists yet) and returns the pages.
[[nodiscard]] Document canvas_finish(Canvas&& canvas);
// Returns the pages shown so far; the current page, open layers and saved states are dropped.
[[nodiscard]] Document canvas_into_document(Canvas&& canvas);
// Drops the current page's commands and per-page state and starts it again with a size marker.
void canvas_reset_page(Canvas& canvas, Pt width, Pt height);

// ---- Graphics state -----------------------------------------------------------------------

void canvas_save_state(Canvas& canvas);
void canvas_restore_state(Canvas& canvas);
// Tracked setters: record only when the value changes.
void canvas_set_fill_color(Canvas& canvas, Color color);
void canvas_set_stroke_color(Canvas& canvas, Color color);
void canvas_set_line_width(Canvas& canvas, Pt width);
void canvas_set_line_cap(Canvas& canvas, std::uint8_t cap);
void canvas_set_line_join(Canvas& canvas, std::uint8_t join);
void canvas_set_font_name(Canvas& canvas, std::string_view name);
void canvas_set_font_size(Canvas& canvas, Pt size);
void canvas_set_text_rendering_mode(Canvas& canvas, std::uint8_t mode);
void canvas_set_blend_mode(Canvas& canvas, BlendMode mode);
// Always records SetOpacity, each value clamped to 0..1 (NaN stays NaN).
void canvas_set_opacity(Canvas& canvas, float fill, float stroke);
// Always records SetDash; the dash is not tracked.
void canvas_set_dash(Canvas& canvas, std::vector<Pt> pattern, Pt phase);

// ---- Transforms (recorded, or folded into the matrix while folding) ------------------------

void canvas_translate(Canvas& canvas, Pt x, Pt y);
void canvas_scale(Canvas& canvas, float sx, float sy);
void canvas_rotate(Canvas& canvas, float angle);
void canvas_concat_matrix(Canvas& canvas, float a, float b, float c, float d, Pt e, Pt f);
void canvas_css_transform_origin(Canvas& canvas, Pt x, Pt y, bool inverse);

// A × B, each element a four-term sum in double precision, added in index order.
CanvasMatrix canvas_matrix_multiply(const CanvasMatrix& a, const CanvasMatrix& b);
// matrix becomes matrix × M while folding, else M; folding is on afterwards.
void canvas_begin_folding(Canvas& canvas, const CanvasMatrix& m);
// Maps a top-down point through the matrix with a perspective divide; results land on the grid.
Point canvas_transform_point(const CanvasMatrix& matrix, Pt x, Pt y);
std::array<Point, 4> canvas_transform_quad(const CanvasMatrix& matrix,
                                           const std::array<Point, 4>& corners);

// ---- Paths and fills ----------------------------------------------------------------------

void canvas_move_to(Canvas& canvas, Pt x, Pt y);
void canvas_line_to(Canvas& canvas, Pt x, Pt y);
void canvas_curve_to(Canvas& canvas, Pt x1, Pt y1, Pt x2, Pt y2, Pt x, Pt y);
void canvas_close_path(Canvas& canvas);
void canvas_fill(Canvas& canvas);
void canvas_fill_even_odd(Canvas& canvas);
void canvas_stroke(Canvas& canvas);
void canvas_clip_path(Canvas& canvas, bool evenodd);
void canvas_clip_rect(Canvas& canvas, Pt x, Pt y, Pt width, Pt height);
void canvas_fill_rect(Canvas& canvas, Pt x, Pt y, Pt width, Pt height);
// A closed four-corner path (no fill, stroke or clip), mapped while folding.
void canvas_quad_path(Canvas& canvas, Pt x, Pt y, Pt width, Pt height);
// MoveTo (x, y), LineTo (x + length, y), Stroke; mapped while folding.
void canvas_stroke_hline(Canvas& canvas, Pt x, Pt y, Pt length);
// A solid horizontal line: butt cap, no dash, line width max(width, 0), then the hline.
void stroke_solid_hline(Canvas& canvas, Pt x, Pt y, Pt length, Pt width);
// Appends any command unchanged: no mapping, no tracked state.
void canvas_push_command(Canvas& canvas, CanvasCommand command);

// ---- Reading the current page -------------------------------------------------------------

// Counts the structure tags left out as if they were there, so that marks, form keys and the
// test for an empty page come out as on a canvas that records them.
std::size_t canvas_command_count(const Canvas& canvas);
// The last command of the current page, or null when it has none. Used to complete a
// BeginTag just recorded (spans, table semantics).
CanvasCommand* canvas_last_command(Canvas& canvas);
const CanvasCommand* canvas_last_command(const Canvas& canvas);

// ---- Deferred z-layers --------------------------------------------------------------------

[[nodiscard]] DeferralMark canvas_deferral_mark(Canvas& canvas);

void canvas_push_deferred_layer(Canvas& canvas, bool containing_block = false);
// Files the commands recorded since mark under (z, phase) in the innermost layer.
void canvas_defer_commands_since(Canvas& canvas, const DeferralMark& mark, std::int32_t z,
                                 PaintPhase phase = PaintPhase::Positioned,
                                 ClipScope clip_scope = ClipScope::EveryLayer);
// Files the commands recorded since mark, then the entries filed in the innermost layer since
// the mark, as one entry under z: what a raised child filed while it drew (its filter group)
// keeps the child's key and follows the forms it draws.
void canvas_defer_child_since(Canvas& canvas, const DeferralMark& mark, std::int32_t z,
                              ClipScope clip_scope = ClipScope::EveryLayer);
// The number of entries in the innermost layer, 0 without one.
std::size_t canvas_deferred_entry_count(const Canvas& canvas);
// Whether an absolutely positioned box drawn here passes a layer's clip on the way out to its
// containing block's layer (CSS 2.1 §11.1.1: such a clip does not apply to it).
[[nodiscard]] bool canvas_clip_escaped_by_positioned_box(const Canvas& canvas);
// Takes the commands recorded since mark out of the page, for an absolutely positioned box of
// negative z-index that escapes a clip: it paints where it was drawn, under what follows, but
// outside the clips it escapes.
void canvas_lift_since(Canvas& canvas, const DeferralMark& mark);
// Puts the z-index 0 entries of phases first to last filed in the innermost layer since
// entry_mark back at the end of the page, in phase order: what a box painted as a whole (an
// inline block, a positioned box) filed paints within it. The other entries stay.
void canvas_gather_entries_since(Canvas& canvas, std::size_t entry_mark, PaintPhase first, PaintPhase last);
// Files a box painted as a whole under (0, phase): the commands since mark after the entries of
// phases up to its own filed since the mark.
void canvas_defer_whole_since(Canvas& canvas, const DeferralMark& mark, PaintPhase phase,
                              ClipScope clip_scope = ClipScope::EveryLayer);
// Opens inline content in the innermost layer; none when some is open there already, or there
// is no layer, and then what is drawn belongs to the open content.
[[nodiscard]] std::optional<DeferralMark> canvas_open_inline_content(Canvas& canvas);
// Closes the inline content opened at mark and files it under the Inline phase.
void canvas_close_inline_content(Canvas& canvas, const DeferralMark& mark);
// Files nothing by phase from now on: a drawing cut into bands reads its markers and tags beside
// the content they mark.
void canvas_paint_in_document_order(Canvas& canvas);
// Adds the clip commands recorded since mark to the clip of the innermost layer.
void canvas_clip_deferred_layer(Canvas& canvas, std::size_t mark);
// Closes the innermost layer: sorted into the page when it was the only one, else merged
// unsorted into its parent, each entry inside the layer's clip.
void canvas_pop_deferred_layer(Canvas& canvas);
// Closes the innermost layer, sorted into the page at once, whatever else is open.
void canvas_flush_deferred_layer(Canvas& canvas);

// ---- Page markers -------------------------------------------------------------------------

inline constexpr std::string_view kMetaPageSize = "__qm_page_size";
inline constexpr std::string_view kMetaPagePresentation = "__qm_page_presentation";
inline constexpr std::string_view kMetaBbox = "__qm_bbox";
inline constexpr std::string_view kMetaScrollableTop = "__qm_html_scrollable_top";
inline constexpr std::string_view kMetaScrollableRight = "__qm_html_scrollable_right";
inline constexpr std::string_view kMetaScrollableBottom = "__qm_html_scrollable_bottom";

// "x,y,w,h" in whole milli-points, as the rectangle markers ("__qm_bbox", page areas) write it.
[[nodiscard]] std::string rect_marker_text(const Rect& rect);

void canvas_set_page_size(Canvas& canvas, Pt width, Pt height);
void canvas_set_page_presentation(Canvas& canvas, const PagePresentation& presentation);
void canvas_mark_bbox(Canvas& canvas, Pt x, Pt y, Pt width, Pt height);
// Each records its marker unless its suppression counter is raised.
void canvas_mark_scrollable_top(Canvas& canvas, Pt value);
void canvas_mark_scrollable_right(Canvas& canvas, Pt value);
void canvas_mark_scrollable_bottom(Canvas& canvas, Pt value);

// Raise (saturating) or lower (not below 0) the scroll-marker suppression of an axis.
void canvas_suppress_scroll_markers(Canvas& canvas, ScrollAxis axis);
void canvas_release_scroll_markers(Canvas& canvas, ScrollAxis axis);

// ---- Container stacks ---------------------------------------------------------------------
// Pushed and popped around a draw; a pop on an empty stack does nothing. Emptied only by
// canvas_reset_page.

void canvas_push_containing_block(Canvas& canvas, Rect rect);
void canvas_pop_containing_block(Canvas& canvas);
std::optional<Rect> canvas_top_containing_block(const Canvas& canvas);
void canvas_push_page_area(Canvas& canvas, Rect rect);
void canvas_pop_page_area(Canvas& canvas);
std::optional<Rect> canvas_top_page_area(const Canvas& canvas);
void canvas_push_perspective(Canvas& canvas, PerspectiveEntry entry);
void canvas_pop_perspective(Canvas& canvas);
std::optional<PerspectiveEntry> canvas_top_perspective(const Canvas& canvas);

// ---- Content and structure ----------------------------------------------------------------

// Text stroked and filled with the fill colour inside a save/restore pair.
void canvas_draw_string_synthetic_bold(Canvas& canvas, Pt x, Pt y, std::string text,
                                       Pt stroke_width);
// Text with a horizontal shear; the recorded y is the baseline from the page's bottom edge.
void canvas_draw_string_transformed(Canvas& canvas, Pt x, Pt y, std::string text, float shear);
void canvas_draw_string_transformed_synthetic_bold(Canvas& canvas, Pt x, Pt y, std::string text,
                                                   float shear, Pt stroke_width);
void canvas_draw_image(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, SharedString resource_id,
                       bool interpolate);
void canvas_define_form(Canvas& canvas, std::string resource_id, Pt width, Pt height,
                        std::vector<CanvasCommand> commands);
void canvas_define_isolated_form(Canvas& canvas, std::string resource_id, Pt width, Pt height,
                                 std::vector<CanvasCommand> commands);
// Files the page-dependent drawing of a form the page defines with the page.
void canvas_keep_page_dependent_form(Canvas& canvas, std::string resource_id,
                                     std::shared_ptr<const PageDependentForm> form);
void canvas_draw_form(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, std::string resource_id);
void canvas_draw_masked_form(Canvas& canvas, Pt x, Pt y, Pt width, Pt height,
                             std::string resource_id, std::vector<CompiledMaskLayer> layers);
void canvas_apply_backdrop_filter(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, Pt radius,
                                  PaintFilterSpec filter);
void canvas_shading_fill(Canvas& canvas, Shading shading);

// The next marked-content id of the page; the counter stays at its maximum once there.
std::uint32_t canvas_take_mcid(Canvas& canvas);
// `lang`: the element's language where it differs from the document's, else absent.
void canvas_begin_tag(Canvas& canvas, std::string_view role, std::optional<std::string> alt, const SharedString& lang,
                      std::optional<std::string> scope, std::optional<std::uint32_t> table_id,
                      std::optional<std::uint16_t> col_index, bool group_only);
void canvas_begin_group_tag(Canvas& canvas, std::string_view role, const SharedString& lang);
// The BeginTag the canvas just recorded, to be completed by its caller; null when the canvas
// leaves structure tags out, since the last command is then someone else's.
[[nodiscard]] BeginTag* canvas_tag_just_begun(Canvas& canvas);
// Gives the tag just begun the key of the split element it is a fragment of (BeginTag::fragment_key).
void canvas_set_fragment_key(Canvas& canvas, std::optional<std::uint64_t> key);
// Opens an element whose content reads as `actual_text`, under the next marked-content id.
void canvas_begin_tag_actual_text(Canvas& canvas, std::string_view role, std::string actual_text);
// The same with the actual text on the element alone (BeginTagActualText::element_only).
void canvas_begin_tag_element_actual_text(Canvas& canvas, std::string_view role, std::string actual_text);
void canvas_end_tag(Canvas& canvas);
// From now on the canvas records no BeginTag, BeginTagActualText or EndTag, for pages that only an
// untagged writer reads; artifacts and optional content are still recorded, since it writes
// them. Canvases nested for forms record their own tags as before.
void canvas_leave_out_structure_tags(Canvas& canvas);
// Drawing until canvas_end_hidden_content is hidden from assistive technology: an artifact whose
// structure tags are left out. What is filed meanwhile to paint elsewhere (positioned boxes,
// inline content painted by phase) is an artifact there too. Nothing on a canvas that records
// no tags.
void canvas_begin_hidden_content(Canvas& canvas);
void canvas_end_hidden_content(Canvas& canvas);
// From now on text draws the spaces between words that the places of its glyphs alone show, for
// pages a tagged writer reads: their text is read in content order, without the geometry.
void canvas_draw_word_spaces(Canvas& canvas);
// From now on paragraphs mark where their lines start, for a drawing cut between them that keeps
// each paragraph's orphans and widows.
void canvas_mark_paragraph_lines(Canvas& canvas);
void canvas_begin_artifact(Canvas& canvas, std::optional<std::string> subtype);
// Drawing until canvas_end_marked_content reads as `text` (drawn text that differs from its own).
void canvas_begin_actual_text(Canvas& canvas, std::string text);
void canvas_end_marked_content(Canvas& canvas);
// An image's marked content: its element under the role, or, for the role "Artifact", an
// artifact, since decorative content has no structure element (ISO 32000-1 §14.8.2.2).
void canvas_begin_image_content(Canvas& canvas, std::string_view role, std::optional<std::string> alt,
                                const SharedString& lang);
void canvas_end_image_content(Canvas& canvas, std::string_view role);
// Records Meta with copies of key and value.
void canvas_meta(Canvas& canvas, std::string_view key, std::string_view value);
// Records Meta with a copy of the key; the value is taken over.
void canvas_meta_owned(Canvas& canvas, std::string_view key, std::string value);

// ---- Document order of structure elements --------------------------------------------------
// Tags record where they stand in the document once tracking is on, so that containers may
// paint children out of document order. A container that does so draws each child inside a
// DocumentIndexGuard holding the child's document index.

void canvas_track_document_order(Canvas& canvas);
// A group's canvas continues the numbering of the canvas it is drawn for, inside the elements
// open there.
void canvas_share_document_order(Canvas& nested, const Canvas& target);
// Returns the index path before the push, which canvas_restore_document_index puts back.
[[nodiscard]] std::shared_ptr<const std::vector<std::uint32_t>> canvas_push_document_index(Canvas& canvas,
                                                                                           std::uint32_t index);
void canvas_restore_document_index(Canvas& canvas, std::shared_ptr<const std::vector<std::uint32_t>> previous);
// The sequence the next tracked element gets: how many a canvas that tracks from 0 has given.
[[nodiscard]] std::uint32_t canvas_next_document_sequence(const Canvas& canvas);
// Moves every recorded sequence and parent `base` on (saturating), in the forms defined in
// `commands` too: pages drawn each on a canvas of its own then number their elements as one
// canvas drawing them in order would have.
void shift_document_order(std::vector<CanvasCommand>& commands, std::uint32_t base);

// ---- Scoped guards ------------------------------------------------------------------------
// Every draw pops what it pushed; these make that hold on every path.

class ContainingBlockGuard {
public:
    ContainingBlockGuard(Canvas& canvas, Rect rect) : canvas_(canvas) {
        canvas_push_containing_block(canvas_, rect);
    }
    ~ContainingBlockGuard() { canvas_pop_containing_block(canvas_); }
    ContainingBlockGuard(const ContainingBlockGuard&) = delete;
    ContainingBlockGuard& operator=(const ContainingBlockGuard&) = delete;

private:
    Canvas& canvas_;
};

// The inline content of line boxes drawn in the guard's lifetime: filed to paint after the floats
// and block backgrounds of its stacking context.
class InlineContentGuard {
public:
    explicit InlineContentGuard(Canvas& canvas) : canvas_(canvas), mark_(canvas_open_inline_content(canvas)) {}
    ~InlineContentGuard() {
        if (mark_) canvas_close_inline_content(canvas_, *mark_);
    }
    InlineContentGuard(const InlineContentGuard&) = delete;
    InlineContentGuard& operator=(const InlineContentGuard&) = delete;

private:
    Canvas& canvas_;
    std::optional<DeferralMark> mark_;
};

class PageAreaGuard {
public:
    PageAreaGuard(Canvas& canvas, Rect rect) : canvas_(canvas) { canvas_push_page_area(canvas_, rect); }
    ~PageAreaGuard() { canvas_pop_page_area(canvas_); }
    PageAreaGuard(const PageAreaGuard&) = delete;
    PageAreaGuard& operator=(const PageAreaGuard&) = delete;

private:
    Canvas& canvas_;
};

class PerspectiveGuard {
public:
    PerspectiveGuard(Canvas& canvas, PerspectiveEntry entry) : canvas_(canvas) {
        canvas_push_perspective(canvas_, entry);
    }
    ~PerspectiveGuard() { canvas_pop_perspective(canvas_); }
    PerspectiveGuard(const PerspectiveGuard&) = delete;
    PerspectiveGuard& operator=(const PerspectiveGuard&) = delete;

private:
    Canvas& canvas_;
};

class ScrollMarkerSuppressionGuard {
public:
    ScrollMarkerSuppressionGuard(Canvas& canvas, ScrollAxis axis) : canvas_(canvas), axis_(axis) {
        canvas_suppress_scroll_markers(canvas_, axis_);
    }
    ~ScrollMarkerSuppressionGuard() { canvas_release_scroll_markers(canvas_, axis_); }
    ScrollMarkerSuppressionGuard(const ScrollMarkerSuppressionGuard&) = delete;
    ScrollMarkerSuppressionGuard& operator=(const ScrollMarkerSuppressionGuard&) = delete;

private:
    Canvas& canvas_;
    ScrollAxis axis_;
};

class DocumentIndexGuard {
public:
    DocumentIndexGuard(Canvas& canvas, std::uint32_t index)
        : canvas_(canvas), previous_(canvas_push_document_index(canvas_, index)) {}
    ~DocumentIndexGuard() { canvas_restore_document_index(canvas_, std::move(previous_)); }
    DocumentIndexGuard(const DocumentIndexGuard&) = delete;
    DocumentIndexGuard& operator=(const DocumentIndexGuard&) = delete;

private:
    Canvas& canvas_;
    std::shared_ptr<const std::vector<std::uint32_t>> previous_;
};

namespace detail {
// Field access for the canvas's own translation units.
struct CanvasInternals {
    static CanvasState& state(Canvas& c) { return c.state_; }
    static std::vector<Page>& pages(Canvas& c) { return c.pages_; }
    static std::vector<CanvasCommand>& commands(Canvas& c) { return c.commands_; }
    static PageDependentForms& page_dependent_forms(Canvas& c) { return c.page_dependent_forms_; }
    static void record(Canvas& c, CanvasCommand command) { c.commands_.push_back(std::move(command)); }
    static std::vector<CanvasState>& state_stack(Canvas& c) { return c.state_stack_; }
    static std::vector<DeferredLayer>& deferred_layers(Canvas& c) { return c.deferred_layers_; }
    static Size& document_page_size(Canvas& c) { return c.document_page_size_; }
    static Size& page_size(Canvas& c) { return c.page_size_; }
    static std::uint32_t& next_mcid(Canvas& c) { return c.next_mcid_; }
    static std::uint32_t& suppress_right(Canvas& c) { return c.suppress_scrollable_right_; }
    static std::uint32_t& suppress_bottom(Canvas& c) { return c.suppress_scrollable_bottom_; }
    static std::uint32_t& suppress_top(Canvas& c) { return c.suppress_scrollable_top_; }
    static std::vector<Rect>& containing_blocks(Canvas& c) { return c.containing_blocks_; }
    static std::vector<Rect>& page_areas(Canvas& c) { return c.page_areas_; }
    static std::vector<PerspectiveEntry>& perspectives(Canvas& c) { return c.perspectives_; }
    static std::shared_ptr<std::uint32_t>& next_order_sequence(Canvas& c) { return c.next_order_sequence_; }
    static const std::shared_ptr<std::uint32_t>& next_order_sequence(const Canvas& c) { return c.next_order_sequence_; }
    static std::shared_ptr<const std::vector<std::uint32_t>>& order_path(Canvas& c) { return c.order_path_; }
    static const std::shared_ptr<const std::vector<std::uint32_t>>& order_path(const Canvas& c) { return c.order_path_; }
    static std::vector<std::uint32_t>& open_sequences(Canvas& c) { return c.open_sequences_; }
    static const std::vector<std::uint32_t>& open_sequences(const Canvas& c) { return c.open_sequences_; }
    static bool& records_structure_tags(Canvas& c) { return c.records_structure_tags_; }
    static std::uint32_t& hidden_depth(Canvas& c) { return c.hidden_depth_; }
    static bool& draws_word_spaces(Canvas& c) { return c.draws_word_spaces_; }
    static bool& paints_by_phase(Canvas& c) { return c.paints_by_phase_; }
    static bool& marks_paragraph_lines(Canvas& c) { return c.marks_paragraph_lines_; }
    static LeftOutTags& left_out(Canvas& c) { return c.left_out_; }
    static std::vector<SharedString>& meta_keys(Canvas& c) { return c.meta_keys_; }
};
}  // namespace detail

}  // namespace qm::canvas
