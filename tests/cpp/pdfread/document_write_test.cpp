#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../base/temp_directory.h"
#include "pdf_fixture.h"
#include "pdfread/document.h"

namespace qm::pdfread {
namespace {

using test::bytes_of;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kHeader17 = std::string("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");

TEST(PdfWriteToPath, WritesOneClassicSection) {
    qm::test::Directory dir;
    const std::string path = dir.file("out.pdf");

    PdfDocument empty = PdfDocument::empty("1.7");
    ASSERT_TRUE(empty.write_to_path(path).is_ok());
    EXPECT_EQ(read_text(path), kHeader17 + "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\nstartxref\n15\n%%EOF\n");

    PdfDocument one = PdfDocument::empty("1.7");
    one.set_object({1, 0}, PdfObject(std::int64_t{5}));
    ASSERT_TRUE(one.write_to_path(path).is_ok());
    const std::string expected = kHeader17 +
                                 "1 0 obj\n5\nendobj\nxref\n0 1\n0000000000 65535 f \n1 1\n0000000015 00000 n \n"
                                 "trailer\n<< /Size 2 >>\nstartxref\n32\n%%EOF\n";
    EXPECT_EQ(read_text(path), expected);
    auto back = PdfDocument::parse(bytes_of(expected));
    ASSERT_TRUE(back.is_ok());
    EXPECT_EQ(back.value().objects, one.objects);
    EXPECT_EQ(back.value().trailer, one.trailer);
    EXPECT_EQ(back.value().version, "1.7");
}

TEST(PdfWriteToPath, CutsTheTableIntoRunsAndCleansTheTrailer) {
    qm::test::Directory dir;
    const std::string path = dir.file("runs.pdf");
    PdfDocument document = PdfDocument::empty("1.4");
    for (const std::uint32_t number : {0u, 1u, 2u, 3u, 7u}) document.set_object({number, 0}, PdfObject(true));
    for (const char* key : {"Prev", "XRefStm", "Type", "W", "Index", "Length", "Filter", "DecodeParms", "F", "FFilter",
                            "FDecodeParms", "DL", "Root", "Size"}) {
        document.trailer.insert_or_assign(key, PdfObject(std::int64_t{1}));
    }
    ASSERT_TRUE(document.write_to_path(path).is_ok());
    const std::string text = read_text(path);
    EXPECT_NE(text.find("xref\n0 1\n0000000000 65535 f \n1 3\n"), std::string::npos);
    EXPECT_NE(text.find("7 1\n"), std::string::npos);
    EXPECT_NE(text.find("trailer\n<< /Root 1 /Size 8 >>\n"), std::string::npos);
    // Each offset points at its object's first digit.
    const std::size_t seven = text.find("7 0 obj");
    EXPECT_NE(text.find(std::string(10 - std::to_string(seven).size(), '0') + std::to_string(seven) + " 00000 n \n"),
              std::string::npos);
}

TEST(PdfWriteToPath, FailuresLeaveTheOldFile) {
    qm::test::Directory dir;
    const std::string path = dir.file("keep.pdf");
    { std::ofstream(path) << "old"; }

    PdfDocument generations = PdfDocument::empty("1.7");
    generations.set_object({4, 0}, PdfObject());
    generations.set_object({4, 1}, PdfObject());
    auto refused = generations.write_to_path(path);
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error().display(),
              "PDF parse error: multiple generations of object 4 cannot be written in one xref section");

    PdfDocument deep = PdfDocument::empty("1.7");
    PdfObject value(std::int64_t{1});
    for (int i = 0; i < 300; ++i) value = PdfObject(PdfArray{value});
    deep.set_object({1, 0}, value);
    EXPECT_EQ(deep.write_to_path(path).error().display(), "PDF parse error: PDF serialization nesting limit exceeded");

    EXPECT_EQ(PdfDocument::empty("1.7").write_to_path(dir.file("missing/out.pdf")).error().display(),
              "I/O error: \"" + dir.file("missing/out.pdf") + "\": No such file or directory (os error 2)");
    EXPECT_EQ(read_text(path), "old");
    EXPECT_EQ(dir.entries(), 1u);
}

TEST(PdfWriteToPath, XrefStreamFileIsWrittenBackWithAClassicTable) {
    test::PdfFixture pdf = test::one_page_fixture();
    const std::size_t xref = pdf.xref_stream(5, "/Root 1 0 R");
    pdf.startxref(xref);
    PdfDocument document = test::open_ok(pdf);
    qm::test::Directory dir;
    const std::string path = dir.file("classic.pdf");
    ASSERT_TRUE(document.write_to_path(path).is_ok());
    for (const char* key : {"Type", "W", "Index", "Filter", "DecodeParms", "Length", "Prev"}) {
        EXPECT_FALSE(document.trailer.contains(key)) << key;
    }
    const std::string text = read_text(path);
    auto back = PdfDocument::parse(bytes_of(text));
    ASSERT_TRUE(back.is_ok());
    EXPECT_EQ(back.value().objects, document.objects);
    EXPECT_EQ(back.value().trailer, document.trailer);
}

}  // namespace
}  // namespace qm::pdfread
