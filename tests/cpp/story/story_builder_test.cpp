#include "story/story_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "../base/temp_directory.h"
#include "base/base64.h"
#include "codec/png_encode.h"
#include "golden.h"
#include "html/tokenizer.h"
#include "layout/flowable_kinds.h"
#include "layout/image_flowable.h"
#include "layout/paragraph_flowable.h"
#include "story_build_support.h"
#include "trace/event_log.h"

namespace qm::story {
namespace {

using testing::StoryFixture;
using testing::story_dump;

using testing::GoldenCase;

// Small documents whose whole story is reviewed as text.
TEST(StoryBuilder, SmallDocumentsGolden) {
    const GoldenCase cases[] = {
        {"paragraph_and_heading", "<p>x</p><h2>Title</h2>", ""},
        {"inline_formatting", "<p>a <b>bold</b> and <em>it</em>.</p>", ""},
        {"flow_content_roles",
         "<blockquote>q</blockquote><figcaption>c</figcaption><span style='display:block'>s</span><div>d</div>"
         "<blockquote><p>nested</p></blockquote>",
         ""},
        {"definition_list", "<dl><dt>a</dt><dd>b</dd><dd>c</dd><dt>d</dt><dd>e</dd></dl><dl style='margin:1px'></dl>",
         ""},
        {"preformatted_and_stray_item", "<pre>  a\n\tb </pre><pre></pre><li style='display:block'>item</li>", ""},
        {"line_breaks_and_rules", "<div>one<br>two</div><hr><p>a<br>b</p>", "hr{border-top:1px solid}"},
        {"wrappers",
         "<div style='float:left'>f</div><div style='clear:both'>c</div>"
         "<div style='position:relative;top:2px'>r</div><div style='position:absolute;bottom:0'>a</div>"
         "<div style='position:fixed'>x</div>",
         ""},
        {"owner_metadata",
         "<section id=s class='a b' data-qm='k=v; component=card'><div>plain</div><p class=note>n</p></section>"
         "<x-anchor id=a style='display:block'></x-anchor>",
         ""},
        {"screen_reader_text", "<p data-qm-a11y-only>  hidden <b>text</b> </p><p data-qm-a11y-only=no>shown</p>", ""},
        {"generated_content", "<p class=n>x</p><p class=n>y</p><span class=q>quoted</span>",
         "body{counter-reset:c} .n{counter-increment:c} .n::before{content:'[' counter(c, upper-roman) '] '}"
         ".q::before{content:open-quote} .q::after{content:close-quote} .q{quotes:'<' '>'}"},
        {"running_and_named_strings",
         "<h1 style='string-set: title content()'>Chapter  One</h1>"
         "<div style='position: running(header)'><p>x</p><p>y</p></div><div style='position: running(empty)'></div>",
         ""},
        {"inline_boxes",
         "<p>a <span style='background:yellow'>y</span> <span style='padding:2px'>p</span> "
         "<span style='display:inline-block;vertical-align:middle'>ib</span> x<sub>2</sub></p>",
         ""},
        {"leaders", "<p class=toc>Intro</p>", ".toc::after{content: leader('.') ' 5'}"},
        {"columns",
         "<div style='columns:2'><p>a</p><h2 style='column-span:all'>h</h2><p>b</p><p>c</p></div>"
         "<span style='column-count:3'>inline</span><div style='column-width:10em'>w</div>",
         ""},
        {"footnotes",
         "<p>a<span class=n>first</span> b<span class=n>second <b>bold</b></span></p>"
         "<p>c<span class=n style='counter-increment:footnote 5'>own</span><span class='n star'>s</span></p>",
         ".n{float:footnote} .star::footnote-call{content:'*'}"},
        {"generated_list_item", "<p class=g>x</p>",
         ".g::before{content:'gen';display:list-item;list-style-type:square}"},
        {"images",
         "<img src='missing.png' width=100 height=50><img alt='  ' title=Chart style='border:1px solid' width=100 "
         "height=50><img>",
         ""},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::expect_golden(c.name, story_dump(c.html, c.css));
    }
}

TEST(StoryBuilder, BlockAndInlineItemsOfTheBody) {
    // Only block items: one flowable each; only inline items: one inline layout.
    const Story blocks = StoryFixture().build("<p>a</p><p>b</p>");
    ASSERT_EQ(blocks.size(), 1u);  // the body's own box
    const Story empty = StoryFixture().build("");
    EXPECT_TRUE(empty.empty());
    const Story inline_body = StoryFixture("body{display:inline}").build("a <b>b</b>");
    ASSERT_EQ(inline_body.size(), 1u);
    EXPECT_EQ(inline_body[0]->type_name(), layout::flowable_type_name(layout::FlowableKind::InlineBlockLayout));
}

TEST(StoryBuilder, CrossReferenceTexts) {
    const CrossReferenceTexts texts = cross_reference_texts(html::parse_html_document(
        "<p id=x>one</p><p id=x>two</p><p id=y>  a\n\n b\t</p><p id=''>e</p>"));
    EXPECT_EQ(texts, (CrossReferenceTexts{{"x", "one"}, {"y", "a b"}}));
}

TEST(StoryBuilder, CanvasBackground) {
    struct Case {
        const char* css;
        std::optional<CanvasBackground> expected;
    } cases[] = {
        {"html{background:#ff0000} body{background:#0000ff}", CanvasBackground{{1, 0, 0}, 1.0f}},
        {"html{background:rgba(255,0,0,0)} body{background:#0000ff}", CanvasBackground{{0, 0, 1}, 1.0f}},
        {"body{background:rgba(0,0,255,0.5)}", CanvasBackground{{0, 0, 1}, 0.5f}},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const StoryFixture fixture(c.css);
        EXPECT_EQ(html_canvas_background(html::parse_html_document("<p>x</p>"), fixture.styles.cascade()), c.expected) << c.css;
    }
}

// The lines one build writes to a scratch log.
std::vector<std::string> record_lines(const std::string& html, std::string_view css = "") {
    const qm::test::Directory scratch;
    const std::string path = scratch.file("records.log");
    {
        auto log = trace::EventLog::open(path, trace::EventLogKind::Jit);
        EXPECT_TRUE(log.is_ok());
        const StoryFixture fixture(css, log->get());
        (void)fixture.build(html);
    }
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The names of the records of one build, in order.
std::vector<std::string> record_names(const std::string& html, std::string_view css = "") {
    std::vector<std::string> names;
    for (const std::string& line : record_lines(html, css)) {
        const std::size_t at = line.find("\"name\":\"");
        if (at == std::string::npos) continue;
        names.push_back(line.substr(at + 8, line.find('"', at + 8) - at - 8));
    }
    return names;
}

TEST(StoryBuilder, BuiltLayoutsNameNoLoss) {
    const std::vector<std::string> lines = record_lines(
        "<table><tr><td>a</td></tr></table><table></table><div class=f>x</div><div class=f>y</div>"
        "<p>a<span class=n>note</span></p><p>b<span class=n>again</span></p><ul><li>i</li></ul>"
        "<div style='columns:2'>c</div>",
        "table{display:table} .f{display:flex} .n{float:footnote}");
    // Tables, lists, footnote calls, columns and flex containers are all built: no loss is named.
    for (const std::string& line : lines) EXPECT_EQ(line.find("_not_built"), std::string::npos) << line;
    // A build without such layouts names none.
    for (const std::string& line : record_lines("<div><p>plain</p></div>"))
        EXPECT_EQ(line.find("_not_built"), std::string::npos) << line;
}

TEST(StoryBuilder, DriverRecordsInOrder) {
    const std::vector<std::string> names = record_names("<p>x</p>");
    std::vector<std::string> driver;
    for (const std::string& name : names)
        if (name == "story.parse_html" || name == "story.nodes" || name == "story.style.root" ||
            name == "story.collect" || name == "story.items" || name == "story.flowables")
            driver.push_back(name);
    EXPECT_EQ(driver, (std::vector<std::string>{"story.parse_html", "story.nodes", "story.style.root", "story.collect",
                                                "story.items", "story.flowables", "story.flowables"}));
}

// The parts of the build that time themselves, per element, text node, text block and table
// phase, all reach a build's log.
TEST(StoryBuilder, PartsOfTheBuildLogTheirSpans) {
    const std::vector<std::string> names =
        record_names("<p>plain</p><div>a <b>b</b></div><pre>c</pre><table><tr><td>d</td></tr></table>",
                     "table{display:table} tr{display:table-row} td{display:table-cell} b{font-weight:bold}");
    const std::set<std::string> logged(names.begin(), names.end());
    for (const char* span : {"story.element_info", "story.style.compute", "story.text.normalize", "story.text.extract",
                             "story.text.transform", "story.glyph.report", "story.table", "story.table.row_style",
                             "story.table.cell_style", "story.table.cell_text", "story.table.glyph_report",
                             "story.table.row_info", "story.table.cell_info"})
        EXPECT_EQ(logged.count(span), 1u) << span;
}

// Sibling chains reach past the nearest sibling: each step goes on in the parent's list.
// Runs of one text style hold one style storage; a run styled otherwise keeps its own, and a
// copy that changes its style leaves the shared one as it was.
TEST(StoryBuilder, AlikeRunsShareTheirTextStyle) {
    const Story story = StoryFixture().build("<p>one</p><p>two</p><p style='color:red'>three</p><div>four</div>");
    std::map<std::string, const text::Paragraph*> paragraph_of;
    for (const auto* f : testing::all_of_kind<layout::ParagraphFlowable>(story))
        paragraph_of[f->paragraph().text.str()] = &f->paragraph();
    ASSERT_EQ(paragraph_of.size(), 4u);
    const text::Paragraph& one = *paragraph_of["one"];
    EXPECT_TRUE(paragraph_of["two"]->style.shares_storage_with(one.style));
    EXPECT_TRUE(paragraph_of["four"]->style.shares_storage_with(one.style));
    EXPECT_FALSE(paragraph_of["three"]->style.shares_storage_with(one.style));
    EXPECT_NE(paragraph_of["three"]->style->color, one.style->color);

    text::Paragraph copy = one;
    copy.style.mut().underline = true;
    EXPECT_FALSE(one.style->underline);
    EXPECT_TRUE(paragraph_of["two"]->style.shares_storage_with(one.style));
}

// The texts of the story's text items, in order; empty ones left out.
std::vector<std::string> text_items(std::string_view html) {
    const Story story = StoryFixture().build(html);
    std::vector<std::string> texts;
    for (const auto* f : testing::all_of_kind<layout::ParagraphFlowable>(story))
        if (!f->paragraph().text.empty()) texts.push_back(f->paragraph().text.str());
    return texts;
}

// Inline text is cut into items where its words change direction; after right-to-left text,
// in the same line boxes, each neutral word that opens a text stands apart, since that text
// gives each its own direction. Left-to-right text without any keeps its words together.
TEST(StoryBuilder, NeutralWordsAfterRightToLeftTextStandApart) {
    struct Case {
        const char* name;
        const char* html;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"Latin after an element", "<p><b>Note</b>: see 12 items</p>", {"Note", ": see 12 items"}},
        {"after a Hebrew element", "<p><b>\u05e9\u05dc\u05d5\u05dd</b>: see 12 items</p>",
         {"\u05e9\u05dc\u05d5\u05dd", ":", "see 12 items"}},
        {"signs and digits, each apart", "<p><b>\u05d0</b> - 12 + abc</p>", {"\u05d0", "-", "12", "+", "abc"}},
        {"through nested elements", "<p>abc <span><b>\u05d0</b></span> - 12 def</p>", {"abc", "\u05d0", "-", "12", "def"}},
        {"a right-to-left paragraph", "<p dir=rtl><b>abc</b> 12 - \u05d0</p>", {"abc", "12", "-", "\u05d0"}},
        // A new block starts new line boxes.
        {"not past the end of a block", "<p><b>\u05d0</b></p><p>: see 12</p>", {"\u05d0", ": see 12"}},
    };
    for (const Case& c : cases) EXPECT_EQ(text_items(c.html), c.texts) << c.name;
}

// Arabic letters on both sides of an element's edge join: each side takes a zero width joiner
// there, the shaper's sign of a joining neighbour; nothing else is joined.
TEST(StoryBuilder, LettersOfAWordJoinAcrossTheEdgesOfItsElements) {
    struct Case {
        const char* name;
        const char* html;
        std::vector<std::string> texts;
    };
    const std::string zwj = "\u200D", kaf_teh = "\u0643\u062A", alef = "\u0627", beh = "\u0628";
    const Case cases[] = {
        // Teh joins the alef after it; alef joins nothing after it.
        {"letter inside a word", "<p>\u0643\u062A<b>\u0627</b>\u0628</p>", {kaf_teh + zwj, zwj + alef, beh}},
        {"nested elements", "<p>\u0628<span><b>\u0628</b></span>\u0628</p>", {beh + zwj, zwj + beh + zwj, zwj + beh}},
        {"a space at the edge", "<p>\u0643\u062A <b>\u0627</b></p>", {kaf_teh, alef}},
        {"Latin", "<p>ab<b>c</b>d</p>", {"ab", "c", "d"}},
    };
    for (const Case& c : cases) EXPECT_EQ(text_items(c.html), c.texts) << c.name;
}

TEST(StoryBuilder, SiblingChainsStyleTheElementsTheyReach) {
    const Story story = StoryFixture("h1 + p + p { font-size: 20pt } h1 ~ p ~ ul { background-color: red }")
                            .build("<div><h1>T</h1><p>one</p><p>two</p><p>three</p><ul><li>a</li></ul></div>"
                                   "<div><p>x</p><p>y</p><ul><li>b</li></ul></div>");
    std::map<std::string, const text::ParagraphStyle*> style_of;
    for (const auto* f : testing::all_of_kind<layout::ParagraphFlowable>(story))
        style_of[f->paragraph().text.str()] = &*f->paragraph().style;
    for (const char* text : {"one", "two", "three", "y"}) ASSERT_TRUE(style_of.contains(text)) << text;
    EXPECT_EQ(style_of["two"]->font_size, canvas::pt_from_milli(20000));
    EXPECT_NE(style_of["one"]->font_size, canvas::pt_from_milli(20000));
    EXPECT_NE(style_of["three"]->font_size, canvas::pt_from_milli(20000));
    EXPECT_NE(style_of["y"]->font_size, canvas::pt_from_milli(20000));
    std::vector<bool> lists_filled;
    for (const auto* box : testing::all_of_kind<layout::ContainerFlowable>(story))
        if (box->record().role && *box->record().role == "L") lists_filled.push_back(box->record().background_color.has_value());
    EXPECT_EQ(lists_filled, (std::vector<bool>{true, false}));
}

// A sibling in the middle of a chain answers the tests that read its own siblings or children:
// nth-child(... of S) counts the siblings before it, :has() looks after or below it.
TEST(StoryBuilder, ChainedSiblingsAnswerTestsOfTheirOwnRelatives) {
    const Story story =
        StoryFixture("p:nth-child(3 of p) + p { font-size: 20pt }"
                     " h2:has(> em) + p { font-size: 14pt }"
                     " p.x:has(~ p:nth-child(4 of p)) + p { font-size: 16pt }")
            .build("<div><h2><em>T</em></h2><p>one</p><p class=x>two</p><p>three</p><p>four</p></div>"
                   "<div><h2>U</h2><p>five</p><p class=x>six</p><p>seven</p></div>");
    std::map<std::string, canvas::Pt> size_of;
    for (const auto* f : testing::all_of_kind<layout::ParagraphFlowable>(story))
        size_of[f->paragraph().text.str()] = f->paragraph().style->font_size;
    ASSERT_TRUE(size_of.contains("two"));
    const canvas::Pt plain = size_of["two"];
    const struct {
        const char* text;
        canvas::Pt size;
    } cases[] = {
        {"one", canvas::pt_from_milli(14000)},   // the h2 before it has an em child
        {"three", canvas::pt_from_milli(16000)}, // the p.x before it is followed by a fourth p
        {"four", canvas::pt_from_milli(20000)},  // the p before it is the third p
        {"five", plain},
        {"six", plain},
        {"seven", plain},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(size_of.contains(c.text)) << c.text;
        EXPECT_EQ(size_of[c.text], c.size) << c.text;
    }
}

// Past the nesting limit the boxes stop (the text is kept): the story is far shallower than the
// 600 divs, yet every box up to the limit is there.
TEST(StoryBuilder, DeepDocumentIsBuiltFlatPastTheNestingLimit) {
    std::string html;
    for (int i = 0; i < 600; ++i) html += "<div>";
    html += "deep";
    const Story story = StoryFixture().build(html);
    const std::string text = dump(story);
    EXPECT_NE(text.find("\"deep\""), std::string::npos);
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_GT(lines, 90);
    EXPECT_LT(lines, 300);
}

TEST(StoryBuilder, ImagesOfOneSourceShareOneText) {
    // One stored copy per distinct source, however many elements name it.
    const std::string logo = "data:image/png;base64," + std::string(4096, 'A');
    const std::string html = "<img src='" + logo + "'><p>text</p><img src='" + logo + "'><img src='data:image/png;base64,B'>";
    const Story story = StoryFixture("img{display:block}").build(html);
    const auto images = testing::all_of_kind<layout::ImageFlowable>(story);
    ASSERT_EQ(images.size(), 3u);
    // Drawings carry the table's short name of a data URI, not its text.
    EXPECT_TRUE(images[0]->settings().source.view().starts_with("data-uri:"));
    EXPECT_LT(images[0]->settings().source.view().size(), 64u);
    EXPECT_TRUE(images[1]->settings().source.shares_storage_with(images[0]->settings().source));
    EXPECT_NE(images[2]->settings().source, images[0]->settings().source);
}

std::string png_data_uri(std::uint32_t width, std::uint32_t height) {
    const std::vector<std::uint8_t> png =
        std::move(codec::encode_png_rgba8(std::vector<std::uint8_t>(std::size_t{width} * height * 4, 200), width, height))
            .value();
    return "data:image/png;base64," + base64_encode(png, kBase64Standard, true);
}

// The build resolves its references in the render's table, each once however many elements
// name it, and a background image carries the content the table resolved.
TEST(StoryBuildEnv, ImageReferencesResolveInTheRenderTable) {
    const std::string logo = png_data_uri(4, 2);
    StoryFixture fixture(".box{background:url(" + logo + ") no-repeat}");
    const auto table = std::make_shared<assets::AssetTable>(std::span<const assets::Asset>(), nullptr);
    fixture.inputs.assets = table;
    const Story story = fixture.build("<img src='" + logo + "'><div class=box>x</div><img src='" + logo + "'>");
    const assets::ResolvedAsset& resolved = table->resolve(logo);
    EXPECT_EQ(resolved.image->pixels, (std::pair<std::uint32_t, std::uint32_t>{4, 2}));
    const auto images = testing::all_of_kind<layout::ImageFlowable>(story);
    ASSERT_EQ(images.size(), 2u);
    for (const auto* image : images) EXPECT_TRUE(image->settings().source.shares_storage_with(resolved.resource_id));
    const auto boxes = testing::all_of_kind<layout::ContainerFlowable>(story);
    const auto painted = std::find_if(boxes.begin(), boxes.end(), [](const layout::ContainerFlowable* box) {
        return !box->record().background_layers.value_or_default().images.empty();
    });
    ASSERT_NE(painted, boxes.end());
    const auto& url = std::get<css::CssImage::Image>((*painted)->record().background_layers->images[0].value);
    EXPECT_EQ(url.resource, resolved.image);
    EXPECT_TRUE(table->problems().empty());
}

// Generated content draws the image at its pixel size and shares the text with an img of the
// same source.
TEST(StoryBuilder, GeneratedContentImagesShareTheSource) {
    const std::string logo = png_data_uri(8, 4);
    const Story story = StoryFixture("p::before{content:url(" + logo + ")} p::after{content:url('" + logo + "')}")
                            .build("<p>a</p><p>b</p><img src='" + logo + "'>");
    const auto images = testing::all_of_kind<layout::ImageFlowable>(story);
    ASSERT_EQ(images.size(), 5u);
    for (const auto* image : images) {
        EXPECT_TRUE(image->settings().source.shares_storage_with(images[0]->settings().source));
        EXPECT_EQ(image->settings().intrinsic_size,
                  (canvas::Size{canvas::pt_from_milli(6000), canvas::pt_from_milli(3000)}));
    }
    EXPECT_TRUE(images[0]->settings().source.view().starts_with("data-uri:"));
}

}  // namespace
}  // namespace qm::story

namespace qm::story {
namespace {

// How often one build resolves the style of each element, by the cascade's "node" label.
std::map<std::string, int> style_resolutions(std::string_view html, std::string_view css) {
    const qm::test::Directory scratch;
    const std::string path = scratch.file("cascade.log");
    {
        auto log = trace::EventLog::open(path, trace::EventLogKind::Jit);
        EXPECT_TRUE(log.is_ok());
        const StandaloneStyles styles(css, log->get());
        (void)parse_html_and_build_story(html, styles.inputs());
    }
    std::map<std::string, int> counts;
    std::ifstream in(path);
    constexpr std::string_view kComputed = "{\"type\":\"css.computed\",\"node\":\"";
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(kComputed)) continue;
        const std::size_t from = kComputed.size();
        ++counts[line.substr(from, line.find('"', from) - from)];
    }
    return counts;
}

// The children that the plain-text and inline-content tests style before the children are built
// are styled once: the build takes the tests' styles.
TEST(StoryBuilder, ChildrenStyledByTheSubtreeTestsAreStyledOnce) {
    struct Case {
        const char* name;
        const char* html;
        const char* css;
    };
    const Case cases[] = {
        {"block", "<div><span>a</span><b>c</b><div class=x>b</div></div>", ""},
        {"text block", "<h1><span>a</span><img alt=i></h1>", ""},
        {"styled children", "<div><span class=x>a</span><i>b</i></div>", ".x { padding: 2pt } i { display: block }"},
    };
    for (const Case& c : cases) {
        const std::map<std::string, int> counts = style_resolutions(c.html, c.css);
        EXPECT_FALSE(counts.empty()) << c.name;
        for (const auto& [node, count] : counts) EXPECT_EQ(count, 1) << c.name << ": " << node;
    }
}

}  // namespace
}  // namespace qm::story
