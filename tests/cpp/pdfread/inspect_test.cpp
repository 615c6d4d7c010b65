#include "pdfread/inspect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "contract_fixture.h"

namespace qm::pdfread {
namespace {

using Texts = std::vector<std::string>;

PdfInspection inspect_ok(const test::PdfFixture& pdf) {
    auto inspected = pdf_inspect_bytes(pdf.bytes());
    EXPECT_TRUE(inspected.is_ok()) << (inspected.is_err() ? inspected.error().message : "");
    return inspected.is_ok() ? std::move(inspected).value() : PdfInspection{};
}

// A one-page file whose bytes also hold `markers` in a comment.
PdfInspection inspect_markers(std::string_view markers) {
    test::PdfFixture pdf = test::one_page_fixture();
    pdf.raw("% " + std::string(markers) + "\n");
    pdf.startxref(pdf.classic_xref("/Root 1 0 R"));
    return inspect_ok(pdf);
}

TEST(PdfInspect, ClaimsAndSeedBlockersFromMarkers) {
    const struct {
        std::string markers;
        Texts claims;
        Texts blockers;
    } cases[] = {
        {"", {}, {}},
        {R"(pdfaid:part="4" pdfaid:rev="2020")", {"pdfa4"}, {"profile_requires_output_intent"}},
        {R"(pdfaid:part="4" pdfaid:rev="2020" pdfaid:conformance="F" /OutputIntents)", {"pdfa4f"},
         {"pdfa4f_missing_embedded_files"}},
        {R"(pdfaid:part='1' pdfaid:conformance='B')", {}, {}},
        {R"(pdfaid:part="2" pdfaid:conformance="U" /OutputIntents)", {"pdfa2u"}, {}},
        {R"(pdfaid:part="1" pdfaid:conformance="A" /OutputIntents /Lang)", {"pdfa1a"},
         {"pdfa_missing_struct_tree_root", "pdfa_missing_mark_info"}},
        {"/StructTreeRoot /MarkInfo", {"tagged"}, {}},
        {R"(/StructTreeRoot /MarkInfo pdfuaid:part="1")", {"pdfua1"}, {"pdfua_missing_lang"}},
        {R"(/StructTreeRoot /MarkInfo pdfuaid:part="2" /Lang)", {"pdfua2"}, {}},
        {"http://pdfa.org/declarations/wtpdf#reuse1.0", {"wtpdf1r"},
         {"pdfua_missing_struct_tree_root", "pdfua_missing_mark_info", "pdfua_missing_lang",
          "wtpdf_missing_pdf_declaration"}},
        // Only a PDF/UA claim replaces "tagged".
        {"http://pdfa.org/declarations/wtpdf#accessibility1.0 <pdfd:declarations> /StructTreeRoot /MarkInfo /Lang",
         {"tagged", "wtpdf1a"}, {}},
    };
    for (const auto& c : cases) {
        const PdfInspection inspection = inspect_markers(c.markers);
        EXPECT_EQ(inspection.claims, c.claims) << c.markers;
        EXPECT_EQ(inspection.seed_blockers, c.blockers) << c.markers;
        EXPECT_EQ(inspection.pdfx_contract_valid, std::nullopt) << c.markers;
        EXPECT_EQ(inspection.pdfvt_reuse_hints_valid, std::nullopt) << c.markers;
    }
}

// A one-page file whose catalog's metadata stream holds `descriptions` inside an XMP packet.
PdfInspection inspect_xmp(std::string_view descriptions) {
    test::PdfFixture pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>")
        .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>")
        .object(3, "<< /Type /Page /Parent 2 0 R >>")
        .object(5, test::stream_body("/Type /Metadata /Subtype /XML",
                                     std::string(test::kXmpOpen) + std::string(descriptions) + "</rdf:RDF></x:xmpmeta>"));
    pdf.startxref(pdf.classic_xref("/Root 1 0 R"));
    return inspect_ok(pdf);
}

TEST(PdfInspect, ClaimsFromXmpPropertiesInEitherForm) {
    constexpr std::string_view pdfa = R"(<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/")";
    constexpr std::string_view declarations =
        R"(<rdf:Description rdf:about="" xmlns:pdfd="http://pdfa.org/declarations/"><pdfd:declarations><rdf:Bag>)";
    const auto declared = [&](std::string_view ids) {
        return std::string(declarations) + std::string(ids) + "</rdf:Bag></pdfd:declarations></rdf:Description>";
    };
    const auto conforms_to = [](std::string_view id) {
        return R"(<rdf:li rdf:parseType="Resource"><pdfd:conformsTo>)" + std::string(id) +
               "</pdfd:conformsTo></rdf:li>";
    };
    const struct {
        std::string descriptions;
        Texts claims;
    } cases[] = {
        {std::string(pdfa) + "><pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance></rdf:Description>",
         {"pdfa2b"}},
        {std::string(pdfa) + "><pdfaid:part>\n 3 </pdfaid:part><pdfaid:conformance>u</pdfaid:conformance></rdf:Description>",
         {"pdfa3u"}},
        {std::string(pdfa) + "><pdfaid:part>4</pdfaid:part><pdfaid:rev>2020</pdfaid:rev></rdf:Description>", {"pdfa4"}},
        {std::string(pdfa) + " pdfaid:part='1' pdfaid:conformance='A'/>", {"pdfa1a"}},
        // A part without a known level, and a prefix bound to another namespace, claim nothing.
        {std::string(pdfa) + "><pdfaid:part>1</pdfaid:part><pdfaid:conformance>U</pdfaid:conformance></rdf:Description>",
         {}},
        {R"(<rdf:Description xmlns:pdfaid="http://example.com/"><pdfaid:part>2</pdfaid:part>)"
         "<pdfaid:conformance>B</pdfaid:conformance></rdf:Description>",
         {}},
        {R"(<rdf:Description xmlns:pdfuaid="http://www.aiim.org/pdfua/ns/id/"><pdfuaid:part>1</pdfuaid:part></rdf:Description>)",
         {"pdfua1"}},
        {R"(<rdf:Description xmlns:pdfvtid="http://www.npes.org/pdfvt/ns/id/"><pdfvtid:GTS_PDFVTVersion>PDF/VT-1)"
         "</pdfvtid:GTS_PDFVTVersion></rdf:Description>",
         {"pdfvt1"}},
        {declared(conforms_to("http://pdfa.org/declarations/wtpdf#reuse1.0")), {"wtpdf1r"}},
        {declared(conforms_to("http://example.com/other") + conforms_to("http://pdfa.org/declarations/wtpdf#accessibility1.0")),
         {"wtpdf1a"}},
        {declared(conforms_to("http://pdfa.org/declarations#wtpdf-reuse1.0")), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inspect_xmp(c.descriptions).claims, c.claims) << c.descriptions;
    }
}

TEST(PdfInspect, TaggedSortsAfterPdfx) {
    const PdfInspection inspection =
        inspect_markers("/StructTreeRoot /MarkInfo <pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>");
    EXPECT_EQ(inspection.claims, (Texts{"pdfx4", "tagged"}));
    EXPECT_EQ(inspection.pdfx_contract_valid, false);
    EXPECT_EQ(inspection.seed_blockers.front(), "profile_requires_output_intent");
}

TEST(PdfInspect, RecordOfAPlainFile) {
    const PdfInspection inspection = inspect_markers("/FontFile2 /FontFile2 /FontFile /Metadata /EmbeddedFiles");
    EXPECT_EQ(inspection.embedded_font_count, 3u);
    EXPECT_TRUE(inspection.metadata_present);
    EXPECT_TRUE(inspection.embedded_files_present);
    EXPECT_FALSE(inspection.output_intent_present);
    EXPECT_EQ(inspection.pdf_version, "1.7");
    EXPECT_EQ(inspection.page_count, 1u);
    EXPECT_FALSE(inspection.encrypted);
    EXPECT_TRUE(inspection.warnings.empty());
    EXPECT_EQ(inspection.document_timestamp, std::nullopt);
    EXPECT_FALSE(inspection.dpart_root_present);
    EXPECT_TRUE(inspection.pdfvt_parts.empty());
    EXPECT_EQ(pdf_composition_issues(inspection), std::vector<PdfIssueCode>{});
    EXPECT_FALSE(pdf_asset_first_issue(inspection).has_value());
}

TEST(PdfInspect, AConformingPrintFileKeepsTheContract) {
    const PdfInspection inspection = inspect_ok(test::contract_fixture());
    EXPECT_EQ(inspection.claims, Texts{"pdfx4"});
    EXPECT_EQ(inspection.seed_blockers, Texts{});
    EXPECT_EQ(inspection.pdfx_contract_valid, true);
    EXPECT_EQ(inspection.document_timestamp, "2024-01-02T03:04:05Z");
    EXPECT_EQ(inspection.pdfvt_mod_date_matches_xmp, std::nullopt);
}

TEST(PdfInspect, CompositionIssuesAndFailures) {
    test::PdfFixture encrypted = test::one_page_fixture();
    encrypted.startxref(encrypted.classic_xref("/Root 1 0 R /Encrypt 9 0 R"));
    test::PdfFixture both;
    both.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    both.startxref(both.classic_xref("/Root 1 0 R /Encrypt << >>"));
    const PdfInspection encrypted_inspection = inspect_ok(encrypted);
    EXPECT_TRUE(encrypted_inspection.encrypted);
    EXPECT_EQ(pdf_composition_issues(encrypted_inspection), std::vector{PdfIssueCode::EncryptedUnsupported});
    const PdfInspection both_inspection = inspect_ok(both);
    EXPECT_EQ(pdf_composition_issues(both_inspection),
              (std::vector{PdfIssueCode::EncryptedUnsupported, PdfIssueCode::EmptyOrNoPages}));
    const auto first = pdf_asset_first_issue(both_inspection);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->message, "encrypted pdf assets are not supported");
    PdfInspection pageless = both_inspection;
    pageless.encrypted = false;
    EXPECT_EQ(pdf_asset_first_issue(pageless)->message, "pdf has no pages");

    const auto parse_failure = pdf_inspect_bytes(test::bytes_of("%PDF-1.4\n%%EOF\n"));
    ASSERT_TRUE(parse_failure.is_err());
    EXPECT_EQ(parse_failure.error(), (PdfInspectError{PdfIssueCode::ParseFailed,
                                                      "PDF parse error: PDF contains no indirect objects"}));
    const auto io_failure = pdf_inspect_file("/nonexistent/quillmark-inspect.pdf");
    ASSERT_TRUE(io_failure.is_err());
    EXPECT_EQ(io_failure.error(), (PdfInspectError{PdfIssueCode::IoError, "\"/nonexistent/quillmark-inspect.pdf\": "
                                                                          "No such file or directory (os error 2)"}));
    EXPECT_EQ(pdf_issue_code_text(PdfIssueCode::IoError), "PDF_IO_ERROR");
}

// Catalog 1, pages 2 with pages 3, 4 and 5, DPartRoot 10, root node 11, leaves 12 (pages 1-2)
// and 13 (page 3).
struct DpartParts {
    std::string root = "/NodeNameList [/Job /Record] /RecordLevel 1";
    std::string root_node = "/DParts [12 0 R 13 0 R]";
    std::string leaf12 = "/Start 3 0 R /End 4 0 R /DPM << /Quillmark << /ID (r1) /Metadata << /k 1 >> >> >>";
    std::string leaf13 = "/Start 5 0 R /End 5 0 R";
    std::string page_dparts[3] = {"/DPart 12 0 R", "/DPart 12 0 R", "/DPart 13 0 R"};
    std::vector<std::pair<std::uint32_t, std::string>> extra_objects;
};

test::PdfFixture dpart_fixture(const DpartParts& parts) {
    test::PdfFixture pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R /DPartRoot 10 0 R >>")
        .object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    for (std::uint32_t i = 0; i < 3; ++i) pdf.object(3 + i, "<< /Type /Page /Parent 2 0 R " + parts.page_dparts[i] + " >>");
    pdf.object(10, "<< /Type /DPartRoot /DPartRootNode 11 0 R " + parts.root + " >>")
        .object(11, "<< /Type /DPart /Parent 10 0 R " + parts.root_node + " >>")
        .object(12, "<< /Type /DPart /Parent 11 0 R " + parts.leaf12 + " >>")
        .object(13, "<< /Type /DPart /Parent 11 0 R " + parts.leaf13 + " >>");
    for (const auto& [number, body] : parts.extra_objects) pdf.object(number, body);
    pdf.startxref(pdf.classic_xref("/Root 1 0 R"));
    return pdf;
}

TEST(PdfInspect, DocumentPartTree) {
    const PdfInspection inspection = inspect_ok(dpart_fixture({}));
    EXPECT_TRUE(inspection.dpart_root_present && inspection.dpart_present && inspection.page_dpart_present);
    EXPECT_TRUE(inspection.pdfvt_dpart_graph_valid);
    EXPECT_EQ(inspection.pdfvt_record_level, 1u);
    EXPECT_EQ(inspection.pdfvt_record_count, 2u);
    EXPECT_EQ(inspection.pdfvt_document_count, 2u);
    EXPECT_EQ(inspection.pdfvt_dpm_node_count, 1u);
    const pdf::DpmMap metadata{{"Quillmark", pdf::DpmValue{pdf::DpmMap{
                                                 {"ID", pdf::DpmValue{std::string("r1")}},
                                                 {"Metadata", pdf::DpmValue{pdf::DpmMap{{"k", pdf::DpmValue{std::int64_t{1}}}}}},
                                             }}}};
    const std::vector<PdfVtPart> parts = {
        {0, 11, "Job", std::nullopt, std::nullopt, std::nullopt, {}},
        {1, 12, "Record", "r1", 1, 2, metadata},
        {1, 13, "Record", std::nullopt, 3, 3, {}},
    };
    EXPECT_EQ(inspection.pdfvt_parts, parts);
}

TEST(PdfInspect, DocumentPartChecks) {
    const auto flags_of = [](const PdfInspection& i) {
        return std::vector<bool>{i.pdfvt_dpart_parent_valid, i.pdfvt_dpart_node_name_list_valid, i.pdfvt_dpart_leaf_valid,
                                 i.pdfvt_dpart_page_range_valid, i.pdfvt_dpm_valid, i.pdfvt_dpart_graph_valid};
    };
    std::string names65;
    for (int i = 0; i < 65; ++i) names65 += "/N" + std::to_string(i) + " ";
    const struct {
        const char* name;
        void (*change)(DpartParts&);
        std::vector<bool> flags;  // parent, names, leaf, range, dpm, graph
    } cases[] = {
        {"conforming", [](DpartParts&) {}, {true, true, true, true, true, true}},
        {"leaves out of walk order", [](DpartParts& p) { p.root_node = "/DParts [13 0 R 12 0 R]"; },
         {true, true, true, false, true, false}},
        {"gap at page 2", [](DpartParts& p) { p.leaf12 = "/Start 3 0 R /End 3 0 R"; },
         {true, true, true, false, true, false}},
        {"shared child", [](DpartParts& p) { p.root_node = "/DParts [12 0 R 12 0 R 13 0 R]"; },
         {false, true, false, true, true, false}},
        {"record level beyond names", [](DpartParts& p) { p.root = "/NodeNameList [/Job /Record] /RecordLevel 2"; },
         {true, false, true, true, true, false}},
        {"wrong parent", [](DpartParts& p) { p.leaf13 = "/Parent 10 0 R /Start 5 0 R /End 5 0 R"; },
         {false, true, true, true, true, false}},
        {"one-page leaf without End", [](DpartParts& p) { p.leaf13 = "/Start 5 0 R"; }, {true, true, true, true, true, true}},
        {"End not a page", [](DpartParts& p) { p.leaf13 = "/Start 5 0 R /End 12 0 R"; }, {true, true, false, false, true, false}},
        {"DPM not a dictionary", [](DpartParts& p) { p.leaf13 = "/Start 5 0 R /End 5 0 R /DPM [1]"; },
         {true, true, true, true, false, false}},
        {"DParts not references", [](DpartParts& p) { p.root_node = "/DParts [12 0 R 7]"; },
         {true, true, false, false, true, false}},
    };
    for (const auto& c : cases) {
        DpartParts parts;
        c.change(parts);
        EXPECT_EQ(flags_of(inspect_ok(dpart_fixture(parts))), c.flags) << c.name;
    }
    DpartParts many_names;
    many_names.root = "/NodeNameList [" + names65 + "]";
    const PdfInspection named = inspect_ok(dpart_fixture(many_names));
    EXPECT_FALSE(named.pdfvt_dpart_node_name_list_valid);
    EXPECT_EQ(named.pdfvt_parts[1].name, "N1");
}

TEST(PdfInspect, DocumentPartDepthLimit) {
    // Intermediate nodes 20, 21, … below the root node; the last one is a leaf over all pages.
    const auto chain = [](std::uint32_t leaf_depth) {
        DpartParts parts;
        parts.root_node = "/DParts [20 0 R]";
        parts.page_dparts[0] = parts.page_dparts[1] = parts.page_dparts[2] = "/DPart " + std::to_string(19 + leaf_depth) + " 0 R";
        for (std::uint32_t depth = 1; depth <= leaf_depth; ++depth) {
            const std::uint32_t number = 19 + depth;
            const std::string parent = depth == 1 ? "11" : std::to_string(number - 1);
            const std::string body = depth == leaf_depth ? "/Start 3 0 R /End 5 0 R"
                                                         : "/DParts [" + std::to_string(number + 1) + " 0 R]";
            parts.extra_objects.emplace_back(number, "<< /Type /DPart /Parent " + parent + " 0 R " + body + " >>");
        }
        return parts;
    };
    test::PdfFixture at63 = dpart_fixture(chain(63));
    test::PdfFixture at64 = dpart_fixture(chain(64));
    const PdfInspection deep_ok = inspect_ok(at63);
    EXPECT_TRUE(deep_ok.pdfvt_dpart_leaf_valid);
    EXPECT_TRUE(deep_ok.pdfvt_dpart_parent_valid);
    const PdfInspection too_deep = inspect_ok(at64);
    EXPECT_FALSE(too_deep.pdfvt_dpart_leaf_valid);
    EXPECT_FALSE(too_deep.pdfvt_dpart_parent_valid);
    EXPECT_EQ(too_deep.pdfvt_parts.size(), 64u);  // the root node and depths 1 to 63
}

TEST(PdfInspect, ReuseHintsAndModificationDate) {
    const auto with_xobjects = [](const std::vector<std::string>& xobjects, std::string_view xmp_attributes) {
        test::PdfFixture pdf = test::one_page_fixture();
        const std::string xmp = std::string(test::kXmpOpen) + R"(<rdf:Description pdfvtid:GTS_PDFVTVersion="PDF/VT-1" )" +
                                std::string(xmp_attributes) + "/></rdf:RDF></x:xmpmeta>";
        pdf.object(5, test::stream_body("/Type /Metadata", xmp))
            .object(6, "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>");
        for (std::uint32_t i = 0; i < xobjects.size(); ++i)
            pdf.object(20 + i, test::stream_body("/Type /XObject " + xobjects[i], ""));
        pdf.startxref(pdf.classic_xref("/Root 6 0 R"));
        return inspect_ok(pdf);
    };
    const PdfInspection valid = with_xobjects(
        {"/GTS_Scope /File", "/GTS_Scope /Stream /GTS_Env (e)", "/Subtype /Image /GTS_Encapsulated true /Intent /Perceptual",
         "/Subtype /Form /GTS_Encapsulated true"},
        R"(pdfvtid:GTS_PDFVTModDate="2024-01-02T03:04:05Z" xmp:ModifyDate="2024-01-02T03:04:05Z")");
    EXPECT_EQ(valid.claims, Texts{"pdfvt1"});
    EXPECT_EQ(valid.pdfvt_reuse_hint_count, 2u);
    EXPECT_EQ(valid.pdfvt_encapsulated_xobject_count, 2u);
    EXPECT_EQ(valid.pdfvt_reuse_hints_valid, true);
    EXPECT_EQ(valid.pdfvt_mod_date_matches_xmp, true);
    EXPECT_EQ(valid.pdfx_contract_valid, false);
    EXPECT_TRUE(std::ranges::find(valid.seed_blockers, "pdfvt_missing_dpart_root") != valid.seed_blockers.end());

    for (const std::string bad : {"/GTS_Scope /Record", "/GTS_Scope /Global", "/GTS_Scope (File)",
                                  "/Subtype /Image /GTS_Encapsulated true"}) {
        const PdfInspection invalid = with_xobjects({bad}, R"(pdfvtid:GTS_PDFVTModDate='a' xmp:ModifyDate="b")");
        EXPECT_EQ(invalid.pdfvt_reuse_hints_valid, false) << bad;
        EXPECT_EQ(invalid.pdfvt_mod_date_matches_xmp, false) << bad;
        EXPECT_TRUE(std::ranges::find(invalid.seed_blockers, "pdfvt_invalid_reuse_hint") != invalid.seed_blockers.end());
    }
}

TEST(FindQuotedAttribute, FirstOccurrenceOnly) {
    const struct {
        std::string_view text;
        std::optional<std::string_view> value;
    } cases[] = {
        {R"(k="v" k="w")", "v"}, {"k='v'", "v"}, {R"(k= "v")", std::nullopt}, {R"(k="v)", std::nullopt},
        {"k=\"\xFF\"", std::nullopt}, {"none", std::nullopt}, {R"(k="")", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(find_quoted_attribute(c.text, "k="), c.value) << c.text;
}

}  // namespace
}  // namespace qm::pdfread
