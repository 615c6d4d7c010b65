#include "pdfread/page_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_fixture.h"

namespace qm::pdfread {
namespace {

using test::PdfFixture;

std::vector<std::uint32_t> page_numbers(const PdfDocument& document) {
    std::vector<std::uint32_t> numbers;
    for (const auto& [index, id] : pdf_collect_pages(document)) numbers.push_back(id.number);
    return numbers;
}

// A document whose table holds exactly these objects, with Root 1 0 R.
PdfDocument document_of(const std::vector<std::pair<std::uint32_t, std::string>>& objects, bool with_root = true) {
    PdfFixture pdf;
    for (const auto& [number, body] : objects) pdf.object(number, body);
    if (with_root) pdf.raw("trailer\n<< /Root 1 0 R >>\n");
    return test::open_ok(pdf);
}

TEST(PdfCollectPages, WalksKidsInPreOrderOnce) {
    const struct {
        std::vector<std::pair<std::uint32_t, std::string>> objects;
        std::vector<std::uint32_t> pages;
    } cases[] = {
        // Nested nodes in Kids order.
        {{{1, "<< /Pages 2 0 R >>"},
          {2, "<< /Kids [5 0 R 3 0 R] /Count 99 >>"},
          {3, "<< /Type /Pages /Kids [4 0 R] >>"},
          {4, "<< /Type /Page >>"},
          {5, "<< /Type /Page >>"}},
         {5, 4}},
        // A Kids entry reaching an ancestor, and a page listed twice.
        {{{1, "<< /Pages 2 0 R >>"}, {2, "<< /Kids [3 0 R 4 0 R 3 0 R 2 0 R] >>"}, {3, "<< /Type /Page >>"},
          {4, "<< /Kids [2 0 R 3 0 R 6 0 R] >>"}, {6, "<< /Type /Page >>"}},
         {3, 6}},
        // A page's own Kids are not looked at; a Stream can be a page.
        {{{1, "<< /Pages 2 0 R >>"}, {2, "<< /Kids [3 0 R 4 0 R] >>"}, {3, "<< /Type /Page /Kids [5 0 R] >>"},
          {4, test::stream_body("/Type /Page", "")}, {5, "<< /Type /Page >>"}},
         {3, 4}},
        // Direct kids are skipped; with nothing found the table is scanned in id order.
        {{{1, "<< /Pages 2 0 R >>"}, {2, "<< /Kids [<< /Type /Page >>] >>"}, {7, "<< /Type /Page >>"},
          {3, "<< /Type /Page >>"}},
         {3, 7}},
        // Root's Pages must be a reference, and Root a dictionary.
        {{{1, "<< /Pages << /Kids [3 0 R] >> >>"}, {3, "<< /Type /Page >>"}, {2, "<< /Type /Page >>"}}, {2, 3}},
        {{{1, test::stream_body("/Pages 2 0 R", "")}, {2, "<< /Kids [4 0 R] >>"}, {4, "<< /Type /Page >>"},
          {3, "<< /Type /Page >>"}},
         {3, 4}},
        // One page from the tree suppresses the scan.
        {{{1, "<< /Pages 2 0 R >>"}, {2, "<< /Kids [4 0 R] >>"}, {4, "<< /Type /Page >>"}, {3, "<< /Type /Page >>"}},
         {4}},
        // Kids given as a reference to an array are not followed.
        {{{1, "<< /Pages 2 0 R >>"}, {2, "<< /Kids 5 0 R >>"}, {5, "[4 0 R]"}, {4, "<< /Type /Page >>"}}, {4}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(page_numbers(document_of(cases[i].objects)), cases[i].pages) << "case " << i;
    }
}

TEST(PdfCollectPages, RootThroughAChainOfReferences) {
    const auto chain = [](std::uint32_t follows) {
        std::vector<std::pair<std::uint32_t, std::string>> objects;
        // Root 1 0 R: objects 1 .. follows are references on to the next, then the catalog.
        for (std::uint32_t n = 1; n <= follows; ++n) objects.emplace_back(n, std::to_string(n + 1) + " 0 R");
        objects.emplace_back(follows + 1, "<< /Pages 9000 0 R >>");
        objects.emplace_back(9000, "<< /Kids [9002 0 R] >>");
        objects.emplace_back(9001, "<< /Type /Page >>");
        objects.emplace_back(9002, "<< /Type /Page >>");
        return document_of(objects);
    };
    EXPECT_EQ(page_numbers(chain(256)), (std::vector<std::uint32_t>{9002}));
    EXPECT_EQ(page_numbers(chain(257)), (std::vector<std::uint32_t>{9001, 9002}));
}

TEST(PdfCollectPages, DeepKidsChainDoesNotExhaustTheStack) {
    PdfDocument document = PdfDocument::empty("1.7");
    constexpr std::uint32_t kDepth = 100000;
    document.trailer.insert_or_assign("Root", make_reference(1));
    document.set_object({1, 0}, PdfObject(PdfDictionary{{"Pages", make_reference(2)}}));
    for (std::uint32_t n = 2; n < kDepth; ++n) {
        document.set_object({n, 0}, PdfObject(PdfDictionary{{"Kids", PdfObject(PdfArray{make_reference(n + 1)})}}));
    }
    document.set_object({kDepth, 0}, PdfObject(PdfDictionary{{"Type", make_name("Page")}}));
    const PdfPageMap pages = pdf_collect_pages(document);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages.at(1), (PdfObjectId{kDepth, 0}));
}

TEST(PdfInheritedAttributes, WalksParentsWithinLimits) {
    const auto parents = [](std::uint32_t links, const std::string& top) {
        PdfDocument document = PdfDocument::empty("1.7");
        for (std::uint32_t n = 1; n <= links; ++n) {
            document.set_object({n, 0}, PdfObject(PdfDictionary{{"Parent", make_reference(n + 1)}}));
        }
        document.set_object({links + 1, 0}, test::value_of(top));
        return document;
    };
    const auto media_box = [](const PdfDocument& document) {
        auto found = pdf_page_inherited_media_box(document.objects, {1, 0});
        return found.is_ok() ? std::string("found") : found.error().display();
    };
    EXPECT_EQ(media_box(parents(256, "<< /MediaBox [0 0 1 1] >>")), "found");
    EXPECT_EQ(media_box(parents(257, "<< /MediaBox [0 0 1 1] >>")),
              "PDF parse error: PDF page-tree inheritance limit exceeded");
    EXPECT_EQ(media_box(parents(1, "<< >>")), "PDF object is not a dictionary key");
    EXPECT_EQ(media_box(parents(1, "<< /Parent 5 >>")), "PDF object is not a reference");
    EXPECT_EQ(media_box(parents(1, "<< /Parent 9 0 R >>")), "missing PDF object 9 0");
    EXPECT_EQ(media_box(parents(1, "<< /Parent 1 0 R >>")), "PDF parse error: cycle in PDF page tree");
    EXPECT_EQ(media_box(parents(1, "3 0 R")), "PDF object is not a dictionary");

    // The stored value comes back as it is, a Reference included.
    const PdfDocument reference = parents(1, "<< /Resources 7 0 R >>");
    EXPECT_EQ(*pdf_page_inherited_resources(reference.objects, {1, 0}).value(), make_reference(7));
    // A page's own value wins even when its Parent is broken.
    PdfDocument own = PdfDocument::empty("1.7");
    own.set_object({1, 0}, PdfObject(PdfDictionary{{"MediaBox", PdfObject(PdfArray{})}, {"Parent", PdfObject(true)}}));
    EXPECT_TRUE(pdf_page_inherited_media_box(own.objects, {1, 0}).is_ok());
}

TEST(PdfPageQuarterTurns, ReadsInheritedMultiplesOfNinety) {
    const struct {
        std::string page, parent;
        int turns;
    } cases[] = {
        {"<< /Rotate 90 >>", "<< >>", 1},
        {"<< /Rotate -90 >>", "<< >>", 3},
        {"<< /Rotate 540 >>", "<< >>", 2},
        {"<< /Rotate -630 >>", "<< >>", 1},
        {"<< /Parent 2 0 R >>", "<< /Rotate 270 >>", 3},
        {"<< /Rotate 3 0 R /Parent 2 0 R >>", "<< /Rotate 90 >>", 2},  // the page's own, followed to 180
        // Not a multiple of 90, not an integer, or nowhere: upright.
        {"<< /Rotate 45 >>", "<< >>", 0},
        {"<< /Rotate 90.0 >>", "<< >>", 0},
        {"<< /Parent 2 0 R >>", "<< >>", 0},
        {"<< /Parent 1 0 R >>", "<< >>", 0},
    };
    for (const auto& c : cases) {
        PdfDocument document = PdfDocument::empty("1.7");
        document.set_object({1, 0}, test::value_of(c.page));
        document.set_object({2, 0}, test::value_of(c.parent));
        document.set_object({3, 0}, PdfObject(std::int64_t{180}));
        EXPECT_EQ(pdf_page_quarter_turns(document.objects, {1, 0}), c.turns) << c.page << " under " << c.parent;
    }
}

}  // namespace
}  // namespace qm::pdfread
