#include "layout/paragraph_flowable.h"

#include <algorithm>
#include <filesystem>
#include <numbers>

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "layout/balanced_search.h"
#include "layout/constrained_draw.h"
#include "text/text_constraint.h"

namespace qm::layout {
namespace {

using canvas::pt_from_milli;
using canvas::pt_to_milli;
using text::Paragraph;
using text::ParagraphStyle;
using text::TextAlignment;

canvas::Canvas a4_canvas() { return canvas::canvas_new(pt_from_milli(595000), pt_from_milli(842000)); }

template <typename T>
std::vector<T> commands_of(const canvas::Canvas& canvas) {
    std::vector<T> out;
    for (const canvas::CanvasCommand& c : canvas.commands())
        if (const T* payload = c.template get_if<T>()) out.push_back(*payload);
    return out;
}

// Courier: without a registry it measures as viewers draw it, 0.6 em for every character.
ParagraphStyle style_at(std::int64_t font_milli) {
    ParagraphStyle s;
    s.font_name = text::SharedString(std::string("Courier"));
    s.font_size = pt_from_milli(font_milli);
    s.line_height = pt_from_milli(font_milli * 12 / 10);
    return s;
}

// 10 pt Courier: 6 pt per character, 12 pt lines.
ParagraphFlowable flowable(std::string text, std::int64_t font_milli = 10000) {
    return ParagraphFlowable(Paragraph::from_text(std::move(text), style_at(font_milli)));
}

TEST(ParagraphFlowableTest, HelloDrawsOneStringOnItsBaseline) {
    const ParagraphFlowable hello(Paragraph::from_text("Hello"));
    canvas::Canvas canvas = a4_canvas();
    hello.draw(canvas, pt_from_milli(50000), pt_from_milli(100000), pt_from_milli(100000), pt_from_milli(14400));
    ASSERT_EQ(canvas.commands().size(), 1u);
    // Baseline 10.8 pt below the top; the text command takes the top of the em box.
    EXPECT_EQ(commands_of<canvas::DrawString>(canvas),
              (std::vector<canvas::DrawString>{{pt_from_milli(50000), pt_from_milli(98800), "Hello"}}));
    EXPECT_EQ(hello.type_name(), "quillmark::flowable::Paragraph");
    // Helvetica at 12 pt: H 722 + e 556 + l 222 + l 222 + o 556 thousandths of an em.
    EXPECT_EQ(hello.wrap(pt_from_milli(100000), pt_from_milli(1000)), (WrapSize{pt_from_milli(2278 * 12), pt_from_milli(14400)}));
}

TEST(ParagraphFlowableTest, CssParagraphWithRoleIsTaggedAndPixelSnapped) {
    ParagraphStyle css;
    css.css_derived = true;
    ParagraphFlowable p(Paragraph::from_text("Hello", css));
    p.set_role(text::SharedString(std::string("P")));
    canvas::Canvas canvas = a4_canvas();
    p.draw(canvas, pt_from_milli(0), pt_from_milli(100000), pt_from_milli(100000), pt_from_milli(14400));
    const auto& commands = canvas.commands();
    ASSERT_EQ(commands.size(), 3u);
    ASSERT_NE(commands.front().get_if<canvas::BeginTag>(), nullptr);
    EXPECT_EQ(commands.front().get_if<canvas::BeginTag>()->role, "P");
    EXPECT_EQ(commands[1].get_if<canvas::DrawString>()->y, pt_from_milli(100000 + 10575 - 12000));
    EXPECT_NE(commands.back().get_if<canvas::EndTag>(), nullptr);
    EXPECT_EQ(p.first_baseline(pt_from_milli(100000)), pt_from_milli(10575));
}

// Five lines of 12 pt: "aaaa" per line at 24 pt.
ParagraphFlowable five_lines(std::uint32_t orphans = 2, std::uint32_t widows = 2) {
    ParagraphFlowable p = flowable("aaaa bbbb cccc dddd eeee");
    BreakHints hints;
    hints.orphans = orphans;
    hints.widows = widows;
    p.set_break_hints(hints);
    return p;
}

// Orphans and widows of five_lines, the height offered, and the lines a cut keeps (none: no cut).
struct LineCutCase {
    std::uint32_t orphans, widows;
    std::int64_t height;
    std::optional<std::size_t> first_lines;
};

TEST(ParagraphFlowableTest, SplitHonoursOrphansWidowsAndTheOfferedHeight) {
    const LineCutCase cases[] = {
        {2, 2, 30000, 2}, {2, 2, 20000, std::nullopt}, {2, 2, 60000, std::nullopt}, {2, 3, 50000, 2},
        {1, 1, 12000, 1}, {2, 2, 48000, 3},
    };
    for (const LineCutCase& c : cases) {
        const ParagraphFlowable p = five_lines(c.orphans, c.widows);
        ASSERT_EQ(pt_to_milli(p.wrap(pt_from_milli(24000), pt_from_milli(0)).height), 60000);
        SplitResult cut = p.split(pt_from_milli(24000), pt_from_milli(c.height));
        ASSERT_EQ(cut.has_value(), c.first_lines.has_value()) << c.height;
        if (!cut) continue;
        const auto& first = static_cast<const ParagraphFlowable&>(*cut->first);
        const auto& rest = static_cast<const ParagraphFlowable&>(*cut->rest);
        EXPECT_EQ(first.line_limit(), c.first_lines);
        const WrapSize first_size = first.wrap(pt_from_milli(24000), pt_from_milli(c.height));
        EXPECT_GT(first_size.height, Pt{});
        EXPECT_LE(first_size.height, pt_from_milli(c.height));
        EXPECT_EQ(pt_to_milli(first_size.height), static_cast<std::int64_t>(*c.first_lines) * 12000);
        EXPECT_TRUE(rest.paragraph().is_continuation);
        EXPECT_EQ(rest.paragraph().piece_break_kinds, (std::vector<std::uint8_t>{1}));
        const auto rest_lines = static_cast<std::int64_t>(5 - *c.first_lines);
        EXPECT_EQ(pt_to_milli(rest.wrap(pt_from_milli(24000), pt_from_milli(0)).height), rest_lines * 12000);
        // The rest is broken again at the width it is given: two words to a 54 pt line.
        EXPECT_EQ(pt_to_milli(rest.wrap(pt_from_milli(54000), pt_from_milli(0)).height), (rest_lines + 1) / 2 * 12000);
        EXPECT_NE(rest.paragraph().caches, p.paragraph().caches);
        EXPECT_EQ(first.paragraph().caches, p.paragraph().caches);
    }
}

// At the top of a page, orphans and widows give way: the lines that fit go, one at least.
TEST(ParagraphFlowableTest, SplitOverflowingFirstLeavesOrphansAndWidowsAside) {
    const LineCutCase cases[] = {
        {100, 100, 30000, 2}, {2, 2, 20000, 1}, {2, 2, 5000, 1}, {100, 100, 60000, std::nullopt},
        {1, 1, 48000, 4},
    };
    for (const LineCutCase& c : cases) {
        const ParagraphFlowable p = five_lines(c.orphans, c.widows);
        SplitResult cut = p.split_overflowing_first(pt_from_milli(24000), pt_from_milli(c.height));
        ASSERT_EQ(cut.has_value(), c.first_lines.has_value()) << c.height;
        if (!cut) continue;
        EXPECT_EQ(static_cast<const ParagraphFlowable&>(*cut->first).line_limit(), c.first_lines) << c.height;
        const auto rest_lines = static_cast<std::int64_t>(5 - *c.first_lines);
        EXPECT_EQ(pt_to_milli(cut->rest->wrap(pt_from_milli(24000), pt_from_milli(0)).height), rest_lines * 12000);
    }
    // A single line has no cut.
    EXPECT_FALSE(flowable("aaaa").split_overflowing_first(pt_from_milli(24000), pt_from_milli(5000)).has_value());
}

std::vector<std::string> drawn_texts(const Flowable& f, Pt width) {
    canvas::Canvas canvas = a4_canvas();
    f.draw(canvas, Pt{}, Pt{}, width, pt_from_milli(800000));
    std::vector<std::string> texts;
    for (const canvas::DrawString& s : commands_of<canvas::DrawString>(canvas)) texts.push_back(s.text);
    return texts;
}

// A 200 pt line cut at the top of 50 pt pages: sliced only when no page of the pagination could
// show it whole, each slice within its page, the slices adding up to the line and its glyphs,
// which fit a page, drawn on one slice alone.
TEST(ParagraphFlowableTest, LineTallerThanEveryPageIsSlicedOverPages) {
    ParagraphStyle tall = style_at(10000);
    tall.line_height = pt_from_milli(200000);
    tall.line_height_normal = false;
    const Pt width = pt_from_milli(100000);
    const Pt room = pt_from_milli(50000);
    const struct {
        std::optional<Pt> tallest_page;
        std::size_t slices;
    } cases[] = {{pt_from_milli(50000), 4}, {pt_from_milli(250000), 0}, {std::nullopt, 0}};
    for (const auto& c : cases) {
        const TallestPageScope pages(c.tallest_page);
        FlowableBox part = std::make_unique<ParagraphFlowable>(Paragraph::from_text("aaaa", tall));
        Pt shown;
        std::size_t strings = 0;
        std::size_t slices = 0;
        while (SplitResult cut = part->split_overflowing_first(width, room)) {
            const Pt height = cut->first->wrap(width, room).height;
            EXPECT_GT(height, Pt{});
            EXPECT_LE(height, room);
            shown = canvas::pt_add(shown, height);
            strings += drawn_texts(*cut->first, width).size();
            ++slices;
            part = std::move(cut->rest);
        }
        shown = canvas::pt_add(shown, part->wrap(width, room).height);
        strings += drawn_texts(*part, width).size();
        EXPECT_EQ(slices, c.slices);
        EXPECT_EQ(shown, pt_from_milli(200000));
        EXPECT_EQ(strings, 1u);
    }
}

// A long paragraph cut page by page at one width: the parts show exactly the lines of the whole,
// and a rest asked at the width of its cut takes the lines kept from the cut instead of breaking
// its remaining text again (which made every page cost the whole remaining length).
TEST(ParagraphFlowableTest, RestsCutAtOneWidthShowTheLinesOfTheWhole) {
    std::string text;
    for (int i = 0; i < 80; ++i) text += std::string(static_cast<std::size_t>(1 + i % 9), 'a' + i % 26) + " ";
    const ParagraphFlowable whole = flowable(text);
    const Pt width = pt_from_milli(90000);
    const std::vector<std::string> expected = drawn_texts(whole, width);
    ASSERT_GT(expected.size(), 12u);

    std::vector<std::string> shown;
    FlowableBox current = whole.clone_box();
    int cuts = 0;
    while (SplitResult cut = current->split(width, pt_from_milli(36000))) {
        for (std::string& line : drawn_texts(*cut->first, width)) shown.push_back(std::move(line));
        current = std::move(cut->rest);
        const auto& rest = static_cast<const ParagraphFlowable&>(*current);
        EXPECT_EQ(rest.wrap(width, pt_from_milli(36000)).height, pt_from_milli(12000 * static_cast<std::int64_t>(expected.size() - shown.size())));
        const std::optional<bool> broken_again = rest.paragraph().caches->lines.with_entries(
            [&](text::LineCacheEntries& entries) { return text::line_cache_find(entries, pt_to_milli(width)) != nullptr; });
        EXPECT_EQ(broken_again, std::optional<bool>(false)) << "cut " << cuts;
        ++cuts;
    }
    for (std::string& line : drawn_texts(*current, width)) shown.push_back(std::move(line));
    EXPECT_GT(cuts, 3);
    EXPECT_EQ(shown, expected);
}

// Cut at many heights from a rest, each first part is as wide as the widest of its own lines,
// wherever that line lies among the lines the rest keeps.
TEST(ParagraphFlowableTest, FirstPartsCutFromARestAreAsWideAsTheirWidestLine) {
    // 10 pt Courier at 90 pt: one word of 8 to 14 characters to a line, 6 pt each.
    const std::size_t lengths[] = {8, 9, 8, 10, 9, 11, 8, 12, 10, 13, 9, 14, 8, 11, 10, 12};
    std::string text;
    for (std::size_t i = 0; i < std::size(lengths); ++i) text += std::string(lengths[i], static_cast<char>('a' + i)) + " ";
    const Pt width = pt_from_milli(90000);
    ParagraphFlowable whole = flowable(text);
    BreakHints hints;
    hints.orphans = 1;
    hints.widows = 1;
    whole.set_break_hints(hints);
    SplitResult head = whole.split(width, pt_from_milli(12000));
    ASSERT_TRUE(head);
    const Flowable& rest = *head->rest;
    for (std::size_t lines = 1; lines + 1 < std::size(lengths); ++lines) {
        SplitResult cut = rest.split(width, pt_from_milli(12000 * static_cast<std::int64_t>(lines)));
        ASSERT_TRUE(cut) << lines;
        const std::size_t widest = *std::max_element(lengths + 1, lengths + 1 + lines);
        EXPECT_EQ(pt_to_milli(cut->first->wrap(width, pt_from_milli(0)).width), static_cast<std::int64_t>(widest) * 6000) << lines;
        EXPECT_EQ(drawn_texts(*cut->first, width).size(), lines);
    }
}

// Beside floats that end `height` down, every 12 pt line whose top lies above that is cut off
// with the first part, orphans and widows aside: no page ends there.
TEST(ParagraphFlowableTest, CutBesideFloatsTakesEveryLineStartingBesideThem) {
    struct Case {
        std::int64_t height;
        std::optional<std::size_t> first_lines;
    };
    const Case cases[] = {{30000, 3}, {36000, 3}, {36001, 4}, {1, 1}, {48001, std::nullopt}, {0, std::nullopt}};
    const ParagraphFlowable p = five_lines(2, 2);
    for (const Case& c : cases) {
        SplitResult cut = p.split_beside_floats(pt_from_milli(24000), pt_from_milli(c.height));
        ASSERT_EQ(cut.has_value(), c.first_lines.has_value()) << c.height;
        if (!cut) continue;
        EXPECT_EQ(static_cast<const ParagraphFlowable&>(*cut->first).line_limit(), c.first_lines) << c.height;
        EXPECT_EQ(drawn_texts(*cut->rest, pt_from_milli(24000)).size(), 5 - *c.first_lines) << c.height;
    }
}

// A part cut again keeps to its own lines: its rest ends where the part ended, so the parts
// after it are not shown twice.
TEST(ParagraphFlowableTest, APartCutAgainEndsWhereThePartEnded) {
    const ParagraphFlowable p = five_lines(1, 1);
    SplitResult cut = p.split(pt_from_milli(24000), pt_from_milli(48000));
    ASSERT_TRUE(cut);
    SplitResult again = cut->first->split(pt_from_milli(24000), pt_from_milli(12000));
    ASSERT_TRUE(again);
    EXPECT_EQ(drawn_texts(*again->first, pt_from_milli(24000)), (std::vector<std::string>{"aaaa"}));
    EXPECT_EQ(drawn_texts(*again->rest, pt_from_milli(24000)), (std::vector<std::string>{"bbbb", "cccc", "dddd"}));
    EXPECT_EQ(drawn_texts(*cut->rest, pt_from_milli(24000)), (std::vector<std::string>{"eeee"}));
}

TEST(ParagraphFlowableTest, EmptyTextIsOneLineWithoutFirstBaseline) {
    const ParagraphFlowable empty(Paragraph::from_text(""));
    EXPECT_EQ(empty.wrap(pt_from_milli(100000), pt_from_milli(100000)), (WrapSize{Pt{}, pt_from_milli(14400)}));
    EXPECT_FALSE(empty.first_baseline(pt_from_milli(100000)).has_value());
    EXPECT_EQ(empty.last_baseline(pt_from_milli(100000)), pt_from_milli(10800));
    EXPECT_EQ(empty.inline_baseline(pt_from_milli(100000)), pt_from_milli(10800));
    EXPECT_FALSE(empty.trailing_letter_spacing().has_value());
}

TEST(ParagraphFlowableTest, LinesPlacedByAlignment) {
    struct Case {
        TextAlignment align;
        std::int64_t x;
    };
    for (const Case& c : {Case{TextAlignment::Left, 0}, Case{TextAlignment::Center, 20000},
                          Case{TextAlignment::Right, 40000}, Case{TextAlignment::Justify, 0}}) {
        ParagraphFlowable p = flowable("aaaaaaaaaa");  // 60 pt
        p.set_alignment(c.align);
        canvas::Canvas canvas = a4_canvas();
        p.draw(canvas, pt_from_milli(10000), pt_from_milli(0), pt_from_milli(100000), pt_from_milli(12000));
        EXPECT_EQ(pt_to_milli(commands_of<canvas::DrawString>(canvas).at(0).x), 10000 + c.x);
    }
}

TEST(ParagraphFlowableTest, JustifiedLastLineAndLineBeforeAForcedBreakStartAtTheStartSide) {
    ParagraphFlowable p = flowable("aaa bbb ccc\nddd eee fff");
    p.set_alignment(TextAlignment::Justify);
    canvas::Canvas canvas = a4_canvas();
    p.draw(canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(48000), pt_from_milli(48000));
    for (const auto& s : commands_of<canvas::DrawString>(canvas)) EXPECT_EQ(s.x, Pt{}) << s.text;

    ParagraphFlowable rtl = flowable("aaa bbb");
    text::Paragraph para = rtl.paragraph();
    para.style.mut().direction = style::Direction::Rtl;
    ParagraphFlowable right(std::move(para));
    right.set_alignment(TextAlignment::Justify);
    canvas::Canvas rtl_canvas = a4_canvas();
    right.draw(rtl_canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(100000), pt_from_milli(12000));
    EXPECT_EQ(pt_to_milli(commands_of<canvas::DrawString>(rtl_canvas).at(0).x), 100000 - 42000);
}

TEST(ParagraphFlowableTest, JustifiedLinesSpreadTheirSpacesToTheRightEdge) {
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(font)) GTEST_SKIP();
    auto registry = std::make_shared<fonts::FontRegistry>();
    fonts::register_font_file(*registry, font, fonts::FontSourceKind::ConfiguredFontFile);
    ParagraphStyle s = style_at(10000);
    s.font_name = text::SharedString(std::string("DejaVu Sans"));
    ParagraphFlowable p(Paragraph::from_text("ii ii ii ii ii ii ii ii ii ii", s).with_font_registry(registry));
    p.set_alignment(TextAlignment::Justify);
    canvas::Canvas canvas = a4_canvas();
    p.draw(canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(60000), pt_from_milli(100000));
    const auto strings = commands_of<canvas::DrawString>(canvas);
    ASSERT_FALSE(strings.empty());
    // The first line's last glyph ends within a few milli-points per space of the right edge.
    const auto line_y = strings.front().y;
    Pt last_x{};
    for (const auto& d : strings)
        if (d.y == line_y) last_x = pt_max(last_x, d.x);
    EXPECT_GT(pt_to_milli(last_x), 50000);
}

TEST(ParagraphFlowableTest, FontSizeSetPerLineWhenTheCanvasDiffers) {
    const ParagraphFlowable p = flowable("aaa bbb");
    canvas::Canvas canvas = a4_canvas();
    canvas::canvas_set_font_size(canvas, pt_from_milli(20000));
    p.draw(canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(18000), pt_from_milli(24000));
    EXPECT_EQ(commands_of<canvas::SetFontSize>(canvas),
              (std::vector<canvas::SetFontSize>{{pt_from_milli(20000)}, {pt_from_milli(10000)}}));
    EXPECT_EQ(commands_of<canvas::DrawString>(canvas).size(), 2u);
}

TEST(ParagraphFlowableTest, PixelOffsetCopyDrawsThreeQuartersOfAPointLower) {
    const ParagraphFlowable p = flowable("text");
    canvas::Canvas a = a4_canvas();
    canvas::Canvas b = a4_canvas();
    p.draw(a, pt_from_milli(0), pt_from_milli(0), pt_from_milli(100000), pt_from_milli(12000));
    p.variant_copy_c()->draw(b, pt_from_milli(0), pt_from_milli(0), pt_from_milli(100000), pt_from_milli(12000));
    EXPECT_EQ(pt_to_milli(commands_of<canvas::DrawString>(b)[0].y) - pt_to_milli(commands_of<canvas::DrawString>(a)[0].y), 750);

    text::Paragraph vertical = p.paragraph();
    vertical.style.mut().writing_mode = style::WritingMode::VerticalRl;
    const ParagraphFlowable column(std::move(vertical));
    EXPECT_TRUE(column.fills_given_height());
    EXPECT_EQ(static_cast<const ParagraphFlowable&>(*column.variant_copy_c()).pixel_offset(), Pt{});
}

TEST(ParagraphFlowableTest, ConstraintMarkerPrecedesEachLineUnderPrototypeRenders) {
    const ParagraphFlowable p = flowable("aaa bbb");
    canvas::Canvas canvas = a4_canvas();
    {
        const text::TextConstraintRecording recording;
        p.draw(canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(18000), pt_from_milli(24000));
    }
    const auto& commands = canvas.commands();
    std::size_t metas = 0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (const auto* meta = commands[i].get_if<canvas::Meta>()) {
            ++metas;
            EXPECT_EQ(meta->key, "qm.compile.text.constraint");
            std::size_t next = i + 1;
            if (next < commands.size() && commands[next].is<canvas::SetFontName>()) ++next;  // Courier, once
            ASSERT_LT(next, commands.size());
            EXPECT_NE(commands[next].get_if<canvas::DrawString>(), nullptr);
        }
    }
    EXPECT_EQ(metas, 2u);
    canvas::Canvas quiet = a4_canvas();
    p.draw(quiet, pt_from_milli(0), pt_from_milli(0), pt_from_milli(18000), pt_from_milli(24000));
    EXPECT_TRUE(commands_of<canvas::Meta>(quiet).empty());
}

TEST(ParagraphFlowableTest, WidthsMetricsAndMarkedCopies) {
    ParagraphFlowable p = flowable("aa bbbb c");
    EXPECT_EQ(p.natural_width(), pt_from_milli(54000));
    EXPECT_EQ(p.min_content_width(pt_from_milli(100000)), pt_from_milli(24000));
    EXPECT_EQ(p.widest_unbreakable_width(pt_from_milli(100000)), pt_from_milli(24000));
    EXPECT_EQ(p.max_content_width(pt_from_milli(1000)), pt_from_milli(54000));
    EXPECT_EQ(p.x_height(pt_from_milli(0)), pt_from_milli(5000));
    EXPECT_EQ(p.font_vertical_metrics(pt_from_milli(0)), (FontVerticalMetrics{pt_from_milli(8000), pt_from_milli(2000)}));
    EXPECT_EQ(p.single_line_height(pt_from_milli(100000)), pt_from_milli(12000));
    EXPECT_FALSE(p.single_line_height(pt_from_milli(30000)).has_value());
    EXPECT_FALSE(p.has_multiple_lines(pt_from_milli(30000)));
    EXPECT_TRUE(p.variant_copy_a()->has_multiple_lines(pt_from_milli(30000)));
    EXPECT_EQ(p.trailing_letter_spacing(), Pt{});
    EXPECT_FALSE(p.has_text_decoration());

    text::Paragraph underlined = p.paragraph();
    underlined.style.mut().underline = true;
    const ParagraphFlowable u(std::move(underlined));
    EXPECT_TRUE(u.has_text_decoration());

    // A copy answers from the same cache; the wrap width is the widest line, not the offer.
    const FlowableBox copy = p.clone_box();
    EXPECT_EQ(static_cast<const ParagraphFlowable&>(*copy).paragraph().layout_lines(pt_from_milli(30000)),
              p.paragraph().layout_lines(pt_from_milli(30000)));
    EXPECT_EQ(p.wrap(pt_from_milli(30000), pt_from_milli(0)).width, pt_from_milli(24000));
}

TEST(ParagraphFlowableTest, InvisibleTextTakesItsSpaceButDrawsNothing) {
    text::Paragraph hidden = Paragraph::from_text("hidden");
    hidden.style.mut().visible = false;
    const ParagraphFlowable p(std::move(hidden));
    canvas::Canvas canvas = a4_canvas();
    p.draw(canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(100000), pt_from_milli(14400));
    EXPECT_TRUE(canvas.commands().empty());
    EXPECT_EQ(p.wrap(pt_from_milli(100000), pt_from_milli(0)).height, pt_from_milli(14400));
}

TEST(ParagraphFlowableTest, FirstLineStyleDrawsLineZeroInItsStyleOverItsBackground) {
    text::Paragraph para = Paragraph::from_text("aa bb cc", style_at(10000));
    auto first = std::make_shared<text::FirstLineStyle>();
    first->style = style_at(20000);
    first->style.color = canvas::Color{1, 0, 0};
    first->background_color = canvas::Color{0, 0, 1};
    first->background_alpha = 0.5f;
    para.first_line_style = first;
    const ParagraphFlowable p(std::move(para));
    EXPECT_EQ(pt_to_milli(p.wrap(pt_from_milli(36000), pt_from_milli(0)).height), 24000 + 12000);
    canvas::Canvas canvas = a4_canvas();
    p.draw(canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(36000), pt_from_milli(36000));
    const auto strings = commands_of<canvas::DrawString>(canvas);
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(strings[0].text, "aa");
    EXPECT_EQ(strings[1].text, "bb cc");
    EXPECT_EQ(commands_of<canvas::DrawRect>(canvas).size() + commands_of<canvas::Fill>(canvas).size() > 0, true);
    EXPECT_EQ(commands_of<canvas::SetFillColor>(canvas).front().color, (canvas::Color{1, 0, 0}));
}

TEST(ParagraphFlowableTest, FirstLineTextTransformIsDrawnOnLineZeroOnly) {
    text::Paragraph para = Paragraph::from_text("stra\xC3\x9F" "e ist lang", style_at(10000));
    auto first = std::make_shared<text::FirstLineStyle>();
    first->style = style_at(10000);
    first->text_transform = text::TextTransformCode::Upper;
    para.first_line_style = first;
    const ParagraphFlowable p(std::move(para));
    canvas::Canvas canvas = a4_canvas();
    p.draw(canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(60000), pt_from_milli(100000));
    std::vector<std::string> texts;
    for (const canvas::DrawString& s : commands_of<canvas::DrawString>(canvas)) texts.push_back(s.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"STRASSE", "ist lang"}));
    EXPECT_EQ(p.wrap(pt_from_milli(60000), pt_from_milli(0)), (WrapSize{pt_from_milli(48000), pt_from_milli(24000)}));
}

TEST(ParagraphFlowableTest, VerticalTextLaysColumnsSideBySide) {
    // 10 pt without a registry: every upright character advances one em, sideways text 0.6 em.
    text::Paragraph para = Paragraph::from_text("\xE6\xBC\xA2\xE5\xAD\x97 ab\n\xE6\xBC\xA2", style_at(10000));
    para.style.mut().writing_mode = style::WritingMode::VerticalRl;
    const ParagraphFlowable p(std::move(para));
    // Columns: "漢字 ab" (20 + 3 x 6 = 38 pt) and "漢" (10 pt), 12 pt apart.
    EXPECT_EQ(p.wrap(pt_from_milli(100000), pt_from_milli(200000)), (WrapSize{pt_from_milli(24000), pt_from_milli(38000)}));
    EXPECT_TRUE(p.fills_given_height());
    EXPECT_FALSE(p.trailing_letter_spacing().has_value());
    EXPECT_FALSE(p.split(pt_from_milli(100000), pt_from_milli(10000)).has_value());
}

// Offered no height and any width (an inline-block or a cell of automatic size), vertical text
// is as wide as its columns, as long as its longest one, centred within that length, and has no
// baseline across a horizontal line.
TEST(ParagraphFlowableTest, VerticalTextOfNoGivenSizeIsAsLargeAsItsColumns) {
    const std::string kan = "\xE6\xBC\xA2";
    text::Paragraph para = Paragraph::from_text(kan + kan + "\n" + kan, style_at(10000));
    para.style.mut().writing_mode = style::WritingMode::VerticalRl;
    ParagraphFlowable p(std::move(para));
    p.set_alignment(TextAlignment::Center);
    EXPECT_EQ(p.natural_width(), pt_from_milli(24000));
    EXPECT_EQ(p.min_content_width(pt_from_milli(100000)), pt_from_milli(24000));
    EXPECT_FALSE(p.first_baseline(pt_from_milli(24000)).has_value());
    EXPECT_FALSE(p.last_baseline(pt_from_milli(24000)).has_value());
    EXPECT_FALSE(p.inline_baseline(pt_from_milli(24000)).has_value());
    canvas::Canvas canvas = a4_canvas();
    p.draw(canvas, pt_from_milli(100000), pt_from_milli(50000), pt_from_milli(24000), canvas::kPtUnbounded);
    std::vector<Pt> tops;
    for (const canvas::DrawString& s : commands_of<canvas::DrawString>(canvas)) tops.push_back(s.y);
    // The short column is centred within the 20 pt of the long one.
    EXPECT_EQ(tops, (std::vector<Pt>{pt_from_milli(50000), pt_from_milli(60000), pt_from_milli(55000)}));
}

// Columns of 12 pt line boxes; upright characters advance one em (10 pt) and are centred
// across their column (0.6 em wide without a registry); a sideways run is turned about the pen
// with the middle of its ascent (8 pt) and descent (2 pt) on the column's centre line.
TEST(ParagraphFlowableTest, VerticalParagraphDrawsItsColumnsTopToBottom) {
    const std::string kan = "\xE6\xBC\xA2";
    const std::string ji = "\xE5\xAD\x97";
    const float quarter = std::numbers::pi_v<float> / 2;
    using canvas::DrawString;
    struct Case {
        const char* name;
        style::WritingMode mode;
        std::string text;
        TextAlignment alignment;
        std::vector<DrawString> strings;
        std::vector<canvas::CssTransformOrigin> turn_points;
        std::vector<float> turns;
    };
    const Case cases[] = {
        // The first column at the right edge (centre 118), the second left of it (centre 106).
        {"vertical-rl", style::WritingMode::VerticalRl, kan + ji + " ab\n" + kan, TextAlignment::Left,
         {{pt_from_milli(115000), pt_from_milli(50000), kan}, {pt_from_milli(115000), pt_from_milli(60000), ji}, {pt_from_milli(118000), pt_from_milli(63000), " ab"},
          {pt_from_milli(103000), pt_from_milli(50000), kan}},
         {{pt_from_milli(118000), pt_from_milli(70000), false}, {pt_from_milli(118000), pt_from_milli(70000), true}},
         {quarter}},
        {"vertical-lr", style::WritingMode::VerticalLr, kan + ji + " ab\n" + kan, TextAlignment::Left,
         {{pt_from_milli(103000), pt_from_milli(50000), kan}, {pt_from_milli(103000), pt_from_milli(60000), ji}, {pt_from_milli(106000), pt_from_milli(63000), " ab"},
          {pt_from_milli(115000), pt_from_milli(50000), kan}},
         {{pt_from_milli(106000), pt_from_milli(70000), false}, {pt_from_milli(106000), pt_from_milli(70000), true}},
         {quarter}},
        // Centred in the 100 pt column: a 10 pt character starts 45 pt down.
        {"centred", style::WritingMode::VerticalRl, kan, TextAlignment::Center, {{pt_from_milli(115000), pt_from_milli(95000), kan}}, {}, {}},
        // Every run sideways; sideways-rl turns it clockwise from the top.
        {"sideways-rl", style::WritingMode::SidewaysRl, kan + "a", TextAlignment::Left,
         {{pt_from_milli(118000), pt_from_milli(43000), kan + "a"}},
         {{pt_from_milli(118000), pt_from_milli(50000), false}, {pt_from_milli(118000), pt_from_milli(50000), true}},
         {quarter}},
        // sideways-lr: turned counter-clockwise, from the bottom up.
        {"sideways-lr", style::WritingMode::SidewaysLr, "ab", TextAlignment::Left,
         {{pt_from_milli(106000), pt_from_milli(143000), "ab"}},
         {{pt_from_milli(106000), pt_from_milli(150000), false}, {pt_from_milli(106000), pt_from_milli(150000), true}},
         {-quarter}},
    };
    for (const Case& c : cases) {
        text::Paragraph para = Paragraph::from_text(c.text, style_at(10000));
        para.style.mut().writing_mode = c.mode;
        ParagraphFlowable p(std::move(para));
        p.set_alignment(c.alignment);
        canvas::Canvas canvas = a4_canvas();
        p.draw(canvas, pt_from_milli(100000), pt_from_milli(50000), pt_from_milli(24000), pt_from_milli(100000));
        EXPECT_EQ(commands_of<DrawString>(canvas), c.strings) << c.name;
        EXPECT_EQ(commands_of<canvas::CssTransformOrigin>(canvas), c.turn_points) << c.name;
        std::vector<float> turns;
        for (const canvas::Rotate& r : commands_of<canvas::Rotate>(canvas)) turns.push_back(r.angle);
        EXPECT_EQ(turns, c.turns) << c.name;
        EXPECT_EQ(commands_of<canvas::SaveState>(canvas).size(), c.turns.size()) << c.name;
        EXPECT_EQ(commands_of<canvas::RestoreState>(canvas).size(), c.turns.size()) << c.name;
    }

    // The turn brackets exactly its run: origin, rotation, inverse origin, then the text.
    text::Paragraph para = Paragraph::from_text(kan + "ab", style_at(10000));
    para.style.mut().writing_mode = style::WritingMode::VerticalRl;
    canvas::Canvas canvas = a4_canvas();
    ParagraphFlowable(std::move(para)).draw(canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(12000), pt_from_milli(100000));
    std::vector<canvas::CommandKind> kinds;
    for (const canvas::CanvasCommand& command : canvas.commands()) kinds.push_back(command.kind());
    using K = canvas::CommandKind;
    EXPECT_EQ(kinds, (std::vector<K>{K::SetFontSize, K::SetFontName, K::DrawString, K::SaveState,
                                     K::CssTransformOrigin, K::Rotate, K::CssTransformOrigin, K::DrawString,
                                     K::RestoreState}));
}

// Columns 12 pt thick; upright characters advance 10 pt and are drawn 3 pt left of their
// column's centre line.
TEST(ParagraphFlowableTest, VerticalColumnsPastTheWidthGoOnInBandsBelow) {
    const std::string kan = "\xE6\xBC\xA2";
    using canvas::DrawString;
    struct Case {
        const char* name;
        style::WritingMode mode;
        WrapSize size;
        std::vector<DrawString> strings;
    };
    // Three columns, two to a band: the first band runs the whole 100 pt column length.
    const Case cases[] = {
        {"vertical-rl", style::WritingMode::VerticalRl, {pt_from_milli(24000), pt_from_milli(110000)},
         {{pt_from_milli(115000), pt_from_milli(50000), kan}, {pt_from_milli(103000), pt_from_milli(50000), kan},
          {pt_from_milli(115000), pt_from_milli(150000), kan}}},
        {"vertical-lr", style::WritingMode::VerticalLr, {pt_from_milli(24000), pt_from_milli(110000)},
         {{pt_from_milli(103000), pt_from_milli(50000), kan}, {pt_from_milli(115000), pt_from_milli(50000), kan},
          {pt_from_milli(103000), pt_from_milli(150000), kan}}},
    };
    for (const Case& c : cases) {
        text::Paragraph para = Paragraph::from_text(kan + "\n" + kan + "\n" + kan, style_at(10000));
        para.style.mut().writing_mode = c.mode;
        const ParagraphFlowable p(std::move(para));
        EXPECT_EQ(p.wrap(pt_from_milli(24000), pt_from_milli(100000)), c.size) << c.name;
        canvas::Canvas canvas = a4_canvas();
        p.draw(canvas, pt_from_milli(100000), pt_from_milli(50000), pt_from_milli(24000), pt_from_milli(100000));
        EXPECT_EQ(commands_of<DrawString>(canvas), c.strings) << c.name;
    }
}

// Sideways words "ab" are 12 pt long, a space 6 pt: two words make a 30 pt column, all six 102 pt.
TEST(ParagraphFlowableTest, VerticalTextIsCutBetweenBandsAndKeepsItsColumnLength) {
    text::Paragraph para = Paragraph::from_text("ab ab ab ab ab ab", style_at(10000));
    para.style.mut().writing_mode = style::WritingMode::VerticalRl;
    const ParagraphFlowable p(std::move(para));
    // Broken for the 40 pt left, one column to a band: the first band alone fits.
    SplitResult parts = p.split(pt_from_milli(12000), pt_from_milli(40000));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->first->wrap(pt_from_milli(12000), canvas::kPtUnbounded), (WrapSize{pt_from_milli(12000), pt_from_milli(30000)}));
    canvas::Canvas canvas = a4_canvas();
    parts->first->draw(canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(12000), canvas::kPtUnbounded);
    std::vector<std::string> texts;
    for (const canvas::DrawString& s : commands_of<canvas::DrawString>(canvas)) texts.push_back(s.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"ab ab"}));
    EXPECT_EQ(parts->rest->wrap(pt_from_milli(12000), pt_from_milli(40000)), (WrapSize{pt_from_milli(12000), pt_from_milli(70000)}));
    // One band holds every column: nothing to cut.
    EXPECT_FALSE(p.split(pt_from_milli(100000), pt_from_milli(40000)).has_value());
    // A first band longer than the height left waits for the next page.
    EXPECT_FALSE(p.split(pt_from_milli(12000), pt_from_milli(5000)).has_value());
    // Two columns to a band: the first band's "ab ab" and "ab ab" are cut off and not broken
    // again into "ab" and "ab" for a shorter height, which would leave two words out.
    SplitResult band = p.split(pt_from_milli(24000), pt_from_milli(40000));
    ASSERT_TRUE(band.has_value());
    EXPECT_FALSE(band->first->split(pt_from_milli(12000), pt_from_milli(20000)).has_value());

    // Unbounded, the columns run as long as the shortest page area of the pagination.
    EXPECT_EQ(p.wrap(pt_from_milli(24000), canvas::kPtUnbounded), (WrapSize{pt_from_milli(12000), pt_from_milli(102000)}));
    const TallestPageScope pages(pt_from_milli(842000), pt_from_milli(30000));
    EXPECT_EQ(p.wrap(pt_from_milli(24000), canvas::kPtUnbounded), (WrapSize{pt_from_milli(24000), pt_from_milli(60000)}));
    EXPECT_EQ(p.wrap(pt_from_milli(24000), pt_from_milli(20000)), (WrapSize{pt_from_milli(24000), pt_from_milli(52000)}));
}

TEST(ParagraphFlowableTest, ConstrainedDrawGivesLinesTheConstraintAsAvailableWidth) {
    const ParagraphFlowable p = flowable("abc");
    canvas::Canvas canvas = a4_canvas();
    const text::TextConstraintRecording recording;
    draw_with_text_constraint(p, canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(100000), pt_from_milli(12000), pt_from_milli(0), std::nullopt, pt_from_milli(-5000));
    EXPECT_FALSE(text::current_text_constraint().has_value());
    const auto metas = commands_of<canvas::Meta>(canvas);
    ASSERT_EQ(metas.size(), 1u);
    EXPECT_EQ(metas[0].value, "0:100000:18000:0:18000:0:0:0:l");
}

// A 30 pt "W" with 20 pt of room.
text::InitialLetter letter_w(std::uint32_t lines) {
    text::InitialLetter letter;
    letter.style = style_at(30000);
    letter.text = "W";
    letter.lines = lines;
    letter.reserved_width = pt_from_milli(20000);
    return letter;
}

TEST(ParagraphFlowableTest, InitialLetterSinksIntoItsLinesOnTheLastOnesBaseline) {
    text::Paragraph para = Paragraph::from_text("aaa bbb ccc ddd", style_at(10000));
    text::InitialLetter letter = letter_w(2);
    letter.ink_offset = pt_from_milli(1000);
    letter.background_color = canvas::Color{0, 1, 0};
    letter.background_alpha = 1.0f;
    para.initial_letter = letter;
    const ParagraphFlowable p(std::move(para));
    // Lines 0 and 1 leave 20 pt for the letter: "aaa" (18 pt) each; the others are full.
    EXPECT_EQ(p.paragraph().line_texts(pt_from_milli(42000)), (std::vector<std::string>{"aaa", "bbb", "ccc ddd"}));
    canvas::Canvas canvas = a4_canvas();
    p.draw(canvas, pt_from_milli(100000), pt_from_milli(0), pt_from_milli(42000), pt_from_milli(36000));
    const auto strings = commands_of<canvas::DrawString>(canvas);
    ASSERT_EQ(strings.size(), 4u);
    EXPECT_EQ(strings[0], (canvas::DrawString{pt_from_milli(120000), pt_from_milli(9000 - 10000), "aaa"}));
    // The letter: after line 1, on line 1's baseline (12 + 9 pt), 1 pt left of the box.
    EXPECT_EQ(strings[2], (canvas::DrawString{pt_from_milli(99000), pt_from_milli(12000 + 9000 - 30000), "W"}));
    const auto rects = commands_of<canvas::DrawRect>(canvas);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (canvas::DrawRect{pt_from_milli(100000), pt_from_milli(0), pt_from_milli(20000), pt_from_milli(24000)}));
    // Sinking past the last line, the letter's lines still count in the height.
    text::Paragraph short_para = Paragraph::from_text("a", style_at(10000));
    letter.lines = 3;
    short_para.initial_letter = letter;
    EXPECT_EQ(ParagraphFlowable(std::move(short_para)).wrap(pt_from_milli(42000), pt_from_milli(0)).height, pt_from_milli(36000));
}

TEST(ParagraphFlowableTest, InlineFirstLetterMakesTheFirstLineTallerOnlyWhenNotSunk) {
    // A 30 pt letter at 1.2 em stands 27 pt above its baseline and 9 pt below; the 10 pt lines
    // 9 pt and 3 pt. Inline, it makes line 0 36 pt tall with the baseline at 27 pt; sunk, it
    // leaves the line boxes alone.
    struct Case {
        bool inline_box;
        std::int64_t first_line, text_top, letter_top, second_line_top;
    };
    const Case cases[] = {{true, 36000, 27000 - 10000, 27000 - 30000, 36000 + 9000 - 10000},
                          {false, 12000, 9000 - 10000, 9000 - 30000, 12000 + 9000 - 10000}};
    for (const Case& c : cases) {
        text::Paragraph para = Paragraph::from_text("aaa bbb ccc ddd", style_at(10000));
        text::InitialLetter letter = letter_w(1);
        letter.inline_box = c.inline_box;
        para.initial_letter = letter;
        const ParagraphFlowable p(std::move(para));
        const std::size_t lines = p.paragraph().line_texts(pt_from_milli(42000)).size();
        ASSERT_GE(lines, 2u);
        EXPECT_EQ(p.wrap(pt_from_milli(42000), pt_from_milli(0)).height,
                  pt_from_milli(c.first_line + 12000 * static_cast<std::int64_t>(lines - 1)));
        canvas::Canvas canvas = a4_canvas();
        p.draw(canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(42000), pt_from_milli(100000));
        const auto strings = commands_of<canvas::DrawString>(canvas);
        ASSERT_EQ(strings.size(), lines + 1);
        EXPECT_EQ(strings[0].y, pt_from_milli(c.text_top)) << c.inline_box;
        EXPECT_EQ(strings[1].y, pt_from_milli(c.letter_top)) << c.inline_box;
        EXPECT_EQ(strings[2].y, pt_from_milli(c.second_line_top)) << c.inline_box;
    }
}

TEST(ParagraphFlowableTest, ShadowsThenUnderlineThenTextThenLineThrough) {
    text::Paragraph para = Paragraph::from_text("Deco", style_at(10000));
    para.style.mut().underline = true;
    para.style.mut().line_through = true;
    style::CssShadow shadow;
    shadow.blur = css::CssLength::absolute(pt_from_milli(2000));
    para.style.mut().text_shadows = {shadow};
    const ParagraphFlowable p(std::move(para));
    canvas::Canvas canvas = a4_canvas();
    p.draw(canvas, pt_from_milli(0), pt_from_milli(0), pt_from_milli(100000), pt_from_milli(12000));
    std::vector<std::size_t> draws, text, paint;
    const auto& commands = canvas.commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].get_if<canvas::DrawFilteredForm>()) draws.push_back(i);
        if (commands[i].get_if<canvas::DrawString>()) text.push_back(i);
        if (commands[i].get_if<canvas::Stroke>() || commands[i].get_if<canvas::DrawRect>() ||
            commands[i].get_if<canvas::Fill>())
            paint.push_back(i);
    }
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(text.size(), 1u);
    ASSERT_GE(paint.size(), 2u);
    EXPECT_LT(draws[0], paint.front());
    EXPECT_LT(paint.front(), text[0]);
    EXPECT_GT(paint.back(), text[0]);
    EXPECT_TRUE(p.has_text_decoration());
}

}  // namespace
}  // namespace qm::layout
