#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "codec/png_encode.h"
#include "layout/container_flowable.h"
#include "golden.h"
#include "story/list_markers.h"
#include "story_build_support.h"
#include "story_test_util.h"

namespace qm::story {
namespace {

using canvas::Pt;
using testing::StoryFixture;
using testing::story_dump;
using testing::milli;

// The texts of the text markers in story order, and of the single paragraphs of inside markers.
std::vector<std::string> marker_texts(const std::string& dump) {
    static const std::regex kMarker("Paragraph role=(Lbl|LBody) \"([^\"]*)\"");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), kMarker); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[2]);
    return out;
}

std::size_t count_of(const std::string& text, std::string_view needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

TEST(ListBuilders, ListsGolden) {
    testing::expect_golden("lists", story_dump("<ul><li>One</li><li>Two<ul><li>Nested</li></ul></li></ul>"
                                               "<ol start=3><li><p>Para</p></li><li class=in>Inside</li></ol>",
                                               ".in{list-style-position:inside}"));
}

TEST(ListBuilders, Numbering) {
    struct Case {
        const char* html;
        const char* css;
        std::vector<std::string> markers;
    } cases[] = {
        {"<ol reversed><li>a<li>b<li>c</ol>", "", {"3. ", "2. ", "1. "}},
        {"<ol reversed start=10><li>a<li>b<li>c</ol>", "", {"10. ", "9. ", "8. "}},
        {"<ol start=' +4 '><li>a<li>b</ol>", "", {"4. ", "5. "}},
        {"<ol start=-3><li>a<li>b</ol>", "", {"1. ", "1. "}},
        {"<ol start=4x><li>a</ol>", "", {"1. "}},
        {"<ol><li>a<li value=7>b<li>c<li>d</ol>", "", {"1. ", "7. ", "8. ", "9. "}},
        {"<ol><li>a<li style='counter-increment:list-item 5'>b</ol>", "", {"1. ", "6. "}},
        {"<ol><li style='display:contents'>x</li><li>y</li></ol>", "", {"1. "}},
        {"<ol style='list-style-type:lower-roman'><li>a<li>b</ol>", "", {"i. ", "ii. "}},
        {"<ul style='list-style-type:decimal'><li>a<li>b</ul>", "", {"1. ", "2. "}},
        {"<ol><li>a</li><li>b</li></ol>", "li::marker{content:'(' counter(list-item) ') '}", {"(1) ", "(2) "}},
        {"<ol><li>a</li></ol>", "li::marker{content:none}", {}},
        {"<ol style='list-style-position:inside'><li>a <b>b</b></li><li>plain</li></ol>", "", {"1. ", "2. plain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(marker_texts(story_dump(c.html, c.css)), c.markers);
    }
}

TEST(ListBuilders, WhichChildrenBecomeItems) {
    struct Case {
        const char* html;
        std::size_t list_items;
        std::size_t li_boxes;
    } cases[] = {
        // Text and a plain div in a list give nothing; a div displayed as a list item is one.
        {"<ul>text<div>plain</div><div style='display:list-item'>item</div></ul>", 1, 1},
        // An inline-block item has no marker but keeps its box.
        {"<ul><li style='display:inline-block'>x</li></ul>", 0, 1},
        // An empty item with an outside marker gives nothing.
        {"<ul><li></li><li style='display:none'>x</li></ul>", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const std::string dump = story_dump(c.html);
        EXPECT_EQ(count_of(dump, "ListItemFlowable"), c.list_items) << dump;
        EXPECT_EQ(count_of(dump, "role=LI"), c.li_boxes) << dump;
    }
    // An empty item with an inside text marker is the marker text alone.
    EXPECT_EQ(marker_texts(story_dump("<ol style='list-style-position:inside'><li></li></ol>")),
              std::vector<std::string>{"1. "});
}

TEST(ListBuilders, OnlyTopLevelListsSnapTheirHeight) {
    const std::string dump = testing::story_dump("<ul><li>a<ul><li>b</li></ul></li></ul>");
    // The top-level list, and the item holding a nested list.
    EXPECT_EQ(count_of(dump, "CssPixelHeightFlowable"), 2u) << dump;
    EXPECT_EQ(count_of(dump, "role=L\n"), 2u) << dump;
}

TEST(ListBuilders, ItemOutsideAListAppliesItsBoxOnce) {
    const std::string dump = story_dump("<div style='display:list-item;border:1pt solid'>x</div>");
    EXPECT_EQ(count_of(dump, "ListItemFlowable outside gap=7091mpt"), 1u) << dump;
    EXPECT_EQ(count_of(dump, "ListBulletFlowable disc 3818mpt"), 1u) << dump;
    // The "LI" box carries the border; the body is a plain container.
    EXPECT_EQ(count_of(dump, "ContainerFlowable role=LI"), 1u) << dump;
    EXPECT_EQ(count_of(dump, "ContainerFlowable role=LBody"), 1u) << dump;
    // An inside bullet keeps 4/3 em from the marker's left edge to the body.
    EXPECT_EQ(count_of(story_dump("<li style='list-style-position:inside'><p>x</p></li>"),
                       "ListItemFlowable inside gap=12182mpt"),
              1u);
    // Its empty body is a zero spacer.
    EXPECT_EQ(count_of(story_dump("<li></li>"), "Spacer 0mpt"), 1u);
}

style::ComputedStyle font_style(std::int64_t size_milli, std::int64_t line_height_milli, css::ListStyleKind kind) {
    style::ComputedStyle s = testing::default_style();
    s.font_size = milli(size_milli).value;
    s.line_height = style::LineHeightValue{style::LineHeightValue::Length{milli(line_height_milli)}};
    s.list_style_type = kind;
    return s;
}

TEST(ListBuilders, BulletSizesAndGaps) {
    using K = css::ListStyleKind;
    struct Case {
        std::int64_t font, line_height;
        K kind;
        std::int64_t size, height, stroke, offset, gap;
    } cases[] = {
        {12000, 14400, K::Disc, 3818, 14400, 545, 545, 7091},
        {12000, 14400, K::Square, 3818, 14400, 545, 545, 7091},
        {12000, 14400, K::Circle, 4364, 14400, 545, 545, 6818},
        {16000, 19200, K::Circle, 5818, 19200, 727, 727, 9091},
        {16000, 19200, K::Disc, 5091, 19200, 727, 727, 9454},
        {12000, 1000, K::Disc, 3818, 3818, 545, 545, 7091},
        {2000, 2400, K::Disc, 636, 2400, 250, 91, 1182},
        {1000, 1200, K::Disc, 500, 1200, 250, 45, 591},
        {-12000, 0, K::Disc, 500, 500, 250, -545, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const auto bullet = list_bullet_marker(font_style(c.font, c.line_height, c.kind), false);
        ASSERT_TRUE(bullet.has_value());
        const layout::ListBullet& b = bullet->first->bullet();
        EXPECT_EQ(canvas::pt_to_milli(b.size), c.size);
        EXPECT_EQ(canvas::pt_to_milli(b.height), c.height);
        EXPECT_EQ(canvas::pt_to_milli(b.stroke_width), c.stroke);
        EXPECT_EQ(canvas::pt_to_milli(b.offset_y), c.offset);
        EXPECT_EQ(canvas::pt_to_milli(bullet->second), c.gap);
        EXPECT_EQ(*b.role, "Lbl");
    }
    // An ordered list with no type set, and the numbering types, draw no bullet.
    EXPECT_FALSE(list_bullet_marker(font_style(12000, 14400, K::Auto), true).has_value());
    EXPECT_TRUE(list_bullet_marker(font_style(12000, 14400, K::Auto), false).has_value());
    EXPECT_FALSE(list_bullet_marker(font_style(12000, 14400, K::Decimal), false).has_value());
    EXPECT_FALSE(list_bullet_marker(font_style(12000, 14400, K::None), false).has_value());
}

// Alike items of a list draw one shared bullet; an item whose bullet differs in anything drawn
// or tagged keeps its own.
TEST(ListBuilders, AlikeItemsShareOneBullet) {
    const StoryFixture fixture(".red{color:red} .hidden{visibility:hidden} .big{font-size:20pt}"
                               " .square{list-style-type:square}");
    const Story story = fixture.build("<ul><li>a<li>b<li class=red>c<li class=hidden>d<li lang=fr>e"
                                      "<li class=big>f<li class=square>g<li>h</ul>");
    const auto bullets = testing::all_of_kind<layout::ListBulletFlowable>(story);
    ASSERT_EQ(bullets.size(), 8u);
    const layout::ListBullet& plain = bullets[0]->bullet();
    EXPECT_EQ(&bullets[1]->bullet(), &plain);
    EXPECT_EQ(&bullets[7]->bullet(), &plain);
    for (std::size_t i = 2; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(bullets[i]->bullet() == plain);
    }
    EXPECT_EQ(bullets[2]->bullet().color, (canvas::Color{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(bullets[3]->bullet().visible, 0);
    EXPECT_EQ(bullets[4]->bullet().lang.view(), "fr");
    EXPECT_GT(bullets[5]->bullet().size, plain.size);
    EXPECT_EQ(bullets[6]->bullet().kind, static_cast<std::uint8_t>(layout::ListBulletKind::Square));
}

TEST(ListBuilders, CjkDecimalMarkers) {
    const style::ComputedStyle s = font_style(12000, 5000, css::ListStyleKind::CjkDecimal);
    for (std::int32_t ordinal : {1, 2, 3}) {
        const auto marker = cjk_decimal_marker(s, ordinal);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->marker().ordinal, static_cast<std::uint32_t>(ordinal));
        EXPECT_EQ(canvas::pt_to_milli(marker->marker().height), 12000);
    }
    EXPECT_EQ(cjk_decimal_marker(s, 0), nullptr);
    EXPECT_EQ(cjk_decimal_marker(s, 4), nullptr);
    EXPECT_EQ(cjk_decimal_marker(font_style(12000, 5000, css::ListStyleKind::Decimal), 1), nullptr);
    // In a list, items one to three are drawn numerals and the fourth is text.
    const std::string dump = story_dump("<ol style='list-style-type:cjk-decimal'><li>a<li>b<li>c<li>d</ol>");
    EXPECT_EQ(count_of(dump, "CjkDecimalMarkerFlowable"), 3u) << dump;
    EXPECT_EQ(marker_texts(dump), std::vector<std::string>{"四、"});
}

TEST(ListBuilders, ImageMarkerKeepsSixPointsAndItsPosition) {
    std::vector<std::uint8_t> pixels(40 * 20 * 4, 255);
    auto png = codec::encode_png_rgba8(pixels, 40, 20);
    ASSERT_TRUE(png.is_ok());
    std::vector<assets::Asset> assets{assets::Asset{"dot.png", std::move(*png), std::nullopt, true, assets::AssetKind::Image}};
    StoryFixture fixture("ul{list-style: inside url(dot.png)}");
    fixture.inputs.assets = std::make_shared<assets::AssetTable>(assets, nullptr);
    const std::string text = dump(fixture.build("<ul><li><p>x</p></li></ul>"));
    EXPECT_EQ(count_of(text, "ListItemFlowable inside gap=6000mpt line-height="), 1u) << text;
    EXPECT_EQ(count_of(text, "ImageFlowable role=Lbl 30000mptx15000mpt"), 1u) << text;
}

TEST(ListBuilders, SvgImageMarkerIsADrawingOfOneEm) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><circle cx='5' cy='5' r='4'/></svg>";
    std::vector<assets::Asset> assets{assets::Asset{"mark.svg", std::vector<std::uint8_t>(svg.begin(), svg.end()),
                                                    std::nullopt, true, assets::AssetKind::Image}};
    struct Case {
        const char* css;
        const char* item;
        const char* marker;
    } cases[] = {
        {"ul{list-style-image:url(mark.svg); font-size:20pt}", "ListItemFlowable outside gap=6000mpt line-height=",
         "SvgFlowable role=Lbl 20000mptx20000mpt nodes=1 recompiles"},
        {"ul{list-style:inside url(mark.svg); font-size:0.5pt}", "ListItemFlowable inside gap=6000mpt line-height=",
         "SvgFlowable role=Lbl 1000mptx1000mpt nodes=1 recompiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        StoryFixture fixture(c.css);
        fixture.inputs.assets = std::make_shared<assets::AssetTable>(assets, nullptr);
        const std::string text = dump(fixture.build("<ul><li>x</li></ul>"));
        EXPECT_EQ(count_of(text, c.item), 1u) << text;
        EXPECT_EQ(count_of(text, c.marker), 1u) << text;
        EXPECT_EQ(count_of(text, "ListBulletFlowable"), 0u) << text;
    }
}

// Alike items hold one box record; an item whose style differs keeps its own, and the shared
// record is never written through another box.
TEST(ListBuilders, AlikeItemsShareTheirBoxRecords) {
    const Story story =
        StoryFixture().build("<ul><li>a</li><li>b</li><li>c</li><li style='margin-left:5pt'>d</li></ul>");
    std::vector<const layout::ContainerFlowable*> items;
    std::vector<const layout::ContainerFlowable*> bodies;
    for (const layout::ContainerFlowable* box : testing::all_of_kind<layout::ContainerFlowable>(story)) {
        if (!box->record().role) continue;
        if (*box->record().role == "LI") items.push_back(box);
        if (*box->record().role == "LBody") bodies.push_back(box);
    }
    ASSERT_EQ(items.size(), 4u);
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(&items[0]->record(), &items[1]->record());
    EXPECT_EQ(&items[0]->record(), &items[2]->record());
    EXPECT_NE(&items[0]->record(), &items[3]->record());
    EXPECT_EQ(items[3]->record().margin[3], css::CssLength::absolute(milli(5000)));
    EXPECT_EQ(items[0]->record().margin[3], css::CssLength::absolute(Pt{}));
    for (const layout::ContainerFlowable* body : bodies) EXPECT_EQ(&body->record(), &bodies[0]->record());

    layout::ContainerFlowable copy = items[1]->clone();
    copy.record_mut().margin[3] = css::CssLength::absolute(milli(7000));
    EXPECT_EQ(items[1]->record().margin[3], css::CssLength::absolute(Pt{}));
    EXPECT_EQ(&items[0]->record(), &items[1]->record());
}

}  // namespace
}  // namespace qm::story
