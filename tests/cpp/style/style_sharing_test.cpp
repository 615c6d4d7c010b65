#include "style/style_sharing.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cascade_test_support.h"
#include "html/tokenizer.h"
#include "style/element_identity.h"

namespace qm::style {
namespace {

// Rows and cells that differ in each thing a selector or the cascade can read: place among
// siblings, classes, attribute values, presentational attributes, lang, style attributes,
// emptiness and children.
constexpr std::string_view kSharingTableHtml =
    "<html><body><table><tbody>"
    "<tr><td>a</td><td class='num'>1</td><td class='num'>2</td><td class='num'>3</td></tr>"
    "<tr><td>b</td><td class='num'>4</td><td class='num'>5</td><td class='num'>6</td></tr>"
    "<tr class='odd'><td>c</td><td class='num'>7</td><td class='num'><b>8</b></td><td></td></tr>"
    "<tr lang='de'><td>d</td><td lang='fr'>e</td><td dir='rtl'>f</td><td>g</td></tr>"
    "<tr><td data-x='1'>h</td><td data-x='2'>i</td><td data-x='1'>j</td><td data-y='1'>k</td></tr>"
    "<tr><td width='50' align='right'>l</td><td width='60' align='left'>m</td><td bgcolor='#f00'>n</td>"
    "<td colspan='1'>o</td></tr>"
    "<tr><td style='color: red'>p</td><td style='color: red'>q</td><td style='color: blue'>r</td>"
    "<td style='color: red' data-x='3'>s</td></tr>"
    "<tr><td>t</td></tr>"
    "<tr><td>u</td><td class='num'>9</td><td class='num'>10</td><td class='num'>11</td></tr>"
    "</tbody></table></body></html>";

struct SharingShape {
    const char* name;
    const char* css;
};

constexpr SharingShape kSharingShapes[] = {
    {"plain", "td { padding: 2pt } td.num { text-align: right }"},
    {"striped rows", "tr:nth-child(even) td { background-color: #eee }"},
    {"nth child", "td:nth-child(2) { color: blue } td:nth-child(3n+1) { margin-left: 1pt }"},
    {"first last only", "td:first-child { color: green } td:last-child { color: red } td:only-child { width: 9pt }"},
    {"of type", "td:nth-of-type(odd) { color: blue } td:last-of-type { font-weight: bold }"},
    {"nth last", "tr:nth-last-child(2) td { color: red } td:nth-last-child(1) { color: blue }"},
    {"nth of selector", "td:nth-child(2 of .num) { color: red }"},
    {"next sibling", "td + td { padding-left: 3pt } td.num + td.num { color: red }"},
    {"later sibling", "td ~ td.num { color: red } tr ~ tr td { font-style: italic }"},
    {"has", "tr:has(td:empty) td { color: red } td:has(b) { font-style: italic }"},
    {"not positional", "td:not(:first-child) { color: red } td:not(.num):not(:last-child) { color: blue }"},
    {"is positional", "td:is(:nth-child(2), :nth-child(4)) { color: red }"},
    {"attribute values", "td[data-x='2'] { color: red } td[data-x] { font-weight: bold } td[data-y] { color: blue }"},
    {"presentational attributes", "td[align=right] { text-align: right } td[bgcolor] { color: red } td[width='60'] "
                                  "{ padding: 4pt }"},
    {"attribute operators", "td[data-x^='2'] { color: red } td:not([data-x]) { color: blue }"},
    {"empty", "td:empty { background-color: red }"},
    {"lang and dir", ":lang(de) td { color: red } td:lang(fr) { color: blue } td:dir(rtl) { color: green }"},
    {"row classes", "tr.odd td { color: red } tr:not(.odd) td.num { color: blue }"},
    {"attr value", "td { content: attr(data-x) } td::before { content: attr(data-y) }"},
    {"inline style only", "td { color: black }"},
    {"important", "td:nth-child(odd) { color: red !important } td { color: blue }"},
    {"container", "table { container-type: inline-size } @container (min-width: 10pt) { td:first-child { color: red "
                  "} }"},
};

class StyleSharingShapeTest : public ::testing::TestWithParam<SharingShape> {};

// Walks the table as the table builder does, rows sharing through one cache and cells through
// another, and checks every shared style against one resolved unshared.
TEST_P(StyleSharingShapeTest, SharedStylesEqualUnsharedOnes) {
    const CascadeContext context = testing::cascade_context(GetParam().css);
    const html::NodeRef document = html::parse_html_document(kSharingTableHtml);
    ElementIdentityBuilder identities;
    const auto child_elements = [](const html::NodeRef& node) {
        std::vector<html::NodeRef> out;
        for (const html::NodeRef& child : html::Node::children(node))
            if (child->is_element()) out.push_back(child);
        return out;
    };
    const auto style_of = [&](const html::NodeRef& node, const ComputedStyle& parent,
                              const std::vector<css::ElementInfo>& ancestors) {
        const css::ElementInfo info = identities.build(node, true);
        const std::optional<std::string_view> inline_style = node->attribute("style");
        return std::make_shared<const ComputedStyle>(
            resolve_element_style(context, info, parent, inline_style, ancestors));
    };

    // html > body > table > tbody.
    std::vector<css::ElementInfo> ancestors;
    std::shared_ptr<const ComputedStyle> parent = std::make_shared<const ComputedStyle>(root_computed_style(context));
    html::NodeRef node = child_elements(document).front();
    for (int depth = 0; depth < 4; ++depth) {
        parent = style_of(node, *parent, ancestors);
        ancestors.push_back(identities.build(node, true));
        if (depth < 3) node = child_elements(node).back();
    }
    ASSERT_EQ(ancestors.back().tag, "tbody");

    StyleSharingCache rows(context);
    StyleSharingCache cells(context);
    int row_number = 0;
    for (const html::NodeRef& row : child_elements(node)) {
        const css::ElementInfo row_info = identities.build(row, true);
        const std::shared_ptr<const ComputedStyle> row_style = rows.share_or_resolve(
            row_info, row->namespace_id(), ancestors, parent, [&] { return style_of(row, *parent, ancestors); });
        ++row_number;
        EXPECT_EQ(*row_style, *style_of(row, *parent, ancestors)) << GetParam().name << ": row " << row_number;
        ancestors.push_back(row_info);
        int cell_number = 0;
        for (const html::NodeRef& cell : child_elements(row)) {
            ++cell_number;
            const css::ElementInfo cell_info = identities.build(cell, true);
            const std::shared_ptr<const ComputedStyle> shared =
                cells.share_or_resolve(cell_info, cell->namespace_id(), ancestors, row_style,
                                       [&] { return style_of(cell, *row_style, ancestors); });
            EXPECT_EQ(*shared, *style_of(cell, *row_style, ancestors))
                << GetParam().name << ": row " << row_number << " cell " << cell_number;
        }
        ancestors.pop_back();
    }
    // Each shape leaves some cells alike, so sharing is exercised, not bypassed.
    EXPECT_GT(cells.hits(), 0U) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(SelectorShapes, StyleSharingShapeTest, ::testing::ValuesIn(kSharingShapes),
                         [](const ::testing::TestParamInfo<SharingShape>& info) {
                             std::string name;
                             for (const char c : std::string_view(info.param.name))
                                 name += (c == ' ') ? '_' : c;
                             return name;
                         });

// Rows told apart only by their place share a style object, and so their cells share a parent
// style: a rule that reads the row's place must still tell the cells apart.
TEST(StyleSharingCacheTest, CousinsUnderOneSharedRowStyleAreToldApartByTheRowsPlace) {
    const CascadeContext context = testing::cascade_context("tr:nth-child(even) td { color: red }");
    const auto parent = std::make_shared<const ComputedStyle>(root_computed_style(context));
    std::vector<css::ElementInfo> ancestors = {testing::root_element(), testing::element("tbody")};
    StyleSharingCache rows(context);
    StyleSharingCache cells(context);
    std::vector<std::shared_ptr<const ComputedStyle>> cell_styles;
    for (std::uint32_t position = 1; position <= 2; ++position) {
        css::ElementInfo row = testing::element("tr");
        row.child_position = position;
        row.child_count = 2;
        const auto row_style = rows.share_or_resolve(row, html::NamespaceId::Xhtml, ancestors, parent, [&] {
            return std::make_shared<const ComputedStyle>(
                resolve_element_style(context, row, *parent, std::nullopt, ancestors));
        });
        ancestors.push_back(row);
        const css::ElementInfo cell = testing::element("td");
        cell_styles.push_back(cells.share_or_resolve(cell, html::NamespaceId::Xhtml, ancestors, row_style, [&] {
            return std::make_shared<const ComputedStyle>(
                resolve_element_style(context, cell, *row_style, std::nullopt, ancestors));
        }));
        ancestors.pop_back();
    }
    EXPECT_EQ(rows.hits(), 1U);
    EXPECT_EQ(cells.hits(), 0U);
    EXPECT_NE(cell_styles[0]->color, cell_styles[1]->color);
}

}  // namespace
}  // namespace qm::style
