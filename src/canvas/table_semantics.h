#pragma once
// The table semantics of one tagged table element (table, row group, row or cell). Built once
// per document by the tagged-structure code; a BeginTag holds it as a shared read-only value.
// Keys are document-order node numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::canvas {

struct TableSemanticNode {
    std::uint64_t table_key = 0;
    std::optional<std::uint64_t> cell_key;
    std::optional<std::uint64_t> row_key;
    std::optional<std::uint64_t> group_key;
    // For a cell spanning two or more rows: the key of the last row it covers.
    std::optional<std::uint64_t> row_span_end;
    // None without a "headers" attribute; otherwise the valid header cells, possibly none.
    std::optional<std::vector<std::uint64_t>> header_cells;
    std::vector<std::string> header_issues;
    friend bool operator==(const TableSemanticNode&, const TableSemanticNode&) = default;
};

}  // namespace qm::canvas
