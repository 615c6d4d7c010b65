#pragma once
// Inline formatting: the items of an inline-level run (text paragraphs, images, leaders, forced
// breaks...) placed left to right into line boxes for one available width, after the block's
// text-indent on the lines it indents. A text run that reaches past a line's end is broken there
// into line pieces, as its own line breaking does. Each finished line gives its free width to
// its leaders, or to its spaces when justified, or else shifts by its text-align, aligns its
// items vertically and takes its height and baseline, on the CSS pixel grid when the run snaps.
// Floats among the items are placed on the line they are met in when they fit beside its
// content, else below it; each line is set in the room the floats leave at its top, and moves
// down past them when that room holds none of its content (CSS 2.1 §9.5).
// The last few layouts are cached per run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/index_iterator.h"
#include "base/lazy_shared.h"
#include "css/value_types.h"
#include "layout/flowable.h"
#include "layout/intrinsic_width_cache.h"
#include "layout/kept_layouts.h"
#include "style/cow.h"
#include "text/guarded_cache.h"
#include "text/line_alignment.h"

namespace qm::layout {

enum class InlineAlignKind : std::uint8_t {
    Baseline = 0,
    BaselineShift = 1,  // moved down by a positive shift, up by a negative one
    Top = 2,
    TextTop = 3,
    Middle = 4,
    TextBottom = 5,
    Bottom = 6,
};

struct InlineVerticalAlign {
    InlineAlignKind kind = InlineAlignKind::Baseline;
    Pt shift;  // BaselineShift only
    bool baseline_relative() const { return kind == InlineAlignKind::Baseline || kind == InlineAlignKind::BaselineShift; }
    friend bool operator==(const InlineVerticalAlign&, const InlineVerticalAlign&) = default;
};

struct InlineItem {
    FlowableBox flowable;
    InlineVerticalAlign vertical_align;
    // The line ends after it: a line of a text run cut where the run broke.
    bool ends_line = false;

    // Another flowable in this item's place, with its alignment and line end.
    [[nodiscard]] InlineItem holding(FlowableBox other) const { return InlineItem{std::move(other), vertical_align, ends_line}; }
};

// A run's items: a few of its own, then a stretch of an immutable list shared with the runs it
// was cut from. The rest of a run cut across pages keeps the items still to come by reference,
// so that each cut costs the items it moves, not the whole run after it.
class InlineItems {
public:
    using Iterator = IndexIterator<InlineItems, InlineItem>;

    InlineItems() = default;
    // The items become the shared list.
    explicit InlineItems(std::vector<InlineItem> items);

    // Building a run: only a list that shares nothing yet grows.
    void push_back(InlineItem item);
    void reserve(std::size_t count);

    std::size_t size() const { return own_.size() + shared_count(); }
    bool empty() const { return size() == 0; }
    const InlineItem& operator[](std::size_t index) const {
        return index < own_.size() ? own_[index] : shared_->items[shared_first_ + (index - own_.size())];
    }
    // Throws std::out_of_range past the end.
    const InlineItem& at(std::size_t index) const;
    const InlineItem& front() const { return (*this)[0]; }
    const InlineItem& back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

    // `leading`, then these items from index `from` on: those of the shared list stay shared,
    // this list's own ones are cloned.
    InlineItems with_leading(std::vector<InlineItem> leading, std::size_t from) const;
    // An independent copy: the own items cloned, the shared list shared.
    InlineItems copy() const { return with_leading({}, 0); }

    // Whether some item is a float.
    bool holds_floats() const;
    // The indices of the items that have footnotes, ascending.
    std::vector<std::size_t> footnote_holders() const;

private:
    // What the items of the shared list answer, asked of each once, on first use.
    struct Facts {
        std::vector<std::size_t> floats;
        std::vector<std::size_t> footnote_holders;
    };
    struct Shared {
        std::vector<InlineItem> items;
        std::once_flag facts_once;
        std::optional<Facts> facts;
    };

    std::size_t shared_count() const { return shared_ ? shared_->items.size() - shared_first_ : 0; }
    // The list a run is built with; never changed once a second list shares it or its facts are known.
    std::vector<InlineItem>& building();
    const Facts& shared_facts() const;

    std::vector<InlineItem> own_;
    std::shared_ptr<Shared> shared_;
    std::size_t shared_first_ = 0;
};

struct PlacedInlineItem {
    std::optional<Pt> baseline;  // from the item's top to its alignment baseline
    std::optional<Pt> ascent;    // above the baseline, for the line height
    std::optional<Pt> x_height;
    std::optional<FontVerticalMetrics> font_metrics;
    InlineVerticalAlign vertical_align;
    std::uint32_t item_index = 0;
    // A line of the item's text run, held by the layout's pieces, instead of the whole item.
    std::optional<std::uint32_t> piece;
    // The copy the line draws instead, held by the layout's pieces: with wider spaces on a
    // justified line, and reading in the direction of the level its line sets it at.
    std::optional<std::uint32_t> drawn_copy;
    // An item with a box of its own (an inline-block, an image): `width` is its margin box.
    bool boxed = false;
    Pt x, width, height;
    friend bool operator==(const PlacedInlineItem&, const PlacedInlineItem&) = default;
};

struct InlineLine {
    std::optional<Pt> baseline;  // absent when no item aligns on the baseline
    std::vector<PlacedInlineItem> items;
    Pt height;      // used, after pixel rounding
    Pt raw_height;  // before it
    Pt content;     // the width its content takes, its indent included
    Pt font_ascent;
    Pt font_descent;
    std::uint8_t ends_with_forced_break = 0;
    // The line box's top below the run's top: the lines above it, and the room left above it
    // where floats beside it held none of its content.
    Pt top;
    // The first item of the line; the items before it belong to the lines above. A line that
    // goes on with a text run broken above starts at that run's item.
    std::uint32_t start_item = 0;
    friend bool operator==(const InlineLine&, const InlineLine&) = default;
};

// Where a line piece of a text run was cut: the text (the run's item, or the rest of it that a
// line of another width went on with), the widths it was broken at, and its line there.
struct InlinePieceSource {
    std::shared_ptr<const Flowable> text;  // null for the run's item itself
    // The width its first line was cut within, none for `width`.
    std::optional<Pt> first_width;
    Pt width;
    std::size_t line = 0;
    friend bool operator==(const InlinePieceSource&, const InlinePieceSource&) = default;
};

// A float among the run's items and its margin box, placed in the run's coordinates.
struct InlineFloat {
    std::uint32_t item_index = 0;
    FloatBox box;
    friend bool operator==(const InlineFloat&, const InlineFloat&) = default;
};

struct InlineLayout {
    std::vector<InlineLine> lines;
    std::int64_t width_key = 0;  // available width in whole milli-points
    Pt width;                    // widest line's content width
    Pt height;                   // the last line box's bottom
    // The lines of the text runs broken across lines; immutable, shared by copies.
    std::vector<std::shared_ptr<const Flowable>> pieces;
    // By piece: where it was cut, none for a piece that is no line of a text run.
    std::vector<std::optional<InlinePieceSource>> piece_sources;
    // The run's floats in item order, which is also the order of their tops.
    std::vector<InlineFloat> floats;
    // Some text run was left unbroken at a line's room, its rebreaks spent: its rest cut across
    // pages would be broken again there.
    bool text_rebreaks_ran_out = false;
    friend bool operator==(const InlineLayout&, const InlineLayout&) = default;
};

// The last few layouts of a run by available width (the height is always 0), and the run's
// intrinsic widths.
struct InlineLayoutCache {
    using Layouts = KeptLayouts<InlineLayout>;
    text::GuardedCache<Layouts> layouts;
    IntrinsicWidthCache widths;
};

// The text-indent of the block the run fills: the room left before the first item of the lines
// it indents, on their start side.
struct InlineTextIndent {
    css::CssLength length = css::CssLength::absolute(Pt{});  // a percentage of the run's width
    Pt font_size;
    Pt root_font_size;
    bool hanging = false;    // every line but the first (and those after forced breaks, with each-line)
    bool each_line = false;  // also the lines after forced breaks
    friend bool operator==(const InlineTextIndent&, const InlineTextIndent&) = default;

    // The first line opens with the indent (not that of a run's rest) and, with each-line, the
    // lines after forced breaks; hanging indents the other lines instead.
    [[nodiscard]] bool indents(bool first_line, bool after_forced_break) const {
        if (first_line) return !hanging;
        if (!each_line) return hanging;
        return after_forced_break != hanging;
    }
};

// The text-align of the block the run fills, resolved against its direction, and its indent.
struct InlineTextAlign {
    text::TextAlignment alignment = text::TextAlignment::Left;
    // text-align-last, when it is not the lines' own alignment.
    std::optional<text::TextAlignment> last_line;
    bool rtl = false;
    // Held only when set: the runs of most paragraphs have none, and a long story holds many runs.
    style::Cow<InlineTextIndent> indent = {};
    const InlineTextIndent& line_indent() const { return indent.value_or_default(); }
    friend bool operator==(const InlineTextAlign&, const InlineTextAlign&) = default;
};

// The run as the inline-block flowable holds it.
struct InlineRun {
    InlineItems items;
    InlineTextAlign text_align;
    Pt item_gap;
    bool no_wrap = false;
    bool snap_to_css_pixels = false;
    // The lines a cut leaves on each side, at the least: the containing block's.
    std::uint32_t orphans = 2;
    std::uint32_t widows = 2;
    // The rest of a run cut before one of its lines: its first line is not the block's first.
    bool continues = false;
    // The floats of the formatting context around the run that reach into it, in its
    // coordinates: its lines go around them and its own floats are placed beside them.
    std::shared_ptr<const std::vector<FloatBox>> outer_floats;
    // Shared by plain copies of the flowable; a changed copy takes a new one.
    LazyShared<InlineLayoutCache> layout_cache;
};

// The width an item takes on a line: a text item (one that reports a trailing letter spacing)
// up to a whole 1/64 CSS pixel when the run snaps to CSS pixels. Measuring a run's widths goes
// through it as laying it out does, so that a box as wide as the run's width holds it on one line.
[[nodiscard]] Pt inline_item_advance(const InlineRun& run, Pt width, bool spaced_text);
// The indent that a line of the run opens with when its widths are measured: a percentage of
// the width still to be found counts as none.
[[nodiscard]] Pt intrinsic_line_indent(const InlineRun& run, bool first_line, bool after_forced_break);
// The letter spacing between two neighbours of a line: the first's trailing spacing, when the
// second is text or replaced content.
[[nodiscard]] Pt inline_item_spacing(const Flowable& previous, const Flowable& item);

// Whether a line may break on either side of the item: a forced break or white space.
[[nodiscard]] bool opens_wrap_opportunity(const Flowable& item);

// The layout for avail_w: a cached one made for the same width, else computed and kept.
[[nodiscard]] std::shared_ptr<const InlineLayout> inline_layout_cached(const InlineRun& run, Pt avail_w);

// The flowable a placement stands for: its piece, or the run's item. The run's item i is the
// layout's item first_item + i (a split's rest shown through the layout it was cut from).
[[nodiscard]] const Flowable& placed_flowable(const InlineRun& run, const InlineLayout& layout,
                                              const PlacedInlineItem& placed, std::uint32_t first_item = 0);
// The flowable a placement draws: its justified copy, or placed_flowable.
[[nodiscard]] const Flowable& drawn_flowable(const InlineRun& run, const InlineLayout& layout,
                                             const PlacedInlineItem& placed, std::uint32_t first_item = 0);

// The smallest multiple of 0.75 pt not below a positive value; other values unchanged.
[[nodiscard]] Pt ceil_to_css_pixel(Pt value);
// The largest multiple of 0.75 pt not above a positive value; other values unchanged.
[[nodiscard]] Pt floor_to_css_pixel(Pt value);

}  // namespace qm::layout
