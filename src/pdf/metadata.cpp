#include "pdf/metadata.h"

#include "fonts/font_text.h"
#include "pdf/document_timestamp.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

constexpr std::string_view kSeedContent = "QuillMark deterministic PDF/A-4f associated file seed.";
constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

std::string description(std::string_view prefix, std::string_view uri) {
    return "<rdf:Description xmlns:" + std::string(prefix) + "=\"" + std::string(uri) + "\"";
}

std::string_view pdfa_identification(PdfProfile profile) {
    switch (profile) {
        case PdfProfile::PdfA1a: return "pdfaid:part=\"1\" pdfaid:conformance=\"A\"/>";
        case PdfProfile::PdfA1b: return "pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>";
        case PdfProfile::PdfA2a: return "pdfaid:part=\"2\" pdfaid:conformance=\"A\"/>";
        case PdfProfile::PdfA2b: return "pdfaid:part=\"2\" pdfaid:conformance=\"B\"/>";
        case PdfProfile::PdfA2u: return "pdfaid:part=\"2\" pdfaid:conformance=\"U\"/>";
        case PdfProfile::PdfA3a: return "pdfaid:part=\"3\" pdfaid:conformance=\"A\"/>";
        case PdfProfile::PdfA3b: return "pdfaid:part=\"3\" pdfaid:conformance=\"B\"/>";
        case PdfProfile::PdfA3u: return "pdfaid:part=\"3\" pdfaid:conformance=\"U\"/>";
        case PdfProfile::PdfA4: return "pdfaid:part=\"4\" pdfaid:rev=\"2020\"/>";
        case PdfProfile::PdfA4e: return "pdfaid:part=\"4\" pdfaid:conformance=\"E\" pdfaid:rev=\"2020\"/>";
        case PdfProfile::PdfA4f: return "pdfaid:part=\"4\" pdfaid:conformance=\"F\" pdfaid:rev=\"2020\"/>";
        default: return "";
    }
}

void append_wtpdf_declaration(std::string& packet, std::string_view declaration) {
    packet += "<rdf:Description rdf:about=\"\" xmlns:pdfd=\"http://pdfa.org/declarations/\">"
              "<pdfd:declarations><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><pdfd:conformsTo>";
    packet += escape_xml_text(declaration);
    packet += "</pdfd:conformsTo></rdf:li></rdf:Bag></pdfd:declarations></rdf:Description>\n";
}

}  // namespace

std::string escape_xml_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    fonts::for_each_char(text, [&](char32_t cp, std::size_t at, std::size_t length) {
        switch (cp) {
            case '&': out += "&amp;"; return;
            case '<': out += "&lt;"; return;
            case '>': out += "&gt;"; return;
            case '"': out += "&quot;"; return;
            case '\'': out += "&apos;"; return;
            case '\t': out += "&#x9;"; return;
            case '\n': out += "&#xA;"; return;
            case '\r': out += "&#xD;"; return;
            default: break;
        }
        if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF) out += "\xEF\xBF\xBD";
        else out += text.substr(at, length);
    });
    return out;
}

std::string format_info_dictionary(const std::optional<std::string>& title, PdfProfile profile,
                                   const std::optional<PdfInstanceIdentity>& identity) {
    std::vector<std::string> entries;
    if (title) entries.push_back("/Title " + pdf_text_string(*title));
    if (uses_pdfx_page_boxes(profile)) {
        entries.emplace_back("/GTS_PDFXVersion (PDF/X-4)");
        entries.emplace_back("/Trapped /False");
        if (profile == PdfProfile::PdfVt1) entries.emplace_back("/GTS_PDFVTVersion (PDF/VT-1)");
    }
    if (identity) {
        const std::string date = pdf_date_from_timestamp_text(identity->timestamp);
        entries.push_back("/CreationDate (" + date + ") /ModDate (" + date + ") /Producer (QuillMark)");
    }
    if (entries.empty()) entries.emplace_back("/Producer (QuillMark)");
    return "<< " + join_with_spaces(entries) + " >>";
}

std::optional<std::string> write_xmp_metadata(PdfProfile profile, PdfVersion version,
                                              const std::optional<std::string>& lang,
                                              const std::optional<std::string>& title, std::string_view timestamp,
                                              const std::optional<PdfInstanceIdentity>& identity) {
    if (profile == PdfProfile::None) return std::nullopt;
    const std::string ts(timestamp);
    std::string p = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    p += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
    p += "<rdf:RDF xmlns:rdf=\"" + std::string(kRdf) + "\">\n";
    p += description("xmp", "http://ns.adobe.com/xap/1.0/") + " xmp:CreateDate=\"" + ts + "\" xmp:ModifyDate=\"" + ts +
         "\" xmp:MetadataDate=\"" + ts + "\"/>\n";
    if (identity)
        p += description("xmpMM", "http://ns.adobe.com/xap/1.0/mm/") + " xmpMM:DocumentID=\"" + identity->document_uuid +
             "\" xmpMM:InstanceID=\"" + identity->instance_uuid +
             "\" xmpMM:VersionID=\"1\" xmpMM:RenditionClass=\"default\"/>\n";
    p += description("pdf", "http://ns.adobe.com/pdf/1.3/") + " pdf:Producer=\"QuillMark\" ";
    if (uses_pdfx_page_boxes(profile)) p += "pdf:Trapped=\"False\" ";
    p += "pdf:PDFVersion=\"" + std::string(pdf_version_text(version)) + "\"/>\n";
    const std::string pdfx = description("pdfxid", "http://www.npes.org/pdfx/ns/id/") +
                             "><pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion></rdf:Description>\n";
    switch (profile) {
        case PdfProfile::PdfX4: p += pdfx; break;
        case PdfProfile::PdfVt1:
            p += pdfx;
            p += description("pdfvtid", "http://www.npes.org/pdfvt/ns/id/") +
                 " pdfvtid:GTS_PDFVTVersion=\"PDF/VT-1\" pdfvtid:GTS_PDFVTModDate=\"" + ts + "\"/>\n";
            break;
        case PdfProfile::PdfUa1:
            p += description("pdfuaid", "http://www.aiim.org/pdfua/ns/id/") + " pdfuaid:part=\"1\"/>\n";
            break;
        case PdfProfile::PdfUa2:
            p += description("pdfuaid", "http://www.aiim.org/pdfua/ns/id/") + " pdfuaid:part=\"2\" pdfuaid:rev=\"2024\"/>\n";
            break;
        case PdfProfile::WtPdf1r: append_wtpdf_declaration(p, kWtpdfReuseDeclaration); break;
        case PdfProfile::WtPdf1a: append_wtpdf_declaration(p, kWtpdfAccessibilityDeclaration); break;
        case PdfProfile::Tagged: break;
        default:
            p += description("pdfaid", "http://www.aiim.org/pdfa/ns/id/") + " " + std::string(pdfa_identification(profile)) +
                 "\n";
    }
    const std::string dc = description("dc", "http://purl.org/dc/elements/1.1/") + ">";
    if (lang)
        p += dc + "<dc:language><rdf:Bag><rdf:li>" + escape_xml_text(*lang) +
             "</rdf:li></rdf:Bag></dc:language></rdf:Description>\n";
    if (title)
        p += dc + "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + escape_xml_text(*title) +
             "</rdf:li></rdf:Alt></dc:title></rdf:Description>\n";
    p += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return p;
}

std::string format_metadata_stream_header(std::string_view packet) {
    return "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(packet.size()) + " >>\nstream\n" +
           std::string(packet) + "\nendstream";
}

std::string format_output_intent(const OutputIntent& intent, std::uint32_t icc_object, PdfProfile profile) {
    const std::string subtype = uses_pdfx_page_boxes(profile) ? "GTS_PDFX" : "GTS_PDFA1";
    const std::string identifier = pdf_text_string(intent.identifier);
    return "<< /Type /OutputIntent /S /" + subtype + " /DestOutputProfile " + std::to_string(icc_object) +
           " 0 R /OutputConditionIdentifier " + identifier + " /OutputCondition " + identifier +
           " /RegistryName (http://www.color.org) /Info " + pdf_text_string(intent.info.value_or(intent.identifier)) +
           " >>";
}

std::string format_embedded_file_header() {
    const std::string size = std::to_string(kSeedContent.size());
    return "<< /Type /EmbeddedFile /Subtype /text#2Fplain /Params << /Size " + size +
           " /CreationDate (D:19700101000000Z) /ModDate (D:19700101000000Z) >> /Length " + size + " >>\nstream\n" +
           std::string(kSeedContent) + "\nendstream";
}

std::string format_embedded_filespec(std::uint32_t embedded_file) {
    const std::string n = std::to_string(embedded_file);
    return "<< /Type /Filespec /F (" + std::string(kSeedFileName) + ") /UF (" + std::string(kSeedFileName) +
           ") /Desc (QuillMark PDF/A-4f associated file seed) /AFRelationship /Data /EF << /F " + n + " 0 R /UF " + n +
           " 0 R >> >>";
}

}  // namespace qm::pdf
