#include "pdfread/xref_streams.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf_fixture.h"

namespace qm::pdfread {
namespace {

using test::bytes_of;

struct XrefRead {
    XrefTable entries;
    std::string error;
};

XrefRead read_xref(const std::string& dict_entries, const std::string& rows) {
    const std::string text = "1 0 obj\n" + test::stream_body(dict_entries, rows) + "\nendobj\n";
    XrefRead read;
    auto dict = pdf_read_xref_stream(bytes_of(text), 0, read.entries);
    if (dict.is_err()) read.error = dict.error().display();
    return read;
}

TEST(PdfReadXrefStream, ReadsRowsByWidthsAndIndex) {
    const XrefRead two = read_xref("/Type /XRef /W [1 2 1] /Size 2", std::string("\x01\x00\x10\x00\x02\x00\x05\x03", 8));
    ASSERT_EQ(two.error, "");
    EXPECT_EQ(two.entries, (XrefTable{{0, XrefInUse{16, 0}}, {1, XrefCompressed{5, 3}}}));

    // Width 0 for the type reads as type 1, for the third field as 0.
    const XrefRead defaults = read_xref("/Type /XRef /W [0 3 0] /Size 2", std::string("\x00\x00\x07\x00\x01\x00", 6));
    EXPECT_EQ(defaults.entries, (XrefTable{{0, XrefInUse{7, 0}}, {1, XrefInUse{256, 0}}}));

    // A row of another type makes no entry but moves the cursor; Index pairs share one cursor.
    const XrefRead indexed = read_xref("/Type /XRef /W [1 1 0] /Size 99 /Index [5 2 10 1]",
                                       std::string("\x03\x01\x01\x02\x00\x03\x01\x04", 8));
    EXPECT_EQ(indexed.entries, (XrefTable{{6, XrefInUse{2, 0}}, {10, XrefFree{}}}));

    // An Index that is no array is ignored: the pairs are (0, Size).
    const XrefRead named = read_xref("/Type /XRef /W [1 1 0] /Size 1 /Index /X", std::string("\x01\x09", 2));
    EXPECT_EQ(named.entries, (XrefTable{{0, XrefInUse{9, 0}}}));
}

TEST(PdfReadXrefStream, RefusesMalformedStreams) {
    const struct {
        std::string dict;
        std::string rows;
        std::string error;
    } cases[] = {
        {"/Type /XRef /W [1 2 1] /Size 3", std::string(11, '\x01'), "PDF parse error: truncated xref stream"},
        {"/W [1 2 1] /Size 1", "", "PDF object is not a dictionary key"},
        {"/Type (XRef) /W [1 2 1] /Size 1", "", "PDF object is not a name"},
        {"/Type /ObjStm /W [1 2 1] /Size 1", "", "PDF parse error: cross-reference stream has the wrong Type"},
        {"/Type /XRef /Size 1", "", "PDF object is not a dictionary key"},
        {"/Type /XRef /W 3 /Size 1", "", "PDF object is not an array"},
        {"/Type /XRef /W [1 -2 1] /Size 1", "", "PDF parse error: invalid xref W entry"},
        {"/Type /XRef /W [1 2] /Size 1", "", "PDF parse error: xref W must contain three widths"},
        {"/Type /XRef /W [1 9 1] /Size 1", "", "PDF parse error: xref field width exceeds 64 bits"},
        {"/Type /XRef /W [1 2 1]", "", "PDF object is not a dictionary key"},
        {"/Type /XRef /W [1 2 1] /Size -1", "", "PDF parse error: invalid xref Size"},
        {"/Type /XRef /W [1 2 1] /Size 1 /Index [0 1.5]", "", "PDF parse error: invalid xref Index"},
        {"/Type /XRef /W [1 2 1] /Size 1 /Index [0 1 2]", "", "PDF parse error: xref Index has odd length"},
        {"/Type /XRef /W [0 0 0] /Size 1", "", "PDF parse error: zero-width xref entries"},
        {"/Type /XRef /W [1 2 1] /Size 1 /Index [4294967295 1]", "", "PDF parse error: xref Index range overflow"},
        {"/Type /XRef /W [1 5 1] /Size 1", std::string("\x01\x01\x00\x00\x00\x00\x00", 7),
         "PDF parse error: xref offset outside range"},
        {"/Type /XRef /W [1 1 3] /Size 1", std::string("\x01\x00\x01\x00\x00", 5),
         "PDF parse error: xref generation outside range"},
        {"/Type /XRef /W [1 5 1] /Size 1", std::string("\x02\x01\x00\x00\x00\x00\x00", 7),
         "PDF parse error: object stream number outside range"},
        {"/Type /XRef /W [1 1 5] /Size 1", std::string("\x02\x00\x01\x00\x00\x00\x00", 7),
         "PDF parse error: object stream index outside range"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_xref(c.dict, c.rows).error, c.error) << c.dict;
    XrefTable entries;
    EXPECT_EQ(pdf_read_xref_stream(bytes_of("1 0 obj << >> endobj"), 0, entries).error().display(),
              "PDF object is not a stream");
}

std::string parse_members(const std::string& dict_entries, const std::string& data, std::string* joined = nullptr) {
    const PdfStream stream{test::dict_of("<< " + dict_entries + " >>"), bytes_of(data)};
    auto members = pdf_parse_object_stream(stream);
    if (members.is_err()) return members.error().display();
    if (joined != nullptr) {
        for (const auto& [number, value] : members.value()) {
            *joined += std::to_string(number) + "=" + std::to_string(pdf_value_count(value)) + " ";
        }
    }
    return "ok";
}

TEST(PdfParseObjectStream, HeaderAndOffsets) {
    const struct {
        std::string dict;
        std::string data;
        std::string expected;
    } cases[] = {
        // The header "10 0 11 2" ends at byte 9 and one space follows.
        {"/N 2 /First 10", "10 0 11 2 1 [2 3]", "ok"},
        {"/N 2 /First 9", "10 0 11 2 1 [2 3]", "PDF parse error: object stream index overlaps object data"},
        {"/N 4 /First 5", "1 0 2 0 3 0 4 0", "PDF parse error: object stream N exceeds its header capacity"},
        {"/First 5", "1 0", "PDF object is not a dictionary key"},
        {"/N 1", "1 0", "PDF object is not a dictionary key"},
        {"/N -1 /First 0", "", "PDF parse error: invalid object stream N"},
        {"/N 1 /First 1.5", "", "PDF parse error: invalid object stream First"},
        {"/N 1 /First 20", "1 0 5", "PDF parse error: object stream First outside data"},
        {"/N 1 /First 4", "1 9 5", "PDF parse error: object stream offset outside data"},
        {"/N 1 /First 13", "4294967296 0 5", "PDF parse error: object stream number outside range"},
        {"/N 1 /First 4", "x 0 5", "PDF parse error: expected unsigned PDF integer"},
        {"/N 0 /First 0", "", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_members(c.dict, c.data), c.expected) << c.dict << " " << c.data;

    // A value that runs past the next pair's offset is parsed whole; a repeated offset is copied.
    std::string members;
    ASSERT_EQ(parse_members("/N 3 /First 12", "7 0 8 2 9 0 [1 2 3]", &members), "ok");
    EXPECT_EQ(members, "7=4 8=1 9=4 ");
}

TEST(NextObjectStream, SelectsStreamsOfTypeObjStmInTableOrder) {
    PdfObjectTable objects;
    objects[{1, 0}] = PdfObject(PdfDictionary{{"Type", make_name("Page")}});
    objects[{2, 0}] = PdfObject(PdfStream{{{"Type", make_name("ObjStm")}}, bytes_of("a")});
    objects[{3, 0}] = PdfObject(PdfStream{{{"Type", make_name("XObject")}}, {}});
    objects[{4, 0}] = PdfObject(PdfStream{{{"Type", PdfObject(PdfString{"ObjStm"})}}, {}});
    objects[{5, 0}] = PdfObject(PdfStream{{{"Type", make_name("ObjStm")}}, bytes_of("b")});
    ObjectStreamCursor cursor(objects);
    std::string found;
    while (const PdfStream* stream = next_object_stream(cursor)) found += test::text_of(stream->data);
    EXPECT_EQ(found, "ab");
    const PdfObjectTable none;
    ObjectStreamCursor empty_cursor(none);
    EXPECT_EQ(next_object_stream(empty_cursor), nullptr);
}

}  // namespace
}  // namespace qm::pdfread
