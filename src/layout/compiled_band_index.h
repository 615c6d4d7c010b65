#pragma once
// Indexes of a drawing that is compiled once and shown a band per page
// (compiled_fragment_surface.h), built once with the drawing: the pieces of it a band may pass
// over without reading them, and where a cut falls between its text lines. Without them every
// page read the whole drawing, and showing the content cost its length times its pages.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/extreme_tree.h"
#include "canvas/display_list.h"

namespace qm::layout {

using canvas::Pt;

// The em box of one text command of a compiled drawing (or the box of an image): its index, its
// top and its baseline (the image's bottom).
struct CompiledTextSpan {
    std::size_t command = 0;
    Pt top;
    Pt baseline;
};

// Where the lines of a window begin: at or below `top` and, after a cut that parted the lines of
// cells side by side, below `shown_before`: the lines reaching no further down were shown by the
// fragment before and count for neither side of a cut.
struct WindowStart {
    WindowStart(Pt window_top, std::optional<Pt> lines_shown_before = std::nullopt)  // NOLINT: implicit by design
        : top(window_top), shown_before(lines_shown_before) {}
    Pt top;
    std::optional<Pt> shown_before;
    // Whether a line reaching down to `foot` was shown before.
    bool shown_earlier(Pt foot) const { return shown_before && foot <= *shown_before; }
};

// The commands [first, last] of a compiled drawing that paint one path or rectangle, and the top
// and the bottom of its outline, before a stroke widens it.
struct CompiledPaintRun {
    std::size_t first = 0;
    std::size_t last = 0;
    Pt top;
    Pt bottom;
};

// Commands that change only the graphics state, which a restore of the state undoes.
[[nodiscard]] bool only_sets_state(canvas::CommandKind kind);

// The middle of a line's em box (of an image's box), which decides the band it stands in.
[[nodiscard]] Pt span_middle(const CompiledTextSpan& span);
// How far down a line reaches for a cut: a quarter of its em box under its baseline, among its
// descenders.
[[nodiscard]] Pt span_descent_bottom(const CompiledTextSpan& span);

// A band of a compiled drawing on the content's y axis, whether other bands lie above and below
// it, and what it does with the tags of elements other bands show.
struct BandSpan {
    enum class Tags : std::uint8_t {
        Ignored,  // it keeps no tags at all
        Dropped,  // it drops the tags of elements inside marked content whose text all lies elsewhere
        Kept,     // it keeps every tag
    };
    Pt from;
    Pt to;
    bool above = false;
    bool below = false;
    Tags tags = Tags::Ignored;
};

// The pieces of a drawing a band keeps nothing of. A piece balanced in saved states, structure
// tags and marked scopes, whose state changes all stand in its own saved states, whose markers
// stand in its own scopes holding text, and which draws only text lines and paths or rectangles
// under translations, keeps nothing in a band where all of these lie in other bands: it reads
// there as one of its lines (the elements and the scopes around it see text elsewhere), or as
// nothing when it draws no text. Runs of such sibling pieces are passed over together where the
// siblings are drawn in order down the content; where that order stops, a band reads the
// siblings one by one, and within each the pieces it holds.
class BandSkipIndex {
public:
    BandSkipIndex() = default;
    BandSkipIndex(const std::vector<canvas::CanvasCommand>& commands, const std::vector<CompiledTextSpan>& lines,
                  const std::vector<CompiledTextSpan>& images, const std::vector<CompiledPaintRun>& paints,
                  Pt paint_reach);

    // The positions (ascending) of the commands a band reads: with the pieces it keeps nothing of
    // each read as one of its lines or left out, it keeps what it would keep reading them all.
    [[nodiscard]] std::vector<std::size_t> commands_to_read(const BandSpan& band) const;

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    // One child of a nested piece: a piece nested in it, a single opening or closing command, or
    // a run of commands between them.
    struct Child {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        // Its first text line's command, kNone for none.
        std::uint32_t first_line = kNone;
        // Its own children's index when it is long enough to be read by parts, kNone otherwise.
        std::uint32_t parts = kNone;
        // How far down its content reaches (the middle of a line, the bottom of a paint with its
        // reach), over it and every child before it.
        Pt bottom_so_far;
        // The top of its content (the middle of a line, the top of a paint less its reach), over it
        // and every child after it.
        Pt line_top_after;
        Pt paint_top_after;
        // The last child at or before it that draws text, kNone for none.
        std::uint32_t last_with_line = kNone;
        // For each way of treating tags, the first child at or after it that a band keeps something
        // of wherever its content lies.
        std::uint32_t next_kept[3] = {};
    };
    struct Summary;
    struct Builder;

    // The children of each piece read by parts; the whole drawing's come first.
    std::vector<std::vector<Child>> parts_;
};

// Where a cut of a drawing passes through the em boxes of its lines (or the boxes of its
// images), with the boxes sorted by their tops.
class BoxCutIndex {
public:
    BoxCutIndex() = default;
    explicit BoxCutIndex(const std::vector<CompiledTextSpan>& boxes);

    // The highest top of the boxes `cut` passes through, or `cut`.
    [[nodiscard]] Pt cut_above_crossed_boxes(Pt cut) const;

protected:
    using HighestPts = ExtremeTree<Pt, std::greater<>>;

    // The boxes in the order of their tops (stable), their positions among `boxes`.
    [[nodiscard]] static std::vector<std::size_t> by_top(const std::vector<CompiledTextSpan>& boxes);
    BoxCutIndex(const std::vector<CompiledTextSpan>& boxes, const std::vector<std::size_t>& order);

    // How many boxes start above `y`: the boxes before that position in the order of their tops.
    std::size_t starting_above(Pt y) const;
    // The first box (in the order of their tops) before `end` whose value in `tree` lies below
    // `y`; `end` for none.
    static std::size_t first_reaching_below(const HighestPts& tree, std::size_t end, Pt y);
    // The highest top of the boxes starting above `cut` whose value in `bottoms` lies below it, or `cut`.
    Pt top_of_first_crossed(const HighestPts& bottoms, Pt cut) const;

    std::vector<Pt> tops_;
    // Their baselines (an image's bottom).
    HighestPts baselines_;
};

// Where a cut of a drawing falls between its text lines, with its lines sorted by their tops.
class LineCutIndex : public BoxCutIndex {
public:
    LineCutIndex() = default;
    explicit LineCutIndex(const std::vector<CompiledTextSpan>& lines);
    // With how far down each line reaches given (the foot of the whole line a span is set in).
    LineCutIndex(const std::vector<CompiledTextSpan>& lines, const std::vector<Pt>& feet);

    // A cut inside a line's em box, or just under its baseline among its descenders, moves up to
    // the top of that line, so the line is shown whole on the next fragment rather than halved by
    // both windows: the highest such top of the lines `cut` passes through, or `cut` itself.
    [[nodiscard]] Pt cut_above_crossed_lines(Pt cut) const;
    // The highest cut at or above `cut`, the top of a line, that passes through no line's em box:
    // lines side by side on other grids (cells of one row) may be crossed by it, and their em boxes
    // alone decide, so lines of one column never push each other up.
    [[nodiscard]] Pt cut_clear_of_em_boxes(Pt cut) const;
    // The highest cut at or above `cut` that passes through no line.
    [[nodiscard]] Pt cut_between_lines(Pt cut) const;
    // Whether a whole line's em box lies between `from` and `to`.
    [[nodiscard]] bool holds_line(const WindowStart& from, Pt to) const;
    // Whether a whole line, down to the foot of its descenders, lies between `from` and `to`.
    [[nodiscard]] bool holds_line_with_descent(const WindowStart& from, Pt to) const;

private:
    using LowestPts = ExtremeTree<Pt, std::less<>>;

    LineCutIndex(const std::vector<CompiledTextSpan>& lines, const std::vector<Pt>& feet,
                 const std::vector<std::size_t>& order);

    // Whether a line of the window from `from` reaches, by its value in `tree`, no further than `to`.
    bool holds(const LowestPts& tree, const WindowStart& from, Pt to) const;

    // Over the lines sorted by their tops: how far down they reach, and their baselines and feet
    // again for the topmost of a stretch.
    std::vector<Pt> feet_;
    HighestPts descenders_;
    LowestPts lowest_baselines_;
    LowestPts lowest_descenders_;
};

}  // namespace qm::layout
