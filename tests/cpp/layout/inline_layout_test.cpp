#include "layout/inline_layout.h"

#include <atomic>

#include <gtest/gtest.h>

#include "layout/bidi_frame_flowable.h"
#include "wrapper_test_kinds.h"

namespace qm::layout {
namespace {

using canvas::pt_from_milli;
using canvas::pt_to_milli;

// An inline item with fixed answers; counts its wraps.
class Item final : public Flowable {
public:
    std::int64_t w = 0, h = 0;
    std::optional<std::int64_t> first_baseline_at, baseline_at, ascent_at, x_height_at, trailing_at, forced_at;
    bool leader = false, replaced = false;
    // The characters it stands for in its line's bidirectional order; an object when unset.
    std::optional<std::string> text;
    bool rtl_base = false;
    bool overridden = false;
    // Whether a line may cut its text where the levels change; else it is set whole.
    bool cuttable = false;
    // A float of its size when set.
    FloatPlacementSide float_side = FloatPlacementSide::None;
    JustifiableSpaces spaces;
    std::shared_ptr<std::atomic<int>> wraps = std::make_shared<std::atomic<int>>(0);

    FlowableBox clone_box() const override { return std::make_unique<Item>(*this); }
    std::string_view type_name() const override { return "test::Item"; }
    WrapSize wrap(Pt, Pt) const override {
        ++*wraps;
        return WrapSize{pt_from_milli(w), pt_from_milli(h)};
    }
    std::optional<Pt> first_baseline(Pt) const override { return opt(first_baseline_at); }
    std::optional<Pt> last_baseline(Pt) const override { return opt(baseline_at); }
    std::optional<Pt> inline_baseline(Pt) const override { return opt(ascent_at); }
    std::optional<Pt> x_height(Pt) const override { return opt(x_height_at); }
    std::optional<Pt> trailing_letter_spacing() const override { return opt(trailing_at); }
    std::optional<Pt> forced_line_break_height() const override { return opt(forced_at); }
    bool is_leader() const override { return leader; }
    bool is_replaced() const override { return replaced; }
    bool is_out_of_flow() const override { return float_side != FloatPlacementSide::None; }
    FloatPlacement float_placement(Pt, Pt) const override {
        if (float_side == FloatPlacementSide::None) return {};
        return FloatPlacement{float_side, WrapSize{pt_from_milli(w), pt_from_milli(h)}};
    }
    std::string_view bidi_text() const override { return text ? std::string_view(*text) : Flowable::bidi_text(); }
    JustifiableSpaces justifiable_spaces() const override { return spaces; }
    FlowableBox with_base_direction(bool rtl, bool override_all) const override {
        if (rtl == rtl_base && override_all == overridden) return nullptr;
        auto turned = std::make_unique<Item>(*this);
        turned->rtl_base = rtl;
        turned->overridden = override_all;
        return turned;
    }
    // As wide as its share of the text's bytes.
    FlowableBox with_text_range(std::size_t start, std::size_t end) const override {
        if (!text || !cuttable) return nullptr;
        auto cut = std::make_unique<Item>(*this);
        cut->text = text->substr(start, end - start);
        cut->w = w * static_cast<std::int64_t>(end - start) / static_cast<std::int64_t>(text->size());
        return cut;
    }
    FlowableBox with_wider_spaces(Pt extra) const override {
        auto wider = std::make_unique<Item>(*this);
        wider->w += pt_to_milli(extra) * spaces.count;
        return wider;
    }

private:
    static std::optional<Pt> opt(std::optional<std::int64_t> v) { return v ? std::optional<Pt>(pt_from_milli(*v)) : std::nullopt; }
};

Item box(std::int64_t w, std::int64_t h) {
    Item item;
    item.w = w;
    item.h = h;
    return item;
}

Item text_item(std::int64_t w, std::int64_t h, std::int64_t baseline, std::int64_t x_height) {
    Item item = box(w, h);
    item.baseline_at = baseline;
    item.ascent_at = baseline;
    item.x_height_at = x_height;
    return item;
}

Item floated_item(FloatPlacementSide side, std::int64_t w, std::int64_t h) {
    Item item = box(w, h);
    item.float_side = side;
    return item;
}

Item forced_break(std::int64_t height) {
    Item item;
    item.forced_at = height;
    return item;
}

InlineItem inline_item(Item item, InlineVerticalAlign align = {}) {
    return InlineItem{std::make_unique<Item>(std::move(item)), align};
}

InlineRun run_of(std::vector<Item> items, bool snap = false) {
    InlineRun run;
    for (Item& item : items) run.items.push_back(inline_item(std::move(item)));
    run.snap_to_css_pixels = snap;
    return run;
}

std::vector<std::int64_t> xs(const InlineLine& line) {
    std::vector<std::int64_t> out;
    for (const PlacedInlineItem& item : line.items) out.push_back(pt_to_milli(item.x));
    return out;
}

TEST(InlineLayout, WrapsWhenTheNextItemPassesTheWidth) {
    const InlineLayout l = *inline_layout_cached(run_of({box(30000, 10000), box(40000, 10000), box(50000, 10000)}), pt_from_milli(100000));
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(xs(l.lines[0]), (std::vector<std::int64_t>{0, 30000}));
    EXPECT_EQ(xs(l.lines[1]), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(pt_to_milli(l.width), 70000);
    EXPECT_EQ(pt_to_milli(l.height), 20000);

    EXPECT_EQ(inline_layout_cached(run_of({box(50000, 1), box(50000, 1)}), pt_from_milli(100000))->lines.size(), 1u);
    EXPECT_EQ(inline_layout_cached(run_of({box(150000, 1), box(10000, 1)}), pt_from_milli(100000))->lines.size(), 2u);
    InlineRun unwrapped = run_of({box(50000, 1), box(50000, 1), box(50000, 1)});
    unwrapped.no_wrap = true;
    const InlineLayout one = *inline_layout_cached(unwrapped, pt_from_milli(100000));
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_EQ(xs(one.lines[0]), (std::vector<std::int64_t>{0, 50000, 100000}));
    EXPECT_EQ(pt_to_milli(one.width), 150000);
    EXPECT_EQ(*inline_layout_cached(run_of({}), pt_from_milli(100000)), (InlineLayout{{}, 100000, Pt{}, Pt{}, {}, {}, {}}));
}

// A box wider than the line after nothing but empty items (a block's strut) stays on their
// line: a break there would leave an empty line above it.
TEST(InlineLayout, AWideItemAfterEmptyItemsOnlyStaysOnTheirLine) {
    const struct {
        std::vector<Item> items;
        std::size_t lines;
    } cases[] = {
        {{box(0, 10000), box(150000, 20000)}, 1},
        {{box(0, 10000), box(0, 5000), box(150000, 20000)}, 1},
        {{box(1, 10000), box(150000, 20000)}, 2},
        {{box(0, 10000), box(50000, 10000), box(150000, 20000)}, 2},
    };
    for (const auto& c : cases) {
        const InlineLayout l = *inline_layout_cached(run_of(c.items), pt_from_milli(100000));
        EXPECT_EQ(l.lines.size(), c.lines) << c.items.size() << " items, second " << c.items[1].w;
    }
    const InlineLayout alone = *inline_layout_cached(run_of({box(0, 10000), box(150000, 20000)}), pt_from_milli(100000));
    EXPECT_EQ(pt_to_milli(alone.height), 20000);
}

TEST(InlineLayout, TrailingLetterSpacingSeparatesTextItemsOnly) {
    Item a = box(20000, 10000);
    a.trailing_at = 1000;
    Item b = box(20000, 10000);
    b.trailing_at = 1000;
    EXPECT_EQ(xs(inline_layout_cached(run_of({a, b}), pt_from_milli(100000))->lines[0]), (std::vector<std::int64_t>{0, 21000}));
    EXPECT_EQ(xs(inline_layout_cached(run_of({a, box(20000, 10000)}), pt_from_milli(100000))->lines[0]),
              (std::vector<std::int64_t>{0, 20000}));
    Item image = box(20000, 10000);
    image.replaced = true;
    EXPECT_EQ(xs(inline_layout_cached(run_of({a, image}), pt_from_milli(100000))->lines[0]), (std::vector<std::int64_t>{0, 21000}));
    // Snapping rounds a text item's width up to 1/64 CSS pixel.
    Item one = box(1000, 10000);
    one.trailing_at = 0;
    EXPECT_EQ(pt_to_milli(inline_layout_cached(run_of({one}, true), pt_from_milli(100000))->lines[0].items[0].width), 1008);
}

TEST(InlineLayout, ForcedBreaks) {
    const InlineLayout first = *inline_layout_cached(run_of({forced_break(17000), box(10000, 10000)}), pt_from_milli(100000));
    ASSERT_EQ(first.lines.size(), 2u);
    EXPECT_EQ(pt_to_milli(first.lines[0].height), 17000);
    EXPECT_TRUE(first.lines[0].items.empty());
    EXPECT_EQ(first.lines[0].ends_with_forced_break, 1);

    const InlineLayout two = *inline_layout_cached(
        run_of({box(10000, 10000), forced_break(5000), forced_break(5000), box(10000, 10000)}), pt_from_milli(100000));
    ASSERT_EQ(two.lines.size(), 3u);
    EXPECT_TRUE(two.lines[1].items.empty());

    const InlineLayout tall = *inline_layout_cached(run_of({box(10000, 10000), forced_break(17000)}), pt_from_milli(100000));
    ASSERT_EQ(tall.lines.size(), 1u);
    EXPECT_EQ(pt_to_milli(tall.lines[0].height), 17000);
    EXPECT_EQ(tall.lines[0].ends_with_forced_break, 1);

    EXPECT_EQ(pt_to_milli(inline_layout_cached(run_of({forced_break(7100)}, true), pt_from_milli(100000))->lines[0].height), 7500);
}

TEST(InlineLayout, CachedPerWidth) {
    InlineRun run = run_of({box(10000, 10000)});
    const auto wraps = static_cast<const Item&>(*run.items[0].flowable).wraps;
    (void)inline_layout_cached(run, pt_from_milli(100000));
    (void)inline_layout_cached(run, pt_from_milli(100000));
    EXPECT_EQ(wraps->load(), 1);
    // A few widths are kept at once: going back to an earlier one lays nothing out again.
    (void)inline_layout_cached(run, pt_from_milli(50000));
    (void)inline_layout_cached(run, pt_from_milli(100000));
    EXPECT_EQ(wraps->load(), 2);
    // Past the capacity the oldest width goes first.
    for (std::int64_t width = 1; width <= static_cast<std::int64_t>(kKeptLayoutSizes); ++width)
        (void)inline_layout_cached(run, pt_from_milli(width * 1000));
    (void)inline_layout_cached(run, pt_from_milli(100000));
    EXPECT_EQ(wraps->load(), 3 + static_cast<int>(kKeptLayoutSizes));
}

TEST(InlineLine, LeadersShareTheFreeWidth) {
    Item leader = box(0, 10000);
    leader.leader = true;
    const InlineLayout l = *inline_layout_cached(run_of({box(30000, 10000), leader, box(30000, 10000)}), pt_from_milli(100000));
    EXPECT_EQ(pt_to_milli(l.lines[0].items[1].width), 40000);
    EXPECT_EQ(pt_to_milli(l.lines[0].items[2].x), 70000);
    EXPECT_EQ(pt_to_milli(l.width), 100000);

    Item a = leader, b = leader, c = leader;
    const InlineLayout three = *inline_layout_cached(run_of({box(89999, 1), a, b, c}), pt_from_milli(100000));
    EXPECT_EQ(pt_to_milli(three.lines[0].items[1].width), 3334);
    EXPECT_EQ(pt_to_milli(three.lines[0].items[2].width), 3334);
    EXPECT_EQ(pt_to_milli(three.lines[0].items[3].width), 3333);

    const InlineLayout unbounded = *inline_layout_cached(run_of({box(30000, 1), leader}), canvas::kPtUnbounded);
    EXPECT_EQ(pt_to_milli(unbounded.lines[0].items[1].width), 0);
}

TEST(InlineLine, LinesFollowTheBlocksTextAlign) {
    using text::TextAlignment;
    struct Case {
        const char* name;
        InlineTextAlign align;
        std::vector<std::int64_t> first_line;  // the full line's items
        std::int64_t last_x;                    // of the short last line's item
    };
    // Lines of 90 and 30 pt in 100 pt; a right-to-left run lays its items from the right.
    const Case cases[] = {
        {"left", {TextAlignment::Left, std::nullopt, false}, {0, 40000}, 0},
        {"center", {TextAlignment::Center, std::nullopt, false}, {5000, 45000}, 35000},
        {"right", {TextAlignment::Right, std::nullopt, false}, {10000, 50000}, 70000},
        {"end in rtl", {TextAlignment::Left, std::nullopt, true}, {50000, 0}, 0},
        {"justify keeps the start side", {TextAlignment::Justify, std::nullopt, false}, {0, 40000}, 0},
        {"justify in rtl", {TextAlignment::Justify, std::nullopt, true}, {60000, 10000}, 70000},
        {"last line centred", {TextAlignment::Left, TextAlignment::Center, false}, {0, 40000}, 35000},
    };
    for (const Case& c : cases) {
        InlineRun run = run_of({box(40000, 10000), box(50000, 10000), box(30000, 10000)});
        run.text_align = c.align;
        const InlineLayout l = *inline_layout_cached(run, pt_from_milli(100000));
        ASSERT_EQ(l.lines.size(), 2u) << c.name;
        EXPECT_EQ(xs(l.lines[0]), c.first_line) << c.name;
        EXPECT_EQ(xs(l.lines[1]), (std::vector<std::int64_t>{c.last_x})) << c.name;
        EXPECT_EQ(pt_to_milli(l.width), 90000) << c.name;
    }
}

TEST(InlineLine, AlignmentLeavesLeaderLinesAndUnboundedWidthsInPlace) {
    Item leader = box(0, 10000);
    leader.leader = true;
    InlineRun run = run_of({box(30000, 10000), leader, box(30000, 10000)});
    run.text_align.alignment = text::TextAlignment::Center;
    const InlineLayout l = *inline_layout_cached(run, pt_from_milli(100000));
    EXPECT_EQ(xs(l.lines[0]), (std::vector<std::int64_t>{0, 30000, 70000}));

    InlineRun right = run_of({box(30000, 10000)});
    right.text_align.alignment = text::TextAlignment::Right;
    EXPECT_EQ(xs(inline_layout_cached(right, canvas::kPtUnbounded)->lines[0]), (std::vector<std::int64_t>{0}));
}

TEST(InlineLine, ALineBeforeAForcedBreakTakesTheLastLineAlignment) {
    InlineRun run = run_of({box(30000, 10000), forced_break(10000), box(30000, 10000)});
    run.text_align = {text::TextAlignment::Justify, text::TextAlignment::Right, false};
    const InlineLayout l = *inline_layout_cached(run, pt_from_milli(100000));
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(xs(l.lines[0]), (std::vector<std::int64_t>{70000}));
    EXPECT_EQ(xs(l.lines[1]), (std::vector<std::int64_t>{70000}));
}

Item word(std::int64_t w, std::string text, std::uint32_t spaces = 0) {
    Item item = box(w, 10000);
    item.text = std::move(text);
    item.spaces = {spaces, false};
    return item;
}

Item space(std::int64_t w) {
    Item item = box(w, 10000);
    item.spaces = {1, true};
    return item;
}

TEST(InlineLine, JustifiedLinesWidenTheSpacesBetweenWords) {
    // Two lines in 100 pt: words with 2 and 1 inner spaces around a space item, a trailing space,
    // then a short last line. The 20 pt free on the first line go 5 pt to each of its 4 spaces;
    // the space that ends the line hangs and the last line stays at the start.
    const auto justified_run = [](const std::string& direction, bool rtl) {
        InlineRun run = run_of({word(30000, direction, 2), space(5000), word(45000, direction, 1), space(5000),
                                word(30000, direction, 1)});
        run.text_align.alignment = text::TextAlignment::Justify;
        run.text_align.rtl = rtl;
        return run;
    };
    const InlineLayout l = *inline_layout_cached(justified_run("abc", false), pt_from_milli(100000));
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(xs(l.lines[0]), (std::vector<std::int64_t>{0, 40000, 50000, 100000}));
    EXPECT_EQ(pt_to_milli(l.lines[0].items[0].width), 40000);
    EXPECT_EQ(pt_to_milli(l.lines[0].items[2].width), 50000);
    EXPECT_TRUE(l.lines[0].items[0].drawn_copy.has_value());
    EXPECT_FALSE(l.lines[0].items[3].drawn_copy.has_value());
    EXPECT_EQ(xs(l.lines[1]), (std::vector<std::int64_t>{0}));
    EXPECT_FALSE(l.lines[1].items[0].drawn_copy.has_value());

    // Right to left, the filled line reaches both edges from the right.
    const InlineLayout rtl = *inline_layout_cached(justified_run("\u05d0\u05d1", true), pt_from_milli(100000));
    EXPECT_EQ(xs(rtl.lines[0]), (std::vector<std::int64_t>{60000, 50000, 0, -5000}));
}

TEST(InlineLine, TextIndentOpensTheLinesItApplyTo) {
    struct Case {
        const char* name;
        InlineTextIndent indent;
        bool continues;
        bool rtl;
        std::vector<std::int64_t> starts;  // the first item's x on each line
    };
    const InlineTextIndent ten{css::CssLength::absolute(pt_from_milli(10000)), pt_from_milli(10000), pt_from_milli(10000), false, false};
    InlineTextIndent hanging = ten;
    hanging.hanging = true;
    InlineTextIndent each_line = ten;
    each_line.each_line = true;
    InlineTextIndent percent = ten;
    percent.length = css::CssLength::percent(0.2f);
    // Items of 40, 40 | break | 40, 40, 40 in 100 pt.
    const Case cases[] = {
        {"first line", ten, false, false, {10000, 0, 0}},
        {"rest of a split run", ten, true, false, {0, 0, 0}},
        {"hanging", hanging, false, false, {0, 10000, 10000}},
        {"each line after a forced break", each_line, false, false, {10000, 10000, 0}},
        {"percentage of the width", percent, false, false, {20000, 0, 0}},
        {"right to left: the room is on the right", ten, false, true, {50000, 60000, 60000}},
    };
    for (const Case& c : cases) {
        InlineRun run = run_of({box(40000, 10000), box(40000, 10000), forced_break(10000), box(40000, 10000),
                                box(40000, 10000), box(40000, 10000)});
        run.text_align.indent = c.indent;
        run.text_align.rtl = c.rtl;
        // A right-to-left block starts its lines on the right.
        if (c.rtl) run.text_align.alignment = text::TextAlignment::Right;
        run.continues = c.continues;
        const InlineLayout l = *inline_layout_cached(run, pt_from_milli(100000));
        ASSERT_EQ(l.lines.size(), 3u) << c.name;
        std::vector<std::int64_t> starts;
        for (const InlineLine& line : l.lines) starts.push_back(pt_to_milli(line.items.front().x));
        EXPECT_EQ(starts, c.starts) << c.name;
    }
}

TEST(InlineLine, ItemsOfTheOtherDirectionKeepTheirOwnOrder) {
    struct Case {
        const char* name;
        bool rtl;
        std::vector<std::string> texts;
        std::vector<std::int64_t> xs;  // of items 10 pt wide, in logical order
    };
    const std::string L = "abc", R = "\u05d0\u05d1", space = " ", object = "\uFFFC";
    const Case cases[] = {
        {"left to right", false, {L, space, L}, {0, 10000, 20000}},
        {"right-to-left words in a left-to-right line", false, {L, R, space, R, L}, {0, 30000, 20000, 10000, 40000}},
        {"a neutral between two directions takes the block's", false, {R, object, L}, {0, 10000, 20000}},
        {"right to left", true, {R, space, R}, {20000, 10000, 0}},
        {"left-to-right words in a right-to-left line", true, {R, L, space, L, R}, {40000, 10000, 20000, 30000, 0}},
        {"a mixed item is set at its lowest level", true, {L, L + R, L}, {20000, 10000, 0}},
        // Digits after right-to-left text read with it, across the edge of an item.
        {"digits after a right-to-left word", false, {L, space, R, "-1", space, L}, {0, 10000, 30000, 20000, 40000, 50000}},
        {"an empty item between right-to-left words", false, {R, "", R}, {20000, 10000, 0}},
    };
    for (const Case& c : cases) {
        std::vector<Item> items;
        for (const std::string& text : c.texts) items.push_back(word(10000, text));
        InlineRun run = run_of(std::move(items));
        run.text_align.rtl = c.rtl;
        const InlineLayout l = *inline_layout_cached(run, canvas::kPtUnbounded);
        ASSERT_EQ(l.lines.size(), 1u) << c.name;
        EXPECT_EQ(xs(l.lines[0]), c.xs) << c.name;
    }
}

TEST(InlineLine, ItemsReadInTheDirectionOfTheirLevel) {
    // "abc ", Hebrew, "-1", " def" left to right: the Hebrew word and the digits after it are
    // set right to left, so those two are drawn through right-to-left copies; a line without
    // right-to-left text draws every item as it is.
    const std::string texts[] = {"abc", " ", "\u05d0\u05d1", "-1", " ", "def"};
    InlineRun run;
    for (const std::string& text : texts) run.items.push_back(inline_item(word(10000, text)));
    const InlineLayout l = *inline_layout_cached(run, canvas::kPtUnbounded);
    ASSERT_EQ(l.lines.size(), 1u);
    std::vector<bool> turned;
    for (const PlacedInlineItem& placed : l.lines[0].items) {
        turned.push_back(placed.drawn_copy.has_value());
        if (placed.drawn_copy) {
            EXPECT_TRUE(dynamic_cast<const Item&>(*l.pieces[*placed.drawn_copy]).rtl_base);
        }
    }
    EXPECT_EQ(turned, (std::vector<bool>{false, false, true, true, false, false}));
    EXPECT_EQ(xs(l.lines[0]), (std::vector<std::int64_t>{0, 10000, 30000, 20000, 40000, 50000}));

    const InlineLayout latin = *inline_layout_cached(run_of({word(10000, "abc"), word(10000, "-1")}), canvas::kPtUnbounded);
    for (const PlacedInlineItem& placed : latin.lines[0].items) EXPECT_FALSE(placed.drawn_copy.has_value());
}

TEST(InlineLine, FramesOfInlineElementsSetTheirItemsApart) {
    // Frames by unicode-bidi code: 1 embed, 2 isolate, 3 bidi-override, 4 isolate-override, 5 plaintext.
    struct Case {
        const char* name;
        bool rtl;
        std::vector<std::string> texts;
        std::vector<int> frame;  // per item: -1 outside, else the code of a right-to-left frame (0: a left-to-right isolate)
        std::vector<std::int64_t> xs;
    };
    const std::string L = "abc", R = "\u05d0\u05d1", space = " ";
    const Case cases[] = {
        // "1 <span dir=rtl>R L</span> 2": the span's words read from its right.
        {"right-to-left isolate in a left-to-right line", false, {"1", space, R, space, L, space, "2"},
         {-1, -1, 2, 2, 2, -1, -1}, {0, 10000, 40000, 30000, 20000, 50000, 60000}},
        // Without the frame the Latin word keeps the line's direction.
        {"same words without a frame", false, {"1", space, R, space, L, space, "2"},
         {-1, -1, -1, -1, -1, -1, -1}, {0, 10000, 20000, 30000, 40000, 50000, 60000}},
        // An isolate keeps the digits after it from joining the right-to-left text before.
        {"isolate ends before the digits", false, {L, space, R, space, "3"}, {-1, -1, 2, -1, -1},
         {0, 10000, 20000, 30000, 40000}},
        {"embedding lets them join", false, {L, space, R, space, "3"}, {-1, -1, 1, 1, -1},
         {0, 10000, 40000, 30000, 20000}},
        {"override sets Latin from the right", false, {L, space, L}, {3, 3, 3}, {20000, 10000, 0}},
        {"isolate-override too", false, {L, space, L}, {4, 4, 4}, {20000, 10000, 0}},
        {"plaintext takes its first strong character", false, {R, space, L}, {5, 5, 5}, {20000, 10000, 0}},
        {"left-to-right isolate in a right-to-left line", true, {R, space, L, space, "1", space, R},
         {-1, -1, 0, 0, 0, -1, -1}, {60000, 50000, 20000, 30000, 40000, 10000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.texts.size(), c.frame.size());
        InlineRun run;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            InlineItem item = inline_item(word(10000, c.texts[i]));
            if (c.frame[i] >= 0) {
                const std::uint8_t code = c.frame[i] == 0 ? 2 : static_cast<std::uint8_t>(c.frame[i]);
                item.flowable = std::make_unique<BidiFrameFlowable>(std::move(item.flowable), BidiFrame{7, code, c.frame[i] != 0});
            }
            run.items.push_back(std::move(item));
        }
        run.text_align.rtl = c.rtl;
        const InlineLayout l = *inline_layout_cached(run, canvas::kPtUnbounded);
        ASSERT_EQ(l.lines.size(), 1u);
        EXPECT_EQ(xs(l.lines[0]), c.xs);
    }
}

TEST(InlineLine, AWordOfTwoLevelsIsSetAsOnePiecePerLevel) {
    // "abc خصم 15% off": digits after Arabic are an Arabic number, set beside it, while the
    // sign after them reads with the Latin text; a right-to-left line mirrors the same pieces.
    const std::string arabic = "\u062e\u0635\u0645";
    struct Case {
        const char* name;
        bool rtl;
        std::vector<std::int64_t> xs;
    } cases[] = {
        {"left to right", false, {0, 1000, 5000, 4000, 2000, 6000, 7000, 8000}},
        {"right to left", true, {8000, 7000, 6000, 5000, 3000, 2000, 1000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item number = word(3000, "15%");
        number.cuttable = true;
        InlineRun run = run_of({word(1000, "abc"), word(1000, " "), word(1000, arabic), word(1000, " "), number,
                                word(1000, " "), word(1000, "off")});
        run.text_align.rtl = c.rtl;
        const InlineLayout l = *inline_layout_cached(run, canvas::kPtUnbounded);
        ASSERT_EQ(l.lines.size(), 1u);
        const InlineLine& line = l.lines[0];
        std::vector<std::string> texts;
        for (const PlacedInlineItem& placed : line.items)
            texts.push_back(std::string(drawn_flowable(run, l, placed, 0).bidi_text()));
        EXPECT_EQ(texts, (std::vector<std::string>{"abc", " ", arabic, " ", "15", "%", " ", "off"}));
        EXPECT_EQ(xs(line), c.xs);
        // Both pieces stand for the word's item and share its width.
        EXPECT_EQ(line.items[4].item_index, 4u);
        EXPECT_EQ(line.items[5].item_index, 4u);
        EXPECT_EQ(pt_to_milli(line.items[4].width), 2000);
        EXPECT_EQ(pt_to_milli(line.items[5].width), 1000);
        EXPECT_EQ(pt_to_milli(line.content), 9000);
    }
}

TEST(InlineLine, NestedFramesOpenOutermostFirst) {
    // Hebrew, " ", Latin, " ", Hebrew in a right-to-left isolate, the last three also in a
    // left-to-right one inside it: they read from the left within the outer one.
    const std::string R = "\u05d0\u05d1", L = "abc";
    const auto xs_of = [&](bool inner) {
        InlineRun run;
        const std::string texts[] = {R, " ", L, " ", R};
        for (std::size_t i = 0; i < 5; ++i) {
            FlowableBox item = std::make_unique<Item>(word(10000, texts[i]));
            if (inner && i >= 2) item = std::make_unique<BidiFrameFlowable>(std::move(item), BidiFrame{2, 2, false});
            item = std::make_unique<BidiFrameFlowable>(std::move(item), BidiFrame{1, 2, true});
            run.items.push_back(InlineItem{std::move(item), {}});
        }
        return xs(inline_layout_cached(run, canvas::kPtUnbounded)->lines[0]);
    };
    EXPECT_EQ(xs_of(true), (std::vector<std::int64_t>{40000, 30000, 0, 10000, 20000}));
    EXPECT_EQ(xs_of(false), (std::vector<std::int64_t>{40000, 30000, 20000, 10000, 0}));
}

TEST(InlineLine, AnOverrideReachesTheItemsOfNestedElements) {
    // Three items in an override frame, the last also in the frames listed for it (a nested
    // element's items share the frames around it). Each item is drawn through an overridden copy
    // unless a nearer frame sets it apart.
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        BidiFrame outer;
        std::vector<BidiFrame> last_inner;
        std::vector<std::int64_t> xs;
        std::vector<int> drawn;  // per item: 0 as it is, 1 through a copy, 2 through an overridden copy
    };
    const std::string L = "abc", R = "\u05d0\u05d1";
    const Case cases[] = {
        {"right-to-left override of Latin", {L, " ", L}, {1, 3, true}, {}, {20000, 10000, 0}, {2, 2, 2}},
        {"isolate-override too", {L, " ", L}, {1, 4, true}, {}, {20000, 10000, 0}, {2, 2, 2}},
        {"left-to-right override of Hebrew", {R, " ", R}, {1, 3, false}, {}, {0, 10000, 20000}, {2, 2, 2}},
        // A nested left-to-right isolate ends the override for its text.
        {"an isolate inside the override", {L, " ", L}, {1, 3, true}, {{2, 2, false}}, {20000, 10000, 0}, {2, 2, 0}},
        // An embedding opened in the override ends it too.
        {"an embedding inside the override", {L, " ", L}, {1, 3, true}, {{2, 1, false}}, {20000, 10000, 0}, {2, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InlineRun run;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            FlowableBox item = std::make_unique<Item>(word(10000, c.texts[i]));
            if (i + 1 == c.texts.size())
                for (auto frame = c.last_inner.rbegin(); frame != c.last_inner.rend(); ++frame)
                    item = std::make_unique<BidiFrameFlowable>(std::move(item), *frame);
            item = std::make_unique<BidiFrameFlowable>(std::move(item), c.outer);
            run.items.push_back(InlineItem{std::move(item), {}});
        }
        const InlineLayout l = *inline_layout_cached(run, canvas::kPtUnbounded);
        ASSERT_EQ(l.lines.size(), 1u);
        EXPECT_EQ(xs(l.lines[0]), c.xs);
        std::vector<int> drawn;
        for (const PlacedInlineItem& placed : l.lines[0].items) {
            if (!placed.drawn_copy) {
                drawn.push_back(0);
                continue;
            }
            // The copy keeps the frames around its item.
            const Flowable* shown = l.pieces[*placed.drawn_copy].get();
            while (const auto* frame = dynamic_cast<const BidiFrameFlowable*>(shown)) shown = &frame->inner();
            const Item& copy = dynamic_cast<const Item&>(*shown);
            EXPECT_EQ(copy.rtl_base, c.outer.rtl);
            drawn.push_back(copy.overridden ? 2 : 1);
        }
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST(InlineLine, BaselineAndHeightFromAlignedItems) {
    struct Case {
        std::int64_t shift;
        std::int64_t baseline, height;
    };
    for (const Case& c : {Case{0, 20000, 30000}, Case{5000, 15000, 30000}, Case{15000, 8000, 33000},
                          Case{-5000, 25000, 30000}}) {
        InlineRun run;
        run.items.push_back(inline_item(text_item(10000, 10000, 8000, 0)));
        Item big = box(10000, 30000);
        big.baseline_at = 20000;
        big.ascent_at = 20000;
        run.items.push_back(inline_item(big, InlineVerticalAlign{InlineAlignKind::BaselineShift, pt_from_milli(c.shift)}));
        const InlineLayout l = *inline_layout_cached(run, pt_from_milli(100000));
        EXPECT_EQ(l.lines[0].baseline, pt_from_milli(c.baseline)) << c.shift;
        EXPECT_EQ(pt_to_milli(l.lines[0].height), c.height) << c.shift;
    }
}

TEST(InlineLine, TextOverSeveralLinesSharesTheLineWithItsFirstLine) {
    // Three lines of 12 pt text: baselines at 9 and 33 pt, the first line's ascent 9 pt.
    Item text = text_item(100000, 36000, 33000, 5000);
    text.first_baseline_at = 9000;
    text.ascent_at = 9000;
    // An inline block of the same shape has no x-height and keeps its last baseline.
    Item block = text;
    block.x_height_at.reset();
    block.ascent_at = 33000;
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::int64_t baseline, height;
        std::vector<std::int64_t> item_baselines;
    };
    const Case cases[] = {
        {"text alone", {text}, 9000, 36000, {9000}},
        {"after a taller image", {box(21000, 21000), text}, 21000, 48000, {21000, 9000}},
        {"inline block", {block}, 33000, 36000, {33000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool snap : {false, true}) {
            const InlineLayout l = *inline_layout_cached(run_of(c.items, snap), pt_from_milli(200000));
            ASSERT_EQ(l.lines.size(), 1u);
            EXPECT_EQ(l.lines[0].baseline, pt_from_milli(c.baseline));
            EXPECT_EQ(pt_to_milli(l.lines[0].height), c.height);
            EXPECT_EQ(pt_to_milli(l.height), c.height);
            std::vector<std::int64_t> baselines;
            for (const PlacedInlineItem& placed : l.lines[0].items) baselines.push_back(pt_to_milli(*placed.baseline));
            EXPECT_EQ(baselines, c.item_baselines);
        }
    }
}

TEST(InlineLine, MiddleItemsCentreOnTheXHeight) {
    InlineRun run;
    run.items.push_back(inline_item(text_item(10000, 10000, 8000, 4000)));
    run.items.push_back(inline_item(box(10000, 30000), InlineVerticalAlign{InlineAlignKind::Middle, Pt{}}));
    EXPECT_EQ(inline_layout_cached(run, pt_from_milli(100000))->lines[0].items[1].baseline, pt_from_milli(17000));

    InlineRun snapped;
    snapped.snap_to_css_pixels = true;
    snapped.items.push_back(inline_item(text_item(10000, 10000, 8000, 4000)));
    snapped.items.push_back(inline_item(box(10000, 30100), InlineVerticalAlign{InlineAlignKind::Middle, Pt{}}));
    EXPECT_EQ(inline_layout_cached(snapped, pt_from_milli(100000))->lines[0].items[1].baseline, pt_from_milli(17250));

    InlineRun no_text;
    no_text.items.push_back(inline_item(box(10000, 30000), InlineVerticalAlign{InlineAlignKind::Middle, Pt{}}));
    EXPECT_FALSE(inline_layout_cached(no_text, pt_from_milli(100000))->lines[0].items[0].baseline.has_value());
    EXPECT_FALSE(inline_layout_cached(no_text, pt_from_milli(100000))->lines[0].baseline.has_value());
}

TEST(InlineLine, SnappedHeightsWithImages) {
    auto image = [](std::int64_t h) {
        Item item = box(10000, h);
        item.baseline_at = h;
        item.ascent_at = h;
        return item;
    };
    struct Case {
        const char* name;
        std::optional<std::int64_t> image_height;
        InlineAlignKind kind;
        std::int64_t text_shift;
        std::int64_t raw, used;
    };
    const Case cases[] = {
        {"text alone", std::nullopt, InlineAlignKind::Baseline, 0, 10100, 10100},
        {"short image", 9900, InlineAlignKind::Baseline, 0, 11900, 12000},
        {"tall image", 12200, InlineAlignKind::Baseline, 0, 14200, 13500},
        {"top image", 12200, InlineAlignKind::Top, 0, 12200, 12750},
        {"bottom image", 12200, InlineAlignKind::Bottom, 0, 12200, 12200},
        {"lowered text", std::nullopt, InlineAlignKind::Baseline, 2000, 12100, 12750},
    };
    for (const Case& c : cases) {
        InlineRun run;
        run.snap_to_css_pixels = true;
        run.items.push_back(inline_item(text_item(10000, 10100, 8100, 4000)));
        if (c.text_shift != 0)
            run.items.push_back(inline_item(text_item(10000, 10100, 8100, 4000),
                                            InlineVerticalAlign{InlineAlignKind::BaselineShift, pt_from_milli(c.text_shift)}));
        if (c.image_height) run.items.push_back(inline_item(image(*c.image_height), InlineVerticalAlign{c.kind, Pt{}}));
        const InlineLine line = inline_layout_cached(run, pt_from_milli(100000))->lines.at(0);
        EXPECT_EQ(pt_to_milli(line.raw_height), c.raw) << c.name;
        EXPECT_EQ(pt_to_milli(line.height), c.used) << c.name;
    }
    InlineRun raised;
    raised.snap_to_css_pixels = true;
    raised.items.push_back(inline_item(image(5200), InlineVerticalAlign{InlineAlignKind::BaselineShift, pt_from_milli(-1000)}));
    const InlineLine r = inline_layout_cached(raised, pt_from_milli(100000))->lines.at(0);
    EXPECT_EQ(pt_to_milli(r.raw_height), 5500);
    EXPECT_EQ(pt_to_milli(r.height), 5250);
}

std::vector<std::int64_t> tops(const InlineLayout& layout) {
    std::vector<std::int64_t> out;
    for (const InlineLine& line : layout.lines) out.push_back(pt_to_milli(line.top));
    return out;
}

FloatBox float_box(FloatPlacementSide side, std::int64_t left, std::int64_t top, std::int64_t right,
                   std::int64_t bottom) {
    return FloatBox{side, pt_from_milli(left), pt_from_milli(top), pt_from_milli(right), pt_from_milli(bottom)};
}

constexpr auto kFloatLeft = FloatPlacementSide::Left;
constexpr auto kFloatRight = FloatPlacementSide::Right;

struct MidLineFloatCase {
    const char* name;
    FloatPlacementSide side;
    std::int64_t float_width;
    // The float's margin box, the x of the items before and after it on the first line, and the
    // x of the item on the second line.
    FloatBox box;
    std::vector<std::int64_t> first_line;
    std::int64_t second_line;
};

class FloatMetMidLine : public ::testing::TestWithParam<MidLineFloatCase> {};

// Items of 30, the float, 30, a forced break, then 25: the float goes on the first line when it fits beside the
// 30 placed there, shifting that content to its other side, else below the line (CSS 2.1 §9.5.1).
// Either way the lines beside it are shortened.
TEST_P(FloatMetMidLine, StandsOnItsLineWhenItFitsElseBelowIt) {
    const MidLineFloatCase& c = GetParam();
    const InlineLayout l = *inline_layout_cached(
        run_of({box(30000, 10000), floated_item(c.side, c.float_width, 15000), box(30000, 10000), forced_break(10000),
                box(25000, 10000)}),
        pt_from_milli(100000));
    ASSERT_EQ(l.floats.size(), 1u);
    EXPECT_EQ(l.floats[0].item_index, 1u);
    EXPECT_EQ(l.floats[0].box, c.box);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(tops(l), (std::vector<std::int64_t>{0, 10000}));
    EXPECT_EQ(xs(l.lines[0]), c.first_line);
    EXPECT_EQ(xs(l.lines[1]), (std::vector<std::int64_t>{c.second_line}));
    EXPECT_EQ(pt_to_milli(l.height), 20000);
}

INSTANTIATE_TEST_SUITE_P(
    InlineLayout, FloatMetMidLine,
    ::testing::Values(
        MidLineFloatCase{"LeftFits", kFloatLeft, 20000, float_box(kFloatLeft, 0, 0, 20000, 15000), {20000, 50000}, 20000},
        MidLineFloatCase{"RightFits", kFloatRight, 20000, float_box(kFloatRight, 80000, 0, 100000, 15000), {0, 30000}, 0},
        // 30 + 71 passes 100: the line keeps its full width and the next one is beside the float.
        MidLineFloatCase{"LeftBelowTheLine", kFloatLeft, 71000, float_box(kFloatLeft, 0, 10000, 71000, 25000), {0, 30000},
                         71000},
        MidLineFloatCase{"RightBelowTheLine", kFloatRight, 71000, float_box(kFloatRight, 29000, 10000, 100000, 25000),
                         {0, 30000}, 0}),
    [](const ::testing::TestParamInfo<MidLineFloatCase>& info) { return std::string(info.param.name); });

TEST(InlineLayout, LinesReturnToTheFullWidthBelowTheFloats) {
    // A float 20 wide and 25 tall beside the first three lines of 10, then none beside the fourth.
    const InlineLayout l = *inline_layout_cached(run_of({floated_item(kFloatLeft, 20000, 25000), box(70000, 10000),
                                                        box(70000, 10000), box(70000, 10000), box(70000, 10000)}),
                                                pt_from_milli(100000));
    ASSERT_EQ(l.lines.size(), 4u);
    std::vector<std::int64_t> firsts;
    for (const InlineLine& line : l.lines) firsts.push_back(xs(line).front());
    EXPECT_EQ(firsts, (std::vector<std::int64_t>{20000, 20000, 20000, 0}));
}

TEST(InlineLayout, ALineWhoseContentDoesNotFitBesideTheFloatsMovesDownPastThem) {
    InlineRun run = run_of({box(50000, 10000), box(50000, 10000)});
    // A float of the formatting context around the run leaves 40 of the 100 beside its 20.
    run.outer_floats =
        std::make_shared<const std::vector<FloatBox>>(std::vector<FloatBox>{float_box(kFloatLeft, 0, 0, 60000, 20000)});
    const InlineLayout l = *inline_layout_cached(run, pt_from_milli(100000));
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(tops(l), (std::vector<std::int64_t>{20000}));
    EXPECT_EQ(xs(l.lines[0]), (std::vector<std::int64_t>{0, 50000}));
    EXPECT_EQ(pt_to_milli(l.height), 30000);
    EXPECT_TRUE(l.floats.empty());

    // Content that fits stays beside it, at its right.
    run.items = run_of({box(40000, 10000)}).items;
    run.layout_cache.renew();
    const InlineLayout beside = *inline_layout_cached(run, pt_from_milli(100000));
    EXPECT_EQ(tops(beside), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(xs(beside.lines[0]), (std::vector<std::int64_t>{60000}));
}

TEST(InlineLayout, ARunsOwnFloatGoesBesideTheFloatsAroundIt) {
    InlineRun run = run_of({box(10000, 10000), floated_item(kFloatLeft, 20000, 10000), box(10000, 10000)});
    run.outer_floats =
        std::make_shared<const std::vector<FloatBox>>(std::vector<FloatBox>{float_box(kFloatLeft, 0, 0, 30000, 20000)});
    const InlineLayout l = *inline_layout_cached(run, pt_from_milli(100000));
    ASSERT_EQ(l.floats.size(), 1u);
    EXPECT_EQ(l.floats[0].box, float_box(kFloatLeft, 30000, 0, 50000, 10000));
    EXPECT_EQ(xs(l.lines[0]), (std::vector<std::int64_t>{50000, 60000}));
}

TEST(CssPixelRounding, CeilAndFloor) {
    EXPECT_EQ(pt_to_milli(ceil_to_css_pixel(pt_from_milli(1))), 750);
    EXPECT_EQ(pt_to_milli(ceil_to_css_pixel(pt_from_milli(750))), 750);
    EXPECT_EQ(pt_to_milli(ceil_to_css_pixel(pt_from_milli(751))), 1500);
    EXPECT_EQ(pt_to_milli(ceil_to_css_pixel(pt_from_milli(12346))), 12750);
    EXPECT_EQ(pt_to_milli(ceil_to_css_pixel(pt_from_milli(-5))), -5);
    EXPECT_EQ(pt_to_milli(floor_to_css_pixel(pt_from_milli(14200))), 13500);
    EXPECT_EQ(pt_to_milli(floor_to_css_pixel(pt_from_milli(20000))), 19500);
}

// The rest of a cut run holds the items after the cut by reference, after its own leading ones,
// and tells its floats and footnote holders from the cut on only.
TEST(InlineItems, ARestSharesTheItemsAfterItsCut) {
    using test::Script;
    using test::ScriptedKind;
    const auto item = [](const char* label, Script script) { return InlineItem{ScriptedKind::make(label, script), {}}; };
    std::vector<InlineItem> built;
    built.push_back(item("a", Script{}));
    built.push_back(item("float", Script{.out_of_flow = true}));
    built.push_back(item("noted", Script{.footnote_count = 1}));
    built.push_back(item("b", Script{}));
    built.push_back(item("noted again", Script{.footnote_count = 2}));
    const InlineItems items(std::move(built));
    struct Case {
        const char* name;
        bool leading_float;
        std::size_t from;
        std::vector<std::string> labels;
        bool floats;
        std::vector<std::size_t> footnote_holders;
    };
    const Case cases[] = {
        {"a copy", false, 0, {"a", "float", "noted", "b", "noted again"}, true, {2, 4}},
        {"after the float", false, 2, {"noted", "b", "noted again"}, false, {0, 2}},
        {"a moved float before the rest", true, 3, {"moved", "b", "noted again"}, true, {2}},
        {"past the end", false, 5, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InlineItem> leading;
        if (c.leading_float) leading.push_back(item("moved", Script{.out_of_flow = true}));
        const InlineItems rest = items.with_leading(std::move(leading), c.from);
        std::vector<std::string> labels;
        for (const InlineItem& entry : rest) labels.push_back(test::scripted_label(entry.flowable.get()));
        EXPECT_EQ(labels, c.labels);
        const std::size_t own = c.leading_float ? 1 : 0;
        for (std::size_t i = own; i < rest.size(); ++i) EXPECT_EQ(&rest[i], &items[c.from + i - own]);
        EXPECT_EQ(rest.holds_floats(), c.floats);
        EXPECT_EQ(rest.footnote_holders(), c.footnote_holders);
    }
    // The rest of a rest: its own items are cloned, the shared ones stay shared.
    std::vector<InlineItem> leading;
    leading.push_back(item("moved", Script{}));
    const InlineItems rest = items.with_leading(std::move(leading), 3);
    const InlineItems again = rest.with_leading({}, 0);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(test::scripted_label(again[0].flowable.get()), "moved copy");
    EXPECT_EQ(&again[1], &items[3]);
    EXPECT_EQ(rest.with_leading({}, 2).footnote_holders(), (std::vector<std::size_t>{0}));
}

// A run built of one item holds it as its own; items added to it afterwards follow it in order,
// and its float and footnote answers cover all of them.
TEST(InlineItems, ALoneItemGrowsIntoAList) {
    using test::Script;
    using test::ScriptedKind;
    const auto item = [](const char* label, Script script) { return InlineItem{ScriptedKind::make(label, script), {}}; };
    struct Case {
        const char* name;
        Script first;
        std::vector<std::string> labels;
        bool floats;
        std::vector<std::size_t> footnote_holders;
    };
    const Case cases[] = {
        {"alone", Script{}, {"first"}, false, {}},
        {"alone, a float", Script{.out_of_flow = true}, {"first"}, true, {}},
        {"alone, noted", Script{.footnote_count = 1}, {"first"}, false, {0}},
        {"grown", Script{}, {"first", "float", "noted"}, true, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InlineItem> built;
        built.push_back(item("first", c.first));
        InlineItems items(std::move(built));
        if (c.labels.size() > 1) {
            items.push_back(item("float", Script{.out_of_flow = true}));
            items.push_back(item("noted", Script{.footnote_count = 1}));
        }
        std::vector<std::string> labels;
        for (const InlineItem& entry : items) labels.push_back(test::scripted_label(entry.flowable.get()));
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(items.holds_floats(), c.floats);
        EXPECT_EQ(items.footnote_holders(), c.footnote_holders);
        // A copy clones what the list holds as its own and shares the rest.
        const InlineItems copy = items.copy();
        ASSERT_EQ(copy.size(), items.size());
        if (items.size() == 1) {
            EXPECT_EQ(test::scripted_label(copy[0].flowable.get()), "first copy");
        }
        for (std::size_t i = 1; i < copy.size(); ++i) EXPECT_EQ(&copy[i], &items[i]);
    }
}

}  // namespace
}  // namespace qm::layout
