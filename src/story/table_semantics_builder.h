#pragma once
// Table semantics of a parsed document for tagged output: one record per table, row group, row
// and cell, keyed by document-order node numbers, with each cell's validated header references
// and the problems found in its "headers" attribute.

#include <memory>
#include <unordered_map>

#include "canvas/table_semantics.h"
#include "html/dom.h"

namespace qm::story {

// Node identity (the node's address) to its shared record.
using TableSemanticsMap = std::unordered_map<const html::Node*, std::shared_ptr<const canvas::TableSemanticNode>>;

// One iterative pass over the document; cannot fail.
[[nodiscard]] TableSemanticsMap build_table_semantics(const html::NodeRef& document);

}  // namespace qm::story
