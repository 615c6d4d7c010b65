#pragma once
// The records that the Flowable operations answer, and the convention for unbounded sizes.
// Lengths are canvas::Pt; a height answered by a flowable includes its own vertical margins.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/pt.h"
#include "layout/flowable_box.h"

namespace qm::layout {

using canvas::Pt;
using canvas::Rect;

class InlineBackgroundFlowable;

// Callers with no width or height limit pass canvas::kPtUnbounded (1,000,000,000 pt). An
// available size is bounded when its whole-point part is below 1,000,000,000.
inline bool is_bounded(Pt available) { return available < canvas::kPtUnbounded; }
// A kind that fills its box takes an available size only when it is above 0 and bounded.
inline bool is_fillable(Pt available) { return Pt{} < available && is_bounded(available); }

// The page height a forced page break between the children of a box adds to its automatic
// height, so that the box is cut there rather than placed whole: the available height (at
// least 1 pt), 792 pt when it is unbounded.
inline Pt forced_break_page_height(Pt avail_h) {
    if (!is_bounded(avail_h)) return canvas::pt_from_milli(792'000);
    if (canvas::pt_int_part(avail_h) < 1) return canvas::pt_from_milli(1'000);
    return avail_h;
}

// How many sizes a layout cache keeps the layouts of (kept_layouts.h).
inline constexpr std::size_t kKeptLayoutSizes = 4;

// The length, or 0 when it is negative.
inline Pt pt_nonneg(Pt value) { return canvas::pt_max(value, Pt{}); }

// The size a flowable takes within an available width and height.
struct WrapSize {
    Pt width;
    Pt height;
    friend bool operator==(const WrapSize&, const WrapSize&) = default;
};

// "Size { width: Pt(I32F32(raw)), height: Pt(I32F32(raw)) }", the form of debug lines.
std::string debug_text(const WrapSize& size);

// A cut: `first` fits the available height and goes in the current frame, `rest` remains to be
// placed. Both are new flowables; the one that was cut is left as it was.
struct SplitPair {
    FlowableBox first;
    FlowableBox rest;
};
// No value: the flowable cannot be cut at this size.
using SplitResult = std::optional<SplitPair>;

// Outcome of cutting a grid-row fragment; the codes are stable.
enum class FragmentState : std::uint8_t {
    // Cut, but the content moved whole to `rest`; `first` is an empty box of the available
    // height. Only the block container answers it.
    ContentMoved = 0,
    Cut = 1,
    // No cut: both parts are null.
    NoCut = 2,
};

struct FragmentSplit {
    FlowableBox first;
    FlowableBox rest;
    FragmentState state = FragmentState::NoCut;
};

// The four margins resolved against an available width; an `auto` edge is absent.
struct MarginSet {
    std::optional<Pt> top;
    std::optional<Pt> right;
    std::optional<Pt> bottom;
    std::optional<Pt> left;
    friend bool operator==(const MarginSet&, const MarginSet&) = default;
};

// Which margin-box length a box's aspect ratio gives from the other, imposed one.
enum class RatioTransfer : std::uint8_t { WidthFromHeight, HeightFromWidth };

// The margin-box length a box takes through its aspect ratio; with no minimum of its own on that
// axis (is_minimum), it is also the least a flex line may shrink the box to.
struct RatioSize {
    Pt size;
    bool is_minimum = false;
};

// Side codes of a float placement (not the style's float codes).
enum class FloatPlacementSide : std::uint8_t { Left = 0, Right = 1, None = 2 };

struct FloatPlacement {
    FloatPlacementSide side = FloatPlacementSide::None;
    // The floated box's margin box at the same available size; meaningful for Left and Right.
    WrapSize size;
    friend bool operator==(const FloatPlacement&, const FloatPlacement&) = default;
};

// A placed float's margin box.
struct FloatBox {
    FloatPlacementSide side = FloatPlacementSide::Left;
    Pt left;
    Pt top;
    Pt right;
    Pt bottom;

    // Moved right by dx and down by dy.
    FloatBox moved(Pt dx, Pt dy) const {
        return FloatBox{side, canvas::pt_add(left, dx), canvas::pt_add(top, dy), canvas::pt_add(right, dx),
                        canvas::pt_add(bottom, dy)};
    }
    // Whether it takes room from a box `width` wide at the origin, somewhere below its top.
    bool reaches_into(Pt width) const {
        const bool across = side == FloatPlacementSide::Right ? left < width : right > Pt{};
        return across && bottom > Pt{};
    }
    friend bool operator==(const FloatBox&, const FloatBox&) = default;
};

// The floats a flowable clears.
enum class ClearSide : std::uint8_t { Left = 0, Right = 1, Both = 2, None = 255 };

// The primary font's ascent and descent at its size; descent is a positive distance below
// the baseline.
struct FontVerticalMetrics {
    Pt ascent;
    Pt descent;
    friend bool operator==(const FontVerticalMetrics&, const FontVerticalMetrics&) = default;
};

// The direction of a text: neutral without a strong character (spaces, digits, punctuation),
// mixed with strong characters of both.
enum class InlineDirection : std::uint8_t { Neutral = 0, LeftToRight = 1, RightToLeft = 2, Mixed = 3 };

// An inline element that sets its content apart when a line is put in bidirectional order
// (unicode-bidi other than normal): its unicode-bidi code (1 embed, 2 isolate, 3 bidi-override,
// 4 isolate-override, 5 plaintext) and direction. The items of one element share its id.
struct BidiFrame {
    std::uint32_t id = 0;
    std::uint8_t unicode_bidi = 0;
    bool rtl = false;
    friend bool operator==(const BidiFrame&, const BidiFrame&) = default;
};
// The frames around an item, the outermost first.
using BidiNesting = std::vector<BidiFrame>;

// The spaces of an inline item that a justified line widens: `count` of them, and whether the
// item is nothing but a space (one that hangs at a line's end and counts only between words).
struct JustifiableSpaces {
    std::uint32_t count = 0;
    bool space_only = false;
    friend bool operator==(const JustifiableSpaces&, const JustifiableSpaces&) = default;
};

// Names one relatively positioned inline element; its items share it.
struct InlineBoxIdentity {};

// An item of a relatively positioned inline element: the element, the offset its items are
// drawn shifted by, and the band the element draws its own box in around the item (none when
// it draws no padding, border or background).
struct RelativeInlineBox {
    const InlineBoxIdentity* element = nullptr;
    Pt dx, dy;
    const InlineBackgroundFlowable* band = nullptr;
};

// Margins that adjoin and so collapse into one: the set is kept as its largest positive and most
// negative members, as those alone decide the collapsed margin however the set was gathered.
class AdjoiningMargins {
public:
    AdjoiningMargins() = default;
    AdjoiningMargins(Pt margin)  // NOLINT: a single margin is a set of one
        : positive_(canvas::pt_max(margin, Pt{})), negative_(canvas::pt_min(margin, Pt{})) {}

    AdjoiningMargins joined(const AdjoiningMargins& other) const {
        AdjoiningMargins set;
        set.positive_ = canvas::pt_max(positive_, other.positive_);
        set.negative_ = canvas::pt_min(negative_, other.negative_);
        return set;
    }
    Pt collapsed() const { return canvas::pt_add(positive_, negative_); }
    friend bool operator==(const AdjoiningMargins&, const AdjoiningMargins&) = default;

private:
    Pt positive_;
    Pt negative_;
};

// A flowable's top and bottom margins, each with the margins of its content that collapse
// through its edge, for margin collapsing.
struct VerticalMargins {
    AdjoiningMargins top;
    AdjoiningMargins bottom;
    // An empty box whose top and bottom margins meet: it takes no room of its own, and its
    // margins join those of the boxes around it.
    bool collapses_through = false;
    friend bool operator==(const VerticalMargins&, const VerticalMargins&) = default;
};

// A flowable with its bottom-anchored absolutely positioned descendants taken out: what stays
// in place (null when nothing does) and the boxes taken out, in document order.
struct PositionedExtraction {
    FlowableBox remaining;
    std::vector<FlowableBox> extracted;
};

// Ordered (key, value) pairs such as "qm.owner.source_id" and the reading-order keys.
using MetadataPairs = std::vector<std::pair<std::string, std::string>>;

}  // namespace qm::layout
