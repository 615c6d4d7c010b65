#include "pdfread/xmp.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qm::pdfread {
namespace {

constexpr std::string_view kRdfOpen =
    R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)";
constexpr std::string_view kRdfClose = "</rdf:RDF></x:xmpmeta>";

std::optional<XmpPacket> packet_of(std::string_view body) {
    const std::string text = std::string(kRdfOpen) + std::string(body) + std::string(kRdfClose);
    return XmpPacket::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::string> value_in(std::string_view body, std::string_view ns, std::string_view local) {
    const auto packet = packet_of(body);
    EXPECT_TRUE(packet.has_value()) << body;
    return xmp_property_value(packet ? &*packet : nullptr, ns, local);
}

constexpr std::string_view kPdfx = "http://www.npes.org/pdfx/ns/id/";

TEST(XmpPropertyValue, PropertiesByNamespaceAndLocalName) {
    const struct {
        std::string_view body;
        std::optional<std::string> value;
    } cases[] = {
        {R"(<rdf:Description xmlns:p="http://www.npes.org/pdfx/ns/id/" p:GTS_PDFXVersion="PDF/X-4"/>)", "PDF/X-4"},
        {R"(<rdf:Description xmlns:pdfxid="http://www.npes.org/pdfx/ns/id/"><pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion></rdf:Description>)",
         "PDF/X-4"},
        // An attribute and an element: two values, so none.
        {R"(<rdf:Description xmlns:pdfxid="http://www.npes.org/pdfx/ns/id/" pdfxid:GTS_PDFXVersion="PDF/X-4"><pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion></rdf:Description>)",
         std::nullopt},
        // Default namespaces are not considered.
        {R"(<rdf:Description><GTS_PDFXVersion xmlns="http://www.npes.org/pdfx/ns/id/">PDF/X-4</GTS_PDFXVersion></rdf:Description>)",
         std::nullopt},
        // Declared on an ancestor; the nearest declaration of a prefix decides.
        {R"(<rdf:Description xmlns:a="http://www.npes.org/pdfx/ns/id/"><a:GTS_PDFXVersion>yes</a:GTS_PDFXVersion><x xmlns:a="other"><a:GTS_PDFXVersion>no</a:GTS_PDFXVersion></x></rdf:Description>)",
         "yes"},
        {R"(<rdf:Description xmlns:a="other"><x xmlns:a="http://www.npes.org/pdfx/ns/id/"><a:GTS_PDFXVersion>inner</a:GTS_PDFXVersion></x><a:GTS_PDFXVersion>outer</a:GTS_PDFXVersion></rdf:Description>)",
         "inner"},
        {R"(<rdf:Description><undeclared:GTS_PDFXVersion>PDF/X-4</undeclared:GTS_PDFXVersion></rdf:Description>)",
         std::nullopt},
        // An empty element adds nothing, so the one other value stands.
        {R"(<rdf:Description xmlns:p="http://www.npes.org/pdfx/ns/id/" p:GTS_PDFXVersion="v"><p:GTS_PDFXVersion/></rdf:Description>)",
         "v"},
    };
    for (const auto& c : cases) EXPECT_EQ(value_in(c.body, kPdfx, "GTS_PDFXVersion"), c.value) << c.body;
}

TEST(XmpPropertyValue, TitleIsTheXDefaultAlternative) {
    const auto title = [](std::string_view items) {
        return value_in(R"(<rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt>)" +
                            std::string(items) + "</rdf:Alt></dc:title></rdf:Description>",
                        kDublinCoreNamespace, "title");
    };
    EXPECT_EQ(title(R"(<rdf:li xml:lang="x-default">Report</rdf:li><rdf:li xml:lang="de">Bericht</rdf:li>)"), "Report");
    EXPECT_EQ(title(R"(<rdf:li>Report</rdf:li>)"), std::nullopt);
    EXPECT_EQ(title(R"(<rdf:li xml:lang="x-default"></rdf:li>)"), "");
    EXPECT_EQ(title(R"(<rdf:li xml:lang="x-default">A</rdf:li><rdf:li xml:lang="x-default">B</rdf:li>)"), std::nullopt);
    EXPECT_EQ(title(R"(<rdf:li y:lang="x-default" xmlns:y="http://www.w3.org/XML/1998/namespace">A</rdf:li>)"),
              std::nullopt);
}

TEST(XmpPacket, RefusesWhatItCannotRead) {
    const auto parse = [](std::string text) {
        return XmpPacket::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    EXPECT_FALSE(parse("").has_value());
    EXPECT_FALSE(parse("<a>\xFF</a>").has_value());
    EXPECT_FALSE(parse("<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>").has_value());
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<g>";
    for (int i = 0; i < 300; ++i) deep += "</g>";
    EXPECT_FALSE(parse(deep).has_value());
    EXPECT_EQ(xmp_property_value(nullptr, kPdfx, "GTS_PDFXVersion"), std::nullopt);
}

TEST(XmpPacket, ResolvesDeepTreesInOnePass) {
    // Each level redeclares the prefix; a walk to the ancestors per name would be quadratic.
    std::string body;
    for (int i = 0; i < 250; ++i) body += R"(<g xmlns:p="n)" + std::to_string(i) + R"(">)";
    body += R"(<p:v>last</p:v>)";
    for (int i = 0; i < 250; ++i) body += "</g>";
    EXPECT_EQ(value_in(body, "n249", "v"), "last");
    EXPECT_EQ(value_in(body, "n0", "v"), std::nullopt);
}

}  // namespace
}  // namespace qm::pdfread
