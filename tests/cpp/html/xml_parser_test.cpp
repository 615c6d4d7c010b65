#include "html/xml_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace qm::html {
namespace {

TEST(XmlReader, FaultsCarryTheirMessageAndOffset) {
    struct Case {
        std::string input;
        std::string_view message;
        std::size_t offset;
    };
    const Case cases[] = {
        {"", "document has no root element", 0},
        {"\xEF\xBB\xBF", "document has no root element", 3},
        {"<a>x</a><b/>", "document has more than one root element", 10},
        {"<a x=1/>", "attribute value must be quoted", 5},
        {"<a x=\"1\"y=\"2\"/>", "attributes must be separated by whitespace", 8},
        {"<a", "attributes must be separated by whitespace", 2},
        {"<a ", "expected XML name", 3},
        {"<a>", "unclosed element", 3},
        {"</a>", "end tag has no matching start tag", 4},
        {"<a><b></a></b>", "end tag does not match start tag", 10},
        {"<a/>x", "text is not allowed outside the root element", 5},
        {"<a>]]></a>", "']]>' is only valid as a CDATA terminator", 6},
        {"<a><!--x--y--></a>", "'--' is not valid inside an XML comment", 7},
        {"<a><!-- x", "unterminated comment", 7},
        {"<![CDATA[x]]><a/>", "CDATA is not allowed outside the root element", 0},
        {"<a><![CDATA[x", "unterminated CDATA section", 12},
        {"<a><?pi", "unterminated processing instruction", 5},
        {"<a/><!DOCTYPE a>", "DOCTYPE must precede the root element", 4},
        {"<!DOCTYPE a [ <!ENTITY x '>' ", "unterminated DOCTYPE", 29},
        {"<a></a x>", "expected '>' after end tag", 7},
        {"<a></a ", "expected '>' after end tag", 7},
        {"<a><!ELEMENT a></a>", "unsupported declaration", 3},
        {"<a x=\"1\" x=\"2\"/>", "duplicate attribute", 10},
        {"<a x \"1\"/>", "expected '=' after attribute name", 5},
        {"<a x", "expected '=' after attribute name", 4},
        {"<a x=", "attribute value must be quoted", 5},
        {"<a x=\"<\"/>", "'<' is not valid in an attribute value", 6},
        {"<a x=\"1", "unterminated attribute value", 7},
        {"<1a/>", "invalid first character in XML name", 1},
        {"<a>&nbsp;</a>", "unknown entity reference", 3},
        {"<a>&;</a>", "unknown entity reference", 3},
        {"<a>&amp</a>", "unterminated entity reference", 3},
        {"<a>&#X41;</a>", "invalid decimal character reference", 3},
        {"<a>&#;</a>", "invalid decimal character reference", 3},
        {"<a>&#x;</a>", "invalid hexadecimal character reference", 3},
        {"<a>&#x+;</a>", "invalid hexadecimal character reference", 3},
        {"<a>&#0;</a>", "character reference resolves to a forbidden XML character", 3},
        {"<a>&#xFFFE;</a>", "character reference resolves to a forbidden XML character", 3},
        {"<a>&#xD800;</a>", "invalid hexadecimal character reference", 3},
        {"<a>&#x110000;</a>", "invalid hexadecimal character reference", 3},
        {"<a>&#99999999999;</a>", "invalid decimal character reference", 3},
        {"<a b=\"&bogus;\"/>", "unknown entity reference", 6},
    };
    for (const auto& c : cases) {
        const auto result = parse_xml_document(c.input);
        ASSERT_TRUE(result.is_err()) << c.input;
        EXPECT_EQ(result.error(), (XmlError{c.message, c.offset})) << c.input << " gave " << result.error().message
                                                                   << " at " << result.error().offset;
    }
}

TEST(XmlReader, ReadsElementsAttributesTextAndCdata) {
    const auto doc = parse_xml_document("<a>hi<b/>there<![CDATA[<raw>&amp;]]></a>");
    ASSERT_TRUE(doc.is_ok());
    const XmlElement& a = doc->elements[0];
    EXPECT_EQ(a.text, std::optional<std::string>("hi"));
    ASSERT_EQ(a.content.size(), 4u);
    EXPECT_EQ(std::get<std::string>(a.content[0]), "hi");
    EXPECT_EQ(std::get<std::size_t>(a.content[1]), 1u);
    EXPECT_EQ(std::get<std::string>(a.content[2]), "there");
    EXPECT_EQ(std::get<std::string>(a.content[3]), "<raw>&amp;");
    EXPECT_EQ(xml_text_content(*doc, 0), "hithere<raw>&amp;");
    EXPECT_EQ(doc->elements[1].parent, std::optional<std::size_t>(0));
    EXPECT_EQ(a.children, std::vector<std::size_t>{1});
}

TEST(XmlReader, DecodesReferencesAndSkipsProlog) {
    const auto text = parse_xml_document("<a>1 &lt; 2 &#x41;&#65;&#+66;</a>");
    ASSERT_TRUE(text.is_ok());
    EXPECT_EQ(text->elements[0].text, std::optional<std::string>("1 < 2 AAB"));

    const auto prolog = parse_xml_document(
        "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE svg [<!ENTITY a \"b\">]><svg/>  \n");
    ASSERT_TRUE(prolog.is_ok());
    EXPECT_EQ(prolog->elements.size(), 1u);

    const auto attributes = parse_xml_document("<a  x = 'one &quot;two&quot;' y=\"&#x20AC;\" ><!----></a>");
    ASSERT_TRUE(attributes.is_ok());
    EXPECT_EQ(attributes->elements[0].attributes,
              (std::vector<std::pair<std::string, std::string>>{{"x", "one \"two\""}, {"y", "\xE2\x82\xAC"}}));
    // Names take Unicode letters; a comment body may end with a hyphen.
    EXPECT_TRUE(parse_xml_document("<\xC3\xA9l\xC3\xA9ment/>").is_ok());
    EXPECT_TRUE(parse_xml_document("<a><!--x---></a>").is_ok());
}

TEST(XmlReader, AttributeLookup) {
    const auto doc = parse_xml_document("<svg xmlns:x=\"u\"><x:g xlink:href=\"#r\"/></svg>");
    ASSERT_TRUE(doc.is_ok());
    EXPECT_EQ(xml_local_name(*doc, 1), "g");
    EXPECT_EQ(xml_attribute(*doc, 1, "href"), std::optional<std::string_view>("#r"));
    EXPECT_EQ(xml_attribute(*doc, 1, "xlink:href"), std::optional<std::string_view>("#r"));
    EXPECT_EQ(xml_attribute(*doc, 1, "y:href"), std::nullopt);
}

TEST(XmlReader, NameTest) {
    EXPECT_TRUE(is_xml_name("viewBox"));
    EXPECT_TRUE(is_xml_name("xlink:href"));
    EXPECT_TRUE(is_xml_name("data-qm-id"));
    for (const char* bad : {"", "@click", "[x]", "1a", "a b", "a=b"}) EXPECT_FALSE(is_xml_name(bad)) << bad;
}

TEST(XmlReader, DeepNestingIsReadWithoutRecursion) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "<g>";
    for (int i = 0; i < 100000; ++i) text += "</g>";
    const auto doc = parse_xml_document(text);
    ASSERT_TRUE(doc.is_ok());
    EXPECT_EQ(doc->elements.size(), 100000u);
}

TEST(XmlReader, ManyAttributesStayLinear) {
    std::string text = "<a";
    for (int i = 0; i < 200000; ++i) text += " a" + std::to_string(i) + "=\"\"";
    const auto many = parse_xml_document(text + "/>");
    ASSERT_TRUE(many.is_ok());
    EXPECT_EQ(many->elements[0].attributes.size(), 200000u);
    const auto duplicate = parse_xml_document(text + " a7=\"\"/>");
    ASSERT_TRUE(duplicate.is_err());
    EXPECT_EQ(duplicate.error().message, "duplicate attribute");
}

TEST(XmlReader, LimitsBoundSizeDepthAndNodes) {
    struct Case {
        std::string input;
        XmlLimits limits;
        std::string_view message;
        std::size_t offset;
    };
    const Case cases[] = {
        {"<a>text</a>", {.max_bytes = 10}, "XML document exceeds size limit", 10},
        {"<a><b><c/></b></a>", {.max_depth = 2}, "XML nesting exceeds depth limit", 6},
        {"<a x=\"1\"><b/></a>", {.max_nodes = 2}, "XML document has too many nodes", 9},
    };
    for (const auto& c : cases) {
        const auto result = parse_xml_document(c.input, c.limits);
        ASSERT_TRUE(result.is_err()) << c.input;
        EXPECT_EQ(result.error(), (XmlError{c.message, c.offset})) << c.input;
    }
    // Exactly at each limit the document still parses.
    EXPECT_TRUE(parse_xml_document("<a><b><c/></b></a>", {.max_bytes = 18, .max_depth = 3, .max_nodes = 3}).is_ok());
}

}  // namespace
}  // namespace qm::html
