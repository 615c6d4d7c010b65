#include "svg/xml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qm::svg {
namespace {

TEST(SvgHref, SameDocumentFragments) {
    const auto doc = parse_xml_document(
        "<svg><g xlink:href=\"#r\"/><use href=\" '#a' \"/><use href=\"#\"/><use href=\"other.svg#a\"/></svg>");
    ASSERT_TRUE(doc.is_ok());
    EXPECT_EQ(svg_href_fragment(*doc, 1), std::optional<std::string>("r"));
    EXPECT_EQ(svg_href_fragment(*doc, 2), std::optional<std::string>("a"));
    EXPECT_EQ(svg_href_fragment(*doc, 3), std::nullopt);
    EXPECT_EQ(svg_href_fragment(*doc, 4), std::nullopt);
}

}  // namespace
}  // namespace qm::svg
