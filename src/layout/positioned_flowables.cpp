#include "layout/positioned_flowables.h"

#include <memory>
#include <optional>
#include <utility>

#include "base/panic.h"
#include "canvas/canvas.h"
#include "layout/flowable_kinds.h"
#include "layout/inline_background_flowable.h"
#include "layout/length_kinds.h"

namespace qm::layout {

namespace {

using canvas::kCssPixelMilli;
using canvas::pt_add;
using canvas::pt_max;
using canvas::pt_min;
using canvas::pt_sub;

Pt floor_zero(Pt value) { return pt_max(value, Pt{}); }

// A min-content, max-content or fit-content width, which the content answers itself.
bool is_intrinsic_width(const std::optional<css::CssLength>& width) { return width && is_intrinsic_keyword(*width); }

std::optional<Pt> resolve_optional(const std::optional<css::CssLength>& length, const LengthContext& lengths,
                                   Pt base) {
    if (!length) return std::nullopt;
    return lengths.resolve(*length, base);
}

// The containing block of a positioned box being drawn, its size floored at 0. A fixed box, and
// an absolute one that no positioned ancestor holds, stands in the page area, which is the initial
// containing block of paged media (CSS 2.1 §10.1); the page box serves when no page area is known.
Rect containing_block(const Canvas& canvas, bool fixed) {
    std::optional<Rect> block = fixed ? std::nullopt : canvas::canvas_top_containing_block(canvas);
    if (!block) block = canvas::canvas_top_page_area(canvas);
    if (!block) block = Rect{Pt{}, Pt{}, canvas.page_size().width, canvas.page_size().height};
    block->width = floor_zero(block->width);
    block->height = floor_zero(block->height);
    return *block;
}

bool on_css_pixel_grid(Pt value) {
    const std::int64_t remainder = canvas::pt_to_milli(value) % kCssPixelMilli;
    return remainder == 0;
}

// Half of a length, rounded up, in whole milli-points.
Pt half_up(Pt value) { return canvas::pt_from_milli((i128{canvas::pt_to_milli(value)} + 1) / 2); }

// How far the box moves from its start inset when both insets and its size are set: the free
// room goes to its auto margins (CSS 2.1 §10.3.7, §10.6.4), half to each when both are auto, all
// of it to the start one alone. With floor_shared, negative room shared by two auto margins
// leaves the start one 0.
Pt auto_margin_shift(bool start_auto, bool end_auto, Pt free, bool floor_shared) {
    if (!start_auto) return Pt{};
    if (!end_auto) return free;
    return canvas::pt_half_milli(floor_shared ? floor_zero(free) : free);
}

// The content with its percentages of the containing block's width fixed at that width: wrapped
// and drawn at the box's used width, it would take them of that width a second time.
class FixedContent {
public:
    FixedContent(const Flowable& content, Pt block_w)
        : fixed_(content.with_percentages_at(block_w)), content_(fixed_ ? *fixed_ : content) {}
    const Flowable& get() const { return content_; }

private:
    FlowableBox fixed_;
    const Flowable& content_;
};

constexpr QuestionSet kRelativeForwards = QuestionSet::of({
    Question::Wrap,
    Question::Split,
    Question::SplitOverflowingFirst,
    Question::Footnotes,
    Question::Margins,
    Question::HorizontalExtras,
    Question::OuterWidth,
    Question::OuterHeight,
    Question::WrapStretched,
    Question::WrapStretchedWithBasis,
    Question::NaturalWidth,
    Question::MinContentWidth,
    Question::MaxContentWidth,
    Question::OuterMinWidth,
    Question::OuterMaxWidth,
    Question::OuterMinHeight,
    Question::OuterMaxHeight,
    Question::FirstBaseline,
    Question::LastBaseline,
    Question::TrailingLetterSpacing,
    Question::VerticalMargins,
    Question::IsOutOfFlow,
    Question::ContainsOutOfFlow,
    Question::ContainsReplaced,
    Question::IsReplaced,
    Question::IsAtomic,
    Question::OverflowsFixedHeight,
    Question::OverflowEnd,
    Question::WidestUnbreakableWidth,
    Question::PositionedSize,
    Question::PixelSnappedCopyA,
    Question::PixelSnappedCopyB,
});

constexpr QuestionSet kRelativeInlineForwards = kRelativeForwards.with({
    Question::IsLeader,
    Question::DrawLeader,
    Question::IsCollapsibleSpace,
    Question::CollapsedSpace,
    Question::TextLinePieces,
    Question::HasMultipleLines,
    Question::InlineBaseline,
    Question::XHeight,
    Question::FontVerticalMetrics,
    Question::ForcedLineBreakHeight,
    Question::DrawLineEndSpace,
    Question::SingleLineHeight,
    Question::JustifiableSpaces,
    Question::BidiText,
});

}  // namespace

// ---- AbsolutePositionedFlowable -----------------------------------------------------------

AbsolutePositionedFlowable::AbsolutePositionedFlowable(FlowableBox content, FlowableBox pixel_variant,
                                                       AbsolutePositionedSettings settings)
    : content_(std::move(content)), pixel_variant_(std::move(pixel_variant)), settings_(std::move(settings)) {
    QM_VERIFY(content_ != nullptr);
}

std::unique_ptr<AbsolutePositionedFlowable> AbsolutePositionedFlowable::copy_with(
    AbsolutePositionedSettings settings) const {
    return std::make_unique<AbsolutePositionedFlowable>(content_->clone_box(),
                                                        pixel_variant_ ? pixel_variant_->clone_box() : nullptr,
                                                        std::move(settings));
}

FlowableBox AbsolutePositionedFlowable::clone_box() const { return copy_with(settings_); }

std::string_view AbsolutePositionedFlowable::type_name() const {
    return flowable_type_name(FlowableKind::AbsolutePositioned);
}

bool AbsolutePositionedFlowable::is_bottom_anchored() const {
    return !settings_.fixed && !settings_.insets.top && settings_.insets.bottom;
}

PositionedExtraction AbsolutePositionedFlowable::extract_positioned() const {
    if (!is_bottom_anchored()) return PositionedExtraction{clone_box(), {}};
    AbsolutePositionedSettings hoisted = settings_;
    hoisted.fixed = false;
    hoisted.hoisted = true;
    PositionedExtraction extraction;
    extraction.extracted.push_back(copy_with(std::move(hoisted)));
    return extraction;
}

std::optional<WrapSize> AbsolutePositionedFlowable::positioned_size(Pt avail_w, Pt avail_h) const {
    const LengthContext& lengths = settings_.lengths;
    const FixedContent fixed(*content_, avail_w);
    const Flowable& inner = fixed.get();
    // As place_in sizes it: only a width shrunk to the content stops at the available width, a set
    // or intrinsic one may overflow it.
    Pt w;
    if (is_intrinsic_width(settings_.width)) {
        w = inner.wrap(avail_w, avail_h).width;
    } else if (settings_.width) {
        w = floor_zero(lengths.resolve(*settings_.width, avail_w));
    } else {
        const std::optional<Pt> natural = inner.natural_width();
        w = floor_zero(pt_min(natural ? *natural : inner.wrap(avail_w, avail_h).width, avail_w));
    }
    const Pt h = settings_.height ? floor_zero(lengths.resolve(*settings_.height, avail_h))
                                  : floor_zero(inner.wrap(w, avail_h).height);
    return WrapSize{w, h};
}

AbsolutePositionedFlowable::Placement AbsolutePositionedFlowable::place_in(const Flowable& inner, const Rect& block, Pt x,
                                                                      Pt y) const {
    const LengthContext& lengths = settings_.lengths;
    const BoxInsets& insets = settings_.insets;
    const std::optional<Pt> left = resolve_optional(insets.left, lengths, block.width);
    const std::optional<Pt> right = resolve_optional(insets.right, lengths, block.width);
    const std::optional<Pt> top = resolve_optional(insets.top, lengths, block.height);
    const std::optional<Pt> bottom = resolve_optional(insets.bottom, lengths, block.height);
    const bool intrinsic_width = is_intrinsic_width(settings_.width);
    std::optional<Pt> width = intrinsic_width ? std::nullopt : resolve_optional(settings_.width, lengths, block.width);
    std::optional<Pt> height = resolve_optional(settings_.height, lengths, block.height);
    if (width) width = floor_zero(*width);
    if (height) height = floor_zero(*height);

    // Horizontal size: a set width, the content's answer to an intrinsic width against the room
    // the insets leave (it may be wider than that room), the room between two set insets, or the
    // content's own width within the room beside one inset.
    Pt w;
    Pt wrap_w;
    bool shrink_to_content = false;
    if (width) {
        w = wrap_w = *width;
    } else if (intrinsic_width) {
        wrap_w = floor_zero(pt_sub(pt_sub(block.width, left.value_or(Pt{})), right.value_or(Pt{})));
    } else if (left && right) {
        w = wrap_w = floor_zero(pt_sub(pt_sub(block.width, *left), *right));
    } else {
        const Pt room = floor_zero(pt_sub(block.width, left ? *left : right ? *right : Pt{}));
        const std::optional<Pt> natural = inner.natural_width();
        wrap_w = natural ? pt_min(*natural, room) : room;
        shrink_to_content = true;
    }

    Pt room_h = block.height;
    if (top) room_h = pt_sub(room_h, *top);
    if (bottom) room_h = pt_sub(room_h, *bottom);
    room_h = floor_zero(room_h);
    // Content whose own heights are percentages resolves them against the containing block,
    // as this box does; handed its used height instead, it would take the percentage twice.
    const bool percent_content = inner.has_percentage_height();
    const Pt wrap_h = percent_content ? block.height : height ? *height : room_h;

    const WrapSize wrapped = inner.wrap(wrap_w, wrap_h);
    // The content draws its border box inside its own margins, so the insets hold its margin
    // box: the box's width unless a width is set, which leaves out margins, borders and
    // paddings. Auto margins count 0 in it.
    const MarginSet margins = inner.margins(wrap_w).value_or(MarginSet{});
    const Pt margin_box_w =
        pt_add(pt_add(margins.left.value_or(Pt{}), wrapped.width), margins.right.value_or(Pt{}));
    if (shrink_to_content) w = pt_min(margin_box_w, wrap_w);
    if (intrinsic_width) w = margin_box_w;
    const Pt outer_w = width ? margin_box_w : w;
    const bool stretched_vertically = !height && top && bottom;
    Placement placed;
    placed.content_height = wrapped.height;
    placed.stretched_vertically = stretched_vertically;
    Pt h;
    if (height) {
        h = *height;
    } else if (stretched_vertically) {
        h = room_h;
    } else {
        h = pt_min(wrapped.height, room_h);
    }

    // A hoisted box hanging from the bottom moves down by half its single line.
    Pt shift;
    if (!height && settings_.hoisted) {
        if (const std::optional<Pt> line = inner.single_line_height(w)) {
            shift = half_up(floor_zero(pt_min(*line, h)));
        }
    }

    // Answered heights hold the margins already; a set height is the content's alone.
    const Pt outer_h = height ? wrapped.height : h;

    Pt drawn_x = x;
    if (left) {
        drawn_x = pt_add(block.x, *left);
        if ((width || intrinsic_width) && right)
            drawn_x = pt_add(drawn_x, auto_margin_shift(!margins.left, !margins.right,
                                                        pt_sub(pt_sub(pt_sub(block.width, *left), *right), outer_w),
                                                        true));
    } else if (right) {
        drawn_x = pt_sub(pt_sub(pt_add(block.x, block.width), *right), outer_w);
    }
    Pt drawn_y = y;
    if (top) {
        drawn_y = pt_add(block.y, *top);
        if (height && bottom)
            drawn_y = pt_add(drawn_y, auto_margin_shift(!margins.top, !margins.bottom, pt_sub(room_h, outer_h), false));
    } else if (bottom) {
        drawn_y = pt_add(pt_sub(pt_sub(pt_add(block.y, block.height), *bottom), outer_h), shift);
    }
    placed.box = Rect{drawn_x, drawn_y, w, h};
    placed.draw_h = percent_content ? wrap_h : h;
    return placed;
}

void AbsolutePositionedFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt, Pt) const {
    const Rect block = containing_block(canvas, settings_.fixed);
    const FixedContent content(*content_, block.width);
    const Placement placed = place_in(content.get(), block, x, y);
    std::optional<FixedContent> variant;
    if (pixel_variant_ && on_css_pixel_grid(block.y)) variant.emplace(*pixel_variant_, block.width);
    const Flowable& drawn = variant ? variant->get() : content.get();
    const Rect& box = placed.box;
    if (placed.stretched_vertically) {
        drawn.draw_stretched_height(canvas, box.x, box.y, box.width, box.height);
    } else {
        drawn.draw(canvas, box.x, box.y, box.width, placed.draw_h);
    }
}

// Its content's bottom, which may reach past its own, and what overflows the content.
std::optional<Pt> AbsolutePositionedFlowable::positioned_end(Pt block_w, Pt block_h, Pt static_y) const {
    if (settings_.fixed) return std::nullopt;
    const FixedContent fixed(*content_, block_w);
    const Placement placed = place_in(fixed.get(), Rect{Pt{}, Pt{}, block_w, block_h}, Pt{}, static_y);
    const std::optional<Pt> overflow = fixed.get().overflow_end(placed.box.width, placed.draw_h);
    return pt_add(placed.box.y, pt_max(pt_max(placed.box.height, placed.content_height), overflow.value_or(Pt{})));
}

// The parts keep the used width and the top where they stand, so that each is laid out as the
// whole was; the rest starts where the fragment ends, at the top of the next one.
SplitResult AbsolutePositionedFlowable::split_positioned(Pt block_w, Pt block_h, Pt static_y, Pt fragment_h) const {
    const std::optional<Pt> end = positioned_end(block_w, block_h, static_y);
    if (!end || *end <= fragment_h || !(fragment_h > Pt{})) return std::nullopt;
    const FixedContent fixed(*content_, block_w);
    const Placement placed = place_in(fixed.get(), Rect{Pt{}, Pt{}, block_w, block_h}, Pt{}, static_y);
    AbsolutePositionedSettings moved = settings_;
    moved.insets.top = css::CssLength::absolute(floor_zero(pt_sub(placed.box.y, fragment_h)));
    moved.insets.bottom.reset();
    moved.width = css::CssLength::absolute(placed.box.width);
    if (placed.box.y >= fragment_h) return SplitPair{nullptr, copy_with(std::move(moved))};

    const Pt room = pt_sub(fragment_h, placed.box.y);
    SplitResult parts = fixed.get().split(placed.box.width, room);
    if (!parts) return std::nullopt;
    AbsolutePositionedSettings kept = moved;
    kept.insets.top = css::CssLength::absolute(placed.box.y);
    if (settings_.height) {
        kept.height = css::CssLength::absolute(room);
        moved.height = css::CssLength::absolute(floor_zero(pt_sub(placed.box.height, room)));
    }
    return SplitPair{std::make_unique<AbsolutePositionedFlowable>(std::move(parts->first), nullptr, std::move(kept)),
                     std::make_unique<AbsolutePositionedFlowable>(std::move(parts->rest), nullptr, std::move(moved))};
}

// ---- RelativePositionedFlowable -----------------------------------------------------------

std::pair<Pt, Pt> resolve_relative_offset(const RelativePositionedSettings& settings, Pt width, Pt height) {
    const Pt base_w = floor_zero(width);
    const Pt base_h = floor_zero(height);
    const BoxInsets& insets = settings.insets;
    const LengthContext& lengths = settings.lengths;
    Pt dx;
    if (insets.left) {
        dx = lengths.resolve(*insets.left, base_w);
    } else if (insets.right) {
        dx = canvas::pt_neg(lengths.resolve(*insets.right, base_w));
    }
    Pt dy;
    if (insets.top) {
        dy = lengths.resolve(*insets.top, base_h);
    } else if (insets.bottom) {
        dy = canvas::pt_neg(lengths.resolve(*insets.bottom, base_h));
    }
    return {dx, dy};
}

RelativePositionedFlowable::RelativePositionedFlowable(FlowableBox content, RelativePositionedSettings settings)
    : ForwardingFlowable(std::move(content), settings.inline_level ? kRelativeInlineForwards : kRelativeForwards),
      settings_(std::move(settings)) {}

std::string_view RelativePositionedFlowable::type_name() const {
    return flowable_type_name(FlowableKind::RelativePositioned);
}

FlowableBox RelativePositionedFlowable::rewrap(FlowableBox content) const {
    return std::make_unique<RelativePositionedFlowable>(std::move(content), settings_);
}

canvas::Point RelativePositionedFlowable::shifted(Pt x, Pt y, Pt w, Pt h) const {
    const auto [dx, dy] = resolve_relative_offset(settings_, w, h);
    return canvas::Point{pt_add(x, dx), pt_add(y, dy)};
}

void RelativePositionedFlowable::draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const canvas::Point at = shifted(x, y, w, h);
    inner().draw(canvas, at.x, at.y, w, h);
}

void RelativePositionedFlowable::draw_stretched_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const canvas::Point at = shifted(x, y, w, h);
    inner().draw_stretched_height(canvas, at.x, at.y, w, h);
}

void RelativePositionedFlowable::draw_stretched(Canvas& canvas, Pt x, Pt y, Pt w, Pt h, bool stretch_height) const {
    const canvas::Point at = shifted(x, y, w, h);
    inner().draw_stretched(canvas, at.x, at.y, w, h, stretch_height);
}

void RelativePositionedFlowable::draw_stretched_with_basis(Canvas& canvas, Pt x, Pt y, Pt w, Pt percent_base, Pt h,
                                                           bool stretch_height) const {
    // The base is the containing block's width, which the stretched width is only a part of.
    const canvas::Point at = shifted(x, y, percent_base, h);
    inner().draw_stretched_with_basis(canvas, at.x, at.y, w, percent_base, h, stretch_height);
}

void RelativePositionedFlowable::draw_fixed_height(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const {
    const canvas::Point at = shifted(x, y, w, h);
    inner().draw_fixed_height(canvas, at.x, at.y, w, h);
}

Rect RelativePositionedFlowable::draw_origin(Pt x, Pt y, Pt avail_w, Pt avail_h, Pt size_w, Pt size_h) const {
    const canvas::Point at = shifted(x, y, avail_w, avail_h);
    return Rect{at.x, at.y, size_w, size_h};
}

std::optional<RelativeInlineBox> RelativePositionedFlowable::relative_inline_box(Pt percent_base, Pt height) const {
    std::optional<RelativeInlineBox> box = inner().relative_inline_box(percent_base, height);
    if (!box) {
        if (!settings_.inline_box) return std::nullopt;
        const auto* band = settings_.own_bands ? dynamic_cast<const InlineBackgroundFlowable*>(&inner()) : nullptr;
        box = RelativeInlineBox{settings_.inline_box.get(), Pt{}, Pt{}, band};
    }
    const auto [dx, dy] = resolve_relative_offset(settings_, percent_base, height);
    box->dx = pt_add(box->dx, dx);
    box->dy = pt_add(box->dy, dy);
    return box;
}

canvas::ClipScope filed_clip_scope(const Flowable& child) {
    return child.is_out_of_flow() && child.is_positioned() ? canvas::ClipScope::FromContainingBlock
                                                            : canvas::ClipScope::EveryLayer;
}

}  // namespace qm::layout
