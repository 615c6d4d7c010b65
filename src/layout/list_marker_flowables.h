#pragma once
// The list markers that paint shapes instead of text: the disc, circle and square bullets, and
// the CJK decimal numerals one to three drawn as bars with a comma stroke (no CJK font needed).
// Each opens its own structure tag (the "Lbl" of its list item) around a saved graphics state.

#include <cstdint>

#include "base/shared_part.h"
#include "canvas/paint_values.h"
#include "layout/flowable.h"
#include "text/paragraph_style.h"

namespace qm::layout {

// The shape codes of a bullet; any code of 2 or more draws the square.
enum class ListBulletKind : std::uint8_t { Disc = 0, Circle = 1, Square = 2 };

struct ListBullet {
    BreakHints break_hints;
    // Diameter of the disc or circle, side of the square; also the marker's width.
    Pt size;
    // Height of the marker box; the shape is centred in it.
    Pt height;
    // The circle's outline.
    Pt stroke_width;
    // Downward shift of the shape's centre from the middle of the box.
    Pt offset_y;
    // Fill and stroke colour.
    canvas::Color color;
    // The bullet draws only when this is exactly 1.
    std::uint8_t visible = 1;
    // In a transparent colour: tagged, painting nothing.
    bool transparent = false;
    std::uint8_t kind = 0;
    text::SharedString role;
    text::SharedString lang;  // of the tag, where it differs from the document's
    friend bool operator==(const ListBullet&, const ListBullet&) = default;
};

struct ListBulletHash {
    std::uint64_t operator()(const ListBullet& bullet) const;
};

class ListBulletFlowable final : public Flowable {
public:
    // The items of a long list share one bullet.
    explicit ListBulletFlowable(SharedPart<ListBullet> bullet) : bullet_(std::move(bullet)) {}
    const ListBullet& bullet() const { return *bullet_; }
    // Points the bullet at the interner's equal one.
    void share_bullet(PartInterner<ListBullet, ListBulletHash>& interner) { interner.intern(bullet_); }

    [[nodiscard]] FlowableBox clone_box() const override;
    // (size, height), whatever is available.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    // The shape at (x, y), the laid-out size unused.
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    std::optional<Pt> natural_width() const override { return bullet_->size; }
    BreakHints break_hints() const override { return bullet_->break_hints; }
    std::string_view type_name() const override;

private:
    SharedPart<ListBullet> bullet_;
};

struct CjkDecimalMarker {
    BreakHints break_hints;
    // The numeral: 1, 2 or 3; any other draws nothing.
    std::uint32_t ordinal = 1;
    // Side W of the numeral's square; also the marker's width.
    Pt font_size;
    // max(font size, line height).
    Pt height;
    canvas::Color color;
    text::SharedString role;
    text::SharedString lang;  // of the tag, where it differs from the document's
    bool visible = true;
    // In a transparent colour: tagged, painting nothing.
    bool transparent = false;
};

class CjkDecimalMarkerFlowable final : public Flowable {
public:
    explicit CjkDecimalMarkerFlowable(CjkDecimalMarker marker) : marker_(std::move(marker)) {}
    const CjkDecimalMarker& marker() const { return marker_; }

    [[nodiscard]] FlowableBox clone_box() const override;
    // (font size on whole milli-points, height), whatever is available.
    WrapSize wrap(Pt avail_w, Pt avail_h) const override;
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override;
    std::optional<Pt> natural_width() const override;
    BreakHints break_hints() const override { return marker_.break_hints; }
    std::string_view type_name() const override;

private:
    CjkDecimalMarker marker_;
};

}  // namespace qm::layout
