#pragma once
// The positioned boxes. AbsolutePositionedFlowable takes no room in its parent's flow and is
// placed against its containing block when drawn; RelativePositionedFlowable lays out as its
// content and is drawn shifted by its insets.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "css/value_types.h"
#include "layout/forwarding_flowable.h"
#include "layout/length_context.h"

namespace qm::layout {

// The four insets of a positioned box; an absent one is `auto`.
struct BoxInsets {
    std::optional<css::CssLength> left;
    std::optional<css::CssLength> top;
    std::optional<css::CssLength> right;
    std::optional<css::CssLength> bottom;
};

struct AbsolutePositionedSettings {
    BreakHints break_hints;
    BoxInsets insets;
    // Absent: auto.
    std::optional<css::CssLength> width;
    std::optional<css::CssLength> height;
    std::int32_t z_index = 0;
    LengthContext lengths;
    // position: fixed; the page is the containing block.
    bool fixed = false;
    // The element has a grid placement: its containing block is the box of the overlay that
    // holds it.
    bool grid_placed = false;
    // This copy was taken out of its parent by extract_positioned.
    bool hoisted = false;
};

class AbsolutePositionedFlowable final : public Flowable {
public:
    // pixel_variant, when given, is drawn instead of the content when the containing block's
    // top lies on the CSS pixel grid; measuring always asks the content.
    AbsolutePositionedFlowable(FlowableBox content, FlowableBox pixel_variant, AbsolutePositionedSettings settings);

    const AbsolutePositionedSettings& settings() const { return settings_; }
    const Flowable& content() const { return *content_; }
    const Flowable* pixel_variant() const { return pixel_variant_.get(); }

    // A deep copy; every modified copy is the same deep copy.
    [[nodiscard]] FlowableBox clone_box() const override;
    std::string_view type_name() const override;

    // Every draw: sized and placed against the containing block (the top of the canvas's
    // stack, or the page for a fixed box or an empty stack); x and y are the static position.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;

    bool is_out_of_flow() const override { return true; }
    bool is_positioned() const override { return true; }
    bool contains_out_of_flow() const override { return true; }
    bool uses_local_containing_block() const override { return settings_.grid_placed; }
    bool is_bottom_anchored() const override;
    bool is_fixed_position() const override { return settings_.fixed; }
    std::int32_t z_index() const override { return settings_.z_index; }
    BreakHints break_hints() const override { return settings_.break_hints; }
    std::vector<FootnoteEntry> footnotes() const override { return content_->footnotes(); }
    // Its content's: in a line, its static position puts that baseline on the line's.
    std::optional<Pt> first_baseline(Pt avail_w) const override { return content_->first_baseline(avail_w); }

    // A bottom-anchored box is taken out whole (marked hoisted, no longer fixed); any other
    // stays in place.
    PositionedExtraction extract_positioned() const override;
    // The used size in a containing block of (avail_w, avail_h), the insets ignored.
    std::optional<WrapSize> positioned_size(Pt avail_w, Pt avail_h) const override;
    // Not for a fixed box: the page is its containing block.
    std::optional<Pt> positioned_end(Pt block_w, Pt block_h, Pt static_y) const override;
    SplitResult split_positioned(Pt block_w, Pt block_h, Pt static_y, Pt fragment_h) const override;

private:
    // Where the box stands and how its content is drawn in a containing block.
    struct Placement {
        // The used border box.
        Rect box;
        // The height handed to the content's draw.
        Pt draw_h;
        // The content's own height, which may reach past the box.
        Pt content_height;
        bool stretched_vertically = false;
    };
    // `inner` (the content, its percentages fixed) placed in `block`, (x, y) the static position.
    Placement place_in(const Flowable& inner, const Rect& block, Pt x, Pt y) const;

    std::unique_ptr<AbsolutePositionedFlowable> copy_with(AbsolutePositionedSettings settings) const;

    FlowableBox content_;
    FlowableBox pixel_variant_;
    AbsolutePositionedSettings settings_;
};

struct RelativePositionedSettings {
    BreakHints break_hints;
    BoxInsets insets;
    std::int32_t z_index = 0;
    LengthContext lengths;
    // The box of an inline element around one of its inline items: it keeps the item's text
    // answers, so the item is set in the line as it would be unshifted.
    bool inline_level = false;
    // Shared by the items of an inline element that holds absolutely positioned boxes: the line
    // that sets them forms their containing block around the element's items.
    std::shared_ptr<const InlineBoxIdentity> inline_box = nullptr;
    // Its items are drawn in bands of its own, which hold its padding box.
    bool own_bands = false;
};

// The (dx, dy) shift: left (or minus right) against the width, top (or minus bottom) against
// the height, each base floored at 0; left and top win when both insets of an axis are set.
[[nodiscard]] std::pair<Pt, Pt> resolve_relative_offset(const RelativePositionedSettings& settings, Pt width,
                                                        Pt height);

class RelativePositionedFlowable final : public ForwardingFlowable {
public:
    RelativePositionedFlowable(FlowableBox content, RelativePositionedSettings settings);

    const RelativePositionedSettings& settings() const { return settings_; }
    std::string_view type_name() const override;

    // The draws shift the position by the offset against the size they are given; the draw with
    // a percentage base takes a horizontal percentage of that base.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    void draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const override;
    void draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                   bool stretch_height) const override;
    void draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    // The drawn box shifted by the offset against the available size.
    Rect draw_origin(Pt x, Pt y, Pt avail_w, Pt avail_h, Pt size_w, Pt size_h) const override;
    // The innermost element's, shifted by this offset too; this element's when none is inside.
    std::optional<RelativeInlineBox> relative_inline_box(Pt percent_base, Pt height) const override;

    bool is_positioned() const override { return true; }
    bool has_percentage_height() const override { return true; }
    std::int32_t z_index() const override { return settings_.z_index; }
    BreakHints break_hints() const override { return settings_.break_hints; }

private:
    FlowableBox rewrap(FlowableBox content) const override;
    canvas::Point shifted(Pt x, Pt y, Pt w, Pt h) const;

    RelativePositionedSettings settings_;
};

// The clips a drawn child is filed with: an absolutely positioned box is clipped from its
// containing block's layer out, not by the boxes between (CSS 2.1 §11.1.1); any other child by
// every layer.
[[nodiscard]] canvas::ClipScope filed_clip_scope(const Flowable& child);

}  // namespace qm::layout
