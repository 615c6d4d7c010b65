#include "pdfread/finalize_blocks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "pdfread/compose.h"
#include "pdfread/stamp.h"
#include "pdfread/object.h"

namespace qm::pdfread {
namespace {

using namespace pdfread;

PdfObject dict(std::initializer_list<std::pair<const std::string, PdfObject>> entries) {
    return PdfObject(PdfDictionary(entries));
}

PdfObject box(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    return PdfObject(PdfArray{PdfObject(a), PdfObject(b), PdfObject(c), PdfObject(d)});
}

TEST(FormatOffset, ShortestFixedForm) {
    const struct {
        float value;
        std::string text;
    } cases[] = {
        {10.0f, "10"}, {-20.5f, "-20.5"}, {-0.0f, "-0"}, {0.1f, "0.1"}, {1e20f, "100000002004087734272"},
        {1.0e-7f, "0.0000001"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_offset(c.value), c.text);
    EXPECT_EQ(placed_form_content("QM_OVL_1", 10.0f, -20.5f), "q 1 0 0 1 10 -20.5 cm /QM_OVL_1 Do Q\n");
}

std::vector<PdfObject> numbers(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    return {PdfObject(a), PdfObject(b), PdfObject(c), PdfObject(d)};
}

TEST(PageDisplayBox, CropBoxThenMediaBoxThenLetter) {
    const PdfObjectId page{1, 0};
    const struct {
        std::string what;
        PdfObjectTable objects;
        std::vector<PdfObject> box;
    } cases[] = {
        {"crop box of an ancestor before the page's media box",
         {{{1, 0}, dict({{"MediaBox", box(0, 0, 5, 5)}, {"Parent", make_reference(2)}})},
          {{2, 0}, dict({{"CropBox", box(1, 1, 4, 4)}})}},
         {PdfObject(std::int64_t{1}), PdfObject(std::int64_t{1}), PdfObject(std::int64_t{4}), PdfObject(std::int64_t{4})}},
        {"inherited media box",
         {{{1, 0}, dict({{"Parent", make_reference(2)}})}, {{2, 0}, dict({{"MediaBox", box(0, 0, 9, 9)}})}},
         {PdfObject(std::int64_t{0}), PdfObject(std::int64_t{0}), PdfObject(std::int64_t{9}), PdfObject(std::int64_t{9})}},
        {"an indirect media box is read through its reference",
         {{{1, 0}, dict({{"MediaBox", make_reference(3)}})}, {{3, 0}, box(0, 0, 9, 9)}}, numbers(0, 0, 9, 9)},
        {"no box", {{{1, 0}, dict({{"Type", make_name("Page")}})}}, numbers(0, 0, 612, 792)},
        // The crop box counts within the media box only.
        {"a crop box beyond the media box",
         {{{1, 0}, dict({{"MediaBox", box(0, 0, 400, 300)}, {"CropBox", box(-50, -50, 500, 400)}})}},
         numbers(0, 0, 400, 300)},
        {"a crop box partly outside the media box",
         {{{1, 0}, dict({{"MediaBox", box(0, 0, 400, 300)}, {"CropBox", box(200, 100, 600, 500)}})}},
         numbers(200, 100, 400, 300)},
        {"a crop box outside the media box",
         {{{1, 0}, dict({{"MediaBox", box(0, 0, 400, 300)}, {"CropBox", box(500, 500, 600, 600)}})}},
         numbers(0, 0, 400, 300)},
        {"a fractional cut", {{{1, 0}, dict({{"MediaBox", box(0, 0, 400, 300)}, {"CropBox", PdfObject(PdfArray{
             PdfObject(10.5f), PdfObject(std::int64_t{-5}), PdfObject(std::int64_t{100}), PdfObject(std::int64_t{50})})}})}},
         {PdfObject(10.5f), PdfObject(std::int64_t{0}), PdfObject(std::int64_t{100}), PdfObject(std::int64_t{50})}},
        {"a parent cycle ends the crop box walk",
         {{{1, 0}, dict({{"Parent", make_reference(1)}, {"MediaBox", box(0, 0, 2, 2)}})}},
         {PdfObject(std::int64_t{0}), PdfObject(std::int64_t{0}), PdfObject(std::int64_t{2}), PdfObject(std::int64_t{2})}},
    };
    for (const auto& c : cases) EXPECT_EQ(page_display_box(c.objects, page), c.box) << c.what;
}

TEST(PageResourcesCopy, DirectOrOneLookup) {
    const PdfObjectTable objects{
        {{1, 0}, dict({{"Resources", make_reference(2)}})},
        {{2, 0}, PdfObject(std::int64_t{7})},
        {{3, 0}, dict({{"Resources", make_reference(9)}})},
    };
    EXPECT_EQ(page_resources_copy(objects, {1, 0}), PdfObject(std::int64_t{7}));
    EXPECT_EQ(page_resources_copy(objects, {3, 0}), PdfObject(PdfDictionary{}));
    EXPECT_EQ(page_resources_copy(objects, {8, 0}), PdfObject(PdfDictionary{}));
}

TEST(ImportPdfDocument, RenumbersAfterTheTarget) {
    PdfDocument target = PdfDocument::empty("1.7");
    target.set_object({4, 0}, PdfObject(true));
    PdfDocument source = PdfDocument::empty("1.4");
    source.trailer.insert_or_assign("Root", make_reference(1));
    source.set_object({1, 0}, dict({{"Pages", make_reference(2)}}));
    source.set_object({2, 0}, dict({{"Kids", PdfObject(PdfArray{make_reference(3)})}}));
    source.set_object({3, 0}, dict({{"Type", make_name("Page")}, {"Dangling", make_reference(99)}}));
    auto imported = import_pdf_document(target, std::move(source));
    ASSERT_TRUE(imported.is_ok());
    EXPECT_EQ(imported.value().pages, (std::vector<PdfObjectId>{{7, 0}}));
    EXPECT_EQ(imported.value().catalog, make_reference(5));
    EXPECT_EQ(target.max_object_number, 7u);
    // A reference to a missing object cannot come to name an object of the target.
    EXPECT_TRUE(dictionary_get(*target.objects.at({7, 0}).as_dictionary(), "Dangling")->is_null());

    PdfDocument full = PdfDocument::empty("1.7");
    full.set_object({std::numeric_limits<std::uint32_t>::max(), 0}, PdfObject(true));
    EXPECT_EQ(import_pdf_document(full, PdfDocument::empty("1.4")).error().display(),
              "PDF parse error: PDF object number space exhausted");
}

TEST(DefaultPageMap, PairsPagesOfEqualCounts) {
    EXPECT_EQ(default_page_map(2, 2).value(), (std::vector<PageMapItem>{{0, 0}, {1, 1}}));
    EXPECT_EQ(default_page_map(2, 3).error().text,
              "template/overlay page count mismatch without explicit page map (template=2, "
              "overlay=3)");
}

TEST(AnnotationModeWords, TrimmedAndCaseFolded) {
    const struct {
        std::string text;
        std::optional<AnnotationMode> mode;
    } cases[] = {
        {" Link-Only ", AnnotationMode::LinkOnly}, {"default", AnnotationMode::LinkOnly},
        {"LINK_AND_WIDGETS", AnnotationMode::CarryWidgets}, {" Carry-Widgets ", AnnotationMode::CarryWidgets},
        {"off", AnnotationMode::None}, {"none", AnnotationMode::None}, {"links", std::nullopt},
        {"", std::nullopt}, {"  ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_annotation_mode(c.text), c.mode) << c.text;
}

TEST(CarryPageAnnotations, LinksAndWidgetsByMode) {
    PdfDocument document = PdfDocument::empty("1.7");
    document.set_object({1, 0}, dict({{"Subtype", make_name("/Link")}}));
    document.set_object({2, 0}, dict({{"Subtype", make_name("Widget")}}));
    document.set_object({3, 0}, PdfObject(PdfStream{PdfDictionary{{"Subtype", make_name("Link")}}, {}}));
    const PdfDictionary page{{"Annots", PdfObject(PdfArray{make_reference(1), make_reference(2), make_reference(3),
                                                            PdfObject(std::int64_t{5})})}};
    const struct {
        AnnotationMode mode;
        std::size_t carried;
    } cases[] = {{AnnotationMode::None, 0}, {AnnotationMode::LinkOnly, 2}, {AnnotationMode::CarryWidgets, 3}};
    for (const auto& c : cases) {
        auto annots = carry_page_annotations(document, page, 40, c.mode);
        ASSERT_TRUE(annots.is_ok());
        EXPECT_EQ(annots.value() ? annots.value()->size() : 0, c.carried);
        if (!annots.value()) continue;
        for (const PdfObject& reference : *annots.value()) {
            const PdfDictionary& copy = *document.objects.at(*reference.as_reference()).as_dictionary();
            EXPECT_EQ(*dictionary_get(copy, "P"), make_reference(40));
        }
    }
    const PdfDictionary broken{{"Annots", make_reference(77)}};
    EXPECT_EQ(carry_page_annotations(document, broken, 40, AnnotationMode::LinkOnly).error().text,
              "pdf compose error: missing PDF object 77 0");
}

}  // namespace
}  // namespace qm::pdfread
