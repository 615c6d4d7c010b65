#include "pdfread/page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_fixture.h"

namespace qm::pdfread {
namespace {

using test::objects_of;

// One page (object 3) under a catalog, with these page entries and extra objects.
PdfDocument page_document(const std::string& page_entries,
                          std::vector<std::pair<std::uint32_t, std::string>> objects = {}) {
    objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
    objects.emplace_back(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.emplace_back(3, "<< /Type /Page /Parent 2 0 R " + page_entries + " >>");
    PdfDocument document = objects_of(objects);
    document.trailer.insert_or_assign("Root", make_reference(1));
    return document;
}

std::string content_or_error(const PdfDocument& document, PdfObjectId page = {3, 0}) {
    auto content = pdf_page_content(document, page);
    return content.is_ok() ? test::text_of(content.value()) : content.error().display();
}

// The runs joined with "|", or "error: " and the error's display text.
std::string runs_of(const PdfDocument& document, std::uint32_t page = 1, PdfReadScope* scope = nullptr) {
    std::string out;
    for (const PdfTextEntry& entry : pdf_extract_page_text(document, page, nullptr, scope)) {
        if (const auto* error = std::get_if<PdfReadError>(&entry)) return "error: " + error->display();
        out += (out.empty() ? "" : "|") + std::get<std::string>(entry);
    }
    return out;
}

TEST(PdfPageContent, JoinsStreamsWithLineFeeds) {
    const struct {
        std::string page;
        std::vector<std::pair<std::uint32_t, std::string>> objects;
        std::string content;
    } cases[] = {
        {"", {}, ""},
        {"/Contents [4 0 R 5 0 R]", {{4, test::stream_body("", "BT")}, {5, test::stream_body("", "ET")}}, "BT\nET\n"},
        {"/Contents [4 0 R 5 0 R]", {{4, test::stream_body("", "")}, {5, test::stream_body("", "x\n")}}, "\nx\n"},
        {"/Contents 4 0 R", {{4, "[]"}}, ""},
        {"/Contents 4 0 R", {{4, "[5 0 R]"}, {5, "6 0 R"}, {6, test::stream_body("", "q Q")}}, "q Q\n"},
        {"/Contents [4 0 R 7]", {{4, test::stream_body("", "BT")}}, "PDF object is not a content stream"},
        {"/Contents 4 0 R", {{4, "[4 0 R]"}}, "PDF parse error: content reference nesting limit exceeded"},
        {"/Contents [9 0 R]", {}, "missing PDF object 9 0"},
        {"/Contents 4 0 R", {{4, test::stream_body("/Filter /DCTDecode", "x")}}, "unsupported PDF filter DCTDecode"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_or_error(page_document(c.page, c.objects)), c.content) << c.page;
    EXPECT_EQ(content_or_error(page_document(""), {7, 0}), "missing PDF object 7 0");
    EXPECT_EQ(content_or_error(page_document("", {{7, "5"}}), {7, 0}), "PDF object is not a dictionary");
}

TEST(PdfPageContent, ReferenceChainLimit) {
    const auto chain = [](std::uint32_t references) {
        // The page's Contents is the first reference; objects 10 .. refer on to the stream.
        std::vector<std::pair<std::uint32_t, std::string>> objects;
        for (std::uint32_t n = 10; n < 10 + references - 1; ++n) objects.emplace_back(n, std::to_string(n + 1) + " 0 R");
        objects.emplace_back(10 + references - 1, test::stream_body("", "q"));
        return page_document("/Contents 10 0 R", objects);
    };
    EXPECT_EQ(content_or_error(chain(256)), "q\n");
    EXPECT_EQ(content_or_error(chain(257)), "PDF parse error: content reference nesting limit exceeded");
}

// Contents as `levels` levels of arrays that each name the next level twice: 2^levels leaves.
PdfDocument doubling_contents(std::uint32_t levels) {
    std::vector<std::pair<std::uint32_t, std::string>> doubling;
    for (std::uint32_t n = 10; n < 10 + levels; ++n)
        doubling.emplace_back(n, "[" + std::to_string(n + 1) + " 0 R " + std::to_string(n + 1) + " 0 R]");
    doubling.emplace_back(10 + levels, test::stream_body("", ""));
    return page_document("/Contents 10 0 R", doubling);
}

TEST(PdfPageContent, VisitsAndBytesAreBounded) {
    // The visits counted against a small configured limit: 2^100 leaves stop at it.
    PdfReadLimits few_parts;
    few_parts.max_content_parts = 1000;
    PdfReadScope parts_scope(few_parts);
    auto visited = pdf_page_content(doubling_contents(100), {3, 0}, &parts_scope);
    ASSERT_TRUE(visited.is_err());
    EXPECT_EQ(visited.error().display(), "PDF parse error: content part count exceeds safety limit");
    // Without a scope the reader's own, larger, limit applies: 2^11 leaves are read.
    EXPECT_TRUE(pdf_page_content(doubling_contents(11), {3, 0}).is_ok());
    PdfReadScope small_again(few_parts);
    EXPECT_TRUE(pdf_page_content(doubling_contents(11), {3, 0}, &small_again).is_err());

    // Many references to one stream: the joined bytes are bounded per page.
    std::string many = "[";
    for (int i = 0; i < 64; ++i) many += "4 0 R ";
    const PdfDocument repeated = page_document("/Contents " + many + "]", {{4, test::stream_body("", std::string(1000, 'x'))}});
    PdfReadLimits limits;
    limits.max_page_content_bytes = 20'000;
    PdfReadScope scope(limits);
    auto content = pdf_page_content(repeated, {3, 0}, &scope);
    ASSERT_TRUE(content.is_err());
    EXPECT_EQ(content.error().display(), "PDF stream error: page content exceeds safety limit");
    PdfReadScope text_scope(limits);
    EXPECT_EQ(runs_of(repeated, 1, &text_scope), "error: PDF stream error: page content exceeds safety limit");

    // Pages read under one scope share its decode budget.
    PdfReadLimits budget;
    budget.max_decoded_per_scope = 40'000;
    PdfReadScope shared(budget);
    EXPECT_EQ(runs_of(page_document("/Contents [4 0 R 4 0 R]", {{4, test::stream_body("", std::string(15'000, ' '))}}),
                      1, &shared),
              "");
    EXPECT_EQ(runs_of(page_document("/Contents [4 0 R 4 0 R]", {{4, test::stream_body("", std::string(15'000, ' '))}}),
                      1, &shared),
              "error: PDF stream error: decoded data exceeds document safety limit");
}

TEST(PdfExtractPageText, RunsFollowTheOperators) {
    // F1 and F2 are Helvetica and Helvetica-Bold at their standard widths (12 pt "Hello" is
    // 27.34 pt wide); F3 is a font of 500-unit widths.
    const std::string fonts = "/Resources << /Font << /F1 << /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> "
                              "/F2 << /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >> "
                              "/F3 << /Subtype /Type1 /BaseFont /Unknown /FirstChar 32 /LastChar 32 /Widths [500] >> >> >>";
    const struct {
        std::string content;
        std::string runs;
    } cases[] = {
        // A font change inside a line keeps the run; one that starts a new line starts a run.
        {"BT /F1 12 Tf (Hello) Tj /F2 12 Tf (World) Tj ET", "HelloWorld"},
        {"BT /F1 12 Tf (Hello) Tj /F2 12 Tf 0 -14 Td (World) Tj ET", "Hello|World"},
        {"BT /F1 12 Tf 0 0 Td (Hello) Tj /F2 12 Tf 40 0 Td (World) Tj ET", "Hello World"},
        // A word continued in another text object, in another font, stays one word.
        {"BT /F2 12 Tf 72 700 Td (E) Tj ET BT /F1 12 Tf 80.004 700 Td (nglish) Tj ET", "English"},
        // Moves inside a text object: a new line, or a jump ahead on the line.
        {"BT /F1 12 Tf 14 TL 72 700 Td (first) Tj 0 -14 Td (second) Tj T* (third) Tj 1 0 0 1 72 600 Tm (fourth) Tj "
         "0 -20 TD (fifth) Tj T* (sixth) Tj ET BT /F1 12 Tf 72 500 Td (left) Tj 200 0 Td (right) Tj ET",
         "first\nsecond\nthird\nfourth\nfifth\nsixth|left right"},
        // TJ adjustments beyond a tenth of the size part words; a move back past half the size
        // too, a smaller one (an accent put over its letter) does not.
        {"BT /F3 10 Tf [(ab) -100 (cd) -101 (ef)] TJ ET", "abcd ef"},
        {"BT /F3 10 Tf (ab) Tj -16 0 Td (cd) Tj ( ef) Tj 23 0 Td (g) Tj ET", "ab cd efg"},
        // Letters spaced more than a third of the size apart stand alone; tracking does not part them.
        {"BT /F3 10 Tf 3.6 Tc (ab c) Tj 0 -20 Td 3 Tc (de) Tj ET", "a b c\nde"},
        // Letters drawn one by one: tracked 1 pt apart, only the word gap parts them; not
        // tracked, any gap past a tenth of the size does.
        {"BT /F1 8 Tf (B) Tj 6.336 0 Td (I) Tj 3.224 0 Td (L) Tj 5.448 0 Td (L) Tj 8.948 0 Td (T) Tj 5.888 0 Td (O) Tj ET",
         "BILL TO"},
        {"BT /F1 8 Tf (B) Tj 5.336 0 Td (I) Tj 2.224 0 Td (L) Tj 4.448 0 Td (L) Tj 6.672 0 Td (T) Tj 4.888 0 Td (O) Tj ET",
         "BILL TO"},
        // Tracking is the line's own; letters as far apart as a space are not tracked.
        {"BT /F1 8 Tf (B) Tj 6.336 0 Td (I) Tj 7.224 0 Td (T) Tj 0 -10 Td (L) Tj 6.848 0 Td (L) Tj ET", "BI T\nL L"},
        // Two letters alone side by side, a word gap apart, are words: a one-letter word before a
        // kerned letter, as typesetters write a justified line.
        {"BT /F1 10 Tf [(contain) -231 (a) -231 (l) 1 (ist) -231 (of)] TJ ET", "contain a list of"},
        {"BT /F1 10 Tf [(R) 40 (O) 40 (X) 54 (s) -240 (e) 15 (xt)] TJ ET", "ROXs ext"},
        // Superscripts raised by less than half the size stay on their line.
        {"BT /F1 12 Tf (x) Tj 4 Ts 6 5 Td /F1 8 Tf (2) Tj ET", "x2"},
        // ' and " move to the next line and start a new one even without leading.
        {"BT (x) Tj 1 2 (y) \" (z) ' ET", "x\ny\nz"},
        {"BT (x) ' ET", "x"},
        // A Tf without a name clears the font: the string is a text string.
        {"BT /F1 1 Tf (it's) Tj 5 1 Tf 0 -2 Td (it's) Tj ET", "it's|it's"},
        {"BT /Missing 1 Tf (A) Tj ET", "A"},
        {"BT ET q Q", ""},
        // Operators without their operands show nothing.
        {"BT /F1 1 Tf Tj TJ ' (x) 7 Tj ET", "x"},
    };
    for (const auto& c : cases) {
        const PdfDocument document = page_document(fonts + " /Contents 4 0 R", {{4, test::stream_body("", c.content)}});
        EXPECT_EQ(runs_of(document), c.runs) << c.content;
    }
}

TEST(PdfExtractPageText, FormsAreReadWhereTheyAreDrawn) {
    const std::string font = "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    const auto form = [](const std::string& dict, const std::string& content) {
        return test::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 300 50] " + dict, content);
    };
    const struct {
        std::string content;
        std::vector<std::pair<std::uint32_t, std::string>> objects;
        std::string runs;
    } cases[] = {
        // Its own fonts, under its matrix and the ctm, in a run of its own where its font starts
        // a new line.
        {"BT /F1 18 Tf 72 700 Td (OnPage) Tj ET q 1 0 0 1 72 600 cm /Fm1 Do Q",
         {{5, form("/Resources << /Font << /F9 6 0 R >> >>", "BT /F9 18 Tf 0 0 Td (InsideForm) Tj ET")}, {6, font}},
         "OnPage|InsideForm"},
        // Nested forms; one without resources reads its caller's.
        {"/Fm1 Do",
         {{5, form("/Matrix [1 0 0 1 0 -40] /Resources << /XObject << /Fm2 6 0 R >> /Font << /F1 7 0 R >> >>",
                   "BT /F1 12 Tf (outer) Tj ET /Fm2 Do")},
          {6, form("", "BT /F1 12 Tf 0 -20 Td (inner) Tj ET")}, {7, font}},
         "outer|inner"},
        // A form drawn inside a line continues it, with the text state of its caller.
        {"BT /F1 12 Tf 10 10 Td (before) Tj ET 1 0 0 1 10 10 cm /Fm1 Do",
         {{5, form("", "BT 36 0 Td (after) Tj ET")}}, "before after"},
        // A form drawing itself is read once; an image or a missing name is passed over.
        {"/Fm1 Do /Im1 Do /None Do",
         {{5, form("/Resources << /XObject << /Fm1 5 0 R >> /Font << /F1 7 0 R >> >>", "BT /F1 12 Tf (self) Tj ET /Fm1 Do")},
          {6, test::stream_body("/Subtype /Image /Width 1 /Height 1", "x")}, {7, font}},
         "self"},
        {"/Fm1 Do", {{5, test::stream_body("/Subtype /Form /Filter /DCTDecode", "x")}}, "error: unsupported PDF filter DCTDecode"},
    };
    for (const auto& c : cases) {
        auto objects = c.objects;
        objects.emplace_back(4, test::stream_body("", c.content));
        const PdfDocument document = page_document(
            "/Resources << /Font << /F1 " + font + " >> /XObject << /Fm1 5 0 R /Im1 6 0 R >> >> /Contents 4 0 R", objects);
        EXPECT_EQ(runs_of(document), c.runs) << c.content;
    }
}

TEST(PdfExtractPageText, ActualTextStandsForTheGlyphsItSpans) {
    // F1 is Helvetica; "(ab)" reads "ab" without a replacement. <FEFF0915094D0937> is क्ष in UTF-16BE.
    const std::string resources = "/Resources << /Font << /F1 << /Subtype /Type1 /BaseFont /Helvetica "
                                  "/Encoding /WinAnsiEncoding >> >> /Properties << /P1 << /ActualText (named) >> "
                                  "/P2 5 0 R >> >>";
    const struct {
        std::string content;
        std::string runs;
    } cases[] = {
        // Once for the sequence, at its first string, however many strings the glyphs take.
        {"BT /F1 12 Tf /Span <</ActualText <FEFF0915094D0937>>> BDC (ab) Tj [(c) -50 (d)] TJ EMC ( e) Tj ET",
         "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 e"},
        // A property list named in the resources, directly or by reference.
        {"BT /F1 12 Tf /Span /P1 BDC (ab) Tj EMC /Span /P2 BDC (cd) Tj EMC ET", "namedref"},
        // Nested sequences inside keep the outer text; the glyphs after the sequence read again.
        {"BT /F1 12 Tf /Span <</ActualText (outer)>> BDC /Span <</ActualText (inner)>> BDC (ab) Tj EMC /P BMC "
         "(cd) Tj EMC EMC (ef) Tj ET",
         "outeref"},
        // An empty replacement removes the glyphs (a hyphen the line break added).
        {"BT /F1 12 Tf (con) Tj /Span <</ActualText ()>> BDC (-) Tj EMC 0 -14 Td (tent) Tj ET", "con\ntent"},
        // Property lists without a text string, unknown names and an unbalanced EMC change nothing.
        {"BT /F1 12 Tf /Span <</MCID 0>> BDC (ab) Tj EMC /Span /None BDC (cd) Tj EMC /Span <</ActualText 7>> BDC "
         "(ef) Tj EMC EMC (gh) Tj ET",
         "abcdefgh"},
        // A sequence whose glyphs are never shown leaves no text.
        {"BT /F1 12 Tf /Span <</ActualText (lost)>> BDC EMC (ab) Tj ET", "ab"},
    };
    for (const auto& c : cases) {
        const PdfDocument document = page_document(resources + " /Contents 4 0 R",
                                                   {{4, test::stream_body("", c.content)}, {5, "<< /ActualText (ref) >>"}});
        EXPECT_EQ(runs_of(document), c.runs) << c.content;
    }
}

TEST(PdfExtractPageText, FormsThatMultiplyStopAtTheOperationLimit) {
    // Each level draws the next ten times: 10^6 reads of the innermost form.
    std::vector<std::pair<std::uint32_t, std::string>> objects;
    for (std::uint32_t level = 0; level < 6; ++level) {
        const std::string next = std::to_string(11 + level);
        std::string content;
        for (int i = 0; i < 10; ++i) content += "/Fm Do ";
        objects.emplace_back(10 + level, test::stream_body("/Subtype /Form /Resources << /XObject << /Fm " + next + " 0 R >> >>",
                                                           content));
    }
    objects.emplace_back(16, test::stream_body("/Subtype /Form", "BT (x) Tj ET"));
    objects.emplace_back(4, test::stream_body("", "/Fm Do"));
    const PdfDocument document = page_document("/Resources << /XObject << /Fm 10 0 R >> >> /Contents 4 0 R", objects);
    PdfReadLimits limits;
    limits.max_content_operations = 100'000;
    PdfReadScope scope(limits);
    EXPECT_EQ(runs_of(document, 1, &scope), "error: PDF parse error: content operation count exceeds safety limit");
}

TEST(PdfExtractPageText, FontsWithoutEncodingUseStandardEncoding) {
    const PdfDocument document =
        page_document("/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R",
                      {{4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                       {5, test::stream_body("", "BT /F1 12 Tf 72 720 Td (it's) Tj ET")}});
    EXPECT_EQ(runs_of(document), "it\u2019s");
}

TEST(PdfExtractPageText, ErrorsAreTheOnlyEntry) {
    const struct {
        std::string page;
        std::vector<std::pair<std::uint32_t, std::string>> objects;
        std::uint32_t number;
        std::string result;
    } cases[] = {
        {"", {}, 0, "error: PDF parse error: page 0 not found"},
        {"", {}, 2, "error: PDF parse error: page 2 not found"},
        {"", {}, 1, ""},
        {"/Resources 7 0 R", {}, 1,
         "error: PDF parse error: text extraction failed: invalid configuration: pdf raster error: missing PDF object 7 0"},
        // Resources that cannot be found at all are no error.
        {"/Parent 9 0 R", {}, 1, ""},
        {"/Contents 4 0 R", {{4, test::stream_body("", "BT (unterminated Tj")}}, 1,
         "error: PDF parse error: text extraction failed: invalid configuration: pdf raster error: PDF parse error: "
         "unterminated PDF literal string"},
        {"/Contents 4 0 R", {{4, test::stream_body("/Filter /DCTDecode", "x")}}, 1,
         "error: unsupported PDF filter DCTDecode"},
        {"/Contents 4 0 R", {{4, test::stream_body("", "BT (a) Tj BI /W 1 ID ) EI (b) Tj ET")}}, 1, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(runs_of(page_document(c.page, c.objects), c.number), c.result) << c.page;
}

TEST(PdfExtractPageText, GivenPageMapIsUsed) {
    const PdfDocument document = page_document("/Contents 4 0 R", {{4, test::stream_body("", "(a) Tj")},
                                                                   {5, "<< /Contents 6 0 R >>"},
                                                                   {6, test::stream_body("", "(b) Tj")}});
    const PdfPageMap pages{{1, {5, 0}}, {2, {3, 0}}};
    const auto entries = pdf_extract_page_text(document, 1, &pages);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::get<std::string>(entries[0]), "b");
}

}  // namespace
}  // namespace qm::pdfread
