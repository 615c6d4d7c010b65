#include "layout/inline_block_layout_flowable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "../canvas/canvas_test_util.h"
#include "canvas/canvas.h"
#include "container_test_kinds.h"
#include "layout/balanced_search.h"
#include "layout/clear_float_flowables.h"
#include "layout/flowable_kinds.h"
#include "layout/paragraph_flowable.h"
#include "text/text_constraint.h"

namespace qm::layout {
namespace {

using canvas::mpt;
using canvas::pts;

std::string milli_text(Pt p) { return std::to_string(canvas::pt_to_milli(p)); }

// An inline item with fixed answers. Drawn, it records one Meta "label" = "op x,y,w,h" (and
// the compile text constraint in force, if any).
class Piece final : public Flowable {
public:
    std::string label = "item";
    Pt w, h;
    std::optional<Pt> baseline, natural, min_content, contribution, forced, trailing, single_line, x_height_value;
    std::int32_t z = 0;
    bool positioned = false, out_of_flow = false, leader = false, fills = false, accepts_shift = false;
    bool space = false;
    // The widths of its words at the narrowest width, for an item that stands for text.
    std::vector<std::int64_t> words;
    std::optional<FootnotePolicy> footnote;
    std::optional<MarginSet> box_margins;
    std::shared_ptr<std::atomic<int>> wraps = std::make_shared<std::atomic<int>>(0);

    FlowableBox clone_box() const override { return std::make_unique<Piece>(*this); }
    std::string_view type_name() const override { return "test::Piece"; }
    WrapSize wrap(Pt, Pt) const override {
        ++*wraps;
        return {w, h};
    }
    void draw(Canvas& c, Pt x, Pt y, Pt dw, Pt dh) const override { record(c, "draw", x, y, dw, dh); }
    void draw_stretched_with_basis(Canvas& c, Pt x, Pt y, Pt dw, Pt base, Pt dh, bool) const override {
        record(c, "basis@" + milli_text(base), x, y, dw, dh);
    }
    std::optional<MarginSet> margins(Pt) const override { return box_margins; }
    void draw_leader(Canvas& c, Pt x, Pt y, Pt dw, Pt dh, Pt origin) const override {
        record(c, "leader@" + milli_text(origin), x, y, dw, dh);
    }
    std::optional<Pt> last_baseline(Pt) const override { return baseline; }
    std::optional<Pt> inline_baseline(Pt) const override { return baseline; }
    std::optional<Pt> x_height(Pt) const override { return x_height_value; }
    std::optional<Pt> natural_width() const override { return natural; }
    std::optional<Pt> min_content_width(Pt) const override { return min_content; }
    std::optional<Pt> widest_unbreakable_width(Pt) const override { return contribution; }
    std::optional<Pt> forced_line_break_height() const override { return forced; }
    std::optional<Pt> trailing_letter_spacing() const override { return trailing; }
    std::optional<Pt> single_line_height(Pt) const override { return single_line; }
    std::int32_t z_index() const override { return z; }
    bool is_positioned() const override { return positioned; }
    bool is_out_of_flow() const override { return out_of_flow; }
    bool is_leader() const override { return leader; }
    bool is_collapsible_space() const override { return space; }
    std::vector<FlowableBox> text_line_pieces(std::optional<Pt>, Pt) const override {
        std::vector<FlowableBox> out;
        if (words.size() < 2) return out;
        for (const std::int64_t word : words) {
            auto line = std::make_unique<Piece>();
            line->natural = pts(word);
            out.push_back(std::move(line));
        }
        return out;
    }
    bool fills_given_height() const override { return fills; }
    bool has_text_decoration() const override { return accepts_shift; }
    FlowableBox variant_copy_d(Pt shift) const override {
        auto copy = std::make_unique<Piece>(*this);
        copy->label = label + " shifted " + milli_text(shift);
        return copy;
    }
    std::vector<FootnoteEntry> footnotes() const override {
        std::vector<FootnoteEntry> out;
        if (!footnote) return out;
        FootnoteEntry entry;
        entry.footnote_policy = *footnote;
        out.push_back(std::move(entry));
        return out;
    }

private:
    void record(Canvas& c, const std::string& op, Pt x, Pt y, Pt dw, Pt dh) const {
        std::string value = op + " " + milli_text(x) + "," + milli_text(y) + "," + milli_text(dw) + "," + milli_text(dh);
        if (const auto constraint = text::current_text_constraint()) value += " constraint=" + milli_text(*constraint);
        canvas::canvas_meta(c, label, value);
    }
};

Piece piece(std::string label, std::int64_t w, std::int64_t h) {
    Piece p;
    p.label = std::move(label);
    p.w = pts(w);
    p.h = pts(h);
    return p;
}

// An item of one fixed width, however narrow the line.
Piece atom(std::int64_t width) {
    Piece p = piece("atom", width, 10);
    p.natural = p.min_content = pts(width);
    return p;
}

Piece collapsible_space(std::int64_t width) {
    Piece p = atom(width);
    p.space = true;
    return p;
}

Piece line_break(std::int64_t height = 10) {
    Piece p = piece("br", 0, 0);
    p.forced = pts(height);
    return p;
}

InlineBlockLayoutFlowable inline_block(std::vector<Piece> pieces, std::vector<InlineVerticalAlign> aligns = {}) {
    InlineRun run;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        run.items.push_back(InlineItem{std::make_unique<Piece>(std::move(pieces[i])),
                                       i < aligns.size() ? aligns[i] : InlineVerticalAlign{}});
    return InlineBlockLayoutFlowable(std::move(run));
}

// The Meta commands a draw recorded, as "key: value".
std::vector<std::string> drawn(const Flowable& f, Pt x, Pt y, Pt w, Pt h) {
    Canvas canvas = canvas::canvas_new(pts(500), pts(500));
    f.draw(canvas, x, y, w, h);
    std::vector<std::string> out;
    for (const canvas::CanvasCommand& command : canvas.commands())
        if (const auto* meta = command.get_if<canvas::Meta>()) out.push_back(std::string(meta->key.view()) + ": " + meta->value);
    return out;
}

const InlineBlockLayoutFlowable& as_block(const FlowableBox& box) {
    return dynamic_cast<const InlineBlockLayoutFlowable&>(*box);
}

TEST(InlineBlockLayoutFlowable, WrapsToTheAvailableWidthAtMost) {
    const InlineBlockLayoutFlowable wide = inline_block({piece("a", 150, 10), piece("b", 70, 12)});
    EXPECT_EQ(wide.wrap(pts(100), pts(5)), (WrapSize{pts(100), pts(22)}));  // two lines; the height is not limited
    EXPECT_EQ(wide.wrap(pts(500), pts(5)), (WrapSize{pts(220), pts(12)}));
    EXPECT_EQ(wide.wrap_stretched(pts(500), pts(5)), wide.wrap(pts(500), pts(5)));
    EXPECT_EQ(wide.type_name(), "quillmark::flowable::InlineBlockLayoutFlowable");
    EXPECT_EQ(wide.break_hints(), BreakHints{});
}

TEST(InlineBlockLayoutFlowable, EmptyBlockAnswers) {
    const InlineBlockLayoutFlowable empty = inline_block({});
    EXPECT_EQ(empty.wrap(pts(100), pts(100)), (WrapSize{Pt{}, Pt{}}));
    EXPECT_EQ(empty.natural_width(), Pt{});
    EXPECT_EQ(empty.min_content_width(pts(100)), Pt{});
    EXPECT_EQ(empty.widest_unbreakable_width(pts(100)), std::nullopt);
    EXPECT_EQ(empty.first_baseline(pts(100)), std::nullopt);
    EXPECT_EQ(empty.last_baseline(pts(100)), std::nullopt);
    EXPECT_EQ(empty.single_line_height(pts(100)), std::nullopt);
    EXPECT_FALSE(empty.contains_out_of_flow() || empty.contains_replaced() || empty.fills_given_height() ||
                 empty.has_text_decoration());
    EXPECT_FALSE(empty.split_at_footnote_call(pts(100)).has_value());
    EXPECT_TRUE(drawn(empty, Pt{}, Pt{}, pts(100), pts(100)).empty());
}

TEST(InlineBlockLayoutFlowable, WidthsOfLines) {
    Piece a = piece("a", 0, 10);
    a.natural = pts(30);
    a.min_content = pts(5);
    Piece b = a;
    b.natural = pts(50);
    b.min_content = pts(7);
    Piece c = a;
    c.natural = pts(45);
    c.min_content = pts(20);
    Piece floating = a;
    floating.out_of_flow = true;
    floating.natural = pts(400);
    floating.min_content = std::nullopt;
    // a b | floating c: the wider line, not the sum; out-of-flow items add nothing.
    const InlineBlockLayoutFlowable lines = inline_block({a, b, line_break(), floating, c});
    EXPECT_EQ(lines.natural_width(), pts(80));
    EXPECT_EQ(lines.max_content_width(pts(10)), pts(80));
    EXPECT_EQ(lines.min_content_width(pts(10)), pts(20));

    Piece unknown = a;
    unknown.natural = std::nullopt;
    unknown.min_content = std::nullopt;
    EXPECT_EQ(inline_block({a, unknown}).natural_width(), std::nullopt);
    EXPECT_EQ(inline_block({a, unknown}).min_content_width(pts(10)), std::nullopt);

    InlineRun spaced;
    spaced.item_gap = pts(2);
    spaced.items.push_back(InlineItem{a.clone_box(), {}});
    spaced.items.push_back(InlineItem{b.clone_box(), {}});
    EXPECT_EQ(InlineBlockLayoutFlowable(std::move(spaced)).natural_width(), pts(82));
}

// The widths measured hold the indent of the lines it opens, as the lines laid out do; a space
// that would open a line, after a float, is removed from it.
TEST(InlineBlockLayoutFlowable, IntrinsicWidthsHoldTheIndent) {
    const Piece space = collapsible_space(3);
    Piece floating = atom(50);
    floating.out_of_flow = true;
    const auto indent = [](css::CssLength length, bool hanging, bool each_line) {
        return InlineTextIndent{std::move(length), pts(10), pts(10), hanging, each_line};
    };
    const InlineTextIndent ten = indent(css::CssLength::absolute(pts(10)), false, false);
    const InlineTextIndent hanging = indent(css::CssLength::absolute(pts(10)), true, false);
    const InlineTextIndent each_line = indent(css::CssLength::absolute(pts(10)), false, true);
    const InlineTextIndent percent = indent(css::CssLength::percent(0.5f), false, false);
    struct Case {
        const char* name;
        std::vector<Piece> items;
        InlineTextIndent indent;
        bool continues;
        std::int64_t natural, min_content;
    };
    const std::vector<Case> cases = {
        {"first line", {atom(9), space, atom(7)}, ten, false, 29, 19},
        {"rest of a split run", {atom(9), space, atom(7)}, ten, true, 19, 9},
        {"hanging", {atom(9), space, atom(7)}, hanging, false, 19, 17},
        {"first line, not after a forced break", {atom(9), line_break(), atom(12)}, ten, false, 19, 19},
        {"each line after a forced break", {atom(9), line_break(), atom(12)}, each_line, false, 22, 22},
        {"a percentage of the width to be found", {atom(9), space, atom(7)}, percent, false, 19, 9},
        {"a space after a float", {floating, space, atom(9)}, InlineTextIndent{}, false, 9, 9},
        {"an indent after a float", {floating, space, atom(9)}, ten, false, 19, 19},
    };
    for (const Case& c : cases) {
        InlineRun run;
        for (const Piece& item : c.items) run.items.push_back(InlineItem{std::make_unique<Piece>(item), {}});
        run.text_align.indent = c.indent;
        run.continues = c.continues;
        const InlineBlockLayoutFlowable block(std::move(run));
        EXPECT_EQ(block.natural_width(), pts(c.natural)) << c.name;
        EXPECT_EQ(block.min_content_width(pts(100)), pts(c.min_content)) << c.name;
    }
}

// The min-content width is the widest piece no wrap opportunity breaks: the run breaks at
// spaces and between the words of its text, never between two items that touch.
TEST(InlineBlockLayoutFlowable, MinContentJoinsTouchingItems) {
    const auto text = [](std::vector<std::int64_t> words) {
        Piece p = piece("text", 0, 10);
        p.natural = pts(60);
        p.min_content = pts(*std::max_element(words.begin(), words.end()));
        p.words = std::move(words);
        return p;
    };
    const Piece space = collapsible_space(3);
    struct Case {
        const char* name;
        std::vector<Piece> items;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        // Words 6, 12 and 8, then a raised 9 and a 2 touching the last word: 8 + 9 + 2.
        {"touching the last word", {text({6, 12, 8}), atom(9), atom(2)}, 19},
        {"touching the first word", {atom(9), text({6, 12, 8})}, 15},
        {"after a space", {text({6, 12, 8}), space, atom(9), atom(2)}, 12},
        {"atoms apart", {atom(9), space, atom(7), space, atom(4)}, 9},
        {"atoms touching", {atom(9), atom(7), space, atom(4)}, 16},
        {"a forced break between", {atom(9), line_break(), atom(7)}, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(inline_block(c.items).min_content_width(pts(100)), pts(c.expected)) << c.name;
    InlineRun no_wrap;
    no_wrap.no_wrap = true;
    for (const Piece& p : {text({6, 12, 8}), space, atom(9)}) no_wrap.items.push_back(InlineItem{p.clone_box(), {}});
    EXPECT_EQ(InlineBlockLayoutFlowable(std::move(no_wrap)).min_content_width(pts(100)), pts(72));
}

// A shrink-to-fit box as wide as the run's natural width holds the run on one line: the
// natural width counts each text item as the line does, up to a whole 1/64 CSS pixel, with the
// letter spacing between neighbours.
TEST(InlineBlockLayoutFlowable, NaturalWidthHoldsTheRunOnOneLine) {
    const auto text = [](std::string label, std::int64_t width_milli, std::int64_t trailing_milli) {
        Piece p = piece(std::move(label), 0, 10);
        p.w = mpt(width_milli);
        p.natural = mpt(width_milli);
        p.trailing = mpt(trailing_milli);
        return p;
    };
    for (const bool snap : {false, true}) {
        InlineRun run;
        run.snap_to_css_pixels = snap;
        for (Piece p : {text("Date", 19008, 0), text("space", 2502, 500), text("x", 4500, 500)})
            run.items.push_back(InlineItem{std::make_unique<Piece>(std::move(p)), {}});
        const InlineBlockLayoutFlowable block(std::move(run));
        const std::optional<Pt> natural = block.natural_width();
        ASSERT_TRUE(natural) << snap;
        // 19.008 + 2.502 + 0.5 + 4.5; snapped, 19.008 and 2.502 round up to 19.02 and 2.508.
        EXPECT_EQ(canvas::pt_to_milli(*natural), snap ? 26528 : 26510) << snap;
        EXPECT_EQ(inline_layout_cached(block.run(), *natural)->lines.size(), 1u) << snap;
    }
}

TEST(InlineBlockLayoutFlowable, MinContentContributionSumsWithoutWrapping) {
    const std::int64_t values[] = {10, 20, 5};
    for (const bool no_wrap : {true, false}) {
        InlineRun run;
        run.no_wrap = no_wrap;
        for (const std::int64_t v : values) {
            Piece p = piece("p", v, 10);
            p.contribution = pts(v);
            run.items.push_back(InlineItem{p.clone_box(), {}});
        }
        Piece silent = piece("silent", 90, 10);  // answers nothing: skipped
        run.items.push_back(InlineItem{silent.clone_box(), {}});
        EXPECT_EQ(InlineBlockLayoutFlowable(std::move(run)).widest_unbreakable_width(pts(100)),
                  no_wrap ? pts(35) : pts(20));
    }
}

TEST(InlineBlockLayoutFlowable, BaselinesOfLines) {
    // Three lines 10, 20 and 10 pt tall; only the second has a baseline-aligned item.
    const InlineVerticalAlign top{InlineAlignKind::Top, Pt{}};
    Piece text = piece("text", 50, 20);
    text.baseline = pts(16);
    const InlineBlockLayoutFlowable three =
        inline_block({piece("x", 50, 10), line_break(), text, line_break(), piece("y", 50, 10)}, {top, {}, {}, {}, top});
    EXPECT_EQ(three.first_baseline(pts(100)), std::nullopt);
    EXPECT_EQ(three.last_baseline(pts(100)), pts(26));
    EXPECT_EQ(three.inline_baseline(pts(100)), pts(26));
}

TEST(InlineBlockLayoutFlowable, SingleLineHeightIsTheCommonAnswerOfOneLine) {
    Piece a = piece("a", 40, 10);
    a.single_line = pts(12);
    Piece b = a;
    Piece other = a;
    other.single_line = pts(13);
    Piece floating = piece("f", 10, 10);
    floating.out_of_flow = true;
    EXPECT_EQ(inline_block({a, floating, b}).single_line_height(pts(100)), pts(12));
    EXPECT_EQ(inline_block({a, other}).single_line_height(pts(100)), std::nullopt);
    EXPECT_EQ(inline_block({a, b}).single_line_height(pts(60)), std::nullopt);  // two lines
}

TEST(InlineBlockLayoutFlowable, TrailingLetterSpacingNeedsTheFirstItemsAnswer) {
    Piece spaced = piece("s", 10, 10);
    spaced.trailing = pts(1);
    Piece last = piece("l", 10, 10);
    last.trailing = pts(3);
    EXPECT_EQ(inline_block({spaced, last}).trailing_letter_spacing(), pts(3));
    EXPECT_EQ(inline_block({spaced, piece("n", 10, 10)}).trailing_letter_spacing(), std::nullopt);
    EXPECT_EQ(inline_block({piece("n", 10, 10), last}).trailing_letter_spacing(), std::nullopt);
}

TEST(InlineBlockLayoutFlowable, SplitsOnlyBeforeALineWhoseFootnoteStaysWithItsCall) {
    // Five items of 60 pt at 100 pt: one item per line.
    auto items = [](std::size_t call_at, FootnotePolicy policy) {
        std::vector<Piece> out;
        for (std::size_t i = 0; i < 5; ++i) out.push_back(piece("i" + std::to_string(i), 60, 10));
        out[call_at].footnote = policy;
        return out;
    };
    EXPECT_FALSE(inline_block(items(0, FootnotePolicy::Line)).split_at_footnote_call(pts(100)).has_value());
    EXPECT_FALSE(inline_block(items(2, FootnotePolicy::Auto)).split_at_footnote_call(pts(100)).has_value());

    const InlineBlockLayoutFlowable whole = inline_block(items(2, FootnotePolicy::Line));
    EXPECT_EQ(whole.footnotes().size(), 1u);
    SplitResult split = whole.split_at_footnote_call(pts(100));
    ASSERT_TRUE(split.has_value());
    const auto& head = as_block(split->first);
    const auto& tail = as_block(split->rest);
    ASSERT_EQ(head.run().items.size(), 2u);
    ASSERT_EQ(tail.run().items.size(), 3u);
    EXPECT_EQ(tail.footnotes().size(), 1u);
    EXPECT_NE(head.run().layout_cache, whole.run().layout_cache);
    EXPECT_NE(tail.run().layout_cache, whole.run().layout_cache);
    EXPECT_EQ(head.wrap(pts(100), pts(100)), (WrapSize{pts(60), pts(20)}));
    EXPECT_EQ(tail.wrap(pts(100), pts(100)), (WrapSize{pts(60), pts(30)}));

    // Two items share the call's line: the cut comes before the first of them.
    std::vector<Piece> shared;
    for (std::size_t i = 0; i < 4; ++i) shared.push_back(piece("s" + std::to_string(i), 40, 10));
    shared[3].footnote = FootnotePolicy::Line;
    split = inline_block(shared).split_at_footnote_call(pts(100));
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(as_block(split->first).run().items.size(), 2u);
}

// 10 pt Courier without a registry: 6 pt per character, 12 pt lines.
FlowableBox courier_text(std::string text) {
    text::ParagraphStyle style;
    style.font_name = text::SharedString(std::string("Courier"));
    style.font_size = pts(10);
    style.line_height = pts(12);
    return ParagraphFlowable::from_text(std::move(text), style);
}

// An empty strut opens the line, as it opens every block's inline content.
InlineBlockLayoutFlowable strut_and_text() {
    InlineRun run;
    run.items.push_back(InlineItem{courier_text(""), {}});
    run.items.push_back(InlineItem{courier_text("aaaa bbbb cccc dddd eeee"), {}});
    return InlineBlockLayoutFlowable(std::move(run));
}

TEST(InlineBlockLayoutFlowable, TextOverSeveralLinesAfterAnEmptyStrutGoesOnLineByLine) {
    // Its widest line fits beside the strut, yet each of its lines is a line of the run.
    const InlineBlockLayoutFlowable whole = strut_and_text();
    EXPECT_EQ(whole.wrap(pts(30), pts(1000)), (WrapSize{pts(24), pts(60)}));
    const SplitResult cut = whole.split(pts(30), pts(24));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->first->wrap(pts(30), pts(1000)).height, pts(24));
    // The rest goes on with its text, broken again at the width it is given.
    EXPECT_EQ(cut->rest->wrap(pts(30), pts(1000)).height, pts(36));
    EXPECT_EQ(cut->rest->wrap(pts(60), pts(1000)), (WrapSize{pts(54), pts(24)}));
}

// A block of the same items as `part` and its settings, with a layout of its own.
InlineBlockLayoutFlowable laid_out_afresh(const FlowableBox& part) {
    InlineRun run;
    run.items = as_block(part).run().items.copy();
    run.continues = as_block(part).run().continues;
    return InlineBlockLayoutFlowable(std::move(run));
}

// Cut at every height, as a balanced search of columns tries them, the first parts show the
// lines laid out above the cut instead of laying out their items again, which made each height
// cost a layout of the run's first part; shown, measured or cut again, they answer as a block of
// their items laid out afresh. Boxes three to a line, and boxes around a text run that the cuts
// go through.
TEST(InlineBlockLayoutFlowable, FirstPartsOfACutShowTheLinesAboveIt) {
    for (const bool with_text : {false, true}) {
        const Piece word = piece("w", 30, 10);
        InlineRun run;
        for (int i = 0; i < 60; ++i) {
            run.items.push_back(InlineItem{std::make_unique<Piece>(word), {}});
            if (with_text && i == 20) run.items.push_back(InlineItem{courier_text("aaaa bbbb cccc dddd eeee ffff"), {}});
        }
        const InlineBlockLayoutFlowable block(std::move(run));
        const std::string shape = with_text ? "text" : "boxes";
        const Pt width = pts(100);
        const Pt whole = block.wrap(width, pts(1000)).height;
        const int measured_once = *word.wraps;
        for (std::int64_t h = 10; h < canvas::pt_to_milli(whole) / 1000; h += 5) {
            const SplitResult cut = block.split(width, pts(h));
            if (!cut) continue;
            EXPECT_LE(cut->first->wrap(width, pts(h)).height, pts(h)) << shape << " " << h;
            EXPECT_EQ(canvas::pt_add(cut->first->wrap(width, pts(h)).height, cut->rest->wrap(width, pts(1000)).height),
                      whole)
                << shape << " " << h;
        }
        EXPECT_EQ(*word.wraps, measured_once) << shape;
        // What the first parts answer is what their own items laid out give.
        for (const std::int64_t h : {35, 60, 94}) {
            const SplitResult cut = block.split(width, pts(h));
            ASSERT_TRUE(cut) << shape << " " << h;
            const InlineBlockLayoutFlowable fresh = laid_out_afresh(cut->first);
            EXPECT_EQ(cut->first->wrap(width, pts(h)), fresh.wrap(width, pts(h))) << shape << " " << h;
            EXPECT_EQ(cut->first->first_baseline(width), fresh.first_baseline(width)) << shape << " " << h;
            EXPECT_EQ(cut->first->last_baseline(width), fresh.last_baseline(width)) << shape << " " << h;
            EXPECT_EQ(drawn(*cut->first, pts(5), pts(7), width, pts(h)), drawn(fresh, pts(5), pts(7), width, pts(h)))
                << shape << " " << h;
            const SplitResult again = cut->first->split(width, pts(h / 2));
            const SplitResult fresh_again = fresh.split(width, pts(h / 2));
            ASSERT_EQ(again.has_value(), fresh_again.has_value()) << shape << " " << h;
            if (!again) continue;
            EXPECT_EQ(drawn(*again->first, pts(5), pts(7), width, pts(h)),
                      drawn(*fresh_again->first, pts(5), pts(7), width, pts(h)))
                << shape << " " << h;
            EXPECT_EQ(drawn(*again->rest, pts(5), pts(7), width, pts(h)),
                      drawn(*fresh_again->rest, pts(5), pts(7), width, pts(h)))
                << shape << " " << h;
        }
    }
}

TEST(InlineBlockLayoutFlowable, PlainCopiesShareTheLayoutModifiedCopiesLayOutAgain) {
    const Piece a = piece("a", 30, 10);
    const InlineBlockLayoutFlowable original = inline_block({a});
    (void)original.wrap(pts(100), pts(100));
    EXPECT_EQ(*a.wraps, 1);
    const FlowableBox copy = original.clone_box();
    (void)copy->wrap(pts(100), pts(100));
    (void)copy->first_baseline(pts(100));
    EXPECT_EQ(*a.wraps, 1);
    EXPECT_EQ(as_block(copy).run().layout_cache, original.run().layout_cache);

    const FlowableBox shifted = original.variant_copy_d(pts(2));
    EXPECT_NE(as_block(shifted).run().layout_cache, original.run().layout_cache);
    (void)shifted->wrap(pts(100), pts(100));
    EXPECT_EQ(*a.wraps, 2);
    (void)original.wrap(pts(90), pts(100));  // another width replaces the cached layout
    EXPECT_EQ(*a.wraps, 3);
}

TEST(InlineBlockLayoutFlowable, ExtractPositionedKeepsAnEmptyBlock) {
    const InlineBlockLayoutFlowable one = inline_block({piece("a", 10, 10)});
    const PositionedExtraction out = one.extract_positioned();
    ASSERT_NE(out.remaining, nullptr);
    EXPECT_EQ(as_block(out.remaining).run().items.size(), 1u);
    EXPECT_TRUE(out.extracted.empty());
}

struct OffsetCase {
    const char* name;
    InlineVerticalAlign align;
    std::int64_t height;  // of the aligned item
    std::optional<std::int64_t> baseline;
    std::int64_t expected_y;  // milli-points below the line's top
};

TEST(InlineBlockLayoutFlowable, DrawsItemsByTheirVerticalAlignment) {
    // A text item 20 pt tall with its baseline at 16 pt sets the line; the second item is aligned.
    const OffsetCase cases[] = {
        {"image on the baseline", {}, 10, std::nullopt, 6000},
        {"text on the baseline", {}, 12, 9, 7000},
        {"middle", {InlineAlignKind::Middle, Pt{}}, 11, std::nullopt, 4500},
        {"top", {InlineAlignKind::Top, Pt{}}, 5, std::nullopt, 0},
        {"bottom", {InlineAlignKind::Bottom, Pt{}}, 5, std::nullopt, 15000},
        {"shifted baseline", {InlineAlignKind::BaselineShift, pts(2)}, 10, std::nullopt, 8000},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Piece text = piece("text", 40, 20);
        text.baseline = pts(16);
        Piece item = piece("item", 10, c.height);
        item.baseline = c.baseline ? std::optional<Pt>(pts(*c.baseline)) : std::nullopt;
        const std::vector<std::string> out = drawn(inline_block({text, item}, {{}, c.align}), pts(5), pts(100), pts(100), pts(50));
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0], "text: draw 5000,100000,40000,20000");
        EXPECT_EQ(out[1], "item: draw 45000," + std::to_string(100000 + c.expected_y) + ",10000," +
                              std::to_string(c.height * 1000));
    }
    // Half of an odd number of milli-points rounds away from zero.
    Piece tall = piece("tall", 10, 0);
    tall.h = mpt(20001);
    Piece middle = piece("m", 10, 0);
    const std::vector<std::string> odd =
        drawn(inline_block({tall, middle}, {{InlineAlignKind::Top, Pt{}}, {InlineAlignKind::Middle, Pt{}}}), Pt{}, Pt{},
              pts(100), pts(50));
    EXPECT_EQ(odd[1], "m: draw 10000,10001,10000,0");
}

TEST(InlineBlockLayoutFlowable, DrawsAMiddleItemOnTheBaselineTheTextsXHeightGaveIt) {
    // Text 20 pt tall with its baseline at 16 pt and an x-height of 8 pt; a 40 pt top-aligned
    // item makes the line taller below. A 10 pt middle item centres on 4 pt above the baseline.
    Piece text = piece("text", 40, 20);
    text.baseline = pts(16);
    text.x_height_value = pts(8);
    const Piece tall = piece("tall", 10, 40);
    const Piece middle = piece("m", 10, 10);
    const std::vector<std::string> out =
        drawn(inline_block({text, tall, middle},
                           {{}, {InlineAlignKind::Top, Pt{}}, {InlineAlignKind::Middle, Pt{}}}),
              Pt{}, Pt{}, pts(100), pts(50));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "text: draw 0,0,40000,20000");
    EXPECT_EQ(out[2], "m: draw 50000,7000,10000,10000");
}

// The commands a draw recorded, each form it defined replaced by the form's commands.
std::vector<canvas::CanvasCommand> drawn_commands(const Flowable& f, Pt x, Pt y, Pt w, Pt h) {
    Canvas canvas = canvas::canvas_new(pts(500), pts(500));
    f.draw(canvas, x, y, w, h);
    std::vector<canvas::CanvasCommand> out;
    for (const canvas::CanvasCommand& command : canvas.commands()) {
        if (const auto* form = command.get_if<canvas::DefineForm>())
            out.insert(out.end(), form->commands.begin(), form->commands.end());
        else
            out.push_back(command);
    }
    return out;
}

// The text strings a draw recorded, in its forms too, each followed by "|".
std::string drawn_text(const Flowable& f) {
    std::string text;
    for (const canvas::CanvasCommand& command : drawn_commands(f, Pt{}, Pt{}, pts(30), pts(50)))
        if (const auto* run = command.get_if<canvas::DrawString>()) text += run->text + "|";
    return text;
}

// The Meta commands of a draw, with where it clipped and drew its forms.
std::vector<std::string> drawn_through_forms(const Flowable& f, Pt x, Pt y, Pt w, Pt h) {
    std::vector<std::string> out;
    for (const canvas::CanvasCommand& command : drawn_commands(f, x, y, w, h)) {
        if (const auto* meta = command.get_if<canvas::Meta>())
            out.push_back(std::string(meta->key.view()) + ": " + meta->value);
        else if (const auto* placed = command.get_if<canvas::DrawForm>())
            out.push_back("form at " + milli_text(placed->x) + "," + milli_text(placed->y));
        else if (const auto* clip = command.get_if<canvas::ClipRect>())
            out.push_back("clip " + milli_text(clip->y) + "+" + milli_text(clip->height));
    }
    return out;
}

// At the top of a page too short for it, a line taller than the page is sliced: it is drawn
// once, and the rest shows it moved up by what the page showed, through a window as tall as
// what is left.
TEST(InlineBlockLayoutFlowable, LineTallerThanThePageIsSlicedAtThePageTop) {
    Piece tall = piece("tall", 10, 250);
    tall.baseline = pts(250);
    Piece text = piece("text", 20, 12);
    text.baseline = pts(12);
    const InlineBlockLayoutFlowable block = inline_block({text, tall});
    EXPECT_FALSE(block.split(pts(100), pts(100)));
    SplitResult parts = block.split_overflowing_first(pts(100), pts(100));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first->wrap(pts(100), pts(100)).height, pts(100));
    EXPECT_EQ(parts->rest->wrap(pts(100), pts(100)).height, pts(150));
    EXPECT_EQ(drawn_through_forms(*parts->rest, pts(5), pts(20), pts(100), pts(150)),
              (std::vector<std::string>{"text: draw 0,238000,20000,12000", "tall: draw 20000,0,10000,250000",
                                        "clip 20000+150000", "form at 5000,-80000"}));
    // Sliced again from where the next page ends.
    SplitResult again = parts->rest->split_overflowing_first(pts(100), pts(100));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->rest->wrap(pts(100), pts(100)).height, pts(50));
    EXPECT_FALSE(again->rest->split_overflowing_first(pts(100), pts(100)));
}

// Ten lines of 12 pt Courier text in a box of their own, standing alone on a line of the run
// 120 pt tall.
InlineBlockLayoutFlowable text_lines_in_a_box() {
    InlineRun lines;
    lines.items.push_back(InlineItem{courier_text("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj"), {}});
    InlineRun run;
    run.items.push_back(InlineItem{std::make_unique<InlineBlockLayoutFlowable>(std::move(lines)), {}});
    return InlineBlockLayoutFlowable(std::move(run));
}

// The text of the line taller than the page is shown whole on one page: each slice ends above
// the text line the page would cut, and leaves its text out of the page's window onto the
// line's drawing. Cut through a text line only at the top of a page that holds no whole one;
// where it stands below other content, a line no page can show whole is sliced between its
// text lines, and moves on whole otherwise.
TEST(InlineBlockLayoutFlowable, ALineTallerThanThePageIsSlicedBetweenTheTextLinesOfItsDrawing) {
    const InlineBlockLayoutFlowable block = text_lines_in_a_box();
    ASSERT_EQ(block.wrap(pts(30), pts(1000)).height, pts(120));
    const struct {
        std::optional<std::int64_t> tallest_page;
        std::int64_t room;
        bool at_page_top;
        std::optional<std::int64_t> first;  // its height in milli-points; none when not cut
    } cases[] = {
        // Above the em box of the fifth text line, 1 pt into its line box.
        {std::nullopt, 50, true, 47000},
        {std::nullopt, 48, true, 47000},
        {std::nullopt, 20, true, 11000},
        {std::nullopt, 5, true, 5000},  // through the first: no cut above it leaves anything
        {std::nullopt, 50, false, std::nullopt},
        {130, 50, false, std::nullopt},  // a page holds it whole
        {110, 50, false, 47000},
        {110, 5, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + (c.at_page_top ? " at the page top" : ""));
        const TallestPageScope pages(c.tallest_page ? std::optional(pts(*c.tallest_page)) : std::nullopt);
        const SplitResult parts =
            c.at_page_top ? block.split_overflowing_first(pts(30), pts(c.room)) : block.split(pts(30), pts(c.room));
        ASSERT_EQ(parts.has_value(), c.first.has_value());
        if (!parts) continue;
        EXPECT_EQ(canvas::pt_to_milli(parts->first->wrap(pts(30), pts(c.room)).height), *c.first);
        EXPECT_EQ(canvas::pt_to_milli(parts->rest->wrap(pts(30), pts(1000)).height), 120000 - *c.first);
    }
}

// Under a line of its own block, a line no page can show whole starts on the page that line is
// on: the first part shows the line above and the top of the tall one, the rest the tall one
// from there.
TEST(InlineBlockLayoutFlowable, ALineNoPageCanShowWholeStartsUnderTheLinesAboveIt) {
    InlineRun run;
    run.items.push_back(InlineItem{courier_text("intro"), {}});
    run.items.push_back(InlineItem{std::make_unique<Piece>(line_break(12)), {}});
    run.items.push_back(InlineItem{text_lines_in_a_box().clone_box(), {}});
    const InlineBlockLayoutFlowable block(std::move(run));
    ASSERT_EQ(block.wrap(pts(30), pts(1000)).height, pts(132));
    const TallestPageScope pages(pts(110));
    const SplitResult parts = block.split(pts(30), pts(50));
    ASSERT_TRUE(parts);
    // Above the em box of the fourth text line of the box, 12 pt down.
    EXPECT_EQ(parts->first->wrap(pts(30), pts(50)).height, pts(47));
    EXPECT_EQ(parts->rest->wrap(pts(30), pts(1000)).height, pts(85));
    EXPECT_EQ(drawn_text(*parts->first), "intro|aaaa|bbbb|cccc|");
    EXPECT_EQ(drawn_text(*parts->rest), "dddd|eeee|ffff|gggg|hhhh|iiii|jjjj|");
}

// Each text line of the line's drawing is drawn in one window only, whole; the text of the
// others is left out of it.
TEST(InlineBlockLayoutFlowable, EachWindowOntoASlicedLineHoldsTheTextOfItsOwnTextLines) {
    std::vector<std::string> shown;
    FlowableBox rest = text_lines_in_a_box().clone_box();
    while (SplitResult parts = rest->split_overflowing_first(pts(30), pts(50))) {
        shown.push_back(drawn_text(*parts->first));
        rest = std::move(parts->rest);
    }
    shown.push_back(drawn_text(*rest));
    EXPECT_EQ(shown, (std::vector<std::string>{"aaaa|bbbb|cccc|dddd|", "eeee|ffff|gggg|hhhh|", "iiii|jjjj|"}));
}

// There, the lines that fit go first whatever the widows they leave.
TEST(InlineBlockLayoutFlowable, LinesThatFitThePageTopGoFirstWhateverTheirWidows) {
    const InlineBlockLayoutFlowable block = inline_block({piece("a", 10, 40), line_break(), piece("b", 10, 250)});
    EXPECT_FALSE(block.split(pts(100), pts(100)));
    SplitResult parts = block.split_overflowing_first(pts(100), pts(100));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first->wrap(pts(100), pts(100)).height, pts(40));
    EXPECT_EQ(parts->rest->wrap(pts(100), pts(100)).height, pts(250));
}

TEST(InlineBlockLayoutFlowable, DrawnSizesAreLimitedByTheDrawnBox) {
    Piece wide = piece("wide", 150, 10);
    Piece filler = piece("filler", 10, 10);
    filler.fills = true;
    const std::vector<std::string> out = drawn(inline_block({wide, filler}), Pt{}, Pt{}, pts(100), pts(40));
    EXPECT_EQ(out[0], "wide: draw 0,0,100000,10000 constraint=100000");
    EXPECT_EQ(out[1], "filler: draw 0,10000,10000,40000 constraint=100000");
}

TEST(InlineBlockLayoutFlowable, PaintOrderAndForcedBreakMarkers) {
    Piece first = piece("z1", 10, 10);
    first.z = 1;
    Piece second = piece("positioned", 10, 10);
    second.positioned = true;
    const std::vector<std::string> out =
        drawn(inline_block({first, second, piece("plain", 10, 10), line_break(), line_break(), piece("last", 10, 10)}), Pt{},
              Pt{}, pts(100), pts(100));
    // The positioned item takes its offsets against the line's width.
    EXPECT_EQ(out, (std::vector<std::string>{"plain: draw 20000,0,10000,10000",
                                             "positioned: basis@100000 10000,0,10000,10000",
                                             "z1: draw 0,0,10000,10000", "qm.reading.text: \n",
                                             "qm.reading.text: \n", "last: draw 0,20000,10000,10000 constraint=100000"}));
}

TEST(InlineBlockLayoutFlowable, LeadersLineUpWithTheBlock) {
    Piece leader = piece("dots", 10, 10);
    leader.leader = true;
    const std::vector<std::string> out = drawn(inline_block({piece("a", 20, 10), leader}), pts(7), Pt{}, pts(100), pts(20));
    // The leader takes the free width of its line and draws from the block's left edge.
    EXPECT_EQ(out[1], "dots: leader@7000 27000,0,80000,10000");
}

TEST(InlineBlockLayoutFlowable, ShiftedItemsDrawThroughAnAdjustedCopy) {
    Piece text = piece("text", 40, 20);
    text.baseline = pts(16);
    Piece sub = piece("sub", 10, 12);
    sub.baseline = pts(9);
    sub.accepts_shift = true;
    const InlineBlockLayoutFlowable b = inline_block({text, sub}, {{}, {InlineAlignKind::BaselineShift, pts(2)}});
    const std::vector<std::string> out = drawn(b, Pt{}, Pt{}, pts(100), pts(50));
    EXPECT_EQ(out[1], "sub shifted -2000: draw 40000,9000,10000,12000");
    EXPECT_EQ(drawn(b, Pt{}, Pt{}, pts(100), pts(50))[1], out[1]);  // the block is unchanged
}

// An item with margins (a box of its own) takes its margin box on the line, an auto margin as 0,
// and is drawn filling it with the line's width as its percentage base; the base is the width
// it was measured against. Text and out-of-flow items draw as they are.
TEST(InlineBlockLayoutFlowable, BoxesTakeTheirMarginBoxAndKeepTheLineWidthAsTheirBase) {
    Piece box = piece("box", 30, 10);
    box.box_margins = MarginSet{pts(1), pts(7), pts(1), pts(5)};
    Piece centred = piece("auto", 20, 10);
    centred.box_margins = MarginSet{Pt{}, std::nullopt, Pt{}, std::nullopt};
    Piece floating = piece("float", 10, 10);
    floating.out_of_flow = true;
    floating.box_margins = MarginSet{Pt{}, pts(50), Pt{}, pts(50)};
    const std::vector<std::string> out =
        drawn(inline_block({box, piece("text", 10, 10), centred, floating, piece("end", 10, 10)}), pts(3), Pt{}, pts(100),
              pts(50));
    EXPECT_EQ(out, (std::vector<std::string>{"box: basis@100000 3000,0,42000,10000",
                                             "text: draw 45000,0,10000,10000",
                                             "auto: basis@100000 55000,0,20000,10000",
                                             "float: draw 75000,0,10000,10000",
                                             "end: draw 85000,0,10000,10000"}));
    // Alone on its line, a box is drawn so under the compile text constraint.
    EXPECT_EQ(drawn(inline_block({box}), Pt{}, Pt{}, pts(100), pts(50))[0],
              "box: basis@100000 0,0,42000,10000 constraint=100000");
}

TEST(InlineBlockLayoutFlowable, OneItemLinesDrawUnderTheRoomToTheRightEdge) {
    Piece floating = piece("float", 10, 10);
    floating.out_of_flow = true;
    const text::TextConstraintScope outer(pts(3));
    InlineRun run;
    run.item_gap = pts(10);
    run.items.push_back(InlineItem{piece("one", 60, 10).clone_box(), {}});
    run.items.push_back(InlineItem{piece("alone", 60, 10).clone_box(), {}});
    run.items.push_back(InlineItem{floating.clone_box(), {}});
    run.items.push_back(InlineItem{piece("pair", 10, 10).clone_box(), {}});
    const std::vector<std::string> out = drawn(InlineBlockLayoutFlowable(std::move(run)), Pt{}, Pt{}, pts(100), pts(50));
    // Lines: [one] [alone float pair]; two items or an out-of-flow item keep the outer constraint.
    EXPECT_EQ(out[0], "one: draw 0,0,60000,10000 constraint=100000");
    EXPECT_EQ(out[1], "alone: draw 0,10000,60000,10000 constraint=3000");
    EXPECT_EQ(text::current_text_constraint(), pts(3));
    EXPECT_EQ(drawn(inline_block({floating}), Pt{}, Pt{}, pts(100), pts(50))[0], "float: draw 0,0,10000,10000 constraint=3000");
}

// A float beside the lines that fit, reaching below the space, is cut at the space's end: its first
// part stays beside them, and its rest alone begins the rest of the run, at the top on its side.
TEST(InlineBlockLayoutFlowable, AFloatTallerThanTheSpaceBesideTheLinesIsCutThere) {
    const struct {
        FloatSide side;
        const char* text_drawn;
        std::int64_t float_x;
    } cases[] = {
        {FloatSide::Left, "text: draw 100000,0,30000,10000", 0},
        {FloatSide::Right, "text: draw 0,0,30000,10000", 200},
    };
    for (const auto& c : cases) {
        ContainerFlowable content = test::container(test::boxes(std::make_unique<test::LinesKind>("f", 0, 20, pts(10))));
        content.record_mut().width = test::abs_len(100);
        InlineRun run;
        run.items.push_back(InlineItem{piece("text", 30, 10).clone_box(), {}});
        run.items.push_back(
            InlineItem{std::make_unique<FloatFlowable>(std::make_unique<ContainerFlowable>(std::move(content)), c.side), {}});
        SplitResult cut = InlineBlockLayoutFlowable(std::move(run)).split(pts(300), pts(100));
        ASSERT_TRUE(cut);
        const auto lines_at = [&](std::int64_t first, std::int64_t last) {
            std::vector<std::string> lines;
            for (std::int64_t i = first; i < last; ++i)
                lines.push_back("f:" + std::to_string(i) + ": " +
                                canvas::debug_text(canvas::Point{pts(c.float_x), pts(10 * (i - first))}));
            return lines;
        };
        // The float's lines and the text, leaving out the other records of the draw.
        const auto drawn_content = [](const FlowableBox& part) {
            std::vector<std::string> content;
            for (std::string& entry : drawn(*part, Pt{}, Pt{}, pts(300), pts(100))) {
                if (entry.rfind("f:", 0) == 0) content.push_back(std::move(entry));
                else if (entry.rfind("text: ", 0) == 0) content.push_back(entry.substr(0, entry.find(" constraint")));
            }
            return content;
        };
        std::vector<std::string> first{c.text_drawn};
        for (std::string& line : lines_at(0, 10)) first.push_back(std::move(line));
        EXPECT_EQ(drawn_content(cut->first), first);
        EXPECT_EQ(drawn_content(cut->rest), lines_at(10, 20));
        EXPECT_EQ(cut->first->placed_floats(pts(300), pts(100)).front().bottom, pts(100));
    }
}

}  // namespace
}  // namespace qm::layout
