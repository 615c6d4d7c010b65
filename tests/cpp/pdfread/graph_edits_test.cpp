#include "pdfread/graph_edits.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "pdf_fixture.h"
#include "pdfread/filters.h"
#include "pdfread/resolve.h"

namespace qm::pdfread {
namespace {

PdfObject refs(std::initializer_list<PdfObjectId> ids) {
    PdfArray array;
    for (const PdfObjectId id : ids) array.emplace_back(id);
    return PdfObject(std::move(array));
}

TEST(PdfRenumber, GivesConsecutiveNumbersAndRewritesReferences) {
    PdfDocument document = PdfDocument::empty("1.7");
    document.set_object({3, 0}, refs({{5, 1}, {99, 0}}));
    document.set_object({5, 0}, PdfObject(PdfDictionary{{"Self", PdfObject(PdfObjectId{5, 0})}}));
    document.set_object({5, 1}, PdfObject(PdfStream{PdfDictionary{{"Length", PdfObject(PdfObjectId{3, 0})}}, {}}));
    document.trailer.insert_or_assign("Root", PdfObject(PdfObjectId{5, 1}));
    ASSERT_TRUE(pdf_renumber_objects(document, 1).is_ok());

    ASSERT_EQ(document.objects.size(), 3u);
    // A reference to an absent object becomes null, never a name for another object.
    EXPECT_EQ(document.objects.at({1, 0}), (PdfObject(PdfArray{PdfObject(PdfObjectId{3, 0}), PdfObject()})));
    EXPECT_EQ(document.objects.at({2, 0}).as_dictionary()->at("Self"), PdfObject(PdfObjectId{2, 0}));
    EXPECT_EQ(document.objects.at({3, 0}).as_stream()->dict.at("Length"), PdfObject(PdfObjectId{1, 0}));
    EXPECT_EQ(document.trailer.at("Root"), PdfObject(PdfObjectId{3, 0}));
    EXPECT_EQ(document.max_object_number, 3u);
}

TEST(PdfRenumber, MaxObjectNumberAndExhaustion) {
    PdfDocument empty = PdfDocument::empty("1.7");
    ASSERT_TRUE(pdf_renumber_objects(empty, 1).is_ok());
    EXPECT_EQ(empty.max_object_number, 0u);

    PdfDocument four = PdfDocument::empty("1.7");
    for (std::uint32_t n = 1; n <= 4; ++n) four.set_object({n * 7, 0}, PdfObject());
    ASSERT_TRUE(pdf_renumber_objects(four, 10).is_ok());
    EXPECT_EQ(four.max_object_number, 13u);
    EXPECT_EQ(four.add_object(PdfObject()).value(), 14u);

    // Numbers past 4294967295 are refused before anything changes.
    PdfDocument two = PdfDocument::empty("1.7");
    two.set_object({1, 0}, PdfObject());
    two.set_object({2, 0}, PdfObject());
    auto refused = pdf_renumber_objects(two, std::numeric_limits<std::uint32_t>::max());
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error().display(), "PDF parse error: PDF object number space exhausted");
    EXPECT_TRUE(two.objects.contains({2, 0}));
    EXPECT_TRUE(pdf_renumber_objects(two, std::numeric_limits<std::uint32_t>::max() - 1).is_ok());
}

TEST(PdfDocumentEdits, AddReserveAndSetObjects) {
    PdfDocument document = PdfDocument::empty("1.7");
    EXPECT_EQ(document.add_dictionary(PdfDictionary{}).value(), 1u);
    EXPECT_EQ(document.reserve_object_number().value(), 2u);
    EXPECT_FALSE(document.objects.contains({2, 0}));
    document.set_object({9, 0}, PdfObject(true));
    EXPECT_EQ(document.max_object_number, 9u);
    document.set_object({4, 0}, PdfObject(false));
    EXPECT_EQ(document.max_object_number, 9u);

    document.max_object_number = std::numeric_limits<std::uint32_t>::max();
    for (auto result : {document.add_object(PdfObject()), document.reserve_object_number()}) {
        ASSERT_TRUE(result.is_err());
        EXPECT_EQ(result.error().display(), "PDF parse error: PDF object number space exhausted");
    }
    // Nothing stored under a number that was already in use.
    EXPECT_EQ(document.objects.size(), 3u);

    PdfDictionary dict{{"Count", PdfObject(std::int64_t{2})}};
    dict.insert_or_assign("Count", PdfObject(std::int64_t{3}));
    EXPECT_EQ(dict.size(), 1u);
    EXPECT_EQ(dict.at("Count"), PdfObject(std::int64_t{3}));
}

TEST(PdfPrune, KeepsWhatTheTrailerReaches) {
    PdfDocument document = PdfDocument::empty("1.7");
    document.set_object({1, 0}, refs({{2, 0}}));
    document.set_object({2, 0}, refs({{1, 0}, {8, 0}}));  // a loop, and a reference to nothing
    document.set_object({3, 0}, PdfObject(PdfStream{PdfDictionary{{"Length", PdfObject(PdfObjectId{4, 0})}}, {}}));
    document.set_object({4, 0}, PdfObject(std::int64_t{0}));
    document.set_object({5, 0}, PdfObject(PdfStream{{}, test::bytes_of("6 0 R")}));
    document.set_object({6, 0}, PdfObject());
    document.set_object({7, 0}, PdfObject());

    PdfDocument untouched = document;
    pdf_prune_unreachable_objects(untouched);
    EXPECT_EQ(untouched.objects.size(), 7u);
    EXPECT_EQ(untouched.max_object_number, 7u);

    document.trailer.insert_or_assign("Root", refs({{1, 0}, {3, 0}, {5, 0}}));
    pdf_prune_unreachable_objects(document);
    std::vector<std::uint32_t> kept;
    for (const auto& [id, object] : document.objects) kept.push_back(id.number);
    // Stream data mentions 6 0 R, which keeps nothing alive.
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(document.max_object_number, 5u);

    std::deque<PdfObjectId> queue;
    pdf_collect_references(refs({{3, 0}, {1, 0}}), queue);
    EXPECT_EQ(queue, (std::deque<PdfObjectId>{{3, 0}, {1, 0}}));
}

TEST(PdfCompressStreams, CompressesOnlyPlainStreamsThatShrink) {
    PdfDocument document = PdfDocument::empty("1.7");
    const std::string repetitive(1000, 'a');
    document.set_object({1, 0}, PdfObject(PdfStream{{}, test::bytes_of(repetitive)}));
    document.set_object({2, 0}, PdfObject(PdfStream{{{"Filter", PdfObject(PdfArray{})}}, test::bytes_of(repetitive)}));
    document.set_object({3, 0}, PdfObject(PdfStream{{}, test::bytes_of("x")}));
    document.set_object({4, 0}, PdfObject(PdfStream{{}, {}}));
    pdf_compress_streams(document);

    const PdfStream& compressed = *document.objects.at({1, 0}).as_stream();
    EXPECT_EQ(compressed.dict.at("Filter"), make_name("FlateDecode"));
    EXPECT_LT(compressed.data.size(), repetitive.size());
    EXPECT_EQ(test::text_of(pdf_decode_stream(compressed).value()), repetitive);
    EXPECT_EQ(document.objects.at({2, 0}).as_stream()->data.size(), repetitive.size());
    EXPECT_FALSE(document.objects.at({3, 0}).as_stream()->dict.contains("Filter"));
    EXPECT_FALSE(document.objects.at({4, 0}).as_stream()->dict.contains("Filter"));
}

TEST(PdfResolveReference, FollowsABoundedChain) {
    PdfObjectTable objects;
    for (std::uint32_t n = 1; n <= 300; ++n) objects[{n, 0}] = PdfObject(PdfObjectId{n + 1, 0});
    objects[{301, 0}] = PdfObject(std::int64_t{42});
    objects[{400, 0}] = PdfObject(PdfObjectId{400, 0});
    objects[{500, 0}] = PdfObject(PdfObjectId{6, 0});

    const auto outcome = [&](const PdfObject& start) {
        auto resolved = pdf_resolve_reference(objects, start);
        return resolved.is_ok() ? std::string("ok") : resolved.error().display();
    };
    // The first lookup and 256 more.
    EXPECT_EQ(outcome(PdfObject(PdfObjectId{301 - 256, 0})), "ok");
    EXPECT_EQ(*pdf_resolve_reference(objects, PdfObject(PdfObjectId{45, 0})).value(), PdfObject(std::int64_t{42}));
    EXPECT_EQ(outcome(PdfObject(PdfObjectId{301 - 257, 0})), "PDF parse error: PDF reference chain limit exceeded");
    EXPECT_EQ(outcome(PdfObject(PdfObjectId{400, 0})), "PDF parse error: PDF reference chain limit exceeded");
    // The error names the absent id being followed.
    objects.erase({6, 0});
    EXPECT_EQ(outcome(PdfObject(PdfObjectId{500, 0})), "missing PDF object 6 0");
    const PdfObject direct(true);
    EXPECT_EQ(pdf_resolve_reference(objects, direct).value(), &direct);
    EXPECT_EQ(pdf_get_object(objects, {7, 1}).error().display(), "missing PDF object 7 1");
}

TEST(PdfReadError, DisplaysEachKind) {
    const struct {
        PdfReadError error;
        const char* text;
    } cases[] = {
        {PdfReadError::missing_object({12, 0}), "missing PDF object 12 0"},
        {PdfReadError::missing_object({4294967295u, 65535}), "missing PDF object 4294967295 65535"},
        {PdfReadError::unexpected_type(kExpectInteger), "PDF object is not an integer"},
        {PdfReadError::stream(""), "PDF stream error: "},
        {PdfReadError::parse("x"), "PDF parse error: x"},
        {PdfReadError::unsupported_filter("DCTDecode"), "unsupported PDF filter DCTDecode"},
        {PdfReadError::io(IoError::from_os_code(2)), "I/O error: No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf_read_error_to_string(c.error), c.text);
}

}  // namespace
}  // namespace qm::pdfread
