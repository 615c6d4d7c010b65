// Text runs of an inline block that break across line ends, as text does.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "container_test_kinds.h"
#include "layout/clear_float_flowables.h"
#include "layout/inline_block_layout_flowable.h"
#include "layout/meta_flowable.h"
#include "layout/paragraph_flowable.h"
#include "layout/small_flowables.h"

namespace qm::layout {
namespace {

using canvas::pt_from_milli;
using canvas::pt_to_milli;

// 10 pt Courier without a registry: 6 pt per character, 12 pt lines.
text::ParagraphStyle courier() {
    text::ParagraphStyle style;
    style.font_name = text::SharedString(std::string("Courier"));
    style.font_size = pt_from_milli(10000);
    style.line_height = pt_from_milli(12000);
    return style;
}

FlowableBox text(std::string content) {
    return std::make_unique<ParagraphFlowable>(text::Paragraph::from_text(std::move(content), courier()));
}

InlineBlockLayoutFlowable block_of(std::vector<FlowableBox> items) {
    InlineRun run;
    for (FlowableBox& item : items) run.items.push_back(InlineItem{std::move(item), {}});
    return InlineBlockLayoutFlowable(std::move(run));
}

const InlineBlockLayoutFlowable& as_inline_block(const Flowable& f) {
    return dynamic_cast<const InlineBlockLayoutFlowable&>(f);
}

template <typename... Texts>
InlineBlockLayoutFlowable texts(Texts... contents) {
    std::vector<FlowableBox> items;
    (items.push_back(text(contents)), ...);
    return block_of(std::move(items));
}

struct Placed {
    std::string text;
    std::int64_t x;
    friend bool operator==(const Placed&, const Placed&) = default;
};

void PrintTo(const Placed& p, std::ostream* os) { *os << '"' << p.text << "\"@" << p.x; }

// Each line's text items with their x.
std::vector<std::vector<Placed>> lines_of(const InlineBlockLayoutFlowable& block, Pt width) {
    const InlineLayout layout = *inline_layout_cached(block.run(), width);
    std::vector<std::vector<Placed>> out;
    for (const InlineLine& line : layout.lines) {
        std::vector<Placed>& placed = out.emplace_back();
        for (const PlacedInlineItem& item : line.items) {
            const Flowable* flowable = &placed_flowable(block.run(), layout, item);
            if (const auto* meta = dynamic_cast<const MetaFlowable*>(flowable)) flowable = &meta->inner();
            placed.push_back({dynamic_cast<const ParagraphFlowable&>(*flowable).paragraph().text.str(), pt_to_milli(item.x)});
        }
    }
    return out;
}

// The strings drawn, in order.
std::vector<std::string> drawn_strings(const Flowable& f, Pt width, Pt height) {
    canvas::Canvas canvas = canvas::canvas_new(pt_from_milli(500000), pt_from_milli(500000));
    f.draw(canvas, pt_from_milli(0), pt_from_milli(0), width, height);
    std::vector<std::string> out;
    for (const canvas::CanvasCommand& c : canvas.commands())
        if (const auto* s = c.get_if<canvas::DrawString>()) out.push_back(s->text);
    return out;
}

using Lines = std::vector<std::vector<Placed>>;

// A text a line sets left to right is drawn through a copy that reads so; Arabic-Indic digits,
// numbers whatever the script around them, are drawn from the left as they stand.
TEST(InlineTextRuns, ACopyTurnedLeftToRightTellsTheShaperItsDirection) {
    struct Case {
        const char* name;
        std::string content;
        style::Direction own;
        std::optional<std::string> drawn;  // by the copy; none when the text reads so already
    };
    const std::string arabic_indic = "\u0661\u0662\u0660";
    const Case cases[] = {
        {"Arabic-Indic digits of right-to-left text", arabic_indic, style::Direction::Rtl, arabic_indic},
        {"Arabic-Indic digits of left-to-right text", arabic_indic, style::Direction::Ltr, std::nullopt},
        {"European digits", "120", style::Direction::Rtl, "120"},
        {"Latin text that reads so already", "abc", style::Direction::Ltr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text::ParagraphStyle style = courier();
        style.direction = c.own;
        const ParagraphFlowable paragraph(text::Paragraph::from_text(c.content, style));
        const FlowableBox turned = paragraph.with_base_direction(false, false);
        ASSERT_EQ(turned != nullptr, c.drawn.has_value());
        if (turned) EXPECT_EQ(drawn_strings(*turned, pt_from_milli(100000), pt_from_milli(20000)), std::vector{*c.drawn});
    }
}

TEST(InlineTextRuns, AMiddleRunBreaksAcrossTheLineEnd) {
    // 120 pt: "Hello" takes 30, "one two three" fits the 90 left, "four" does not.
    const InlineBlockLayoutFlowable block = texts("Hello", "one two three four", "end");
    EXPECT_EQ(lines_of(block, pt_from_milli(120000)),
              (Lines{{{"Hello", 0}, {"one two three", 30000}}, {{"four", 0}, {"end", 24000}}}));
    EXPECT_EQ(block.wrap(pt_from_milli(120000), pt_from_milli(1000000)), (WrapSize{pt_from_milli(108000), pt_from_milli(24000)}));
    // Every word is drawn once, line by line.
    EXPECT_EQ(drawn_strings(block, pt_from_milli(120000), pt_from_milli(24000)),
              (std::vector<std::string>{"Hello", "one two three", "four", "end"}));
}

TEST(InlineTextRuns, ARunWhoseFirstWordDoesNotFitMovesWhole) {
    // 54 pt are left after "Hello world"; "extraordinary" needs 78.
    EXPECT_EQ(lines_of(texts("Hello world", "extraordinary x"), pt_from_milli(120000)),
              (Lines{{{"Hello world", 0}}, {{"extraordinary x", 0}}}));
}

TEST(InlineTextRuns, ARunTooWideForAnEmptyLineIsSetLineByLine) {
    // 60 pt hold ten characters; the next item follows the run's last line.
    EXPECT_EQ(lines_of(texts("aaa bbb ccc ddd eee", "x"), pt_from_milli(60000)),
              (Lines{{{"aaa bbb", 0}}, {{"ccc ddd", 0}}, {{"eee", 0}, {"x", 18000}}}));
    // Broken again on its own line: the head fits what the first item leaves, the rest the width.
    EXPECT_EQ(lines_of(texts("Hi", "aaa bbb ccc ddd eee"), pt_from_milli(60000)),
              (Lines{{{"Hi", 0}, {"aaa bbb", 12000}}, {{"ccc ddd", 0}}, {{"eee", 0}}}));
}

TEST(InlineTextRuns, WrappedRunsBreakIntoWrappedPieces) {
    std::vector<FlowableBox> items;
    items.push_back(text("Hello"));
    items.push_back(std::make_unique<MetaFlowable>(text("one two three four"), MetadataPairs{{"owner", "em"}}));
    const InlineBlockLayoutFlowable block = block_of(std::move(items));
    const InlineLayout layout = *inline_layout_cached(block.run(), pt_from_milli(120000));
    ASSERT_EQ(layout.lines.size(), 2u);
    ASSERT_EQ(layout.pieces.size(), 2u);
    for (const auto& piece : layout.pieces) EXPECT_NE(dynamic_cast<const MetaFlowable*>(piece.get()), nullptr);
    EXPECT_EQ(lines_of(block, pt_from_milli(120000)), (Lines{{{"Hello", 0}, {"one two three", 30000}}, {{"four", 0}}}));
}

TEST(InlineTextRuns, NoWrapRunsAndUnbreakableTextStayWhole) {
    InlineRun run;
    run.items.push_back(InlineItem{text("Hello"), {}});
    run.items.push_back(InlineItem{text("one two three four"), {}});
    run.no_wrap = true;
    const InlineBlockLayoutFlowable unwrapped{std::move(run)};
    EXPECT_EQ(lines_of(unwrapped, pt_from_milli(120000)), (Lines{{{"Hello", 0}, {"one two three four", 30000}}}));

    text::Paragraph pre = text::Paragraph::from_text("one two three four", courier());
    pre.no_wrap = true;
    std::vector<FlowableBox> items;
    items.push_back(text("Hello"));
    items.push_back(std::make_unique<ParagraphFlowable>(std::move(pre)));
    EXPECT_EQ(lines_of(block_of(std::move(items)), pt_from_milli(120000)), (Lines{{{"Hello", 0}}, {{"one two three four", 0}}}));
}

TEST(InlineTextRuns, APageCutBetweenLinesKeepsEveryWordOnce) {
    // Lines: "Hello one", "two three", "four five", "six end"; two fit 24 pt.
    const InlineBlockLayoutFlowable block = texts("Hello", "one two three four five six", "end");
    ASSERT_EQ(lines_of(block, pt_from_milli(60000)).size(), 4u);
    SplitResult cut = block.split(pt_from_milli(60000), pt_from_milli(30000));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->first->wrap(pt_from_milli(60000), pt_from_milli(1000000)).height, pt_from_milli(24000));
    EXPECT_EQ(lines_of(as_inline_block(*cut->first), pt_from_milli(60000)),
              (Lines{{{"Hello", 0}, {"one", 30000}}, {{"two three", 0}}}));
    EXPECT_EQ(lines_of(as_inline_block(*cut->rest), pt_from_milli(60000)),
              (Lines{{{"four five", 0}}, {{"six", 0}, {"end", 18000}}}));
    std::vector<std::string> words = drawn_strings(*cut->first, pt_from_milli(60000), pt_from_milli(24000));
    for (std::string& s : drawn_strings(*cut->rest, pt_from_milli(60000), pt_from_milli(24000))) words.push_back(s);
    EXPECT_EQ(words, (std::vector<std::string>{"Hello", "one", "two three", "four five", "six", "end"}));

    // Nothing is cut when all fits, nor when the widows would be left alone.
    EXPECT_FALSE(block.split(pt_from_milli(60000), pt_from_milli(48000)).has_value());
    EXPECT_FALSE(block.split(pt_from_milli(60000), pt_from_milli(12000)).has_value());
}

// The same run laid out anew: its items cloned into a fresh block of the same settings.
InlineBlockLayoutFlowable laid_out_anew(const InlineBlockLayoutFlowable& block) {
    InlineRun run;
    for (const InlineItem& item : block.run().items)
        run.items.push_back(InlineItem{item.flowable->clone_box(), item.vertical_align, item.ends_line});
    run.continues = block.run().continues;
    return InlineBlockLayoutFlowable(std::move(run));
}

std::vector<canvas::CanvasCommand> drawn_commands(const Flowable& f, Pt width, Pt height) {
    canvas::Canvas canvas = canvas::canvas_new(pt_from_milli(500000), pt_from_milli(500000));
    f.draw(canvas, pt_from_milli(0), pt_from_milli(0), width, height);
    return canvas.commands();
}

struct PagedRun {
    const char* name;
    std::vector<std::string> texts;
    bool forced_break_after_first = false;
};

class InlineRunPages : public ::testing::TestWithParam<PagedRun> {};

// Page by page, each rest at the width it was cut at shows the lines it was cut from, and these
// are the lines it gets laid out anew, at that width or another; every word is drawn once.
TEST_P(InlineRunPages, EachRestDrawsAsItsRunLaidOutAnew) {
    const PagedRun& shape = GetParam();
    std::vector<FlowableBox> items;
    for (std::size_t i = 0; i < shape.texts.size(); ++i) {
        items.push_back(text(shape.texts[i]));
        if (i == 0 && shape.forced_break_after_first) items.push_back(std::make_unique<ForcedLineBreakFlowable>(pt_from_milli(12000)));
    }
    const Pt width = pt_from_milli(60000);
    const Pt page = pt_from_milli(30000);
    FlowableBox block = std::make_unique<InlineBlockLayoutFlowable>(block_of(std::move(items)));
    const std::vector<std::string> whole = drawn_strings(*block, width, pt_from_milli(1000000));
    std::vector<std::string> paged;
    std::size_t pages = 0;
    while (SplitResult cut = block->split(width, page)) {
        for (std::string& s : drawn_strings(*cut->first, width, page)) paged.push_back(s);
        const InlineBlockLayoutFlowable& rest = as_inline_block(*cut->rest);
        const InlineBlockLayoutFlowable anew = laid_out_anew(rest);
        EXPECT_EQ(rest.wrap(width, pt_from_milli(1000000)), anew.wrap(width, pt_from_milli(1000000))) << "page " << pages;
        EXPECT_EQ(drawn_commands(rest, width, pt_from_milli(1000000)), drawn_commands(anew, width, pt_from_milli(1000000))) << "page " << pages;
        EXPECT_EQ(rest.first_baseline(width), anew.first_baseline(width));
        EXPECT_EQ(rest.last_baseline(width), anew.last_baseline(width));
        EXPECT_EQ(rest.wrap(pt_from_milli(90000), pt_from_milli(1000000)), anew.wrap(pt_from_milli(90000), pt_from_milli(1000000)));
        EXPECT_EQ(drawn_commands(rest, pt_from_milli(90000), pt_from_milli(1000000)), drawn_commands(anew, pt_from_milli(90000), pt_from_milli(1000000)));
        block = std::move(cut->rest);
        ++pages;
    }
    for (std::string& s : drawn_strings(*block, width, page)) paged.push_back(s);
    // A rest cut again, at least.
    EXPECT_GE(pages, 2u);
    std::string joined_whole;
    for (const std::string& s : whole) joined_whole += s + " ";
    std::string joined_paged;
    for (const std::string& s : paged) joined_paged += s + " ";
    EXPECT_EQ(joined_paged, joined_whole);
}

const std::string kLongText = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen";

INSTANTIATE_TEST_SUITE_P(
    Shapes, InlineRunPages,
    ::testing::Values(PagedRun{"ShortItemFirst", {"x", kLongText}}, PagedRun{"TextFirst", {kLongText, "x", kLongText}},
                      PagedRun{"SeveralLongRuns", {kLongText, kLongText, "end", kLongText}},
                      PagedRun{"ForcedBreak", {"x", kLongText, kLongText}, true},
                      PagedRun{"ShortItems", {"a ", "b c ", "d ", "e f g ", "h ", "i j ", "k ", "l m n ", "o ", "p q r ",
                                              "s ", "t u ", "v ", "w x y ", "z ", "aa bb ", "cc ", "dd ee ff "}}),
    [](const ::testing::TestParamInfo<PagedRun>& info) { return std::string(info.param.name); });

// A float of one text, `width` pt wide (its margins inside), `height` pt tall when given.
struct FloatShape {
    FloatSide side = FloatSide::Left;
    double width = 18;
    std::optional<double> height;
    double margin = 0;
};

FlowableBox floated(const std::string& content, const FloatShape& shape) {
    ContainerFlowable box = test::container(test::boxes(text(content)));
    box.record_mut().width = test::abs_len(shape.width - 2 * shape.margin);
    if (shape.height) box.record_mut().height = test::abs_len(*shape.height);
    box.record_mut().margin = test::edges(shape.margin, shape.margin, shape.margin, shape.margin);
    return std::make_unique<FloatFlowable>(std::make_unique<ContainerFlowable>(std::move(box)), shape.side);
}

struct FloatedRun {
    const char* name;
    // The float after text i, if any.
    std::function<std::optional<FloatShape>(int)> float_after;
    bool floats_end_with_lines = false;
    double width = 120;
    double page = 40;
};

// Page by page, the rest of a run holding floats, shown through the lines it was cut from where
// it keeps them, answers and draws as its items laid out anew; every word and float is drawn
// once, in order.
TEST(InlineTextRuns, EachRestBesideFloatsDrawsAsItsRunLaidOutAnew) {
    const Pt huge = pt_from_milli(1000000);
    const auto shaped = [](FloatSide side, double width, std::optional<double> height = std::nullopt, double margin = 0) {
        return std::optional(FloatShape{side, width, height, margin});
    };
    const FloatedRun shapes[] = {
        {"left floats", [&](int i) { return i % 2 == 0 ? shaped(FloatSide::Left, 18) : std::nullopt; }, true},
        {"right floats", [&](int i) { return i % 3 == 1 ? shaped(FloatSide::Right, 24) : std::nullopt; }, true},
        {"floats on both sides",
         [&](int i) { return shaped(i % 2 == 0 ? FloatSide::Left : FloatSide::Right, 18.0 + 6 * (i % 3)); }, true},
        {"floats of several heights", [&](int i) { return shaped(FloatSide::Left, 18, 6.0 + 7 * (i % 5)); }, false, 120, 60},
        {"floats too wide to stand beside the text",
         [&](int i) { return i % 4 == 3 ? shaped(FloatSide::Left, 100) : std::nullopt; }, true},
        {"floats taller than a page",
         [&](int i) { return i % 9 == 4 ? shaped(FloatSide::Right, 30, 55) : std::nullopt; }},
        {"floats with margins", [&](int i) { return i % 2 == 1 ? shaped(FloatSide::Left, 30, 10, 3) : std::nullopt; }},
        {"floats on narrow pages", [&](int) { return shaped(FloatSide::Left, 18, 20); }, false, 66, 50},
    };
    const std::string words[] = {"one two", "three", "four five six", "seven", "eight nine", "ten eleven twelve"};
    for (const FloatedRun& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Pt width = pt_from_milli(static_cast<std::int64_t>(shape.width * 1000));
        const Pt page = pt_from_milli(static_cast<std::int64_t>(shape.page * 1000));
        std::vector<FlowableBox> items;
        std::vector<std::string> expected;
        for (int i = 0; i < 60; ++i) {
            const std::string& content = words[i % 6];
            items.push_back(text(content + " "));
            expected.push_back(content);
            if (const std::optional<FloatShape> f = shape.float_after(i)) {
                items.push_back(floated("F" + std::to_string(i), *f));
                expected.push_back("F" + std::to_string(i));
            }
        }
        FlowableBox block = std::make_unique<InlineBlockLayoutFlowable>(block_of(std::move(items)));
        std::vector<std::string> paged;
        const auto draw_page = [&](const Flowable& part) {
            for (std::string& s : drawn_strings(part, width, page)) paged.push_back(std::move(s));
        };
        std::size_t pages = 0;
        std::size_t kept = 0;
        while (SplitResult cut = block->split(width, page)) {
            draw_page(*cut->first);
            const InlineBlockLayoutFlowable& rest = as_inline_block(*cut->rest);
            const InlineBlockLayoutFlowable anew = laid_out_anew(rest);
            EXPECT_EQ(rest.wrap(width, huge), anew.wrap(width, huge)) << "page " << pages;
            EXPECT_EQ(drawn_commands(rest, width, huge), drawn_commands(anew, width, huge)) << "page " << pages;
            EXPECT_EQ(rest.placed_floats(width, huge), anew.placed_floats(width, huge)) << "page " << pages;
            EXPECT_EQ(rest.last_baseline(width), anew.last_baseline(width)) << "page " << pages;
            const SplitResult again = rest.split(width, page);
            const SplitResult again_anew = anew.split(width, page);
            ASSERT_EQ(again.has_value(), again_anew.has_value()) << "page " << pages;
            if (again) {
                EXPECT_EQ(drawn_commands(*again->first, width, page), drawn_commands(*again_anew->first, width, page))
                    << "page " << pages;
            }
            // Asked nothing of its own layout, it showed the lines it was cut from.
            if (rest.run().layout_cache.existing() == nullptr) ++kept;
            block = std::move(cut->rest);
            ++pages;
        }
        draw_page(*block);
        EXPECT_GE(pages, 3u);
        // Floats as tall as a line end where a page does: every rest goes on from the lines it
        // was cut from.
        if (shape.floats_end_with_lines) EXPECT_EQ(kept, pages);
        else EXPECT_GT(kept, 0u);
        // The words, and apart from them the floats, in the order of the run.
        const auto split_words = [](const std::vector<std::string>& strings) {
            std::pair<std::vector<std::string>, std::vector<std::string>> words_and_floats;
            for (const std::string& s : strings) {
                std::istringstream in(s);
                for (std::string word; in >> word;)
                    (word[0] == 'F' ? words_and_floats.second : words_and_floats.first).push_back(word);
            }
            return words_and_floats;
        };
        EXPECT_EQ(split_words(paged), split_words(expected));
    }
}

}  // namespace
}  // namespace qm::layout
