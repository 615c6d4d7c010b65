#pragma once
// ListItemFlowable: one list item, a marker box beside a body box. The marker hangs before the
// item's start (outside) or takes room at the start of its width (inside), the start being the
// right side of a right-to-left item; the two first baselines are
// aligned, or a marker without a shared baseline is centred in the item's line height. The item
// records nothing itself: the marker carries the "Lbl" role and the body "LBody".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/lazy_shared.h"
#include "base/recent_values.h"
#include "layout/flowable.h"
#include "text/guarded_cache.h"

namespace qm::layout {

class ListItemFlowable final : public Flowable {
public:
    // What the item needs to know of its children at one width and height allowance.
    struct Measure {
        Pt marker_width;
        Pt marker_height;
        Pt body_width;
        Pt body_height;
        // The tallest of the marker, the line height and the body.
        Pt content_height;
        std::optional<Pt> marker_baseline;
        std::optional<Pt> body_baseline;
        // With both baselines: where they meet, the height the aligned boxes need, and whether
        // that height exceeds the content height.
        Pt shared_baseline;
        Pt aligned_height;
        bool overflows = false;
    };
    // Downward shifts of the marker and the body below the item's top when drawn.
    struct Offsets {
        Pt marker;
        Pt body;
    };

    // `marker` and `body` must not be null.
    ListItemFlowable(std::optional<Pt> line_height, BreakHints break_hints, FlowableBox marker, FlowableBox body,
                     Pt marker_gap, bool marker_inside, bool right_to_left = false);

    const std::optional<Pt>& line_height() const { return line_height_; }
    const Flowable& marker() const { return *marker_; }
    const Flowable& body() const { return *body_; }
    Pt marker_gap() const { return marker_gap_; }
    bool marker_inside() const { return marker_inside_; }

    // Kept for the last few sizes asked: a list item's baseline is asked of its body, whose own
    // items ask their bodies again, so without the memo nested lists cost time exponential in
    // their depth.
    Measure measure(Pt avail_w, Pt height_allowance) const;
    Offsets offsets(const Measure& m) const;

    [[nodiscard]] FlowableBox clone_box() const override;
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    // The body is cut like any block; the marker stays with the first part.
    SplitResult split(Pt avail_w, Pt avail_h) const override;
    // At a page's top the body gives way as any block does, so that none of it is lost.
    SplitResult split_overflowing_first(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    // The marker's footnotes, then the body's.
    std::vector<FootnoteEntry> footnotes() const override;
    // The body's lines go around the floats of the formatting context, as those of any block.
    BesideFloats beside_outer_floats(const std::vector<FloatBox>& floats, Pt avail_w) const override;
    // The body's, where it is drawn.
    std::vector<FloatBox> placed_floats(Pt avail_w, Pt avail_h) const override;
    // The body's, from where the body stands.
    std::optional<Pt> overflow_end(Pt avail_w, Pt avail_h) const override;
    // The body's top margins where the body stands at the item's top, its bottom ones where it
    // ends the item: there they adjoin the item's parent as a block's child margins do.
    std::optional<VerticalMargins> vertical_margins(Pt avail_w) const override;
    // An outside marker hangs beside the item and adds nothing to its widths; an inside one
    // stands before the body with its gap.
    std::optional<Pt> natural_width() const override;
    std::optional<Pt> min_content_width(Pt avail_w) const override;
    std::optional<Pt> max_content_width(Pt avail_w) const override;
    std::optional<Pt> first_baseline(Pt avail_w) const override;
    std::optional<Pt> last_baseline(Pt avail_w) const override { return first_baseline(avail_w); }
    std::optional<Pt> inline_baseline(Pt avail_w) const override { return first_baseline(avail_w); }
    BreakHints break_hints() const override { return break_hints_; }
    std::string_view type_name() const override;
    void drop_own_layouts(std::vector<const Flowable*>& children) const override;

private:
    // Raw avail_w and height_allowance.
    using MeasureKey = std::pair<std::int64_t, std::int64_t>;
    static constexpr std::size_t kKeptMeasures = 4;
    using MeasureCache = text::GuardedCache<RecentValues<MeasureKey, Measure, kKeptMeasures>>;

    Measure measure_uncached(Pt avail_w, Pt height_allowance) const;
    // A body's intrinsic width with an inside marker and its gap before it.
    std::optional<Pt> with_inside_marker(std::optional<Pt> body_width, Pt avail_w) const;
    // Where the body's box stands in the item's.
    Pt body_x(const Measure& m) const;
    // The body cut by `cut` below the marker's offset, the marker staying with the first part.
    SplitResult split_body(Pt avail_w, Pt avail_h, SplitResult (Flowable::*cut)(Pt, Pt) const) const;

    std::optional<Pt> line_height_;
    BreakHints break_hints_;
    FlowableBox marker_;
    FlowableBox body_;
    Pt marker_gap_;
    bool marker_inside_ = false;
    bool right_to_left_ = false;
    LazyShared<MeasureCache> measures_;
};

}  // namespace qm::layout
