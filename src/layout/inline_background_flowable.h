#pragma once
// InlineBackgroundFlowable: the background colour, padding and borders of an inline element
// around one line fragment of it. It draws one horizontal band of a fixed height, centred on the
// fragment and as wide as it, before drawing the fragment itself; a background over several
// lines is painted as one band per fragment. Padding and borders stand around the band: the top
// and bottom ones on every fragment, those of the start side only on the fragment where the
// element starts and those of the end side where it ends (box-decoration-break: slice; with
// clone, a line break inside the fragment gives each line both), and only those take room on the
// line, with the left and right margins outside them. Rounded corners and shadows follow the
// sides a fragment holds: an open side has square corners and its shadow runs on past it.

#include <array>
#include <optional>
#include <vector>

#include "canvas/paint_values.h"
#include "css/image_types.h"
#include "css/value_length.h"
#include "layout/forwarding_flowable.h"
#include "paint/border_style.h"
#include "paint/box_geometry.h"

namespace qm::layout {

// The padding (top, right, bottom, left) and horizontal margins of an inline element as
// declared, for those that are percentages of the containing block's width.
struct InlineBoxPercentages {
    std::array<css::CssLength, 4> padding;
    css::CssLength margin_left;
    css::CssLength margin_right;
    Pt font_size;
    Pt root_font_size;
};

// The horizontal margins, borders and padding of an inline element.
struct InlineBoxEdges {
    Pt margin_left;
    Pt margin_right;
    paint::EdgeInsets border;
    paint::BorderColors border_colors{};
    paint::BorderStyles border_styles{};
    paint::EdgeInsets padding;
    // Set while the margins and padding hold percentages not yet resolved (counted as 0).
    std::optional<InlineBoxPercentages> percentages;

    // The edges with the percentages resolved against `base`.
    [[nodiscard]] InlineBoxEdges resolved_at(Pt base) const;
};

struct InlineBackgroundSettings {
    BreakHints break_hints;
    canvas::Color color;
    // Fill the padding box with `color`; without, only the edges are drawn.
    bool paints_background = true;
    InlineBoxEdges edges;
    // The fragment holds the element's start or end: its left or right edges, the other way
    // round in right-to-left text.
    bool starts = true;
    bool ends = true;
    bool rtl = false;
    // Each line of a fragment broken over lines holds both sides (box-decoration-break: clone).
    bool clone = false;
    // Corner radii, horizontal then vertical as the style gives them, resolved against each
    // fragment's border box, and the shadows, outer and inset.
    std::array<css::CssLength, 8> radii{};
    std::vector<css::CssShadow> shadows;
    Pt font_size;
    Pt root_font_size;
    // The band's height (the font's content area); a negative one draws as 0. It is centred in
    // the fragment, as the content area is in its inline box.
    Pt band_height;
    // Put the band's top on the CSS pixel grid (its height rounded up to whole pixels).
    bool snap_to_css_pixels = false;
};

class InlineBackgroundFlowable final : public ForwardingFlowable {
public:
    InlineBackgroundFlowable(FlowableBox inner, InlineBackgroundSettings settings);

    const InlineBackgroundSettings& settings() const { return settings_; }
    std::string_view type_name() const override;
    BreakHints break_hints() const override { return settings_.break_hints; }

    // The fragment's size with the left and right edges it holds.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    std::optional<Pt> natural_width() const override;
    std::optional<Pt> min_content_width(Pt avail_w) const override;
    std::optional<Pt> max_content_width(Pt avail_w) const override;
    // The fragment's lines: the first keeps the element's start, the last its end.
    [[nodiscard]] std::vector<FlowableBox> text_line_pieces(std::optional<Pt> first_width, Pt width) const override;
    [[nodiscard]] FlowableBox text_continuation(std::optional<Pt> first_width, Pt width, std::size_t index) const override;
    // None: the element's edges stand around its text whole.
    [[nodiscard]] FlowableBox with_text_range(std::size_t start, std::size_t end) const override;
    // The copy with the element's percentage margins and padding resolved against `base`.
    [[nodiscard]] FlowableBox with_percentages_at(Pt base) const override;
    // The fragment's spaces; a collapsed one is no space where it holds the element's edges.
    [[nodiscard]] JustifiableSpaces justifiable_spaces() const override;

    // The band, then the fragment with the position and size this draw was given (moved right
    // past the left edges it holds). The fill colour stays set afterwards.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    // The padding box of the fragment that draw (x, y, w, h) draws.
    [[nodiscard]] Rect padding_box(Pt x, Pt y, Pt w, Pt h) const;

private:
    struct FragmentBoxes {
        paint::EdgeInsets border;
        Rect border_box;
        Rect padding_box;
    };
    FragmentBoxes fragment_boxes(Pt x, Pt y, Pt w, Pt h) const;
    FlowableBox rewrap(FlowableBox inner) const override;
    FlowableBox with_ends(FlowableBox inner, bool starts, bool ends) const;
    // The fragment holds the element's left (right) edges.
    bool holds_left() const;
    bool holds_right() const;
    // The left (right) margin this fragment holds.
    Pt left_margin() const;
    Pt right_margin() const;
    // The room the left (right) margin, border and padding take on a line holding that side,
    // and on this fragment's line.
    Pt left_edges() const;
    Pt right_edges() const;
    Pt left_extra() const;
    Pt right_extra() const;
    // A content width with the left and right edges this fragment holds.
    Pt with_side_edges(Pt width) const;
    // The width left for the content of a first line `first_width` wide, and of the later lines.
    std::optional<Pt> content_first_width(std::optional<Pt> first_width, Pt width) const;
    Pt content_width(Pt width) const;
    // Where the last of the `pieces` the text broke into has no room for the end side's edges
    // on its line: that line, the text from it on (none where that is the whole text), the rooms
    // it breaks at instead (its first line's, then the others') and its pieces there.
    struct EndLine {
        std::size_t line;
        FlowableBox rest;
        Pt first_room;
        Pt room;
        std::vector<FlowableBox> rest_pieces;
    };
    std::optional<EndLine> end_line_broken_again(const std::vector<FlowableBox>& pieces, std::optional<Pt> first_width,
                                                 Pt width) const;
    // The piece on line `index` of `count` lines of this fragment, with the sides it holds.
    FlowableBox line_piece(FlowableBox piece, std::size_t index, bool last) const;
    // The corner radii at this fragment's border box: the corners of its open sides square.
    css::CornerRadii fragment_radii(const Rect& border_box) const;
    void draw_shadows(Canvas& canvas, const Rect& border_box, const css::CornerRadii& radii, bool inset) const;

    InlineBackgroundSettings settings_;
};

// The band rectangle for a fragment at (x, y) measured `fragment`.
[[nodiscard]] Rect inline_background_band(const InlineBackgroundSettings& settings, Pt x, Pt y, WrapSize fragment);

}  // namespace qm::layout
