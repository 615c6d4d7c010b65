#include "pipeline/prepared_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pipeline_log_util.h"
#include "pipeline_test_util.h"
#include "../base/temp_directory.h"

namespace qm::pipeline {
namespace {

using canvas::Pt;
using test::LogFile;
using qm::test::Directory;

using test::milli;
using test::points;
using test::make_engine;

// An engine whose JIT log is the test's own file; the log is read back once the engine and
// everything prepared with it are gone.
engine::PdfEngine logged_engine(const LogFile& log, engine::EngineOptions options = {}) {
    engine::PdfEngine engine = make_engine(std::move(options));
    engine.built.jit_log = log.log();
    return engine;
}

std::vector<std::string> lines_of_type(const std::vector<std::string>& lines, std::string_view type) {
    const std::string prefix = "{\"type\":\"" + std::string(type) + "\"";
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.starts_with(prefix)) found.push_back(line);
    return found;
}

std::uint64_t counter(trace::EventLog& log, const std::string& name) {
    std::uint64_t value = 0;
    log.with_counters([&](trace::EventLog::Counters& counters) {
        const auto found = counters.find(name);
        if (found != counters.end()) value = found->second;
    });
    return value;
}

style::ComputedStyle style_of(const PreparedStyles& styles, std::string tag) {
    css::ElementInfo html;
    html.tag = "html";
    html.is_root = 1;
    const style::ComputedStyle root = style::resolve_element_style(
        styles.cascade, html, style::root_computed_style(styles.cascade), std::nullopt, {});
    css::ElementInfo element;
    element.tag = std::move(tag);
    const std::vector<css::ElementInfo> ancestors{html};
    return style::resolve_element_style(styles.cascade, element, root, std::nullopt, ancestors);
}

TEST(PrepareDocument, SameCssSharesTheCachedResult) {
    LogFile log;
    {
        const engine::PdfEngine engine = logged_engine(log);
        const auto first = prepare_document(engine, "p { color: red }", 0);
        const auto again = prepare_document(engine, "p { color: red }", 0);
        EXPECT_EQ(first, again);
        // White space makes another key.
        EXPECT_NE(prepare_document(engine, "p { color: red } ", 0), first);
    }
    const auto lines = lines_of_type(log.close_and_read(), "jit.css");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].starts_with(R"({"type":"jit.css","doc_id":0,"css_ms":)")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with(R"(,"bytes":16,"cache_hit":true})")) << lines[1];
    EXPECT_TRUE(lines[0].ends_with(R"(,"bytes":16})")) << lines[0];
}

TEST(PrepareDocument, OldestInsertionIsEvictedAfterThirtyTwoOthers) {
    const engine::PdfEngine engine = make_engine();
    const auto first = prepare_document(engine, "p{}", std::nullopt);
    for (int i = 0; i < 32; ++i) {
        (void)prepare_document(engine, "p{}", std::nullopt);  // hits do not refresh the entry
        (void)prepare_document(engine, "a" + std::to_string(i) + "{}", std::nullopt);
    }
    EXPECT_NE(prepare_document(engine, "p{}", std::nullopt), first);
}

TEST(PrepareDocument, LockedPageSizeKeepsTheEngineSizeAndReportsTheLoss) {
    LogFile log;
    engine::EngineOptions options;
    options.page_size = {points(500), points(700)};
    options.page_size_given = true;
    {
        const engine::PdfEngine engine = logged_engine(log, options);
        const auto prepared = prepare_document(
            engine, "@page { size: 100mm 100mm } @page :first { size: a5 } @page { @top-center { content: 'x' } }", 3);
        EXPECT_EQ(prepared->page_setup.page_size, (engine::PageSize{points(500), points(700)}));
        EXPECT_EQ(prepared->styles->page_size, prepared->page_setup.page_size);
        EXPECT_EQ(counter(*log.log(), "jit.known_loss.page_size_overridden"), 1u);
    }
    const auto lines = log.close_and_read();
    EXPECT_EQ(lines_of_type(lines, "jit.known_loss"),
              std::vector<std::string>{R"({"type":"jit.known_loss","doc_id":3,"code":"PAGE_SIZE_OVERRIDDEN",)"
                                       R"("runtime":{"w":500.000,"h":700.000},"css":{"w":283.465,"h":283.465}})"});
    const auto setup = lines_of_type(lines, "jit.page_setup");
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(setup[0], R"({"type":"jit.page_setup","doc_id":3,"page_size":{"w":500.000,"h":700.000},)"
                        R"("margins":{"top":36.000,"right":36.000,"bottom":36.000,"left":36.000},)"
                        R"("css":{"size_present":true,"margin_present":false}})");
}

TEST(PrepareDocument, LockedPageSizeHoldsForEveryTemplate) {
    engine::EngineOptions options;
    options.page_size = {points(500), points(700)};
    options.page_size_given = true;
    const engine::PdfEngine engine = make_engine(options);
    const auto prepared = prepare_document(engine,
                                           "@page { size: a4 } @page :first { size: a5 } @page :left { size: a3 }"
                                           " @page :blank { size: letter } @page wide { size: ledger }"
                                           " @page wide:right { size: 100pt 120pt } div { page: wide }",
                                           0);
    const auto& templates = *prepared->page_templates;
    ASSERT_GT(templates.size(), 6u);  // the named page's templates are there too
    for (const paginate::PageTemplate& page : templates) {
        EXPECT_EQ(page.page_width, points(500)) << page.name;
        EXPECT_EQ(page.page_height, points(700)) << page.name;
    }
}

TEST(PrepareDocument, LockedMarginsKeepTheEngineMarginsAndClearEveryStyle) {
    LogFile log;
    engine::EngineOptions options;
    options.page_margin = engine::uniform_margins(points(10));
    options.page_margin_given = true;
    const engine::PdfEngine engine = logged_engine(log, options);
    const auto prepared =
        prepare_document(engine, "@page { margin: 1in } @page :first { margin-top: 5pt } @page wide :left { margin: 2pt }", 0);
    const PageSetup& setup = prepared->page_setup;
    EXPECT_EQ(setup.margins, engine::uniform_margins(points(10)));
    EXPECT_EQ(counter(*log.log(), "jit.page_margin.css_overridden"), 1u);
    for (const css::PageStyle& style : setup.page_rules.styles)
        for (const css::PageMarginSlot& side : style.margins) EXPECT_FALSE(side.is_set());
    ASSERT_EQ(setup.page_rules.named.size(), 1u);
    for (const css::PageStyle& style : setup.page_rules.named[0].styles)
        for (const css::PageMarginSlot& side : style.margins) EXPECT_FALSE(side.is_set());
}

TEST(PrepareDocument, CssMarginsReplaceTheEngineMarginsAndItsPerPageMargins) {
    engine::EngineOptions options;
    options.page_margins[1] = engine::uniform_margins(points(5));
    options.page_margins_repeat_last = true;
    options.page_size = {points(600), points(800)};
    const engine::PdfEngine engine = make_engine(options);
    const auto prepared = prepare_document(engine, "@page { margin: 20pt 10% }", 0);
    EXPECT_EQ(prepared->page_setup.margins, (engine::PageMargins{points(20), points(60), points(20), points(60)}));
    EXPECT_TRUE(prepared->page_setup.margin_overrides.empty());
    EXPECT_FALSE(prepared->page_setup.margin_overrides_repeat_last);
    // Without CSS margins the per-page margins stay.
    const auto kept = prepare_document(engine, "p{}", 0);
    EXPECT_EQ(kept->page_setup.margin_overrides.size(), 1u);
    EXPECT_TRUE(kept->page_setup.margin_overrides_repeat_last);
}

TEST(PrepareDocument, FirstPageSizeComesFromTheFirstAndRightStyles) {
    const engine::PdfEngine engine = make_engine();
    const auto prepared = prepare_document(engine, "@page { size: a4 } @page :right { size: 300pt 400pt }", 0);
    EXPECT_EQ(prepared->page_setup.page_size, (engine::PageSize{points(300), points(400)}));
    const auto first = prepare_document(engine, "@page :right { size: 300pt 400pt } @page :first { size: 200pt 250pt }", 0);
    EXPECT_EQ(first->page_setup.page_size, (engine::PageSize{points(200), points(250)}));
    // A plain size alone has no first-page content to merge.
    EXPECT_EQ(prepare_document(engine, "@page { size: 320pt 480pt }", 0)->page_setup.page_size,
              (engine::PageSize{points(320), points(480)}));
}

TEST(PrepareDocument, TargetCounterIsFoundInAnyCaseAndInComments) {
    const engine::PdfEngine engine = make_engine();
    EXPECT_FALSE(prepare_document(engine, "a::after { content: counter(x) }", 0)->styles->uses_target_counter);
    EXPECT_TRUE(prepare_document(engine, "a::after { content: TARGET-Counter(attr(href), page) }", 0)
                    ->styles->uses_target_counter);
    EXPECT_TRUE(prepare_document(engine, "/* target-counter( */", 0)->styles->uses_target_counter);
}

TEST(PrepareDocument, DefaultStylesheetComesFirst) {
    const engine::PdfEngine engine = make_engine();
    const auto prepared = prepare_document(engine, "h2 { font-size: 10pt }", 0);
    const style::ComputedStyle h1 = style_of(*prepared->styles, "h1");
    EXPECT_EQ(Pt{h1.font_size}, points(24));
    EXPECT_EQ(h1.font_weight, 700);
    // The document's rule follows the default one and wins.
    EXPECT_EQ(Pt{style_of(*prepared->styles, "h2").font_size}, points(10));
}

// Documents of different page sizes, with and without an event log, read the same default rules.
TEST(PrepareDocument, DefaultStylesheetServesEveryDocument) {
    const struct Case {
        const char* css;
        Pt h1_size;
        Pt h2_size;
    } cases[] = {
        {"h2 { font-size: 10pt }", points(24), points(10)},
        {"@page { size: 200pt 300pt } h1 { font-size: 3em }", points(36), points(18)},
        {"@media print { h2 { font-size: 8pt } }", points(24), points(8)},
        {"", points(24), points(18)},
    };
    LogFile log;
    {
        const engine::PdfEngine plain = make_engine();
        const engine::PdfEngine logged = logged_engine(log);
        for (const Case& c : cases) {
            for (const engine::PdfEngine* engine : {&plain, &logged}) {
                const auto prepared = prepare_document(*engine, c.css, 0);
                EXPECT_EQ(Pt{style_of(*prepared->styles, "h1").font_size}, c.h1_size) << c.css;
                EXPECT_EQ(Pt{style_of(*prepared->styles, "h2").font_size}, c.h2_size) << c.css;
                EXPECT_EQ(style_of(*prepared->styles, "h2").font_weight, 700) << c.css;
            }
        }
    }
    // The log reports the default stylesheet's rules with each document's.
    const auto lines = log.close_and_read();
    const auto rules = lines_of_type(lines, "css.rule");
    EXPECT_EQ(std::count(rules.begin(), rules.end(), R"({"type":"css.rule","selector":"caption","parsed":true})"),
              std::ssize(cases));
}

TEST(PrepareDocument, BundleStylesheetIsComposedAheadOfTheDocument) {
    engine::EngineOptions options;
    assets::Asset sheet;
    sheet.name = "base.css";
    sheet.kind = assets::AssetKind::Css;
    const std::string text = "p { font-size: 9pt } div { font-size: 7pt }";
    sheet.data.assign(text.begin(), text.end());
    options.bundle_assets.push_back(sheet);
    const engine::PdfEngine engine = make_engine(options);
    // With a blank document CSS the bundle stylesheet alone is compiled.
    EXPECT_EQ(Pt{style_of(*prepare_document(engine, "  \n", 0)->styles, "p").font_size}, points(9));
    const auto prepared = prepare_document(engine, "p { font-size: 11pt }", 0);
    EXPECT_EQ(Pt{style_of(*prepared->styles, "p").font_size}, points(11));
    EXPECT_EQ(Pt{style_of(*prepared->styles, "div").font_size}, points(7));
}

TEST(PrepareDocument, UnparsableRulesReachTheLogAndTheOthersApply) {
    LogFile log;
    {
        const engine::PdfEngine engine = logged_engine(log);
        const auto prepared = prepare_document(engine, "p { font-size: 8pt } } h3 { font-size: 30pt }", 0);
        EXPECT_EQ(Pt{style_of(*prepared->styles, "p").font_size}, points(8));
        EXPECT_EQ(Pt{style_of(*prepared->styles, "h3").font_size}, points(30));
    }
    const auto lines = log.close_and_read();
    EXPECT_FALSE(lines_of_type(lines, "css.parse_error").empty());
    EXPECT_EQ(lines_of_type(lines, "css.flags"),
              std::vector<std::string>{R"({"type":"css.flags","has_positional_selectors":false,"has_sibling_selectors":false})"});
    EXPECT_EQ(lines_of_type(lines, "css.media.prefer_print"),
              std::vector<std::string>{R"({"type":"css.media.prefer_print","enabled":false})"});
}

TEST(PrepareDocument, FootnoteAreaOfTheAllPagesStyle) {
    const engine::PdfEngine engine = make_engine();
    const auto prepared = prepare_document(engine, "@page { @footnote { padding-top: 4pt } }", 0);
    EXPECT_EQ(prepared->styles->footnote_area.padding_top, points(4));
}

TEST(RootLineHeight, EveryForm) {
    const engine::PdfEngine engine = make_engine();
    const struct Case {
        const char* css;
        css::NumberOrLength expected;
    } cases[] = {
        {"", {}},
        {"html { line-height: normal }", {}},
        {"html { line-height: 1.5 }", {css::NumberOrLength::Tag::Number, Pt{}, 1.5f}},
        {"html { line-height: 20pt }", {css::NumberOrLength::Tag::Length, points(20), 0.0f}},
        {"html { font-size: 10pt; line-height: 150% }", {css::NumberOrLength::Tag::Length, points(15), 0.0f}},
        {"html { font-size: 10pt; line-height: calc(1em + 2pt) }", {css::NumberOrLength::Tag::Length, points(12), 0.0f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prepare_document(engine, c.css, 0)->page_setup.root_line_height, c.expected) << c.css;
    }
}

}  // namespace
}  // namespace qm::pipeline
