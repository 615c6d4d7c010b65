#pragma once
// Table semantics of a parsed document for tagged output: one record per table, row group, row
// and cell, keyed by document-order node numbers, with each cell's validated header references
// and the problems found in its "headers" attribute.

#include <memory>
#include <utility>
#include <vector>

#include "canvas/table_semantics.h"
#include "html/dom.h"

namespace qm::story {

// Node identity (the node's address) to its shared record: a list sorted by address, as a long
// table has a record for every row and cell and a hash map's nodes would add a third to them.
class TableSemanticsMap {
public:
    using Entry = std::pair<const html::Node*, std::shared_ptr<const canvas::TableSemanticNode>>;
    using const_iterator = std::vector<Entry>::const_iterator;

    TableSemanticsMap() = default;
    explicit TableSemanticsMap(std::vector<Entry> entries);

    [[nodiscard]] const_iterator find(const html::Node* node) const;
    [[nodiscard]] const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// Which elements get a record: every table, row group, row and cell, or only the tables, for
// pages whose structure tags nobody reads (a cell's record rides only on its tag, a table's
// also marks its repeated header and footer rows as artifacts).
enum class TableRecords : std::uint8_t { All, TablesOnly };

// One iterative pass over the document; cannot fail.
[[nodiscard]] TableSemanticsMap build_table_semantics(const html::NodeRef& document, TableRecords kept);

}  // namespace qm::story
