#include "pdf/conformance_profile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pdf/document_options.h"
#include "pdf_test_support.h"

namespace qm::pdf {
namespace {

constexpr const char* kAllNames =
    "none, pdfa1a, pdfa1b, pdfa2a, pdfa2b, pdfa2u, pdfa3a, pdfa3b, pdfa3u, pdfa4, pdfa4e, pdfa4f, pdfx4, pdfua1, "
    "pdfua2, pdfvt1, wtpdf1r, wtpdf1a, tagged";

TEST(PdfProfile, CatalogRows) {
    struct Row {
        const char* name;
        std::vector<std::string_view> aliases;
        bool tagged, intent, fonts, boxes;
        PdfVersion version;
        bool forced;
    };
    using V = PdfVersion;
    const Row rows[] = {
        {"none", {"none"}, false, false, false, false, V::V1_7, false},
        {"pdfa1a", {"pdfa1a", "pdfa-1a", "pdfa_1a", "pdf/a-1a", "pdf/a1a"}, true, true, true, false, V::V1_7, false},
        {"pdfa1b", {"pdfa1b", "pdfa-1b", "pdfa_1b", "pdf/a-1b", "pdf/a1b"}, false, true, true, false, V::V1_7, false},
        {"pdfa2a", {"pdfa2a", "pdfa-2a", "pdfa_2a", "pdf/a-2a", "pdf/a2a"}, true, true, true, false, V::V1_7, false},
        {"pdfa2b", {"pdfa2b", "pdfa-2b", "pdfa_2b", "pdf/a-2b", "pdf/a2b", "a", "pdfa", "pdf/a"}, false, true, true, false,
         V::V1_7, false},
        {"pdfa2u", {"pdfa2u", "pdfa-2u", "pdfa_2u", "pdf/a-2u", "pdf/a2u"}, false, true, true, false, V::V1_7, false},
        {"pdfa3a", {"pdfa3a", "pdfa-3a", "pdfa_3a", "pdf/a-3a", "pdf/a3a"}, true, true, true, false, V::V1_7, false},
        {"pdfa3b", {"pdfa3b", "pdfa-3b", "pdfa_3b", "pdf/a-3b", "pdf/a3b"}, false, true, true, false, V::V1_7, false},
        {"pdfa3u", {"pdfa3u", "pdfa-3u", "pdfa_3u", "pdf/a-3u", "pdf/a3u"}, false, true, true, false, V::V1_7, false},
        {"pdfa4", {"pdfa4", "pdfa-4", "pdfa_4", "pdf/a-4", "pdf/a4"}, false, true, true, false, V::V2_0, true},
        {"pdfa4e", {"pdfa4e", "pdfa-4e", "pdfa_4e", "pdf/a-4e", "pdf/a4e"}, false, true, true, false, V::V2_0, true},
        {"pdfa4f", {"pdfa4f", "pdfa-4f", "pdfa_4f", "pdf/a-4f", "pdf/a4f"}, false, true, true, false, V::V2_0, true},
        {"pdfx4", {"pdfx4", "pdfx-4", "pdfx_4", "pdf/x-4", "pdf/x4"}, false, true, true, true, V::V1_6, true},
        {"pdfua1", {"pdfua1", "pdfua-1", "pdf/ua-1", "ua", "pdfua", "pdf/ua"}, true, false, true, false, V::V1_7, false},
        {"pdfua2", {"pdfua2", "pdfua-2", "pdf/ua-2"}, true, false, true, false, V::V2_0, true},
        {"pdfvt1", {"pdfvt1", "pdfvt-1", "pdf/vt-1", "vt", "pdfvt", "pdf/vt"}, false, true, true, true, V::V1_6, true},
        {"wtpdf1r", {"wtpdf1r", "wtpdf-1r", "wtpdf_1r", "wt1r", "wt-1r"}, true, false, true, false, V::V2_0, true},
        {"wtpdf1a", {"wtpdf1a", "wtpdf-1a", "wtpdf_1a", "wt1a", "wt-1a"}, true, false, true, false, V::V2_0, true},
        {"tagged", {"tagged"}, true, false, false, false, V::V1_7, false},
    };
    ASSERT_EQ(std::size(rows), kPdfProfileCount);
    for (std::size_t i = 0; i < kPdfProfileCount; ++i) {
        const Row& row = rows[i];
        const PdfProfile profile = all_pdf_profiles()[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<std::size_t>(profile), i);
        EXPECT_EQ(pdf_profile_name(profile), row.name);
        const auto aliases = pdf_profile_aliases(profile);
        EXPECT_EQ(std::vector<std::string_view>(aliases.begin(), aliases.end()), row.aliases);
        EXPECT_EQ(emits_tagged_structure(profile), row.tagged);
        EXPECT_EQ(fixed_bindings_supported(profile), !row.tagged);
        EXPECT_EQ(requires_output_intent(profile), row.intent);
        EXPECT_EQ(requires_embedded_fonts(profile), row.fonts);
        EXPECT_EQ(uses_pdfx_page_boxes(profile), row.boxes);
        EXPECT_EQ(requires_document_title(profile), row.boxes);
        EXPECT_EQ(requires_document_timestamp(profile), row.boxes);
        EXPECT_EQ(uses_identity_hash(profile), row.boxes);
        EXPECT_EQ(default_pdf_version(profile), row.version);
        EXPECT_EQ(forces_pdf_version(profile), row.forced);
        EXPECT_EQ(writes_cid_set(profile), i == 1 || i == 2);
        // Every alias parses back to its own profile, whatever the ASCII case.
        for (std::string_view alias : row.aliases) {
            std::string upper(alias);
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            auto parsed = parse_pdf_profile(upper);
            ASSERT_TRUE(parsed.is_ok()) << upper;
            EXPECT_EQ(*parsed, profile) << upper;
        }
    }
    EXPECT_EQ(pdf_profile_from_index(18), PdfProfile::Tagged);
    EXPECT_EQ(pdf_profile_from_index(19), std::nullopt);
}

TEST(PdfProfile, ParseTrimsAndRejects) {
    const struct {
        std::string text;
        PdfProfile expected;
    } accepted[] = {
        {"", PdfProfile::None},
        {"   ", PdfProfile::None},
        {"none", PdfProfile::None},
        {" PDF/A-4F ", PdfProfile::PdfA4f},
        {"PDF/UA", PdfProfile::PdfUa1},
        {"A", PdfProfile::PdfA2b},
        {"pdfa", PdfProfile::PdfA2b},
        {"VT", PdfProfile::PdfVt1},
        {"\xE3\x80\x80pdfx4\t", PdfProfile::PdfX4},  // ideographic space counts as white space
    };
    for (const auto& c : accepted) {
        auto parsed = parse_pdf_profile(c.text);
        ASSERT_TRUE(parsed.is_ok()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
    const char* rejected[] = {"pdfua_1", "pdfvt_1", "pdfx", "pdfa1", "wtpdf1",
                              ("PDF\xEF\xBC\xA1" "2b"),  // full-width capital A is not lowered
                              "pdfa2\xC3\x9F"};
    for (const char* text : rejected) {
        auto parsed = parse_pdf_profile(text);
        ASSERT_TRUE(parsed.is_err()) << text;
        EXPECT_EQ(parsed.error().text, text);
    }
    auto parsed = parse_pdf_profile("  Foo ");
    ASSERT_TRUE(parsed.is_err());
    EXPECT_EQ(parsed.error().message(), std::string("Invalid pdf_profile: \"  Foo \". Expected one of: ") + kAllNames);
    EXPECT_EQ(parse_pdf_profile("a\"b\n").error().message(),
              std::string("Invalid pdf_profile: \"a\\\"b\\n\". Expected one of: ") + kAllNames);
    // A combining mark is escaped in first place only.
    EXPECT_EQ(parse_pdf_profile("\xCC\x81" "a\xCC\x81").error().message(),
              std::string("Invalid pdf_profile: \"\\u{301}a\xCC\x81\". Expected one of: ") + kAllNames);
}

using test::icc_profile;

PdfDocumentOptions pdfx4_options() {
    PdfDocumentOptions options;
    options.pdf_profile = PdfProfile::PdfX4;
    options.output_intent = OutputIntent{icc_profile("RGB "), "FOGRA39", std::nullopt, 3};
    options.document_title = "Report";
    options.document_timestamp = parse_document_timestamp("2024-02-29T13:05:09Z").value();
    return options;
}

std::string validation_message(const PdfDocumentOptions& options) {
    auto result = validate_profile_options(options);
    if (result.is_ok()) return "ok";
    EXPECT_EQ(result.error().kind, WriterIoErrorKind::InvalidInput);
    return result.error().message;
}

TEST(PdfProfile, ValidateProfileOptions) {
    ASSERT_EQ(validation_message(pdfx4_options()), "ok");

    for (PdfProfile profile : {PdfProfile::None, PdfProfile::PdfUa1, PdfProfile::PdfUa2, PdfProfile::WtPdf1r,
                               PdfProfile::WtPdf1a, PdfProfile::Tagged}) {
        PdfDocumentOptions bare;
        bare.pdf_profile = profile;
        EXPECT_EQ(validation_message(bare), "ok") << pdf_profile_name(profile);
    }

    const struct {
        const char* label;
        std::function<void(PdfDocumentOptions&)> change;
        std::string expected;
    } cases[] = {
        {"a-profile without intent", [](auto& o) { o.pdf_profile = PdfProfile::PdfA2b; o.output_intent.reset(); },
         "pdfa2b requires output_intent"},
        {"empty icc", [](auto& o) { o.output_intent->icc_profile.clear(); },
         "pdfx4 output intent ICC profile cannot be empty"},
        {"two components", [](auto& o) { o.pdf_profile = PdfProfile::PdfA2b; o.output_intent->components = 2; },
         "pdfa2b output intent n_components must be one of 1, 3, or 4 (got 2)"},
        {"blank identifier", [](auto& o) { o.output_intent->identifier = " \t"; },
         "pdfx4 output intent identifier cannot be empty"},
        {"pdfa2b does not parse icc", [](auto& o) { o.pdf_profile = PdfProfile::PdfA2b; o.output_intent->icc_profile = {1, 2, 3}; },
         "ok"},
        {"icc mismatch", [](auto& o) { o.output_intent->components = 4; },
         "PDF_PROFILE_CONTRACT_VIOLATION: pdfx4: output_intent components do not match the ICC color space"},
        {"cmyk icc with 4", [](auto& o) { o.output_intent = OutputIntent{icc_profile("CMYK"), "X", "info", 4}; }, "ok"},
        {"no title", [](auto& o) { o.document_title.reset(); },
         "PDF_PROFILE_CONTRACT_VIOLATION: pdfx4: requires non-empty document title"},
        {"blank title", [](auto& o) { o.document_title = "   "; },
         "PDF_PROFILE_CONTRACT_VIOLATION: pdfx4: requires non-empty document title"},
        {"tab in title", [](auto& o) { o.document_title = "a\tb"; }, "ok"},
        {"control in title", [](auto& o) { o.document_title = "a\x01" "b"; },
         "PDF_PROFILE_CONTRACT_VIOLATION: pdfx4: document title contains characters forbidden in XML 1.0"},
        {"U+FFFF in title", [](auto& o) { o.document_title = "a\xEF\xBF\xBF"; },
         "PDF_PROFILE_CONTRACT_VIOLATION: pdfx4: document title contains characters forbidden in XML 1.0"},
        {"no timestamp", [](auto& o) { o.document_timestamp.reset(); },
         "PDF_PROFILE_CONTRACT_VIOLATION: pdfx4: requires explicit document_timestamp (UTC date, current, or "
         "source-date-epoch)"},
        {"job under pdfx4 fails on the job first",
         [](auto& o) { o.output_intent.reset(); o.pdf_vt_job = PdfVtJob{"job", {}, {}}; },
         "PDF_VT_JOB_INVALID: pdf_vt_job requires the pdfvt1 profile"},
        {"pdfvt1 with a valid job", [](auto& o) { o.pdf_profile = PdfProfile::PdfVt1; o.pdf_vt_job = PdfVtJob{"job", {}, {}}; },
         "ok"},
        {"pdfvt1 with an invalid job", [](auto& o) { o.pdf_profile = PdfProfile::PdfVt1; o.pdf_vt_job = PdfVtJob{" ", {}, {}}; },
         "PDF_VT_JOB_INVALID: IDs must be nonempty strings of at most 4096 bytes"},
        {"pdfvt1 without job is checked like pdfx4", [](auto& o) { o.pdf_profile = PdfProfile::PdfVt1; o.document_timestamp.reset(); },
         "PDF_PROFILE_CONTRACT_VIOLATION: pdfvt1: requires explicit document_timestamp (UTC date, current, or "
         "source-date-epoch)"},
    };
    for (const auto& c : cases) {
        PdfDocumentOptions options = pdfx4_options();
        c.change(options);
        EXPECT_EQ(validation_message(options), c.expected) << c.label;
    }

    PdfDocumentOptions broken = pdfx4_options();
    broken.output_intent->icc_profile = {1, 2, 3};
    EXPECT_TRUE(validation_message(broken).starts_with("PDF_PROFILE_CONTRACT_VIOLATION: pdfx4: ICC_PROFILE_INVALID: "))
        << validation_message(broken);
}

}  // namespace
}  // namespace qm::pdf
