#include "pdfread/text_string.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf_fixture.h"

namespace qm::pdfread {
namespace {

using test::string_of;

TEST(PdfTextString, DecodesByMarkOrPdfDocEncoding) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"Plain", "Plain"},
        {std::string("\xFE\xFF\x00\x41\x00", 5), "A"},  // a trailing odd byte is dropped
        {std::string("\xFF\xFE\x41\x00", 4), "A"},
        {std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80"},
        {"\xEF\xBB\xBF\xC3\xA9", "\xC3\xA9"},
        {"\xEF\xBB", "\xC3\xAF\xC2\xBB"},  // too short for the UTF-8 mark: byte by byte
        {"\n", "\xEF\xBF\xBD"},
        {"\x80", "\xE2\x80\xA2"},
        {"\x18\x9F\xA0\xAD\xE9", "\xCB\x98\xEF\xBF\xBD\xE2\x82\xAC\xEF\xBF\xBD\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const auto text = pdf_decode_text_string(string_of(c.bytes));
        ASSERT_TRUE(text.is_ok()) << c.bytes;
        EXPECT_EQ(text.value(), c.text) << c.bytes;
    }
}

TEST(PdfTextString, Failures) {
    const struct {
        PdfObject object;
        std::string display;
    } cases[] = {
        {PdfObject(std::int64_t{7}), "PDF object is not a string"},
        {string_of(std::string("\xFE\xFF\xDC\x00", 4)), "PDF parse error: invalid UTF-16BE PDF string"},
        {string_of(std::string("\xFE\xFF\xD8\x3D", 4)), "PDF parse error: invalid UTF-16BE PDF string"},
        {string_of(std::string("\xFF\xFE\x3D\xD8\x41\x00", 6)), "PDF parse error: invalid UTF-16LE PDF string"},
        {string_of("\xEF\xBB\xBF\xC3"), "PDF parse error: invalid UTF-8 PDF string"},
    };
    for (const auto& c : cases) {
        const auto text = pdf_decode_text_string(c.object);
        ASSERT_TRUE(text.is_err());
        EXPECT_EQ(text.error().display(), c.display);
    }
}

}  // namespace
}  // namespace qm::pdfread
