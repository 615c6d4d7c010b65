// Small files that would cost hours or gigabytes without the budgets of one opening.
#include <gtest/gtest.h>

#include <string>

#include "codec/deflate.h"
#include "pdf_fixture.h"
#include "pdfread/document.h"
#include "pdfread/page_tree.h"

namespace qm::pdfread {
namespace {

using test::open_error;
using test::PdfFixture;

std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return text;
}

TEST(PdfHostileInput, DeepNestingIsAnError) {
    PdfFixture pdf;
    pdf.object(1, std::string(10000, '['));
    pdf.startxref(pdf.classic_xref("/Root 1 0 R"));
    EXPECT_EQ(open_error(pdf.text()),
              "PDF parse error: cannot read xref object 1 0 at byte 9: PDF parse error: PDF object nesting limit exceeded");
}

TEST(PdfHostileInput, ObjectStreamOfManyValuesHitsTheValueBudget) {
    PdfReadLimits limits;
    limits.max_values = 200000;
    const std::string zeros = "[" + repeated("0 ", 600000) + "]";
    const auto packed = codec::zlib_compress_parallel(test::bytes_of("1 0 " + zeros), 64);
    PdfFixture pdf;
    pdf.object(1, "<< /Type /Catalog >>");
    pdf.object(2, "<< /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
                      " >>\nstream\n" + test::text_of(packed) + "\nendstream");
    EXPECT_EQ(open_error(pdf.text(), limits), "PDF parse error: PDF object count exceeds safety limit");
}

TEST(PdfHostileInput, XrefStreamOfTooManyRowsFallsBackToTheScan) {
    PdfReadLimits limits;
    limits.max_xref_entries = 1000;
    const auto rows = codec::zlib_compress_parallel(std::vector<std::uint8_t>(100000, 0), 64);
    PdfFixture pdf = test::one_page_fixture();
    const std::size_t at = pdf.size();
    pdf.object(9, "<< /Type /XRef /W [1 0 0] /Size 100000 /Root 1 0 R /Filter /FlateDecode /Length " +
                      std::to_string(rows.size()) + " >>\nstream\n" + test::text_of(rows) + "\nendstream");
    pdf.startxref(at);
    const PdfDocument document = test::open_ok(pdf, limits);
    EXPECT_EQ(pdf_collect_pages(document).size(), 1u);
}

TEST(PdfHostileInput, RepeatedUnterminatedObjectsStayLinear) {
    // Each candidate of the first kind reads to the end of the data; the scan work budget stops
    // the search long before that adds up to the square of the size.
    PdfReadLimits limits;
    limits.scan_work_factor = 2;
    limits.scan_work_base = 1 << 16;
    for (const char* piece : {"1 0 obj (", "1 0 obj<<>>stream\n", "1 0 obj [0 0 0 ", "1 0 obj <41 "}) {
        const std::string text = "%PDF-1.7\n" + repeated(piece, 1u << 18);
        EXPECT_EQ(open_error(text, limits), "PDF parse error: PDF contains no indirect objects") << piece;
    }
}

TEST(PdfHostileInput, DecodeBudgetCoversTheWholeOpening) {
    PdfReadLimits limits;
    limits.max_decoded_per_scope = 2u << 20;
    // Each of 16 object streams inflates to 256 KiB: fine one by one, too much together.
    const std::string filler = "1 0 (" + std::string((1 << 18) - 8, 'x') + ")";
    const auto packed = codec::zlib_compress_parallel(test::bytes_of(filler), 64);
    PdfFixture pdf;
    for (std::uint32_t n = 1; n <= 16; ++n) {
        pdf.object(n + 1, "<< /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
                              " >>\nstream\n" + test::text_of(packed) + "\nendstream");
    }
    EXPECT_EQ(open_error(pdf.text(), limits), "PDF stream error: decoded data exceeds document safety limit");
    EXPECT_EQ(open_error(pdf.text()), "opened");
}

TEST(PdfHostileInput, InputAboveTheOffsetRangeIsRefused) {
    PdfReadLimits limits;
    limits.max_input_bytes = 16;
    EXPECT_EQ(open_error("%PDF-1.7\n1 0 obj 1 endobj", limits), "PDF parse error: PDF data exceeds 16 bytes");
}

}  // namespace
}  // namespace qm::pdfread
