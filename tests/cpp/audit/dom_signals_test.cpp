#include "audit/dom_signals.h"

#include <gtest/gtest.h>

#include <tuple>

#include "audit/a11y_text.h"
#include "audit/language_tags.h"

namespace qm::audit {
namespace {

DomA11ySignals signals_of_body(const std::string& body) {
    return collect_dom_a11y_signals("<!DOCTYPE html><html><head><title>t</title></head><body>" + body +
                                    "</body></html>");
}

std::tuple<std::size_t, std::size_t, bool> header_counts(const TableSignal& table) {
    return {table.th_count, table.th_scope_count, table.has_caption};
}

TEST(LanguageTagsTest, WellFormedAndRegisteredAsBcp47Says) {
    const struct {
        const char* tag;
        bool valid;
    } cases[] = {
        {"en", true},         {" EN-gb ", true},      {"zh-Hant-TW", true},    {"sr-Latn-RS", true},
        {"de-CH-1996", true}, {"es-419", true},       {"zh-yue-HK", true},     {"gsw", true},
        {"en-US-u-ca-gregory", true}, {"en-x-private", true}, {"x-whatever", true}, {"i-klingon", true},
        {"zh-min-nan", true}, {"sl-rozaj-biske", true}, {"de-1901", true},
        {"", false},          {" ", false},           {"english", false},      {"engl", false},
        {"xx", false},        {"e", false},           {"en_US", false},        {"en-", false},
        {"-en", false},       {"en--US", false},      {"de-1996-1996", false}, {"en-a-bbb-a-ccc", false},
        {"en-a", false},      {"en-x", false},        {"en-abcdefghi", false}, {"en-US-US", false},
        {"caf\xc3\xa9", false}, {"12", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_language_tag(c.tag), c.valid) << c.tag;
}

TEST(A11yTextTest, WhitespaceAndTokens) {
    EXPECT_EQ(normalize_whitespace("\ta\n  b"), "a b");
    EXPECT_EQ(normalize_whitespace(" \u2003\n"), "");
    EXPECT_EQ(normalize_whitespace("x\u00a0y"), "x y");  // NO-BREAK SPACE is White_Space
    EXPECT_EQ(tokenize_alnum_lower("Hello, World! 2x"), (std::set<std::string>{"2x", "hello", "world"}));
    EXPECT_EQ(tokenize_alnum_lower("café"), (std::set<std::string>{"caf"}));
    // KELVIN SIGN lowers to an ASCII k and so joins the token.
    EXPECT_EQ(tokenize_alnum_lower("5\u212A"), (std::set<std::string>{"5k"}));
    EXPECT_DOUBLE_EQ(token_similarity(tokenize_alnum_lower("a b c d"), tokenize_alnum_lower("a b")), 0.5);
    EXPECT_DOUBLE_EQ(token_similarity({}, tokenize_alnum_lower("a")), 0.0);
    EXPECT_TRUE(is_truthy(" YES "));
    EXPECT_FALSE(is_truthy("y"));
    EXPECT_FALSE(is_truthy(std::nullopt));
}

TEST(DomSignalsTest, IdsAndReferences) {
    DomA11ySignals s = signals_of_body(
        "<p id=' a '></p><p id='a'></p><p id='a'></p><p id='A'></p>"
        "<p aria-labelledby='x y' aria-describedby='x'></p><span id='y'></span>");
    EXPECT_EQ(s.duplicate_ids, std::vector<std::string>{"a"});
    ASSERT_EQ(s.missing_idrefs.size(), 2u);
    EXPECT_EQ(s.missing_idrefs[0], (IdRefSignal{"aria-labelledby", "x"}));
    EXPECT_EQ(s.missing_idrefs[1], (IdRefSignal{"aria-describedby", "x"}));
}

TEST(DomSignalsTest, TabindexValues) {
    struct Case {
        const char* value;
        std::size_t positive, invalid;
    };
    const Case cases[] = {{"+3", 1, 0}, {"-1", 0, 0}, {"0", 0, 0},          {"", 0, 1},
                          {"  ", 0, 1}, {"-", 0, 1},  {"1.5", 0, 1},        {"99999999999", 0, 1},
                          {"2147483647", 1, 0}, {"-2147483648", 0, 0}, {"2147483648", 0, 1}, {" 7 ", 1, 0}};
    for (const Case& c : cases) {
        DomA11ySignals s = signals_of_body(std::string("<div tabindex='") + c.value + "'></div>");
        EXPECT_EQ(s.tabindex_attr_count, 1u) << c.value;
        EXPECT_EQ(s.positive_tabindex_count, c.positive) << c.value;
        EXPECT_EQ(s.invalid_tabindex_count, c.invalid) << c.value;
    }
}

TEST(DomSignalsTest, LanguageOfParts) {
    struct Case {
        const char* value;
        bool valid;
    };
    // BCP 47: no empty subtag, private use included.
    const Case cases[] = {{"en-US", true}, {"x-a-b", true}, {"x-a--b", false}, {"en_US", false}, {"-en", false},
                          {"en-", false},  {" ", false},    {"", false},       {"fr\u00e9", false}};
    for (const Case& c : cases) {
        DomA11ySignals s = signals_of_body(std::string("<p lang='") + c.value + "'>x</p>");
        EXPECT_EQ(s.part_lang_attr_count, 1u) << c.value;
        EXPECT_EQ(s.invalid_part_lang_attr_count, c.valid ? 0u : 1u) << c.value;
    }
    DomA11ySignals root = collect_dom_a11y_signals("<html lang='-'><body></body></html>");
    EXPECT_EQ(root.part_lang_attr_count, 0u);
}

TEST(DomSignalsTest, ImageClassification) {
    struct Case {
        const char* html;
        std::size_t missing, title_only, conflict;
    };
    const Case cases[] = {
        {"<img alt='' aria-label='Logo'>", 0, 0, 1},
        {"<img alt=' '>", 1, 0, 0},
        {"<img role='presentation' alt='x'>", 0, 0, 1},
        {"<svg title='Chart'></svg>", 0, 1, 0},
        {"<img>", 1, 0, 0},
        {"<img alt=''>", 0, 0, 0},
        {"<img alt='A cat'>", 0, 0, 0},
        {"<img aria-hidden='TRUE' alt=''>", 0, 0, 0},
        {"<img aria-labelledby='n' aria-hidden='true'>", 0, 0, 1},
        {"<img aria-label='n' alt=' '>", 0, 0, 0},
    };
    for (const Case& c : cases) {
        DomA11ySignals s = signals_of_body(c.html);
        EXPECT_EQ(s.image_count, 1u) << c.html;
        EXPECT_EQ(s.image_missing_alt_count, c.missing) << c.html;
        EXPECT_EQ(s.image_title_only_count, c.title_only) << c.html;
        EXPECT_EQ(s.image_semantic_conflict_count, c.conflict) << c.html;
    }
}

TEST(DomSignalsTest, ControlsLinksAndHandlers) {
    DomA11ySignals s = signals_of_body(
        "<div onclick='f()' tabindex='0'></div><button onclick='f()'></button><span onclick='g()'></span>"
        "<input type='HIDDEN'><input id='n'><label for='n'>Name</label>"
        "<label><select></select></label><textarea aria-invalid='spelling'></textarea>"
        "<input aria-invalid='true' aria-describedby='err'><p id='err'>Bad</p><input aria-invalid='false'>"
        "<a href='/x'>  Read   MORE </a><a href='/y' aria-label='Home'></a><a href='/z'></a><a>here</a>");
    EXPECT_EQ(s.custom_click_handler_count, 2u);
    EXPECT_EQ(s.pointer_only_click_handler_count, 1u);
    EXPECT_EQ(s.inline_event_handler_attr_count, 3u);
    EXPECT_EQ(s.form_control_count, 5u);
    EXPECT_EQ(s.unlabeled_form_control_count, 3u);  // the textarea and the last two inputs
    EXPECT_EQ(s.invalid_form_control_count, 2u);
    EXPECT_EQ(s.unidentified_error_form_control_count, 1u);
    EXPECT_EQ(s.link_count, 3u);
    EXPECT_EQ(s.generic_link_text_count, 1u);
    EXPECT_EQ(s.unnamed_link_count, 1u);
}

TEST(DomSignalsTest, ALinkAroundBlocksIsNamedByTheirText) {
    // The parser closes the link before each block and re-opens a copy inside it: the copies'
    // text names the link first opened.
    const struct {
        const char* body;
        std::size_t links, unnamed, generic;
    } cases[] = {
        {"<a href='/x'><h3>Block link</h3></a>", 2, 0, 0},
        {"<p><a href='/x'><h3>Block link</h3></a></p>", 2, 0, 0},
        {"<a href='/x'><div><h3>Card</h3><p>text</p></div></a>", 3, 0, 0},
        {"<a href='/x'><figure><figcaption>Chart</figcaption></figure></a>", 2, 0, 0},
        {"<a href='/x'><h3>here</h3></a>", 2, 0, 2},
        // Nothing re-opened: the empty link stays unnamed, and a copy does not name another link.
        {"<a href='/x'><h3></h3></a>", 1, 1, 0},
        {"<a href='/x'></a><a href='/x'><h3>Other</h3></a>", 3, 1, 0},
    };
    for (const auto& c : cases) {
        const DomA11ySignals s = signals_of_body(c.body);
        EXPECT_EQ(s.link_count, c.links) << c.body;
        EXPECT_EQ(s.unnamed_link_count, c.unnamed) << c.body;
        EXPECT_EQ(s.generic_link_text_count, c.generic) << c.body;
    }
}

TEST(DomSignalsTest, RolesStatesRegionsAndStylesheets) {
    DomA11ySignals s = signals_of_body(
        "<nav role=' Navigation '></nav><a role='link'>no href</a><ul role='list x'></ul>"
        "<input type='checkbox' checked aria-checked='true' disabled aria-disabled='1'>"
        "<div disabled aria-disabled='false'></div>"
        "<section role='REGION' aria-labelledby=''></section><section role='region main'></section>"
        "<section role='region' aria-label='Sales'></section>"
        "<div rel='Stylesheet alternate' href=' s.css '></div><link rel='stylesheet' href=''>"
        "<h2> </h2><label></label><p aria-label=' '></p>");
    EXPECT_EQ(s.redundant_role_native_count, 2u);
    EXPECT_EQ(s.redundant_state_native_count, 2u);
    EXPECT_EQ(s.unlabeled_region_count, 1u);
    EXPECT_EQ(s.stylesheet_hrefs, std::vector<std::string>{"s.css"});
    EXPECT_TRUE(s.css_linked);
    EXPECT_EQ(s.empty_heading_count, 1u);
    EXPECT_EQ(s.empty_label_count, 1u);
    EXPECT_EQ(s.empty_aria_label_count, 1u);
}

TEST(DomSignalsTest, DocumentLevelFields) {
    DomA11ySignals none = collect_dom_a11y_signals("");
    EXPECT_EQ(none.title, "");
    EXPECT_FALSE(none.lang.has_value());
    EXPECT_FALSE(none.css_linked);
    DomA11ySignals s = collect_dom_a11y_signals(
        "<html lang=' '><head><title>  </title><meta http-equiv=' REFRESH ' content='1'></head>"
        "<body><main></main><main></main><script></script><iframe></iframe><marquee></marquee>"
        "<video autoplay></video>  Hello \n world </body></html>");
    EXPECT_EQ(s.title, "");
    EXPECT_FALSE(s.lang.has_value());
    EXPECT_EQ(s.main_count, 2u);
    EXPECT_TRUE(s.document_skeleton_present);
    EXPECT_EQ(s.meta_refresh_count, 1u);
    EXPECT_EQ(s.script_element_count, 1u);
    EXPECT_EQ(s.embedded_active_content_count, 1u);
    EXPECT_EQ(s.blink_marquee_count, 1u);
    EXPECT_EQ(s.autoplay_media_count, 1u);
    EXPECT_EQ(s.body_text, "Hello world");
}

TEST(DomSignalsTest, TablesAndFigures) {
    DomA11ySignals s = signals_of_body(
        "<table><caption>c</caption><tr><th scope='col'>a</th><th scope='col'>b</th><th>c</th></tr></table>"
        "<figure><img alt='Red barn at dusk'><figcaption>Red barn, at dusk.</figcaption></figure>"
        "<figure><img role='none'><figcaption>only a caption</figcaption></figure>"
        "<figure><img><img aria-hidden='true' alt='hidden text'></figure>"
        "<figure><img></figure>");
    ASSERT_EQ(s.tables.size(), 1u);
    EXPECT_EQ(header_counts(s.tables[0]), std::make_tuple(3u, 2u, true));
    EXPECT_EQ(s.figure_informative_count, 3u);
    EXPECT_EQ(s.figure_caption_redundancy_count, 1u);
    EXPECT_DOUBLE_EQ(s.figure_max_caption_similarity, 1.0);
    EXPECT_EQ(s.figure_missing_effective_text_count, 1u);
    EXPECT_EQ(s.figure_max_alt_len, 16u);
}

TEST(DomSignalsTest, FigureAltBudgetCountsCharacters) {
    const std::string within(150, 'x');
    std::string over;
    for (int i = 0; i < 151; ++i) over += "\u00e9";  // two bytes each: characters, not bytes, count
    EXPECT_EQ(signals_of_body("<figure><img alt='" + within + "'></figure>").figure_alt_over_budget_count, 0u);
    DomA11ySignals s = signals_of_body("<figure><img alt='" + over + "'></figure>");
    EXPECT_EQ(s.figure_alt_over_budget_count, 1u);
    EXPECT_EQ(s.figure_max_alt_len, 151u);
}

TEST(DomSignalsTest, DescriptionListRuns) {
    const std::string tiny = "<dl><dt>a</dt><dd>b</dd></dl>";
    const std::string full = "<dl><dt>a</dt><dd>b</dd><dt>a</dt><dd>b</dd><dt>a</dt><dd>b</dd></dl>";
    DomA11ySignals three_tiny = signals_of_body("<div>" + tiny + tiny + tiny + "</div>");
    EXPECT_EQ(three_tiny.dl_block_count, 3u);
    EXPECT_EQ(three_tiny.dl_fragmentation_count, 2u);
    EXPECT_EQ(three_tiny.dl_group_consistency_count, 2u);
    DomA11ySignals mixed = signals_of_body("<div>" + tiny + full + tiny + "</div>");
    EXPECT_EQ(mixed.dl_fragmentation_count, 2u);
    EXPECT_EQ(mixed.dl_group_consistency_count, 0u);
    DomA11ySignals apart = signals_of_body("<div>" + tiny + "\n" + tiny + "</div>");
    EXPECT_EQ(apart.dl_fragmentation_count, 0u);
}

}  // namespace
}  // namespace qm::audit

namespace qm::audit {
namespace {

// Nested tables count an inner th for every table around it; nested labels are judged on their
// whole subtree.
TEST(DomSignalsTest, NestedTablesAndLabels) {
    DomA11ySignals tables = signals_of_body(
        "<table><tr><td><table><caption>c</caption><tr><th scope='row'>a</th></tr></table></td></tr></table>");
    ASSERT_EQ(tables.tables.size(), 2u);
    EXPECT_EQ(header_counts(tables.tables[0]), std::make_tuple(1u, 1u, true));
    EXPECT_EQ(header_counts(tables.tables[1]), std::make_tuple(1u, 1u, true));

    constexpr int kDepth = 400;  // within the parser's nesting limit
    std::string deep;
    for (int i = 0; i < kDepth; ++i) deep += "<label>";
    deep += "x";
    DomA11ySignals labels = signals_of_body(deep);
    EXPECT_EQ(labels.empty_label_count, 0u);
    std::string empty;
    for (int i = 0; i < kDepth; ++i) empty += "<label> ";
    EXPECT_EQ(signals_of_body(empty).empty_label_count, static_cast<std::size_t>(kDepth));
}

}  // namespace
}  // namespace qm::audit
