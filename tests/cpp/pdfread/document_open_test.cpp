#include "pdfread/document.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/deflate.h"
#include "pdf_fixture.h"
#include "pdfread/filters.h"
#include "pdfread/page_tree.h"

namespace qm::pdfread {
namespace {

using test::integer;
using test::bytes_of;
using test::one_page_fixture;
using test::open_error;
using test::open_ok;
using test::PdfFixture;
using test::stream_body;

TEST(PdfOpen, HeaderAndEmptyFiles) {
    const struct {
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"%PDF-1.4\n%%EOF\n", "PDF parse error: PDF contains no indirect objects"},
        {"hello", "PDF parse error: missing PDF header"},
        {"%PDF", "PDF parse error: missing PDF header"},
        {"%PDF-\n1 0 obj 1 endobj", "PDF parse error: empty PDF version"},
        {"%PDF-1.\xFF\n1 0 obj 1 endobj", "PDF parse error: invalid PDF version"},
        {"%PDF-1.7\n20 MB of nothing 1 0 obj (\n", "PDF parse error: PDF contains no indirect objects"},
    };
    for (const auto& c : cases) EXPECT_EQ(open_error(c.bytes), c.expected) << c.bytes;

    const PdfDocument versioned = open_ok(PdfFixture("junk%PDF-1.7%ABC\n").object(1, "<< >>"));
    EXPECT_EQ(versioned.version, "1.7%ABC");
}

TEST(PdfOpen, ClassicTableLoadsObjectsAndTrailer) {
    PdfFixture pdf = one_page_fixture("BT ET");
    pdf.startxref(pdf.classic_xref("/Size 5 /Root 1 0 R"));
    const PdfDocument document = open_ok(pdf);
    EXPECT_EQ(document.version, "1.7");
    EXPECT_EQ(document.objects.size(), 4u);
    EXPECT_EQ(document.max_object_number, 4u);
    EXPECT_EQ(document.trailer.at("Root"), PdfObject(PdfObjectId{1, 0}));
    EXPECT_EQ(test::text_of(document.objects.at({4, 0}).as_stream()->data), "BT ET");
}

TEST(PdfOpen, RepairsWhatTheCrossReferenceGetsWrong) {
    // 100 junk bytes before the header shift every object away from its offset.
    PdfFixture shifted(std::string(100, 'j') + "%PDF-1.7\n");
    shifted.object(1, "<< /Type /Catalog >>").object(2, "(two)");
    const std::size_t xref = shifted.classic_xref("/Root 1 0 R", -100);
    shifted.startxref(xref);
    const PdfDocument repaired = open_ok(shifted);
    EXPECT_EQ(repaired.objects.at({2, 0}), PdfObject(PdfString{"two"}));
    EXPECT_EQ(repaired.trailer.at("Root"), PdfObject(PdfObjectId{1, 0}));

    // An entry that points at nothing, whose object is nowhere in the file.
    PdfFixture missing = one_page_fixture();
    const std::size_t xref_at = missing.classic_xref("/Root 1 0 R");
    missing.startxref(xref_at);
    std::string broken = missing.text();
    broken.replace(broken.find("4 0 obj"), 7, "4 0 jbo");
    EXPECT_EQ(open_error(broken), "PDF parse error: cannot read xref object 4 0 at byte " +
                                      std::to_string(missing.offset_of(4)) +
                                      ": PDF parse error: expected obj at byte " + std::to_string(missing.offset_of(4)));
}

TEST(PdfOpen, OffsetsCountedFromAHeaderAfterLeadingBytesAreRead) {
    // A writer's banner printed ahead of the file, whose offsets count from its header.
    const std::string banner = "Writer 1.0 (banner)\nCopyright line\n";
    const long shift = -static_cast<long>(banner.size());
    PdfFixture pdf(banner + "%PDF-1.7\n");
    // The stream's data runs straight into endstream; only its Length tells where it ends.
    const std::string data = "xy endstream\nendobj\n4 0 obj (in the data)";
    pdf.object(1, "<< /Type /Catalog >>")
        .object(5, "<< /Length 6 0 R >>\nstream\n" + data + "endstream")
        .object(6, std::to_string(data.size()))
        .raw("% 9 0 obj (not in the table) endobj\n");
    const std::size_t xref = pdf.classic_xref("/Root 1 0 R", shift);
    pdf.startxref(xref - banner.size());
    for (const bool in_place : {false, true}) {
        const std::vector<std::uint8_t> bytes = pdf.bytes();
        auto opened = in_place ? PdfDocument::parse_in_place(bytes) : PdfDocument::parse(bytes);
        ASSERT_TRUE(opened.is_ok()) << opened.error().display();
        const PdfDocument& document = opened.value();
        EXPECT_EQ(document.version, "1.7");
        EXPECT_EQ(document.trailer.at("Root"), PdfObject(PdfObjectId{1, 0}));
        EXPECT_EQ(test::text_of(document.objects.at({5, 0}).as_stream()->encoded()), data);
        // Read through the table: neither the object in the data nor the one in a comment.
        EXPECT_FALSE(document.objects.contains({4, 0}));
        EXPECT_FALSE(document.objects.contains({9, 0}));
        EXPECT_EQ(document.objects.size(), 3u);
    }
}

TEST(PdfOpen, StartxrefDecidesWhichChainIsRead) {
    for (const char* tail : {"startxref\n-1\n%%EOF\n", "startxref\n4294967296\n%%EOF\n", "%%EOF\n",
                             "startxref\n999999\n%%EOF\n"}) {
        PdfFixture pdf = one_page_fixture();
        pdf.classic_xref("/Root 1 0 R /Marker (chain)");
        pdf.raw(tail);
        const PdfDocument document = open_ok(pdf);
        EXPECT_EQ(document.objects.size(), 4u) << tail;
        // The scan's trailer search still finds the trailer.
        EXPECT_EQ(document.trailer.at("Marker"), PdfObject(PdfString{"chain"})) << tail;
    }
    // Of two startxref keywords the last counts.
    PdfFixture two = one_page_fixture();
    const std::size_t first = two.classic_xref("/Root 1 0 R /Which (first)");
    two.startxref(first);
    const std::size_t second = two.classic_xref("/Root 1 0 R /Which (second)");
    two.startxref(second);
    EXPECT_EQ(open_ok(two).trailer.at("Which"), PdfObject(PdfString{"second"}));
}

TEST(PdfOpen, IncrementalUpdatesNewestFirst) {
    PdfFixture pdf;
    pdf.object(1, "<< /Type /Catalog /V 1 >>").object(5, "(five)");
    const std::size_t base = pdf.classic_xref("/Root 1 0 R /Size 6 /Old (kept)");
    pdf.startxref(base);
    // The update replaces object 1, frees 5 and names its predecessor.
    const std::size_t update_start = pdf.size();
    pdf.object(1, "<< /Type /Catalog /V 2 >>");
    std::string update = "xref\n0 2\n0000000000 65535 f \n" +
                         std::string(10 - std::to_string(update_start).size(), '0') + std::to_string(update_start) +
                         " 00000 n \n5 1\n0000000000 00001 f \ntrailer\n<< /Root 1 0 R /Size 6 /Prev " +
                         std::to_string(base) + " >>\n";
    const std::size_t update_xref = pdf.size();
    pdf.raw(update).startxref(update_xref);
    const PdfDocument document = open_ok(pdf);
    EXPECT_EQ(document.objects.at({1, 0}).as_dictionary()->at("V"), integer(2));
    EXPECT_FALSE(document.objects.contains({5, 0}));
    EXPECT_EQ(document.trailer.at("Old"), PdfObject(PdfString{"kept"}));
    EXPECT_EQ(document.trailer.at("Prev"), integer(static_cast<std::int64_t>(base)));
}

TEST(PdfOpen, PrevLoopsEndWithoutError) {
    PdfFixture pdf = one_page_fixture();
    const std::size_t a = pdf.size();
    const std::size_t b_guess = a + std::string("xref\n0 0\ntrailer\n<< /Root 1 0 R /Prev 0000000000 >>\n").size();
    pdf.raw("xref\n0 0\ntrailer\n<< /Root 1 0 R /Prev " + std::string(10 - std::to_string(b_guess).size(), '0') +
            std::to_string(b_guess) + " >>\n");
    ASSERT_EQ(pdf.size(), b_guess);
    pdf.raw("xref\n0 0\ntrailer\n<< /Prev " + std::to_string(a) + " >>\n").startxref(a);
    XrefTable xref;
    PdfDictionary trailer;
    std::set<std::uint32_t> visited;
    EXPECT_TRUE(pdf_read_xref_chain(pdf.bytes(), static_cast<std::uint32_t>(a), xref, trailer, visited).is_ok());
    EXPECT_EQ(visited.size(), 2u);
    EXPECT_EQ(open_ok(pdf).objects.size(), 4u);
}

TEST(PdfOpen, BrokenOlderSectionFallsBackToTheScanKeepingNewerKeys) {
    PdfFixture pdf = one_page_fixture();
    const std::size_t newest = pdf.classic_xref("/Root 1 0 R /Prev 3 /Newest (yes)");
    pdf.startxref(newest);
    const PdfDocument document = open_ok(pdf);
    EXPECT_EQ(document.trailer.at("Newest"), PdfObject(PdfString{"yes"}));
    EXPECT_EQ(document.objects.size(), 4u);
}

TEST(PdfOpen, IndirectLengthsAreResolved) {
    PdfFixture pdf;
    const std::string data = "abc endstream\nendobj junk that the length covers";
    pdf.object(1, "<< /Length 7 0 R >>\nstream\n" + data + "\nendstream")
        .object(7, std::to_string(data.size()))
        .object(2, "<< /Length 8 0 R >>\nstream\nxy\nendstream")
        .object(8, "9 0 R")
        .object(9, "2");
    pdf.startxref(pdf.classic_xref("/Root 1 0 R"));
    const PdfDocument document = open_ok(pdf);
    EXPECT_EQ(test::text_of(document.objects.at({1, 0}).as_stream()->data), data);
    EXPECT_EQ(test::text_of(document.objects.at({2, 0}).as_stream()->data), "xy");
}

TEST(PdfOpen, TheScanReadsStreamsWithALengthReferenceByTheirLength) {
    const struct {
        const char* name;
        std::string body;
        std::vector<std::pair<PdfObjectId, std::string>> expected;  // stream data, or a string's bytes
        std::vector<PdfObjectId> absent;
    } cases[] = {
        // Data that runs straight into endstream no longer takes in the objects after it.
        {"data up to endstream",
         "1 0 obj << /Length 2 0 R >> stream\nDATAendstream\nendobj\n2 0 obj 4 endobj\n"
         "3 0 obj << /Length 9 0 R >> stream\nMOREendstream\nendobj\n9 0 obj 2 0 R endobj\n"
         "5 0 obj (after) endobj\n"
         "6 0 obj << /Length 5 >> stream\nlast\nendstream endobj\n",
         {{{1, 0}, "DATA"}, {{3, 0}, "MORE"}, {{5, 0}, "after"}, {{6, 0}, "last\n"}},
         {}},
        // What looks like an object inside data that the length covers is no object.
        {"object inside the data",
         "1 0 obj << /Length 2 0 R >> stream\n4 0 obj (inside) endobj y\nendstream\nendobj\n2 0 obj 25 endobj\n",
         {{{1, 0}, "4 0 obj (inside) endobj y"}},
         {{4, 0}}},
        // A length that cannot be resolved leaves the stream as it was found, up to endstream.
        {"missing length",
         "1 0 obj << /Length 8 0 R >> stream\nabc\nendstream\nendobj\n5 0 obj (after) endobj\n",
         {{{1, 0}, "abc"}, {{5, 0}, "after"}},
         {}},
        // A later definition of the id wins over the stream.
        {"redefined",
         "1 0 obj << /Length 2 0 R >> stream\nabcendstream\nendobj\n2 0 obj 3 endobj\n1 0 obj (later) endobj\n",
         {{{1, 0}, "later"}},
         {}},
    };
    for (const auto& c : cases) {
        for (const bool in_place : {false, true}) {
            const std::vector<std::uint8_t> bytes = bytes_of("%PDF-1.7\n" + c.body);
            auto opened = in_place ? PdfDocument::parse_in_place(bytes) : PdfDocument::parse(bytes);
            ASSERT_TRUE(opened.is_ok()) << c.name;
            const PdfObjectTable& objects = opened.value().objects;
            for (const auto& [id, text] : c.expected) {
                ASSERT_TRUE(objects.contains(id)) << c.name << " " << id.number;
                const PdfObject& object = objects.at(id);
                if (const PdfStream* stream = object.as_stream()) {
                    EXPECT_EQ(test::text_of(stream->encoded()), text) << c.name;
                    EXPECT_EQ(stream->data.empty(), in_place) << c.name;
                } else {
                    EXPECT_EQ(object, PdfObject(PdfString{text})) << c.name;
                }
            }
            for (const PdfObjectId& id : c.absent) EXPECT_FALSE(objects.contains(id)) << c.name << " " << id.number;
        }
    }
}

// Opened in place, every stream views its data in the file's bytes, by each road to the objects:
// a table, indirect lengths read again, object streams behind a cross-reference stream, the scan.
TEST(PdfOpen, InPlaceStreamsViewTheBytesOfTheFile) {
    PdfFixture table = one_page_fixture("BT ET");
    table.startxref(table.classic_xref("/Size 5 /Root 1 0 R"));
    PdfFixture lengths;
    const std::string covered = "abc endstream\nendobj junk that the length covers";
    lengths.object(1, "<< /Length 7 0 R >>\nstream\n" + covered + "\nendstream").object(7, std::to_string(covered.size()));
    lengths.startxref(lengths.classic_xref("/Root 1 0 R"));
    PdfFixture packed;
    packed.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(10, test::object_stream_body({{2, "<< /Type /Pages /Kids [] /Count 0 >>"}}))
        .compressed(2, 10, 0);
    packed.startxref(packed.xref_stream(11, "/Root 1 0 R"));
    const PdfFixture scanned = one_page_fixture("0 0 m 1 1 l S");
    const struct {
        const char* name;
        const PdfFixture& pdf;
    } cases[] = {{"table", table}, {"indirect lengths", lengths}, {"object streams", packed}, {"scan", scanned}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = c.pdf.bytes();
        const auto copied = PdfDocument::parse(bytes);
        const auto in_place = PdfDocument::parse_in_place(bytes);
        ASSERT_TRUE(copied.is_ok() && in_place.is_ok()) << c.name;
        ASSERT_EQ(in_place.value().objects.size(), copied.value().objects.size()) << c.name;
        int streams = 0;
        for (const auto& [id, object] : copied.value().objects) {
            const PdfStream* held = object.as_stream();
            if (held == nullptr) continue;
            ++streams;
            const PdfStream* viewed = in_place.value().objects.at(id).as_stream();
            ASSERT_NE(viewed, nullptr) << c.name;
            EXPECT_TRUE(viewed->data.empty()) << c.name;
            EXPECT_EQ(test::text_of(viewed->encoded()), test::text_of(held->data)) << c.name;
            if (!held->data.empty()) {
                EXPECT_GE(viewed->data_in_file.data(), bytes.data()) << c.name;
                EXPECT_LE(viewed->data_in_file.data() + viewed->data_in_file.size(), bytes.data() + bytes.size());
            }
            const auto decoded = pdf_decode_stream(*viewed);
            ASSERT_TRUE(decoded.is_ok()) << c.name;
            EXPECT_EQ(decoded.value(), pdf_decode_stream(*held).value()) << c.name;
        }
        EXPECT_GT(streams, 0) << c.name;
    }
}

TEST(PdfOpen, XrefStreamsAndObjectStreams) {
    PdfFixture pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(10, test::object_stream_body({{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                              {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}}))
        .compressed(2, 10, 0)
        .compressed(3, 10, 1);
    const std::size_t xref = pdf.xref_stream(11, "/Root 1 0 R /Info 1 0 R");
    pdf.startxref(xref);
    const PdfDocument document = open_ok(pdf);
    EXPECT_TRUE(document.objects.at({3, 0}).as_dictionary()->contains("MediaBox"));
    EXPECT_EQ(document.trailer.at("Info"), PdfObject(PdfObjectId{1, 0}));
    for (const char* key : {"Type", "W", "Index", "Length"}) EXPECT_FALSE(document.trailer.contains(key)) << key;
    EXPECT_TRUE(document.trailer.contains("Size"));
    EXPECT_EQ(pdf_collect_pages(document).size(), 1u);
}

// An encrypted file's object streams hold encrypted bytes: nothing decrypts them, so they are
// not read (their data would not inflate), and the file opens with what lies outside them.
TEST(PdfOpen, ObjectStreamsOfEncryptedFilesAreLeftUnread) {
    const std::string garbled = "<< /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode /Length 8 >>\nstream\n\x93\x11GARBLE\nendstream";
    PdfFixture directed;
    directed.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(5, "<< /Filter /Standard /V 5 /R 6 >>");
    directed.object(10, garbled).compressed(2, 10, 0);
    directed.startxref(directed.xref_stream(11, "/Root 1 0 R /Encrypt 5 0 R"));
    PdfFixture scanned;
    scanned.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(5, "<< /Filter /Standard /V 5 /R 6 >>");
    scanned.object(10, garbled).raw("trailer\n<< /Root 1 0 R /Encrypt 5 0 R >>\n");
    for (PdfFixture* pdf : {&directed, &scanned}) {
        const PdfDocument document = open_ok(*pdf);
        EXPECT_TRUE(pdf_is_encrypted(document));
        EXPECT_TRUE(document.objects.contains({10, 0}));
        EXPECT_FALSE(document.objects.contains({2, 0}));
    }
}

TEST(PdfOpen, HybridFileTakesTheStreamsEntry) {
    PdfFixture pdf;
    pdf.object(1, "<< /Type /Catalog >>").object(6, "(plain)");
    pdf.object(20, test::object_stream_body({{6, "(packed)"}})).compressed(6, 20, 0);
    // The stream names 6 as compressed; the classic table names it in use.
    const std::size_t stream_at = pdf.xref_stream(21, "");
    const std::size_t table_at = pdf.classic_xref("/Root 1 0 R /XRefStm " + std::to_string(stream_at));
    pdf.startxref(table_at);
    const PdfDocument document = open_ok(pdf);
    EXPECT_EQ(document.objects.at({6, 0}), PdfObject(PdfString{"packed"}));
}

TEST(PdfOpen, ScanRoadKeepsPlainObjectsOverPackedOnes) {
    PdfFixture pdf;
    pdf.object(1, "<< /Type /Catalog >>").object(6, "(plain)").object(20, test::object_stream_body({{6, "(packed)"}, {7, "(seven)"}}));
    const PdfDocument document = open_ok(pdf);
    EXPECT_EQ(document.objects.at({6, 0}), PdfObject(PdfString{"plain"}));
    EXPECT_EQ(document.objects.at({7, 0}), PdfObject(PdfString{"seven"}));
    EXPECT_TRUE(document.trailer.empty());

    // The later of two definitions wins on this road.
    PdfFixture twice;
    twice.object(4, "(first)").object(4, "(second)");
    EXPECT_EQ(open_ok(twice).objects.at({4, 0}), PdfObject(PdfString{"second"}));

    PdfFixture unsupported;
    unsupported.object(1, "(ok)").object(20, "<< /Type /ObjStm /N 1 /First 4 /Filter /JBIG2Decode /Length 1 >>\nstream\nx\nendstream");
    EXPECT_EQ(open_error(unsupported.text()), "unsupported PDF filter JBIG2Decode");
}

TEST(PdfOpen, ObjectStreamMismatchFailsTheDirectedRoad) {
    PdfFixture pdf;
    pdf.object(1, "<< /Type /Catalog >>").object(30, test::object_stream_body({{13, "(thirteen)"}})).compressed(12, 30, 0);
    pdf.startxref(pdf.xref_stream(31, "/Root 1 0 R"));
    EXPECT_EQ(open_error(pdf.text()),
              "PDF parse error: xref maps object 12 to object stream 30 index 0, whose header names object 13");

    PdfFixture missing;
    missing.object(1, "<< >>").compressed(12, 30, 0);
    missing.startxref(missing.xref_stream(31, "/Root 1 0 R"));
    EXPECT_EQ(open_error(missing.text()), "PDF parse error: xref references missing object stream 30");

    PdfFixture index;
    index.object(1, "<< >>").object(30, test::object_stream_body({{12, "1"}})).compressed(12, 30, 4);
    index.startxref(index.xref_stream(31, "/Root 1 0 R"));
    EXPECT_EQ(open_error(index.text()), "PDF parse error: object 12 has out-of-range index 4 in object stream 30");
}

TEST(PdfOpen, EachOffsetIsParsedOnce) {
    // 26,000 entries naming the offset of one object of 2 MiB: each must not parse the object
    // again, which would lex 54 GB.
    PdfFixture pdf;
    pdf.object(1, "<< /Type /Catalog /Big [" + std::string(1 << 21, ' ') + "] >>");
    for (std::uint32_t n = 2; n < 100; ++n) pdf.object(n, "null");
    std::string xref = "xref\n0 26000\n0000000000 65535 f \n0000000009 00000 n \n";
    for (std::uint32_t n = 2; n < 26000; ++n) xref += n < 100 ? "0000000009 00000 f \n" : "0000000009 00000 n \n";
    const std::size_t at = pdf.size();
    pdf.raw(xref + "trailer\n<< /Root 1 0 R >>\n").startxref(at);
    // Entries 100 and up name object 1's offset and exist nowhere else: the file cannot open,
    // and finds that out without parsing the large object 25,900 times.
    EXPECT_EQ(open_error(pdf.text()),
              "PDF parse error: xref expected object 100 0 at byte 9, found 1 0");
}

}  // namespace
}  // namespace qm::pdfread
