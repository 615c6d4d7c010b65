#include "pdf/table_header_index.h"

#include <algorithm>

namespace qm::pdf {

void TableHeaderIndex::add(std::string_view role, const canvas::TableSemanticNode& node) {
    if (role == "TH" && node.cell_key) ++header_counts_[{node.table_key, *node.cell_key}];
    if (role == "TR" && node.row_key) row_lists_[{node.table_key, node.group_key}].push_back(*node.row_key);
}

void TableHeaderIndex::finish() {
    for (auto& [key, rows] : row_lists_) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
}

std::uint32_t TableHeaderIndex::header_cell_count(std::uint64_t table_key, std::uint64_t cell_key) const {
    const auto count = header_counts_.find({table_key, cell_key});
    return count == header_counts_.end() ? 0 : count->second;
}

std::optional<std::uint32_t> TableHeaderIndex::logical_row_span(const canvas::TableSemanticNode& node) const {
    if (!node.row_key || !node.row_span_end || *node.row_span_end < *node.row_key) return std::nullopt;
    const auto rows = row_lists_.find({node.table_key, node.group_key});
    if (rows == row_lists_.end()) return std::nullopt;
    const auto first = std::lower_bound(rows->second.begin(), rows->second.end(), *node.row_key);
    const auto last = std::upper_bound(rows->second.begin(), rows->second.end(), *node.row_span_end);
    const auto count = static_cast<std::uint32_t>(std::max<std::ptrdiff_t>(last - first, 0));
    return count == 0 ? 1 : count;
}

canvas::TableSemanticNode TableHeaderIndex::resolve_header_references(const canvas::TableSemanticNode& node) const {
    canvas::TableSemanticNode out = node;
    if (!node.headers) return out;
    canvas::TableHeaderReferences resolved;
    resolved.issues = node.headers->issues;
    for (const std::uint64_t key : node.headers->cells) {
        const std::uint32_t count = header_cell_count(node.table_key, key);
        if (count == 0) resolved.issues.emplace_back("unemitted_header_target");
        else if (count != 1) resolved.issues.emplace_back("ambiguous_compiled_header_target");
        else resolved.cells.push_back(key);
    }
    std::sort(resolved.issues.begin(), resolved.issues.end());
    resolved.issues.erase(std::unique(resolved.issues.begin(), resolved.issues.end()), resolved.issues.end());
    out.headers = std::make_shared<const canvas::TableHeaderReferences>(std::move(resolved));
    return out;
}

}  // namespace qm::pdf
