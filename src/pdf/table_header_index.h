#pragma once
// What a tagged document's tables hold, for resolving header references and row spans against
// the header cells and rows that were actually drawn: header cells counted by (table, cell),
// row keys listed by (table, row group).

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/table_semantics.h"

namespace qm::pdf {

class TableHeaderIndex {
public:
    // A "TH" with a cell key counts as a header cell; a "TR" with a row key lists its row.
    void add(std::string_view role, const canvas::TableSemanticNode& node);
    // Sorts the row lists and drops repeated rows; call once after the last add.
    void finish();

    // How many header cells of the table carry this key.
    [[nodiscard]] std::uint32_t header_cell_count(std::uint64_t table_key, std::uint64_t cell_key) const;
    // The rows of the node's group from its row to its row_span_end, at least 1; nothing without
    // both keys, with an end before the row, or for a group with no listed row.
    [[nodiscard]] std::optional<std::uint32_t> logical_row_span(const canvas::TableSemanticNode& node) const;
    // The node with only the header references that name exactly one header cell, and an issue
    // for every other one ("unemitted_header_target", "ambiguous_compiled_header_target"); the
    // issues sorted without repeats.
    [[nodiscard]] canvas::TableSemanticNode resolve_header_references(const canvas::TableSemanticNode& node) const;

private:
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t> header_counts_;
    std::map<std::pair<std::uint64_t, std::optional<std::uint64_t>>, std::vector<std::uint64_t>> row_lists_;
};

}  // namespace qm::pdf
