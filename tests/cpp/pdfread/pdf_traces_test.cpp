#include "pdfread/pdf_traces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_fixture.h"

namespace qm::pdfread {
namespace {

using test::bytes_of;
using test::PdfFixture;

std::uint64_t token_count(const StructureTokenCounts& counts, std::string_view token) {
    for (std::size_t i = 0; i < kStructureTokens.size(); ++i) {
        if (kStructureTokens[i] == token) return counts[i];
    }
    ADD_FAILURE() << token;
    return 0;
}

TEST(PdfStructureTrace, TokensAreRawByteMatches) {
    struct Case {
        std::string bytes;
        std::vector<std::pair<std::string_view, std::uint64_t>> nonzero;
    } cases[] = {
        {"", {}},
        {"/T", {}},
        {"/TH /THead /Alternate", {{"/TH", 2}, {"/Alt", 1}}},
        {"(/TableHead) /Table/TR/TD", {{"/Table", 2}, {"/TR", 1}, {"/TD", 1}}},
        {"/StructTreeRoot /MarkInfo<</Marked true>>", {{"/StructTreeRoot", 1}, {"/MarkInfo", 1}, {"/Marked", 1}}},
    };
    for (const auto& c : cases) {
        const auto counts = count_structure_tokens(bytes_of(c.bytes));
        for (const auto token : kStructureTokens) {
            std::uint64_t want = 0;
            for (const auto& [name, count] : c.nonzero) {
                if (name == token) want = count;
            }
            EXPECT_EQ(token_count(counts, token), want) << c.bytes << " " << token;
        }
    }
}

std::vector<std::uint8_t> pdf_with(const std::vector<std::pair<std::uint32_t, std::string>>& objects,
                                   std::string_view trailer) {
    PdfFixture pdf;
    for (const auto& [number, body] : objects) pdf.object(number, body);
    pdf.startxref(pdf.classic_xref(trailer));
    return pdf.bytes();
}

TEST(PdfStructureTrace, FlagsComeFromParsedCatalogAndInfo) {
    const std::string pages = "<< /Type /Pages /Kids [] /Count 0 >>";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        PdfStructureFlags want;
    } cases[] = {
        {"all present",
         pdf_with({{1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 3 0 R /MarkInfo << /Marked true >> /Lang () >>"},
                   {2, pages},
                   {3, "<< /Type /StructTreeRoot >>"},
                   {4, "<< /Title () >>"}},
                  "/Size 5 /Root 1 0 R /Info 4 0 R"),
         {true, true, true, true, true}},
        {"Marked false",
         pdf_with({{1, "<< /MarkInfo << /Marked false >> >>"}}, "/Size 2 /Root 1 0 R"),
         {false, true, false, false, false}},
        {"Marked false through a reference",
         pdf_with({{1, "<< /MarkInfo 2 0 R >>"}, {2, "<< /Marked false >>"}}, "/Size 3 /Root 1 0 R"),
         {false, true, false, false, false}},
        {"Marked true through a reference",
         pdf_with({{1, "<< /MarkInfo 2 0 R >>"}, {2, "<< /Marked true >>"}}, "/Size 3 /Root 1 0 R"),
         {false, true, true, false, false}},
        {"Marked as a name", pdf_with({{1, "<< /MarkInfo << /Marked /true >> >>"}}, "/Size 2 /Root 1 0 R"),
         {false, true, false, false, false}},
        {"Marked as 1", pdf_with({{1, "<< /MarkInfo << /Marked 1 >> >>"}}, "/Size 2 /Root 1 0 R"),
         {false, true, false, false, false}},
        {"no Root, Info with Title", pdf_with({{1, "<< /Title (T) >>"}}, "/Size 2 /Info 1 0 R"),
         {false, false, false, false, true}},
        {"Root not a dictionary", pdf_with({{1, "[ /StructTreeRoot ]"}}, "/Size 2 /Root 1 0 R"), {}},
    };
    for (const auto& c : cases) {
        const PdfStructureTrace trace = trace_pdf_structure(c.bytes);
        EXPECT_TRUE(trace.ok) << c.name;
        EXPECT_TRUE(trace.warnings.empty()) << c.name;
        EXPECT_EQ(trace.flags, c.want) << c.name;
        EXPECT_EQ(trace.bytes_len, c.bytes.size()) << c.name;
    }
}

TEST(PdfStructureTrace, UnreadableStructureIsAParseWarningWithAllFlagsFalse) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"Info refers to a missing object",
         pdf_with({{1, "<< /StructTreeRoot 1 0 R /MarkInfo << /Marked true >> >>"}}, "/Size 2 /Root 1 0 R /Info 9 0 R"),
         "missing PDF object 9 0"},
        // An endless chain must end, not hang the caller.
        {"Root in a reference cycle", pdf_with({{5, "5 0 R"}}, "/Size 6 /Root 5 0 R"), ""},
        {"MarkInfo in a two-object cycle",
         pdf_with({{1, "<< /MarkInfo 2 0 R >>"}, {2, "3 0 R"}, {3, "2 0 R"}}, "/Size 4 /Root 1 0 R"), ""},
    };
    for (const auto& c : cases) {
        const PdfStructureTrace trace = trace_pdf_structure(c.bytes);
        EXPECT_FALSE(trace.ok) << c.name;
        EXPECT_EQ(trace.flags, PdfStructureFlags{}) << c.name;
        ASSERT_EQ(trace.warnings.size(), 1U) << c.name;
        EXPECT_EQ(trace.warnings[0].code, "PDF_PARSE_ERROR");
        if (!c.message.empty()) {
            EXPECT_EQ(trace.warnings[0].message, c.message);
        }
        EXPECT_FALSE(trace.warnings[0].message.empty());
    }

    const PdfStructureTrace empty = trace_pdf_structure({});
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.bytes_len, 0U);
    EXPECT_EQ(empty.token_counts, StructureTokenCounts{});
    ASSERT_EQ(empty.warnings.size(), 1U);
    EXPECT_EQ(empty.warnings[0].code, "PDF_PARSE_ERROR");
}

TEST(PdfStructureTrace, CountsSurviveAParseFailure) {
    const PdfStructureTrace trace = trace_pdf_structure(bytes_of("not a pdf /StructTreeRoot /TR"));
    EXPECT_FALSE(trace.ok);
    EXPECT_EQ(token_count(trace.token_counts, "/StructTreeRoot"), 1U);
    EXPECT_EQ(token_count(trace.token_counts, "/TR"), 1U);
}

TEST(PdfStructureTrace, MissingFileIsTheIoError) {
    const auto trace = trace_pdf_structure_file("/nonexistent/quillmark/trace.pdf");
    ASSERT_TRUE(trace.is_err());
    EXPECT_NE(trace.error().text().find("(os error 2)"), std::string::npos);
}

PdfTextPages hello_world_pages() {
    PdfTextPages pages;
    pages.pages.push_back({1,
                           {std::string("Hello"), std::string("   "), PdfReadError::parse("bad operand"),
                            std::string("World")}});
    pages.pages.push_back({2, {std::string("  \xC3\xA9  ")}});
    pages.pages.push_back({3, {}});
    return pages;
}

TEST(PdfTextTraces, ReadingOrderBlocksKeepChunkNumbersAndSkipBlanks) {
    const PdfReadingOrderTrace trace = pdf_reading_order_trace(hello_world_pages());
    EXPECT_TRUE(trace.ok);
    ASSERT_EQ(trace.pages.size(), 3U);
    EXPECT_EQ(trace.pages[0].blocks, (std::vector<PdfTextBlock>{{0, "Hello"}, {3, "World"}}));
    EXPECT_EQ(trace.pages[1].blocks, (std::vector<PdfTextBlock>{{0, "\xC3\xA9"}}));
    EXPECT_TRUE(trace.pages[2].blocks.empty());
    EXPECT_EQ(trace.total_blocks, 3U);
    EXPECT_EQ(trace.non_empty_pages, 2U);
    EXPECT_EQ(trace.warnings,
              (std::vector<trace::TraceWarning>{
                  {"READING_TRACE_CHUNK_ERROR", std::nullopt, "page 1: PDF parse error: bad operand"}}));
}

TEST(PdfTextTraces, PageTextJoinsTrimmedChunksAndCountsBytes) {
    const PdfPageTextExtract extract = pdf_page_text_extract(hello_world_pages());
    EXPECT_TRUE(extract.ok);
    ASSERT_EQ(extract.pages.size(), 3U);
    EXPECT_EQ(extract.pages[0].text, "Hello\nWorld");
    EXPECT_EQ(extract.pages[0].chunk_count, 4U);
    EXPECT_EQ(extract.pages[0].non_empty_chunk_count, 2U);
    EXPECT_EQ(extract.pages[1].text, "\xC3\xA9");
    EXPECT_EQ(extract.pages[2].text, "");
    EXPECT_EQ(extract.non_empty_pages, 2U);
    EXPECT_EQ(extract.total_chars, 13U);
    EXPECT_EQ(extract.warnings, (std::vector<trace::TraceWarning>{
                                    {"PAGE_TEXT_CHUNK_ERROR", 1, "PDF parse error: bad operand"}}));
}

TEST(PdfTextTraces, FileThatDoesNotOpenGivesOneParseWarning) {
    const PdfTextPages pages = read_pdf_text_pages("/nonexistent/quillmark/trace.pdf");
    ASSERT_TRUE(pages.refused.has_value());
    const PdfReadingOrderTrace trace = pdf_reading_order_trace(pages);
    const PdfPageTextExtract extract = pdf_page_text_extract(pages);
    EXPECT_FALSE(trace.ok);
    EXPECT_FALSE(extract.ok);
    EXPECT_TRUE(trace.pages.empty());
    ASSERT_EQ(trace.warnings.size(), 1U);
    EXPECT_EQ(trace.warnings[0].code, "PDF_PARSE_ERROR");
    EXPECT_EQ(trace.warnings[0].message.rfind("I/O error: ", 0), 0U) << trace.warnings[0].message;
    EXPECT_EQ(extract.warnings, trace.warnings);
}

TEST(PdfUaSeedChecks, VerdictsAndCounters) {
    const PdfStructureFlags all{true, true, true, true, true};
    PdfTaggedContentFacts clean;
    clean.lang = clean.title = true;
    clean.figure_count = 2;
    clean.table_count = 1;
    PdfTaggedContentFacts untagged_text = clean;
    untagged_text.untagged_text_operators = 3;
    untagged_text.first_untagged_page = 2;
    PdfTaggedContentFacts unnamed_figure = clean;
    unnamed_figure.figures_without_alternative = 1;
    PdfTaggedContentFacts caption_outside = clean;
    caption_outside.captions_beside_tables = 1;
    PdfTaggedContentFacts no_lang_or_title = clean;
    no_lang_or_title.lang = no_lang_or_title.title = false;
    const std::vector<std::string_view> passes(10, "pass");
    struct Case {
        const char* name;
        PdfUaSeedInputs inputs;
        std::vector<std::string_view> verdicts;
        std::uint32_t critical_fails;
        std::uint32_t nonpass;
    } cases[] = {
        {"tagged with text", {all, 5, clean}, passes, 0, 0},
        {"Marked false", {{true, true, false, true, true}, 5, clean},
         {"pass", "fail", "pass", "pass", "pass", "pass", "pass", "pass", "pass", "pass"}, 1, 1},
        // Language and title come from the facts, which read them as texts that are not blank.
        {"no Lang or Title", {all, 1, no_lang_or_title},
         {"pass", "pass", "pass", "fail", "fail", "pass", "pass", "pass", "pass", "pass"}, 2, 2},
        {"text outside tags and artifacts", {all, 5, untagged_text},
         {"pass", "pass", "pass", "pass", "pass", "pass", "pass", "fail", "pass", "pass"}, 1, 1},
        {"figure without Alt", {all, 5, unnamed_figure},
         {"pass", "pass", "pass", "pass", "pass", "pass", "pass", "pass", "fail", "pass"}, 1, 1},
        {"caption beside its table", {all, 5, caption_outside},
         {"pass", "pass", "pass", "pass", "pass", "pass", "pass", "pass", "pass", "fail"}, 1, 1},
        {"untagged with text", {{false, false, false, true, true}, 3, untagged_text},
         {"fail", "fail", "fail", "pass", "pass", "pass", "manual_needed", "fail", "pass", "pass"}, 4, 5},
        {"tagged, text only in images", {all, 0, clean},
         {"pass", "pass", "pass", "pass", "pass", "manual_needed", "pass", "pass", "pass", "pass"}, 0, 1},
        // Without facts the catalog flags decide language and title; the content checks fail.
        {"facts unread", {all, 5, std::nullopt},
         {"pass", "pass", "pass", "pass", "pass", "pass", "pass", "fail", "fail", "fail"}, 3, 3},
        {"nothing", {}, {"fail", "fail", "fail", "fail", "fail", "manual_needed", "manual_needed", "fail", "fail", "fail"},
         8, 10},
    };
    for (const auto& c : cases) {
        const PdfUaSeedChecks result = pdf_ua_seed_checks(c.inputs);
        ASSERT_EQ(result.checks.size(), c.verdicts.size()) << c.name;
        for (std::size_t i = 0; i < c.verdicts.size(); ++i) EXPECT_EQ(result.checks[i].verdict, c.verdicts[i]) << c.name << i;
        EXPECT_EQ(result.critical_fail_count, c.critical_fails) << c.name;
        EXPECT_EQ(result.nonpass_count, c.nonpass) << c.name;
    }
    const PdfUaSeedChecks checks = pdf_ua_seed_checks({});
    EXPECT_EQ(checks.checks[2].id, "pdf.structure_root.present");
    EXPECT_EQ(checks.checks[2].message, "PDF StructTreeRoot not found");
    EXPECT_EQ(checks.checks[2].severity, "error");
    EXPECT_EQ(checks.checks[5].evidence, SeedEvidence::ReadingOrder);
    EXPECT_EQ(checks.checks[6].evidence, SeedEvidence::Structure);
    EXPECT_EQ(checks.checks[3].severity, "error");
    EXPECT_TRUE(checks.checks[3].critical);
    EXPECT_FALSE(checks.checks[6].critical);
    EXPECT_EQ(checks.checks[7].id, "pdf.content.tagged_or_artifact");
    EXPECT_EQ(checks.checks[8].id, "pdf.structure.figure_alt.present");
    EXPECT_EQ(checks.checks[9].id, "pdf.structure.table_caption.inside_table");
    EXPECT_EQ(checks.checks[9].evidence, SeedEvidence::TableCaptions);
}

}  // namespace
}  // namespace qm::pdfread
