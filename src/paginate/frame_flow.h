#pragma once
// One flowable and one frame: placed whole, split with its first part placed, or handed back to
// move on. Whatever is placed is drawn, with the footnotes that travel with it in the footnote
// area at the bottom of the frame: recorded into the page's drawing, which owns what it draws,
// or at once on a canvas. Lengths are compared exactly on the milli-point grid.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "layout/flowable.h"
#include "paginate/page_drawing.h"

namespace qm::paginate {

using canvas::Canvas;
using canvas::Pt;
using canvas::Rect;
using layout::Flowable;
using layout::FlowableBox;
using layout::FootnoteEntry;

// The layout state of one frame. The rectangle never changes; the frame is empty while
// cursor_y is 0 or less; the remaining height is height - cursor_y - footnote_height.
// The footnotes placed with one flowable, and the height of their area.
struct FootnoteGroup {
    std::vector<FootnoteEntry> entries;
    Pt height;
};

struct FrameCursor {
    // Footnotes due in this frame that did not fit; the caller takes them out.
    std::vector<FootnoteEntry> deferred_footnotes;
    // The footnote areas of the frame in call order, drawn once the frame is done.
    std::vector<FootnoteGroup> footnote_groups;
    Pt x;
    Pt y;
    Pt width;
    Pt height;
    Pt cursor_y;
    Pt footnote_height;

    [[nodiscard]] static FrameCursor for_frame(const Rect& frame);
    [[nodiscard]] Rect frame() const { return Rect{x, y, width, height}; }
};

enum class PlacementResult : std::uint8_t { Placed = 0, Split = 1, Overflow = 2 };

// "placed", "split", "overflow".
[[nodiscard]] std::string_view placement_result_name(PlacementResult result);

// The reason words of the decisions.
inline constexpr std::string_view kReasonNoRemainingHeight = "no_remaining_height";
inline constexpr std::string_view kReasonMonolithicReplacedMove = "monolithic_replaced_move";
inline constexpr std::string_view kReasonAvoidPageMove = "avoid_page_move";
inline constexpr std::string_view kReasonFitsInRemainingHeight = "fits_in_remaining_height";
inline constexpr std::string_view kReasonSplitToFit = "split_to_fit";
inline constexpr std::string_view kReasonUnsplittableOverflow = "unsplittable_overflow";
inline constexpr std::string_view kReasonForcedFullFrame = "forced_unsplittable_full_frame";

struct PlacementRecord {
    // Where the drawn part went; absent for an overflow.
    std::optional<Rect> placed;
    std::optional<std::string_view> reason;
    Pt avail_w;
    // The remaining height, clamped at 0.
    Pt avail_h;
    Pt frame_x;
    Pt frame_y;
    Pt frame_w;
    Pt frame_h;
    Pt cursor_y_before;
    // The whole flowable's size at (frame width, avail_h); 0 x 0 when it was not asked.
    Pt wrapped_w;
    Pt wrapped_h;
    PlacementResult result = PlacementResult::Placed;
};

struct PlacementOutcome {
    PlacementResult result = PlacementResult::Placed;
    // Split: the remainder to place next. Overflow: the flowable itself, handed back.
    FlowableBox flowable;
    PlacementRecord record;
    // The whole flowable's height at (frame width, avail_h), down to the end of the floats that
    // hang out of it when they are cut, which a remainder must come below; the record keeps
    // the drawn part's height where the part is forced into the frame.
    Pt whole_height;
    // Split: the heights of the floats the whole places, summed; a remainder keeping less of
    // them went on however tall it stands.
    Pt whole_floats_height;
    // Split: the cut is a break that a rule forced.
    bool forced_break = false;
};

// Places `flowable` in the frame. A flowable that cannot split and does not fit an empty frame
// is forced into it: drawn with the rest of the frame, which it fills; its footnotes are then
// all deferred to the cursor, since the frame has no room left for them.
[[nodiscard]] PlacementOutcome place_in_frame(FrameCursor& cursor, FlowableBox flowable,
                                              PageDrawing& page);
[[nodiscard]] PlacementOutcome place_in_frame(FrameCursor& cursor, FlowableBox flowable,
                                              Canvas& canvas);


// The marker that names the page area a flowable is drawn in: "x,y,w,h" in milli-points.
inline constexpr std::string_view kMetaHtmlPageArea = "__qm_html_page_area";

// Draws one flowable at the frame's left edge and y, inside the frame's page area.
void draw_in_page_area(FlowableBox flowable, const FrameCursor& cursor, PageDrawing& page, Pt y,
                       Pt avail_w, Pt avail_h);

// Reserves room at the bottom of the frame for the footnotes placed with one flowable: the
// cursor's footnote height grows by `area_height`.
void add_footnote_area(std::vector<FootnoteEntry> entries, FrameCursor& cursor, Pt area_height);

// Draws the frame's footnote areas at its bottom, the earliest at the top so that the notes
// read in call order, each clipped to its area; the cursor keeps no areas after it.
void draw_frame_footnotes(FrameCursor& cursor, PageDrawing& page);
void draw_frame_footnotes(FrameCursor& cursor, Canvas& canvas);

}  // namespace qm::paginate
