#pragma once
// The table semantics of one tagged table element (table, row group, row or cell). Built once
// per document by the tagged-structure code; a BeginTag holds it as a shared read-only value.
// Keys are document-order node numbers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::canvas {

// What a cell's "headers" attribute names: the valid header cells, possibly none, and the
// problems found with the others.
struct TableHeaderReferences {
    std::vector<std::uint64_t> cells;
    std::vector<std::string> issues;
    friend bool operator==(const TableHeaderReferences&, const TableHeaderReferences&) = default;
};

struct TableSemanticNode {
    std::uint64_t table_key = 0;
    std::optional<std::uint64_t> cell_key;
    std::optional<std::uint64_t> row_key;
    std::optional<std::uint64_t> group_key;
    // For a cell spanning two or more rows: the key of the last row it covers.
    std::optional<std::uint64_t> row_span_end;
    // Null without a "headers" attribute. Held apart: a long table has a record for every row
    // and cell, and few of them name headers.
    std::shared_ptr<const TableHeaderReferences> headers;

    // The issues of the headers, none without them.
    [[nodiscard]] const std::vector<std::string>& header_issues() const;
    friend bool operator==(const TableSemanticNode& a, const TableSemanticNode& b);
};

}  // namespace qm::canvas
