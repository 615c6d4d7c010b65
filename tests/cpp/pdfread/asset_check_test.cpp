#include "pdfread/asset_check.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf_fixture.h"

namespace qm::pdfread {
namespace {

TEST(PdfAssetProblem, OpensChecksEncryptionThenPages) {
    test::PdfFixture usable = test::one_page_fixture();
    usable.startxref(usable.classic_xref("/Root 1 0 R"));
    EXPECT_EQ(pdf_asset_problem(usable.bytes()), std::nullopt);

    test::PdfFixture encrypted = test::one_page_fixture();
    encrypted.startxref(encrypted.classic_xref("/Root 1 0 R /Encrypt << /Filter /Standard >>"));
    test::PdfFixture pageless;
    pageless.object(1, "<< /Type /Catalog >>");
    pageless.startxref(pageless.classic_xref("/Root 1 0 R"));
    const struct {
        std::vector<std::uint8_t> bytes;
        PdfAssetRefusal refusal;
    } cases[] = {
        {test::bytes_of("<html>"), {PdfAssetProblem::Unreadable, "PDF parse error: missing PDF header"}},
        {test::bytes_of("%PDF-1.4\n%%EOF\n"), {PdfAssetProblem::Unreadable, "PDF parse error: PDF contains no indirect objects"}},
        {encrypted.bytes(), {PdfAssetProblem::Encrypted, ""}},
        {pageless.bytes(), {PdfAssetProblem::NoPages, ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf_asset_problem(c.bytes), c.refusal);
}

}  // namespace
}  // namespace qm::pdfread
