// Table semantics read from parsed documents: keys, rows and groups, header references and
// their issues, and reference cycles.

#include "story/table_semantics_builder.h"

#include <gtest/gtest.h>

#include "html/tokenizer.h"

namespace qm::story {
namespace {

struct Parsed {
    html::NodeRef document;
    TableSemanticsMap map;
    explicit Parsed(std::string_view text, TableRecords kept = TableRecords::All)
        : document(html::parse_html_document(text)), map(build_table_semantics(document, kept)) {}
    // The record of the element carrying this id.
    const canvas::TableSemanticNode* by_id(std::string_view id) const {
        std::vector<html::NodeRef> stack;
        html::dom_seed_with_children(stack, document);
        while (auto node = html::dom_descendants_next(stack))
            if ((*node)->is_element() && (*node)->attribute("id") == id) {
                auto found = map.find(node->get());
                return found == map.end() ? nullptr : found->second.get();
            }
        return nullptr;
    }
};

// The header cells of a record, none without a "headers" attribute.
std::optional<std::vector<std::uint64_t>> header_cells(const canvas::TableSemanticNode* node) {
    return node->headers ? std::optional(node->headers->cells) : std::nullopt;
}

TEST(TableSemantics, RecordsRowsGroupsAndHeaderIssues) {
    const Parsed doc(
        "<p id=x>no table</p><td id=stray>x</td>"
        "<table id=t><thead id=g><tr id=r><th id=h1>A</th><th id=h2> </th><th id=dup>D</th></tr></thead>"
        "<tr id=r2><td id=c1 headers='h1 h1 h2 missing x dup c1 cd'>1</td><td id=cd headers=''>2</td>"
        "<td id=c3>3</td></tr></table><span id=dup></span>"
        "<table><tr><th id=other>O</th></tr></table>"
        "<table><tr><td id=foreign headers=other>f</td><th id=a headers=b>a</th><th id=b headers=a>b</th>"
        "<td id=c headers=a>c</td></tr></table>");
    const auto* table = doc.by_id("t");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(doc.by_id("stray"), nullptr);
    EXPECT_EQ(doc.by_id("x"), nullptr);
    const auto* h1 = doc.by_id("h1");
    ASSERT_NE(h1, nullptr);
    EXPECT_EQ(h1->table_key, table->table_key);
    EXPECT_TRUE(h1->group_key);
    EXPECT_FALSE(header_cells(h1));
    const auto* c1 = doc.by_id("c1");
    ASSERT_NE(c1, nullptr);
    EXPECT_NE(c1->group_key, h1->group_key);  // the parser's implied tbody, not the thead
    EXPECT_EQ(header_cells(c1), (std::vector<std::uint64_t>{*h1->cell_key}));  // h2 is empty: dropped
    EXPECT_EQ(c1->header_issues(), (std::vector<std::string>{"duplicate_header_id", "missing_header_target",
                                                           "non_header_target", "self_header_reference"}));
    EXPECT_EQ(header_cells(doc.by_id("cd")), std::vector<std::uint64_t>{});
    EXPECT_FALSE(header_cells(doc.by_id("c3")));
    EXPECT_EQ(doc.by_id("foreign")->header_issues(), std::vector<std::string>{"foreign_table_header"});
    const auto* a = doc.by_id("a");
    EXPECT_EQ(a->header_issues(), std::vector<std::string>{"cyclic_header_reference"});
    EXPECT_EQ(header_cells(a), std::vector<std::uint64_t>{});
    EXPECT_EQ(header_cells(doc.by_id("c")), (std::vector<std::uint64_t>{*a->cell_key}));
}

TEST(TableSemantics, NestedTableCellsBelongToTheInnerTableAndOuterCellsKeepTheirRow) {
    const Parsed doc(
        "<table id=outer><tbody id=og><tr id=or><td id=host><div><table id=inner><tr id=ir>"
        "<th id=ih>I</th></tr></table></div></td><td id=after headers=ih>x</td></tr></table>");
    const auto* outer = doc.by_id("outer");
    const auto* inner = doc.by_id("inner");
    const auto* host = doc.by_id("host");
    const auto* ih = doc.by_id("ih");
    const auto* after = doc.by_id("after");
    ASSERT_TRUE(outer && inner && host && ih && after);
    EXPECT_NE(inner->table_key, outer->table_key);
    EXPECT_EQ(ih->table_key, inner->table_key);
    EXPECT_EQ(ih->row_key, doc.by_id("ir")->row_key);
    EXPECT_NE(ih->group_key, doc.by_id("og")->group_key);  // the inner table's implied tbody
    EXPECT_EQ(host->table_key, outer->table_key);
    EXPECT_EQ(after->table_key, outer->table_key);
    EXPECT_EQ(after->row_key, doc.by_id("or")->row_key);
    EXPECT_EQ(after->group_key, doc.by_id("og")->group_key);
    EXPECT_EQ(after->header_issues(), std::vector<std::string>{"foreign_table_header"});
    EXPECT_EQ(doc.by_id("og")->row_key, std::nullopt);
    EXPECT_EQ(doc.by_id("or")->group_key, doc.by_id("og")->group_key);
}

TEST(TableSemantics, TablesOnlyGiveEveryTableItsRecordAndNothingElseOne) {
    constexpr std::string_view kTables =
        "<table id=outer><thead id=og><tr id=or><th id=host><table id=inner><tr id=ir>"
        "<td id=ic headers=host>I</td></tr></table></th></tr></thead></table>";
    const Parsed all(kTables);
    const Parsed tables(kTables, TableRecords::TablesOnly);
    for (const std::string_view id : {"outer", "inner"}) {
        ASSERT_NE(tables.by_id(id), nullptr) << id;
        EXPECT_EQ(*tables.by_id(id), *all.by_id(id)) << id;
    }
    for (const std::string_view id : {"og", "or", "host", "ir", "ic"}) {
        EXPECT_NE(all.by_id(id), nullptr) << id;
        EXPECT_EQ(tables.by_id(id), nullptr) << id;
    }
}

}  // namespace
}  // namespace qm::story
