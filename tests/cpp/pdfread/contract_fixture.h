#pragma once
// A one-page PDF/X-4 file that keeps the whole print contract, with each part replaceable so a
// test can break one rule at a time.

#include <cstdint>
#include <string>

#include "pdf_fixture.h"

namespace qm::pdfread::test {

// A version 4.3 display profile of `space` ("RGB ", "CMYK", "GRAY") with two tags.
inline std::string icc_profile_bytes(const char* space = "RGB ") {
    std::string b(188, '\0');
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put32(0, 188);
    b[8] = 4;
    b[9] = 0x30;
    b.replace(12, 4, "mntr");
    b.replace(16, 4, space);
    b.replace(20, 4, "XYZ ");
    b.replace(36, 4, "acsp");
    put32(128, 2);
    b.replace(132, 4, "desc");
    put32(136, 156);
    put32(140, 12);
    b.replace(144, 4, "wtpt");
    put32(148, 168);
    put32(152, 20);
    b.replace(156, 4, "desc");
    b.replace(168, 4, "desc");
    return b;
}

inline constexpr std::string_view kXmpOpen =
    R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)";

struct ContractParts {
    std::string header = "%PDF-1.6\n";
    std::string catalog = "/Metadata 5 0 R /OutputIntents [6 0 R]";
    std::string page = "/MediaBox [0 0 612 792] /TrimBox [10 10 602 782]";
    std::string metadata_entries;  // before /Length, e.g. a Filter
    std::string xmp_dates = R"(xmp:CreateDate="2024-01-02T03:04:05Z" xmp:ModifyDate="2024-01-02T03:04:05Z" xmp:MetadataDate="2024-01-02T03:04:05Z")";
    std::string xmp_ids = R"(xmpMM:DocumentID="uuid:d" xmpMM:InstanceID="uuid:i" xmpMM:VersionID="1" xmpMM:RenditionClass="default")";
    std::string xmp_claim = "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>";
    std::string xmp_title = "Report";
    std::string xmp_extra;  // further rdf:Description elements
    std::string trapped = "False";
    std::string intent = "/S /GTS_PDFX /OutputConditionIdentifier (FOGRA39) /DestOutputProfile 7 0 R";
    std::string icc_entries = "/N 3";
    std::string info = "/Title (Report) /Trapped /False /CreationDate (D:20240102030405Z) /ModDate (D:20240102030405Z)";
    std::string trailer_id = "/ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]";
    std::string extra_objects;  // appended as object 9
};

inline std::string contract_xmp(const ContractParts& parts) {
    return std::string(kXmpOpen) +
           R"(<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" )" + parts.xmp_dates + "/>" +
           R"(<rdf:Description rdf:about="" xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/" )" + parts.xmp_ids + "/>" +
           R"(<rdf:Description rdf:about="" xmlns:pdf="http://ns.adobe.com/pdf/1.3/" pdf:Trapped=")" + parts.trapped +
           R"("/>)" + R"(<rdf:Description rdf:about="" xmlns:pdfxid="http://www.npes.org/pdfx/ns/id/">)" +
           parts.xmp_claim + "</rdf:Description>" +
           R"(<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt><rdf:li xml:lang="x-default">)" +
           parts.xmp_title + "</rdf:li></rdf:Alt></dc:title></rdf:Description>" + parts.xmp_extra + "</rdf:RDF></x:xmpmeta>";
}

inline PdfFixture contract_fixture(const ContractParts& parts = {}) {
    PdfFixture pdf(parts.header);
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R " + parts.catalog + " >>")
        .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R " + parts.page + " >>")
        .object(5, stream_body("/Type /Metadata /Subtype /XML " + parts.metadata_entries, contract_xmp(parts)))
        .object(6, "<< /Type /OutputIntent " + parts.intent + " >>")
        .object(7, stream_body(parts.icc_entries, icc_profile_bytes()))
        .object(8, "<< " + parts.info + " >>");
    if (!parts.extra_objects.empty()) pdf.object(9, parts.extra_objects);
    pdf.startxref(pdf.classic_xref("/Root 1 0 R /Info 8 0 R " + parts.trailer_id));
    return pdf;
}

}  // namespace qm::pdfread::test
