// Multi-column boxes nested in multi-column boxes: the work of a layout stays bounded per box
// however deep the nesting, and the answers are those of a layout that measures every box afresh.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/fnv1a.h"
#include "container_test_kinds.h"
#include "layout/multi_column_flowable.h"
#include "recorded_commands.h"

namespace qm::layout {
namespace {

using namespace test;

// Lines that count the wraps they are asked for, in a counter shared by their copies and parts.
class CountedLines final : public Flowable {
public:
    CountedLines(FlowableBox lines, std::shared_ptr<std::int64_t> wraps)
        : lines_(std::move(lines)), wraps_(std::move(wraps)) {}
    FlowableBox clone_box() const override { return std::make_unique<CountedLines>(lines_->clone_box(), wraps_); }
    std::string_view type_name() const override { return "test::CountedLines"; }
    WrapSize wrap(Pt avail_w, Pt avail_h) const override {
        ++*wraps_;
        return lines_->wrap(avail_w, avail_h);
    }
    SplitResult split(Pt avail_w, Pt avail_h) const override {
        SplitResult parts = lines_->split(avail_w, avail_h);
        if (!parts) return std::nullopt;
        return SplitPair{std::make_unique<CountedLines>(std::move(parts->first), wraps_),
                         std::make_unique<CountedLines>(std::move(parts->rest), wraps_)};
    }
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override { lines_->draw(canvas, x, y, w, h); }
    BreakHints break_hints() const override { return lines_->break_hints(); }

private:
    FlowableBox lines_;
    std::shared_ptr<std::int64_t> wraps_;
};

ColumnStyle two_columns(std::uint8_t fill = 0) {
    ColumnStyle style;
    style.column_count = 2;
    style.column_gap = abs_len(10);
    style.font_size = pt(12);
    style.root_font_size = pt(12);
    style.column_fill = fill;
    return style;
}

// The whole visible behaviour of a box at one width: wraps at two heights, the draw, and its
// cuts at two heights with the wraps and draws of both parts.
std::string layout_trace(const Flowable& box, Pt width) {
    std::string trace;
    const auto wrapped = [&](const Flowable& f, Pt h) {
        const WrapSize size = f.wrap(width, h);
        trace += "wrap " + canvas::debug_text(size.width) + " " + canvas::debug_text(size.height) + "\n";
    };
    const auto drawn = [&](const Flowable& f, Pt h) {
        Canvas canvas = blank_canvas();
        f.draw(canvas, Pt{}, Pt{}, width, h);
        for (const auto& [label, where] : metas(canvas.commands())) trace += label + " " + where + "\n";
    };
    const Pt page = pt(780);
    wrapped(box, page);
    wrapped(box, pt(100));
    drawn(box, page);
    for (const Pt h : {pt(100), pt(40)}) {
        SplitResult parts = box.split(width, h);
        trace += parts ? "cut\n" : "no cut\n";
        if (!parts) continue;
        wrapped(*parts->first, h);
        drawn(*parts->first, h);
        wrapped(*parts->rest, page);
        drawn(*parts->rest, page);
    }
    return trace;
}

std::uint64_t digest(const std::string& text) {
    Fnv1a64 hash;
    hash.update(text);
    return hash.digest();
}

FlowableBox paragraph(const std::string& name, std::int64_t lines, BreakHints hints = {}) {
    return std::make_unique<LinesKind>(name, 0, lines, pt(12), hints);
}

FlowableBox columns_of(ColumnStyle style, std::vector<FlowableBox> children) {
    return std::make_unique<MultiColumnFlowable>(std::move(style), std::move(children));
}

// Four boxes deep; the fill of each level from `fills`, outermost first.
FlowableBox four_deep(std::array<std::uint8_t, 4> fills, BreakHints inner_hints = {}) {
    std::vector<FlowableBox> inner;
    for (int p = 0; p < 6; ++p) {
        inner.push_back(paragraph("d3p" + std::to_string(p), 8 + p % 5, p == 1 ? inner_hints : BreakHints{}));
    }
    FlowableBox box = columns_of(two_columns(fills[3]), std::move(inner));
    for (int level = 2; level >= 0; --level) {
        std::vector<FlowableBox> children;
        children.push_back(std::move(box));
        children.push_back(paragraph("d" + std::to_string(level), 10));
        box = columns_of(two_columns(fills[static_cast<std::size_t>(level)]), std::move(children));
    }
    return box;
}

BreakHints hints_with(BreakValue before, BreakValue after) {
    BreakHints hints;
    hints.break_before = before;
    hints.break_after = after;
    return hints;
}

struct NestCase {
    const char* name;
    FlowableBox (*make)();
    // The digest and length of the trace that a layout measuring every box afresh gives.
    std::uint64_t digest;
    std::size_t length;
};

const NestCase kNests[] = {
    {"balanced", [] { return four_deep({0, 0, 0, 0}); }, 0x1fb4598f60206a87ull, 12593},
    {"auto inside balance", [] { return four_deep({0, 1, 0, 1}); }, 0xeeada2ea9e4847a1ull, 11752},
    {"balance inside auto", [] { return four_deep({1, 0, 0, 0}); }, 0xa136fdc8ec0ac3bbull, 12355},
    {"forced page break", [] { return four_deep({0, 0, 0, 0}, hints_with(BreakValue::Page, BreakValue::Auto)); }, 0x63b44180aabdf12dull, 12715},
    {"column break", [] { return four_deep({0, 0, 0, 0}, hints_with(BreakValue::Auto, BreakValue::Column)); }, 0x84844f01043aa14dull, 12635},
    {"spans between boxes",
     [] {
         std::vector<FlowableBox> children;
         children.push_back(four_deep({0, 0, 0, 0}));
         children.push_back(block("span", 20));
         children.push_back(four_deep({0, 1, 0, 0}));
         return columns_of(two_columns(), std::move(children));
     }, 0xef803c43e8dc8075ull, 25620},
};

// `depth` boxes nested, each holding the next box and a paragraph of its own; the innermost box
// holds six paragraphs. Every paragraph of level k counts its wraps in wraps[k].
FlowableBox counted_nest(int depth, const std::vector<std::shared_ptr<std::int64_t>>& wraps) {
    const auto lines = [&](int level, std::int64_t count) {
        return std::make_unique<CountedLines>(
            std::make_unique<LinesKind>("l" + std::to_string(level), 0, count, pt(12)), wraps[level]);
    };
    std::vector<FlowableBox> inner;
    for (int p = 0; p < 6; ++p) inner.push_back(lines(depth - 1, 3 + p % 4));
    FlowableBox box = std::make_unique<MultiColumnFlowable>(two_columns(), std::move(inner));
    for (int level = depth - 2; level >= 0; --level) {
        std::vector<FlowableBox> children;
        children.push_back(std::move(box));
        children.push_back(lines(level, 4));
        box = std::make_unique<MultiColumnFlowable>(two_columns(), std::move(children));
    }
    return box;
}

// Each box of a nest searches once for its own height, and every trial fill of a search measures
// the paragraphs below it about once, however often the trial meets the same box at the same
// size, and once more where the trial cuts a box inside it (its columns are filled in order to
// cut a paragraph at a column's end): the innermost paragraphs of a four-deep nest are measured
// at most eight times as often as those of a lone box, twice per search above and including
// their own.
TEST(NestedColumns, ChildWrapsPerBoxStayBounded) {
    const Pt width = pt(540);
    const Pt height = pt(780);
    const auto innermost_wraps = [&](int depth) {
        std::vector<std::shared_ptr<std::int64_t>> wraps;
        for (int level = 0; level < depth; ++level) wraps.push_back(std::make_shared<std::int64_t>(0));
        const FlowableBox nest = counted_nest(depth, wraps);
        Canvas canvas = blank_canvas();
        EXPECT_GT(nest->wrap(width, height).height, Pt{});
        nest->draw(canvas, Pt{}, Pt{}, width, height);
        return *wraps.back();
    };
    const std::int64_t lone = innermost_wraps(1);
    ASSERT_GT(lone, 0);
    for (int depth = 2; depth <= 4; ++depth) EXPECT_LE(innermost_wraps(depth), 2 * depth * lone) << "depth " << depth;
}

// The memos of the searches change no answer: wraps, draws and cuts of nests of balanced and
// in-order boxes, with forced page and column breaks and a spanning block between two nests.
TEST(NestedColumns, AnswersAsMeasuredAfresh) {
    for (const NestCase& nest : kNests) {
        const FlowableBox box = nest.make();
        const std::string trace = layout_trace(*box, pt(540));
        EXPECT_EQ(trace.size(), nest.length) << nest.name;
        EXPECT_EQ(digest(trace), nest.digest) << nest.name;
        // A copy shares the memos of the box, and answers the same.
        EXPECT_EQ(layout_trace(*box->clone_box(), pt(540)), trace) << nest.name;
    }
}

}  // namespace
}  // namespace qm::layout
