#include "pdfread/print_contract.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "contract_fixture.h"

namespace qm::pdfread {
namespace {

using Codes = std::vector<std::string>;

PrintContractResult check(const test::ContractParts& parts, bool vt_mode = false) {
    const PdfDocument document = test::open_ok(test::contract_fixture(parts));
    PdfReadLimits limits;
    PdfReadScope scope(limits);
    return check_print_contract(document, vt_mode, scope);
}

TEST(PrintContract, AConformingFileHasNoIssue) {
    const auto result = check({});
    EXPECT_EQ(result.codes, Codes{});
    EXPECT_EQ(result.modify_date, "2024-01-02T03:04:05Z");
}

TEST(PrintContract, EachRuleOnItsOwn) {
    using Change = std::function<void(test::ContractParts&)>;
    const struct {
        const char* name;
        Change change;
        Codes codes;
    } cases[] = {
        {"version 1.7", [](auto& p) { p.header = "%PDF-1.7\n"; }, {"pdfx_requires_pdf16"}},
        {"catalog version", [](auto& p) { p.catalog += " /Version /1.7"; }, {"pdfx_catalog_version"}},
        {"catalog version 1.6", [](auto& p) { p.catalog += " /Version /1.6"; }, {}},
        // Still decoded and read.
        {"filtered metadata", [](auto& p) { p.metadata_entries = "/Filter []"; }, {"pdfx_metadata_missing_or_filtered"}},
        {"claim twice", [](auto& p) { p.xmp_extra = R"(<rdf:Description xmlns:q="http://www.npes.org/pdfx/ns/id/" q:GTS_PDFXVersion="PDF/X-4"/>)"; },
         {"pdfx_xmp_profile_claim"}},
        {"blank title", [](auto& p) { p.xmp_title = "  "; p.info = "/Trapped /False"; }, {"pdfx_info_title_mismatch", "pdfx_title_required"}},
        {"missing ids", [](auto& p) { p.xmp_ids = R"(xmpMM:DocumentID="uuid:d" xmpMM:VersionID=" ")"; },
         {"pdfx_missing_InstanceID", "pdfx_missing_RenditionClass", "pdfx_missing_VersionID"}},
        {"date with offset", [](auto& p) { p.xmp_dates = R"(xmp:CreateDate="2024-01-02T03:04:05+01:00" xmp:ModifyDate="2024-01-02T03:04:05Z" xmp:MetadataDate="current")"; p.info = "/Title (Report) /Trapped /False"; },
         {"pdfx_invalid_CreateDate", "pdfx_invalid_MetadataDate"}},
        {"info dates differ", [](auto& p) { p.info = "/Title (Report) /Trapped /False /CreationDate (D:20240102030405Z) /ModDate (D:20250102030405Z)"; },
         {"pdfx_info_date_mismatch"}},
        {"trapping unknown", [](auto& p) { p.trapped = "Unknown"; p.info = "/Title (Report) /Trapped /Unknown"; }, {"pdfx_trapping_status"}},
        {"info trapped differs", [](auto& p) { p.info = "/Title (Report) /Trapped /True"; }, {"pdfx_info_trapped_mismatch"}},
        {"info trapped not a name", [](auto& p) { p.info = "/Title (Report) /Trapped (False)"; }, {"pdfx_info_trapped_mismatch"}},
        {"no trailer id", [](auto& p) { p.trailer_id = ""; }, {"pdfx_trailer_id"}},
        {"short trailer id", [](auto& p) { p.trailer_id = "/ID [<00> <00>]"; }, {"pdfx_trailer_id"}},
        {"two intents", [](auto& p) { p.catalog = "/Metadata 5 0 R /OutputIntents [6 0 R 6 0 R]"; }, {"pdfx_output_intent_count"}},
        {"PDF/A intent only", [](auto& p) { p.intent = "/S /GTS_PDFA1 /OutputConditionIdentifier (x) /DestOutputProfile 7 0 R"; },
         {"pdfx_output_intent_count"}},
        {"blank identifier", [](auto& p) { p.intent = "/S /GTS_PDFX /OutputConditionIdentifier ( ) /DestOutputProfile 7 0 R"; },
         {"pdfx_output_intent_identifier"}},
        {"components differ", [](auto& p) { p.icc_entries = "/N 4"; }, {"pdfx_invalid_output_intent_icc"}},
        {"no trim box", [](auto& p) { p.page = "/MediaBox [0 0 612 792]"; }, {"pdfx_invalid_page_boxes"}},
        {"trim and art box", [](auto& p) { p.page += " /ArtBox [10 10 602 782]"; }, {"pdfx_invalid_page_boxes"}},
        {"reversed media box", [](auto& p) { p.page = "/MediaBox [612 792 0 0] /TrimBox [10 10 602 782]"; }, {"pdfx_invalid_page_boxes"}},
        {"art box stands in for trim", [](auto& p) { p.page = "/MediaBox [0 0 612 792] /ArtBox [10 10 602 782]"; }, {}},
        {"link in bleed", [](auto& p) { p.page += " /Annots [<< /Subtype /Link /Rect [20 20 40 40] >>]"; }, {"pdfx_annotation_in_print_area"}},
        {"link beyond bleed", [](auto& p) { p.page += " /Annots [<< /Subtype /Link /Rect [-40 20 -1 40] >>]"; }, {}},
        {"link touching bleed", [](auto& p) { p.page += " /Annots [<< /Subtype /Link /Rect [-40 20 0 40] >>]"; }, {"pdfx_annotation_in_print_area"}},
        {"javascript deep", [](auto& p) { p.extra_objects = "[[[[[[[[[[<< /S /JavaScript >>]]]]]]]]]]"; }, {"pdfx_forbidden_construct"}},
        {"js inside DPM", [](auto& p) { p.extra_objects = "<< /DPM << /JS (x) >> >>"; }, {}},
        {"external stream data", [](auto& p) { p.extra_objects = test::stream_body("/F (data.bin)", ""); }, {"pdfx_forbidden_construct"}},
    };
    for (const auto& c : cases) {
        test::ContractParts parts;
        c.change(parts);
        EXPECT_EQ(check(parts).codes, c.codes) << c.name;
    }
}

TEST(PrintContract, ActiveContentDepthLimit) {
    const auto nested = [](int levels) {
        return test::value_of(std::string(static_cast<std::size_t>(levels), '[') + "1" +
                              std::string(static_cast<std::size_t>(levels), ']'));
    };
    EXPECT_FALSE(contains_active_content(nested(64), 0));
    EXPECT_TRUE(contains_active_content(nested(65), 0));
}

TEST(PrintContract, WithoutMetadataEveryXmpRuleFails) {
    test::ContractParts parts;
    parts.catalog = "/OutputIntents [6 0 R]";
    const Codes codes = check(parts, true).codes;
    EXPECT_EQ(codes, (Codes{"pdfx_info_date_mismatch", "pdfx_info_title_mismatch", "pdfx_info_trapped_mismatch",
                            "pdfx_invalid_CreateDate", "pdfx_invalid_MetadataDate", "pdfx_invalid_ModifyDate",
                            "pdfx_metadata_invalid_xml", "pdfx_metadata_missing_or_filtered", "pdfx_missing_DocumentID",
                            "pdfx_missing_InstanceID", "pdfx_missing_RenditionClass", "pdfx_missing_VersionID",
                            "pdfx_title_required", "pdfx_trapping_status", "pdfx_vt_mod_date_mismatch",
                            "pdfx_xmp_profile_claim", "pdfx_xmp_vt_profile_claim"}));
}

TEST(PrintContract, MissingCatalogIsTheOnlyCode) {
    test::PdfFixture pdf("%PDF-1.7\n");
    pdf.object(1, "<< /Type /Pages /Kids [] >>");
    pdf.startxref(pdf.classic_xref("/Root 9 0 R /Encrypt << >>"));
    PdfReadLimits limits;
    PdfReadScope scope(limits);
    const auto result = check_print_contract(test::open_ok(pdf), false, scope);
    EXPECT_EQ(result.codes, Codes{"pdfx_missing_catalog"});
    EXPECT_EQ(result.modify_date, std::nullopt);
}

TEST(PrintContract, RectAndTextEntries) {
    const PdfDictionary dict = test::dict_of("<< /A [0 0 1.5 2] /B [0 0 1] /C [1 0 0 1] /D [0 0 1 (x)] /T <FEFF0041> /U 5 >>");
    EXPECT_EQ(dictionary_rect_entry(dict, "A"), (PdfRect{0, 0, 1.5F, 2}));
    for (const char* key : {"B", "C", "D", "Z"}) EXPECT_EQ(dictionary_rect_entry(dict, key), std::nullopt) << key;
    EXPECT_EQ(dictionary_text_entry(dict, "T"), "A");
    EXPECT_EQ(dictionary_text_entry(dict, "U"), std::nullopt);
}

}  // namespace
}  // namespace qm::pdfread
