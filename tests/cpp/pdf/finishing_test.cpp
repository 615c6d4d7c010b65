// Metadata, identity, structure tree, PDF/VT parts and the finished files of every profile.

#include <gtest/gtest.h>

#include <fstream>

#include "pdf/metadata.h"
#include "pdf/structure_tree.h"
#include "pdf/vt_parts.h"
#include "pdf_test_support.h"

namespace qm::pdf {
namespace {

using namespace canvas;
using test::pt;

PdfTimestamp timestamp(const char* text) { return parse_document_timestamp(text).value(); }

// Options a profile accepts: language, title, timestamp and an output intent where needed.
PdfDocumentOptions options_for(PdfProfile profile) {
    PdfDocumentOptions options;
    options.pdf_profile = profile;
    options.document_lang = "en";
    options.document_title = "Report";
    options.document_timestamp = timestamp("2024-02-29T13:05:09Z");
    if (requires_output_intent(profile))
        options.output_intent = OutputIntent{test::icc_profile("RGB "), "sRGB IEC61966-2.1", std::nullopt, 3};
    return options;
}

std::shared_ptr<const TableSemanticNode> semantics(std::uint64_t table, std::optional<std::uint64_t> cell,
                                                   std::optional<std::uint64_t> row,
                                                   std::optional<std::vector<std::uint64_t>> headers = std::nullopt) {
    auto node = std::make_shared<TableSemanticNode>();
    node->table_key = table;
    node->cell_key = cell;
    node->row_key = row;
    if (headers)
        node->headers = std::make_shared<const TableHeaderReferences>(TableHeaderReferences{std::move(*headers), {}});
    return node;
}

StructureElementRecord structure_record(std::string role, std::optional<std::uint32_t> parent,
                              std::shared_ptr<const TableSemanticNode> table = nullptr,
                              std::optional<std::uint32_t> mcid = std::nullopt) {
    StructureElementRecord node;
    node.role = std::move(role);
    node.parent = parent;
    node.table_semantics = std::move(table);
    node.mcid = mcid;
    return node;
}

std::vector<std::string> roles(const std::vector<StructureElementRecord>& nodes) {
    std::vector<std::string> out;
    for (const auto& node : nodes)
        out.push_back(node.role + "<" + (node.parent ? std::to_string(*node.parent) : std::string("-")));
    return out;
}

TEST(Metadata, InfoDictionaryAndXmpPacket) {
    EXPECT_EQ(format_info_dictionary(std::nullopt, PdfProfile::None, std::nullopt), "<< /Producer (QuillMark) >>");
    EXPECT_EQ(format_info_dictionary("a(b)", PdfProfile::None, std::nullopt), "<< /Title (a\\(b\\)) >>");
    const PdfInstanceIdentity identity{"2024-02-29T13:05:09Z", "uuid:d", "uuid:i", "HEX"};
    EXPECT_EQ(format_info_dictionary("T", PdfProfile::PdfVt1, identity),
              "<< /Title (T) /GTS_PDFXVersion (PDF/X-4) /Trapped /False /GTS_PDFVTVersion (PDF/VT-1) /CreationDate "
              "(D:20240229130509Z) /ModDate (D:20240229130509Z) /Producer (QuillMark) >>");

    EXPECT_FALSE(write_xmp_metadata(PdfProfile::None, PdfVersion::V1_7, "en", "T", "x", std::nullopt));
    const std::string tagged = *write_xmp_metadata(PdfProfile::Tagged, PdfVersion::V1_7, std::nullopt,
                                                   "A & <B> \"c\"\x01", "2024-01-01T00:00:00Z", std::nullopt);
    EXPECT_EQ(tagged.find("pdfaid"), std::string::npos);
    EXPECT_NE(tagged.find("<rdf:li xml:lang=\"x-default\">A &amp; &lt;B&gt; &quot;c&quot;\xEF\xBF\xBD</rdf:li>"),
              std::string::npos);
    EXPECT_TRUE(tagged.starts_with("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"));
    EXPECT_TRUE(tagged.ends_with("</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>"));
    const struct {
        PdfProfile profile;
        const char* fragment;
    } identifications[] = {
        {PdfProfile::PdfA2b, "pdfaid:part=\"2\" pdfaid:conformance=\"B\"/>\n"},
        {PdfProfile::PdfA4f, "pdfaid:part=\"4\" pdfaid:conformance=\"F\" pdfaid:rev=\"2020\"/>\n"},
        {PdfProfile::PdfUa2, "pdfuaid:part=\"2\" pdfuaid:rev=\"2024\"/>\n"},
        {PdfProfile::PdfX4, "><pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion></rdf:Description>\n"},
        {PdfProfile::PdfVt1, "pdfvtid:GTS_PDFVTVersion=\"PDF/VT-1\" pdfvtid:GTS_PDFVTModDate=\"T0\"/>\n"},
        {PdfProfile::WtPdf1a, "<pdfd:conformsTo>http://pdfa.org/declarations/wtpdf#accessibility1.0</pdfd:conformsTo>"},
    };
    for (const auto& c : identifications) {
        const std::string packet = *write_xmp_metadata(c.profile, PdfVersion::V2_0, "en", std::nullopt, "T0", identity);
        EXPECT_NE(packet.find(c.fragment), std::string::npos) << pdf_profile_name(c.profile);
        EXPECT_NE(packet.find("xmpMM:DocumentID=\"uuid:d\" xmpMM:InstanceID=\"uuid:i\""), std::string::npos);
    }
    EXPECT_EQ(format_output_intent({{}, "Fo)o", std::nullopt, 3}, 9, PdfProfile::PdfA2b),
              "<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 9 0 R /OutputConditionIdentifier (Fo\\)o) "
              "/OutputCondition (Fo\\)o) /RegistryName (http://www.color.org) /Info (Fo\\)o) >>");
    EXPECT_NE(format_output_intent({{}, "\xC3\xA9", std::string("x"), 4}, 9, PdfProfile::PdfX4)
                  .find("/S /GTS_PDFX /DestOutputProfile 9 0 R /OutputConditionIdentifier <FEFF00E9>"),
              std::string::npos);
    EXPECT_NE(format_embedded_filespec(7).find("/EF << /F 7 0 R /UF 7 0 R >>"), std::string::npos);
}

TEST(StructureTree, SplitTablesMergeAndHeadersResolve) {
    // A table drawn on two pages: Table and TBody twice, rows once each, a header cell once.
    auto table = semantics(1, std::nullopt, std::nullopt);
    auto body = std::make_shared<TableSemanticNode>(*semantics(1, std::nullopt, std::nullopt));
    body->group_key = 2;
    auto row = [&](std::uint64_t key) {
        auto t = std::make_shared<TableSemanticNode>(*semantics(1, std::nullopt, key));
        t->group_key = 2;
        return std::shared_ptr<const TableSemanticNode>(t);
    };
    auto cell = [&](std::uint64_t key, std::uint64_t row_key, std::optional<std::vector<std::uint64_t>> headers) {
        auto t = std::make_shared<TableSemanticNode>(*semantics(1, key, row_key, std::move(headers)));
        t->group_key = 2;
        return std::shared_ptr<const TableSemanticNode>(t);
    };
    auto spanning = std::make_shared<TableSemanticNode>(*cell(11, 3, std::vector<std::uint64_t>{9, 99, 10}));
    spanning->row_span_end = 8;
    std::vector<StructureElementRecord> nodes{
        structure_record("Table", std::nullopt, table), structure_record("TBody", 0, body), structure_record("TR", 1, row(3)),
        structure_record("TH", 2, cell(9, 3, std::nullopt), 0), structure_record("TD", 2, spanning, 1),
        structure_record("Table", std::nullopt, table), structure_record("TBody", 5, body), structure_record("TR", 6, row(4)),
        structure_record("TH", 7, cell(10, 4, std::nullopt), 2), structure_record("TH", 7, cell(10, 4, std::nullopt), 3)};
    nodes[4].row_span = 3;
    nodes[3].scope = "Column";
    const std::vector<StructureElementRecord> merged = build_table_header_map(nodes);
    EXPECT_EQ(roles(merged), (std::vector<std::string>{"Table<-", "TBody<0", "TR<1", "TH<2", "TD<2", "TR<1", "TH<5",
                                                       "TH<5"}));
    EXPECT_EQ(merged[3].id, "qm-d0-t1-c9");
    EXPECT_FALSE(merged[6].id);  // written twice: no identifier
    EXPECT_EQ(merged[4].row_span, 2u);
    EXPECT_EQ(merged[4].table_semantics->header_issues(),
              (std::vector<std::string>{"ambiguous_compiled_header_target", "unemitted_header_target"}));
    EXPECT_EQ(format_table_attributes(merged[4]), " /A << /O /Table /RowSpan 2 /Headers [(qm-d0-t1-c9)] >>");
    EXPECT_EQ(format_table_attributes(merged[3]), " /A << /O /Table /Scope /Column >>");
    EXPECT_FALSE(format_table_attributes(merged[1]));
}

// A table over three pages whose cell 5 is cut across all of them, holding a paragraph on each;
// the cell has marked content of its own (MCIDs 1, 2, 3, the later two in forms 41 and 42) or,
// holding blocks, only groups them. Cell 6 is met twice on the first page.
std::vector<StructureElementRecord> cell_cut_across_three_pages(bool cell_marked) {
    auto keyed = [](std::optional<std::uint64_t> cell, std::optional<std::uint64_t> row) {
        auto t = std::make_shared<TableSemanticNode>(*semantics(1, cell, row));
        t->group_key = 2;
        return std::shared_ptr<const TableSemanticNode>(t);
    };
    auto on_page = [](StructureElementRecord node, std::uint32_t page, std::optional<std::uint32_t> form = {}) {
        node.page_index = page;
        if (form) node.form_stream = TaggedFormStream{*form, *form + 100};
        return node;
    };
    std::vector<StructureElementRecord> nodes;
    for (std::uint32_t page = 0; page < 3; ++page) {
        const auto base = static_cast<std::uint32_t>(nodes.size());
        const std::optional<std::uint32_t> cell_mcid =
            cell_marked ? std::optional<std::uint32_t>(page + 1) : std::nullopt;
        nodes.push_back(on_page(structure_record("Table", std::nullopt, keyed(std::nullopt, std::nullopt)), page));
        nodes.push_back(on_page(structure_record("TBody", base, keyed(std::nullopt, std::nullopt)), page));
        nodes.push_back(on_page(structure_record("TR", base + 1, keyed(std::nullopt, 3)), page));
        nodes.push_back(on_page(structure_record("TD", base + 2, keyed(5, 3), cell_mcid), page, 40 + page));
        nodes.push_back(on_page(structure_record("P", base + 3, nullptr, page + 7), page));
    }
    nodes.push_back(on_page(structure_record("TD", 2, keyed(6, 3), 20), 0));
    nodes.push_back(on_page(structure_record("TD", 2, keyed(6, 3), 21), 0));
    return nodes;
}

TEST(StructureTree, EveryHeaderCellSaysWhichCellsItHeads) {
    const std::pair<std::string, std::string> cases[] = {
        {"Column", "Column"}, {"Row", "Row"},         {"Both", "Both"},
        {"ColGroup", "Column"}, {"RowGroup", "Row"}, {"sideways", "Column"},
    };
    for (const auto& [scope, written] : cases) {
        StructureElementRecord header;
        header.role = "TH";
        header.scope = scope;
        EXPECT_EQ(format_table_attributes(header), " /A << /O /Table /Scope /" + written + " >>") << scope;
        header.role = "TD";
        EXPECT_FALSE(format_table_attributes(header)) << scope;
    }
}

// A cell cut across pages is one element: its marked content on later pages continues the
// first page's element, and what it holds there moves under it. A cell met twice on one page is
// not a continuation and stays as it was.
TEST(StructureTree, CellsCutAcrossPagesContinueOneElement) {
    const std::vector<StructureElementRecord> merged = build_table_header_map(cell_cut_across_three_pages(true));
    EXPECT_EQ(roles(merged), (std::vector<std::string>{"Table<-", "TBody<0", "TR<1", "TD<2", "P<3", "P<3", "P<3",
                                                       "TD<2", "TD<2"}));
    EXPECT_EQ(merged[3].mcid, 1u);
    ASSERT_EQ(merged[3].continued_content.size(), 2u);
    for (std::uint32_t k = 0; k < 2; ++k) {
        const MarkedContentPiece& piece = merged[3].continued_content[k];
        EXPECT_EQ(piece.mcid, k + 2);
        EXPECT_EQ(piece.page_index, k + 1);
        ASSERT_TRUE(piece.form_stream.has_value());
        EXPECT_EQ(piece.form_stream->object, 41 + k);
        EXPECT_EQ(piece.form_stream->parent_tree_key, 141 + k);
    }
    EXPECT_TRUE(merged[7].continued_content.empty());
    EXPECT_TRUE(merged[8].continued_content.empty());
}

// A cell that only groups its blocks' elements is one element across pages too, with no marked
// content of its own.
TEST(StructureTree, GroupingCellsCutAcrossPagesContinueOneElement) {
    const std::vector<StructureElementRecord> merged = build_table_header_map(cell_cut_across_three_pages(false));
    EXPECT_EQ(roles(merged), (std::vector<std::string>{"Table<-", "TBody<0", "TR<1", "TD<2", "P<3", "P<3", "P<3",
                                                       "TD<2", "TD<2"}));
    EXPECT_FALSE(merged[3].mcid);
    EXPECT_TRUE(merged[3].continued_content.empty());
}

// The fragments of a split element are one element whichever elements are opened between them:
// a quotation cut across two pages holding a paragraph cut there too and, on the first page, a
// paragraph set beside it after its first fragment; the paragraph's third fragment is in the
// next column of the second page. The same keys in the next document of a batch are its own.
TEST(StructureTree, FragmentsOfASplitElementContinueOneElement) {
    auto fragment = [](std::string role, std::optional<std::uint32_t> parent, std::optional<std::uint32_t> mcid,
                       std::uint32_t page, std::optional<std::uint64_t> key, std::uint32_t document = 0) {
        StructureElementRecord node = structure_record(std::move(role), parent, nullptr, mcid);
        node.page_index = page;
        node.fragment_key = key;
        node.document_first_element = document;
        return node;
    };
    const std::vector<StructureElementRecord> nodes{
        fragment("BlockQuote", std::nullopt, std::nullopt, 0, 1), fragment("P", 0, 0, 0, 2),
        fragment("P", std::nullopt, 1, 0, std::nullopt),          fragment("BlockQuote", std::nullopt, std::nullopt, 1, 1),
        fragment("P", 3, 0, 1, 2),                                fragment("P", 3, 1, 1, 2),
        fragment("P", std::nullopt, 0, 2, 2, 6),
    };
    const std::vector<StructureElementRecord> merged = build_table_header_map(nodes);
    EXPECT_EQ(roles(merged), (std::vector<std::string>{"BlockQuote<-", "P<0", "P<-", "P<-"}));
    ASSERT_EQ(merged[1].continued_content.size(), 2u);
    for (std::uint32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(merged[1].continued_content[k].mcid, k);
        EXPECT_EQ(merged[1].continued_content[k].page_index, 1u);
    }
    EXPECT_TRUE(merged[0].continued_content.empty());
    EXPECT_TRUE(merged[2].continued_content.empty());
    EXPECT_TRUE(merged[3].continued_content.empty());
    EXPECT_EQ(merged[3].page_index, 2u);
}

TEST(StructureTree, TableCaptionsMoveIntoTheirTable) {
    const struct {
        const char* name;
        std::vector<StructureElementRecord> nodes;
        std::vector<std::string> expected;
    } cases[] = {
        {"caption above",
         {structure_record("Caption", std::nullopt), structure_record("P", 0), structure_record("Table", std::nullopt), structure_record("TR", 2)},
         {"Table<-", "Caption<0", "P<1", "TR<0"}},
        {"caption below",
         {structure_record("Table", std::nullopt), structure_record("TR", 0), structure_record("Caption", std::nullopt)},
         {"Table<-", "TR<0", "Caption<0"}},
        {"inside a section, both sides",
         {structure_record("Sect", std::nullopt), structure_record("Caption", 0), structure_record("Table", 0), structure_record("TR", 2),
          structure_record("Caption", 0), structure_record("P", 0)},
         {"Sect<-", "Table<0", "Caption<1", "TR<1", "Caption<1", "P<0"}},
        {"a caption between two tables belongs to the one below",
         {structure_record("Table", std::nullopt), structure_record("Caption", std::nullopt), structure_record("Table", std::nullopt)},
         {"Table<-", "Table<-", "Caption<1"}},
        {"a figure caption stays", {structure_record("Figure", std::nullopt), structure_record("Caption", std::nullopt)},
         {"Figure<-", "Caption<-"}},
    };
    for (const auto& c : cases) EXPECT_EQ(roles(order_structure_nodes(c.nodes)), c.expected) << c.name;
}

TEST(StructureTree, TreeOrderAndListRepair) {
    const struct {
        std::vector<StructureElementRecord> nodes;
        std::vector<std::string> expected;
    } cases[] = {
        {{structure_record("Table", std::nullopt), structure_record("TR", 0), structure_record("TR", 0), structure_record("TD", 1)},
         {"Table<-", "TR<0", "TD<1", "TR<0"}},
        {{structure_record("L", std::nullopt), structure_record("Lbl", 0), structure_record("LBody", 0), structure_record("Lbl", 0), structure_record("LBody", 0)},
         {"L<-", "LI<0", "Lbl<1", "LBody<1", "LI<0", "Lbl<4", "LBody<4"}},
        {{structure_record("Div", std::nullopt), structure_record("P", 0), structure_record("Lbl", 0), structure_record("LBody", 0), structure_record("P", 0)},
         {"Div<-", "P<0", "L<0", "LI<2", "Lbl<3", "LBody<3", "P<0"}},
        {{structure_record("LBody", std::nullopt), structure_record("Lbl", std::nullopt), structure_record("LBody", std::nullopt)},
         {"L<-", "LI<0", "LBody<1", "LI<0", "Lbl<3", "LBody<3"}},
        {{structure_record("LI", std::nullopt), structure_record("Lbl", 0), structure_record("LBody", 0)},
         {"L<-", "LI<0", "Lbl<1", "LBody<1"}},
        // Content of a list that is no item: each run of it in an item's body of its own, in place.
        {{structure_record("L", std::nullopt), structure_record("P", 0), structure_record("Table", 0), structure_record("LI", 0),
          structure_record("L", 0), structure_record("Caption", 0)},
         {"L<-", "LI<0", "LBody<1", "P<2", "Table<2", "LI<0", "LI<0", "LBody<6", "L<7", "Caption<0"}},
        {{structure_record("L", std::nullopt), structure_record("Lbl", 0), structure_record("LBody", 0), structure_record("P", 0)},
         {"L<-", "LI<0", "Lbl<1", "LBody<1", "LI<0", "LBody<4", "P<5"}},
        // Elsewhere they stay where they are.
        {{structure_record("LBody", std::nullopt), structure_record("P", 0)}, {"L<-", "LI<0", "LBody<1", "P<2"}},
        // Items without a list get one around each run of them, the parts between them items of their own.
        {{structure_record("Div", std::nullopt), structure_record("LI", 0), structure_record("Lbl", 0), structure_record("LBody", 0),
          structure_record("LI", 0), structure_record("P", 0), structure_record("LI", 0)},
         {"Div<-", "L<0", "LI<1", "LI<1", "Lbl<3", "LBody<3", "LI<1", "P<0", "L<0", "LI<8"}},
        // A note's label without a body labels the note's content after it, up to the next item part.
        {{structure_record("Note", std::nullopt), structure_record("Lbl", 0), structure_record("Span", 0), structure_record("Span", 2)},
         {"Note<-", "L<0", "LI<1", "Lbl<2", "LBody<2", "Span<4", "Span<5"}},
        {{structure_record("Note", std::nullopt), structure_record("Lbl", 0), structure_record("P", 0), structure_record("H2", 0),
          structure_record("Lbl", 0), structure_record("LBody", 0)},
         {"Note<-", "L<0", "LI<1", "Lbl<2", "LBody<2", "P<4", "H2<4", "L<0", "LI<7", "Lbl<8", "LBody<8"}},
        // Elsewhere a label takes nothing after it.
        {{structure_record("Div", std::nullopt), structure_record("Lbl", 0), structure_record("H2", 0), structure_record("P", 0),
          structure_record("Lbl", 0), structure_record("LBody", 0)},
         {"Div<-", "L<0", "LI<1", "Lbl<2", "H2<0", "P<0", "L<0", "LI<6", "Lbl<7", "LBody<7"}},
        {{structure_record("Lbl", std::nullopt), structure_record("P", std::nullopt)}, {"L<-", "LI<0", "Lbl<1", "P<-"}},
        {{structure_record("LI", std::nullopt), structure_record("LI", std::nullopt)}, {"L<-", "LI<0", "LI<0"}},
        {{structure_record("LI", std::nullopt), structure_record("LBody", 0), structure_record("LI", 0)},
         {"L<-", "LI<0", "LBody<1", "L<1", "LI<3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(roles(order_structure_nodes(c.nodes)), c.expected);
    // Deep nesting is walked without recursion.
    std::vector<StructureElementRecord> deep;
    for (std::uint32_t i = 0; i < 200000; ++i)
        deep.push_back(structure_record("Div", i == 0 ? std::nullopt : std::optional<std::uint32_t>(i - 1)));
    EXPECT_EQ(order_structure_nodes(std::move(deep)).size(), 200000u);
}

StructureElementRecord speaking(std::optional<std::uint32_t> parent, std::optional<std::string> lang) {
    StructureElementRecord node = structure_record("P", parent);
    node.lang = std::move(lang);
    return node;
}

TEST(StructureTree, LanguageIsWrittenWhereItDiffersFromTheInheritedOne) {
    using Langs = std::vector<std::optional<std::string>>;
    const std::optional<std::string> en = "en";
    const struct {
        const char* name;
        std::vector<StructureElementRecord> nodes;
        std::optional<std::string> document;
        Langs expected;
    } cases[] = {
        {"one language", {speaking(std::nullopt, std::nullopt), speaking(0, std::nullopt)}, en, {std::nullopt, std::nullopt}},
        {"a part and what it holds", {speaking(std::nullopt, "fr"), speaking(0, "fr")}, en, {"fr", std::nullopt}},
        {"back to the document's inside a part", {speaking(std::nullopt, "fr"), speaking(0, std::nullopt)}, en, {"fr", "en"}},
        {"case is no difference", {speaking(std::nullopt, "EN"), speaking(std::nullopt, "fr-CA"), speaking(1, "FR-ca")}, en,
         {std::nullopt, "fr-CA", std::nullopt}},
        {"unknown says nothing and hides nothing",
         {speaking(std::nullopt, "fr"), speaking(0, ""), speaking(1, "fr"), speaking(1, std::nullopt)}, en,
         {"fr", std::nullopt, std::nullopt, "en"}},
        {"blanks around a tag", {speaking(std::nullopt, " fr "), speaking(0, "fr"), speaking(std::nullopt, " \t"),
                                 speaking(std::nullopt, "en ")}, en, {"fr", std::nullopt, std::nullopt, std::nullopt}},
        {"no document language", {speaking(std::nullopt, std::nullopt), speaking(std::nullopt, "de")}, std::nullopt,
         {std::nullopt, "de"}},
    };
    for (const auto& c : cases) EXPECT_EQ(written_languages(c.nodes, c.document), c.expected) << c.name;
}

TEST(StructureTree, ListItemsMadeForLoosePartsSpeakTheirListsLanguage) {
    std::vector<StructureElementRecord> nodes{speaking(std::nullopt, "fr"), structure_record("Lbl", 0),
                                              structure_record("LBody", 0)};
    nodes[0].role = "L";
    nodes[1].lang = nodes[2].lang = "fr";
    const std::vector<StructureElementRecord> ordered = order_structure_nodes(std::move(nodes));
    ASSERT_EQ(roles(ordered), (std::vector<std::string>{"L<-", "LI<0", "Lbl<1", "LBody<1"}));
    EXPECT_EQ(written_languages(ordered, "en"),
              (std::vector<std::optional<std::string>>{"fr", std::nullopt, std::nullopt, std::nullopt}));
}

StructureElementRecord placed(std::string role, std::optional<std::uint32_t> parent, std::uint32_t page,
                              std::vector<std::uint32_t> path, std::uint32_t sequence) {
    StructureElementRecord node = structure_record(std::move(role), parent);
    node.page_index = page;
    node.document_order = canvas::DocumentOrder{
        path.empty() ? nullptr : std::make_shared<const std::vector<std::uint32_t>>(std::move(path)), sequence};
    return node;
}

TEST(StructureTree, SiblingsFollowTheDocumentNotThePainting) {
    const struct {
        const char* name;
        std::vector<StructureElementRecord> nodes;
        std::vector<std::string> expected;
    } cases[] = {
        // A positioned heading painted after the paragraph that follows it.
        {"reordered roots", {placed("P", std::nullopt, 0, {1}, 1), placed("H1", std::nullopt, 0, {0}, 2)},
         {"H1<-", "P<-"}},
        // Painted later, recorded earlier, under a container that keeps its order.
        {"recording order", {placed("P", std::nullopt, 0, {}, 5), placed("H1", std::nullopt, 0, {2}, 3)},
         {"H1<-", "P<-"}},
        {"children", {placed("Div", std::nullopt, 0, {}, 0), placed("P", 0, 0, {0, 4}, 2), placed("H2", 0, 0, {0, 1}, 3),
                      placed("Span", 1, 0, {0, 4}, 4)},
         {"Div<-", "H2<0", "P<0", "Span<2"}},
        {"later page first painted", {placed("H1", std::nullopt, 1, {0}, 9), placed("P", std::nullopt, 0, {5}, 1)},
         {"P<-", "H1<-"}},
        // Content from a canvas that does not track the order keeps the painting order.
        {"untracked sibling", {placed("P", std::nullopt, 0, {1}, 1), structure_record("H1", std::nullopt)}, {"P<-", "H1<-"}},
    };
    for (const auto& c : cases) EXPECT_EQ(roles(order_structure_nodes(c.nodes)), c.expected) << c.name;
}

TEST(VtParts, MetadataValuesAndErrors) {
    DpmMap nested{{"a_b", DpmValue{std::int64_t{3}}}};
    const struct {
        DpmValue value;
        const char* text;
    } cases[] = {
        {DpmValue{std::int64_t{-3}}, "-3"},       {DpmValue{3.0}, "3.0"},       {DpmValue{0.25}, "0.25"},
        {DpmValue{1e21}, "1000000000000000000000.0"}, {DpmValue{true}, "true"},    {DpmValue{std::string("\xC3\xA9")}, "<FEFF00E9>"},
        {DpmValue{DpmList{DpmValue{std::string("x")}, DpmValue{std::int64_t{1}}}}, "[(x) 1]"},
        {DpmValue{nested}, "<< /a#5Fb 3 >>"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_dpm_value(c.value), c.text);
    EXPECT_EQ(format_dpm_entry("Job", {}), " /DPM << /Quillmark << /ID (Job) /Metadata <<  >> >> >>");
    EXPECT_EQ(vt_job_invalid_error("x").message, "PDF_VT_JOB_INVALID: x");
}

TEST(VtParts, RecordsAndDocumentsCoverTheJob) {
    std::vector<std::uint8_t> bytes;
    PdfBufferSink sink(bytes);
    auto writer = PdfDocumentWriter::begin(sink, {pt(100), pt(100)}, nullptr, options_for(PdfProfile::PdfVt1), nullptr,
                                           nullptr)
                      .value();
    EXPECT_EQ(writer.write_pages(Document{{pt(100), pt(100)}, {}}, 0).error().message,
              "PDF_VT_JOB_INVALID: documents must contain at least one page");
    for (std::uint32_t d = 0; d < 3; ++d) {
        Document document = test::one_page({}, 100, 100);
        if (d == 1) document.pages.push_back({});
        ASSERT_TRUE(writer.write_pages(document, d).is_ok());
    }
    ASSERT_TRUE(std::move(writer).finish().is_ok());
    const std::string pdf = test::to_text(bytes);
    for (const char* name : {"record-1", "record-2", "record-3"})
        EXPECT_NE(pdf.find(std::string("/ID (") + name + ")"), std::string::npos) << name;
    EXPECT_NE(pdf.find("<< /Type /DPartRoot /DPartRootNode 5 0 R /NodeNameList [/Job /Record /Document] /RecordLevel 1 >>"),
              std::string::npos);
    EXPECT_NE(pdf.find(" /End "), std::string::npos);
    EXPECT_NE(pdf.find("/ID (Job) /Metadata <<  >>"), std::string::npos);
    EXPECT_NE(pdf.find(" /DPartRoot 4 0 R"), std::string::npos);

    PdfDocumentOptions declared = options_for(PdfProfile::PdfVt1);
    declared.pdf_vt_job = PdfVtJob{"job", {}, {PdfVtRecord{"r1", {}, {PdfVtDocument{"d1", {}}, PdfVtDocument{"d2", {}}}}}};
    for (std::uint32_t documents : {1u, 3u}) {
        std::vector<std::uint8_t> out;
        PdfBufferSink job_sink(out);
        auto job = PdfDocumentWriter::begin(job_sink, {pt(100), pt(100)}, nullptr, declared, nullptr, nullptr).value();
        WriterResult<Unit> result = Unit{};
        for (std::uint32_t d = 0; d < documents && result.is_ok(); ++d) result = job.write_pages(test::one_page({}, 100, 100), d);
        if (documents == 3) {
            EXPECT_EQ(result.error().message, "PDF_VT_JOB_INVALID: more input documents than declared in pdf_vt_job");
        } else {
            ASSERT_TRUE(result.is_ok());
            EXPECT_EQ(std::move(job).finish().error().message,
                      "PDF_VT_JOB_INVALID: fewer input documents than declared in pdf_vt_job");
        }
    }
}

TEST(Identity, HashedProfilesDeriveStableIdentifiers) {
    auto write = [](const char* when) {
        PdfDocumentOptions options = options_for(PdfProfile::PdfX4);
        options.document_timestamp = timestamp(when);
        return test::write_to_memory(test::one_page({DrawRect{pt(1), pt(1), pt(5), pt(5)}}, 100, 100), options);
    };
    auto between = [](const std::string& text, const std::string& start, char end) {
        const std::size_t at = text.find(start);
        if (at == std::string::npos) return std::string();
        const std::size_t from = at + start.size();
        return text.substr(from, text.find(end, from) - from);
    };
    const std::string a = write("2024-01-01T00:00:00Z");
    const std::string b = write("2024-01-01T00:00:00Z");
    const std::string c = write("2025-06-01T00:00:00Z");
    EXPECT_EQ(a, b);
    const std::string doc_a = between(a, "xmpMM:DocumentID=\"", '"');
    const std::string inst_a = between(a, "xmpMM:InstanceID=\"", '"');
    ASSERT_EQ(doc_a.size(), 41u);
    EXPECT_EQ(doc_a[19], '8');
    EXPECT_NE(std::string("89ab").find(doc_a[24]), std::string::npos);
    EXPECT_EQ(doc_a, between(c, "xmpMM:DocumentID=\"", '"'));
    EXPECT_NE(inst_a, between(c, "xmpMM:InstanceID=\"", '"'));
    const std::string id = between(a, "/ID [<", '>');
    EXPECT_EQ(id.size(), 32u);
    std::string hex_of_instance;
    for (char ch : inst_a.substr(5))
        if (ch != '-') hex_of_instance.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    // The trailer's identifier is the raw 16 bytes; the UUID has its version and variant bits set.
    EXPECT_EQ(id.substr(0, 12), hex_of_instance.substr(0, 12));
}

class ProfileFiles : public ::testing::TestWithParam<PdfProfile> {};

TEST_P(ProfileFiles, FinishedFilesCarryTheirConformanceObjectsAndPassQpdf) {
    auto registry = test::dejavu_registry();
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    const PdfProfile profile = GetParam();
    BeginTag heading;
    heading.role = "H1";
    heading.mcid = 0;
    BeginTag paragraph;
    paragraph.role = "P";
    paragraph.mcid = 1;
    paragraph.alt = "\xC3\xA9t\xC3\xA9";
    std::vector<CanvasCommand> commands{SetFontName{"DejaVu Sans"}, heading, DrawString{pt(20), pt(20), "Title"},
                                        EndTag{}, paragraph, DrawString{pt(20), pt(60), "Body text"}, EndTag{},
                                        DrawRect{pt(10), pt(100), pt(50), pt(5)}};
    Document document = test::one_page(commands, 300, 300);
    document.pages.push_back({commands});
    const std::string pdf = test::write_to_memory(document, options_for(profile), registry);
    ASSERT_FALSE(pdf.starts_with("error")) << pdf;
    const bool tagged = emits_tagged_structure(profile);
    EXPECT_EQ(pdf.find("/StructTreeRoot") != std::string::npos, tagged);
    EXPECT_EQ(pdf.find("/Metadata ") != std::string::npos, profile != PdfProfile::None);
    EXPECT_EQ(pdf.find("/OutputIntents") != std::string::npos, requires_output_intent(profile));
    EXPECT_EQ(pdf.find("/ID [<") != std::string::npos, profile != PdfProfile::None);
    EXPECT_EQ(pdf.find("/AF [") != std::string::npos, profile == PdfProfile::PdfA4f);
    if (tagged) {
        EXPECT_NE(pdf.find("/Nums [0 ["), std::string::npos);
        EXPECT_NE(pdf.find("/Alt <FEFF00E9007400E9>"), std::string::npos);
    }
    if (!test::tool_available("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    test::TempDir dir;
    const std::string path = dir.file("profile.pdf", pdf);
    const test::ToolRun check = test::run_tool("qpdf --check " + path);
    EXPECT_EQ(check.status, 0) << check.output;
    if (tagged && test::run_tool("python3 -c 'import pikepdf'").status == 0) {
        const std::string script = dir.file("tree.py", R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
root = pdf.Root.StructTreeRoot
def walk(node, depth):
    kids = node.get('/K')
    if kids is None: return 0
    items = kids if isinstance(kids, pikepdf.Array) else [kids]
    count = 0
    for k in items:
        if isinstance(k, pikepdf.Dictionary) and k.get('/Type') == '/StructElem':
            count += 1 + walk(k, depth + 1)
    return count
print('elements', walk(root, 0))
meta = pdf.open_metadata()
print('title', meta.get('dc:title'))
)");
        const test::ToolRun run = test::run_tool("python3 " + script + " " + path);
        EXPECT_EQ(run.status, 0) << run.output;
        const bool namespaced =
            profile == PdfProfile::PdfUa2 || profile == PdfProfile::WtPdf1r || profile == PdfProfile::WtPdf1a;
        EXPECT_NE(run.output.find(namespaced ? "elements 5" : "elements 4"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("title Report"), std::string::npos) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileFiles,
                         ::testing::Values(PdfProfile::None, PdfProfile::Tagged, PdfProfile::PdfA1a, PdfProfile::PdfA2b,
                                           PdfProfile::PdfA4f, PdfProfile::PdfUa1, PdfProfile::PdfUa2,
                                           PdfProfile::PdfX4, PdfProfile::PdfVt1, PdfProfile::WtPdf1a),
                         [](const auto& info) { return std::string(pdf_profile_name(info.param)); });

}  // namespace
}  // namespace qm::pdf
