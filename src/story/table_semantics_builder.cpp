#include "story/table_semantics_builder.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/keyword_text.h"

namespace qm::story {

namespace {

struct CellFacts {
    std::optional<std::uint64_t> row, group;
    std::optional<std::string> headers;
    const html::Node* node = nullptr;
    std::uint64_t table = 0;
    bool header = false;
    bool empty = false;
};

bool is_named(const html::Node& node, std::string_view name) {
    return node.is_element() && node.local_name() == name;
}

std::optional<std::string_view> attribute_ci(const html::Node& node, std::string_view name) {
    for (const auto& [key, value] : node.attributes())
        if (ascii_equal_ignore_case(key, name)) return std::string_view(value);
    return std::nullopt;
}

bool is_table_white_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool is_empty_cell(const html::NodeRef& cell) {
    for (const html::NodeRef& child : html::Node::children(cell)) {
        if (child->is_element()) return false;
        if (child->is_text())
            for (char c : child->text())
                if (!is_table_white_space(c)) return false;
    }
    return true;
}

// Kosaraju's strongly connected components over the header references; every cell in a
// component of two or more is cyclic. Both passes use explicit stacks.
std::set<std::uint64_t> cyclic_cells(const std::map<std::uint64_t, std::vector<std::uint64_t>>& edges,
                                     std::map<std::uint64_t, std::size_t>& component_of) {
    std::map<std::uint64_t, std::vector<std::uint64_t>> reversed;
    for (const auto& [from, targets] : edges)
        for (std::uint64_t to : targets) reversed[to].push_back(from);
    std::set<std::uint64_t> visited;
    std::vector<std::uint64_t> finished;
    for (const auto& [start, unused] : edges) {
        if (!visited.insert(start).second) continue;
        std::vector<std::pair<std::uint64_t, std::size_t>> stack{{start, 0}};
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            auto found = edges.find(node);
            if (found != edges.end() && next < found->second.size()) {
                const std::uint64_t target = found->second[next++];
                if (edges.contains(target) && visited.insert(target).second) stack.push_back({target, 0});
                continue;
            }
            finished.push_back(node);
            stack.pop_back();
        }
    }
    std::set<std::uint64_t> assigned;
    std::vector<std::size_t> sizes;
    for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
        if (!assigned.insert(*it).second) continue;
        const std::size_t component = sizes.size();
        sizes.push_back(0);
        std::vector<std::uint64_t> stack{*it};
        while (!stack.empty()) {
            const std::uint64_t node = stack.back();
            stack.pop_back();
            component_of[node] = component;
            ++sizes[component];
            if (auto back = reversed.find(node); back != reversed.end())
                for (std::uint64_t from : back->second)
                    if (edges.contains(from) && assigned.insert(from).second) stack.push_back(from);
        }
    }
    std::set<std::uint64_t> cyclic;
    for (const auto& [node, component] : component_of)
        if (sizes[component] >= 2) cyclic.insert(node);
    return cyclic;
}

}  // namespace

TableSemanticsMap build_table_semantics(const html::NodeRef& document) {
    TableSemanticsMap result;
    std::unordered_map<const html::Node*, std::uint64_t> table_of, group_of, row_of;
    std::map<std::string, std::vector<std::uint64_t>> ids;
    std::map<std::uint64_t, CellFacts> cells;
    std::vector<html::NodeRef> stack;
    html::dom_seed_with_children(stack, document);
    std::uint64_t next_key = 0;
    while (auto current = html::dom_descendants_next(stack)) {
        const html::NodeRef& node = *current;
        const std::uint64_t key = ++next_key;
        const std::optional<html::NodeRef> parent = html::Node::parent(node);
        const html::Node* parent_node = parent && *parent ? parent->get() : nullptr;
        std::optional<std::uint64_t> table;
        if (auto found = table_of.find(parent_node); found != table_of.end()) table = found->second;
        const bool is_table = is_named(*node, "table");
        // Only elements are parents, so only elements are entered into the parent maps.
        if (!node->is_element()) continue;
        if (is_table) {
            auto record = std::make_shared<canvas::TableSemanticNode>();
            record->table_key = key;
            result[node.get()] = std::move(record);
            table_of[node.get()] = key;
        } else if (table) {
            table_of[node.get()] = *table;
        }
        if (auto id = attribute_ci(*node, "id")) ids[std::string(*id)].push_back(key);
        const bool is_group = is_named(*node, "thead") || is_named(*node, "tbody") || is_named(*node, "tfoot");
        const bool is_row = is_named(*node, "tr");
        std::optional<std::uint64_t> group, row;
        if (is_group) group = key;
        else if (auto found = group_of.find(parent_node); found != group_of.end()) group = found->second;
        if (is_row) row = key;
        else if (auto found = row_of.find(parent_node); found != row_of.end()) row = found->second;
        if (!is_table) {
            if (group) group_of[node.get()] = *group;
            if (row) row_of[node.get()] = *row;
        }
        if (!table || is_table) continue;
        if (is_group || is_row) {
            auto record = std::make_shared<canvas::TableSemanticNode>();
            record->table_key = *table;
            record->row_key = row;
            record->group_key = group;
            result[node.get()] = std::move(record);
        } else if (is_named(*node, "th") || is_named(*node, "td")) {
            CellFacts facts{row, group, std::nullopt, node.get(), *table, is_named(*node, "th"), is_empty_cell(node)};
            if (auto headers = attribute_ci(*node, "headers")) facts.headers = std::string(*headers);
            cells.emplace(key, std::move(facts));
        }
    }
    std::map<std::uint64_t, canvas::TableSemanticNode> records;
    std::map<std::uint64_t, std::vector<std::uint64_t>> edges;
    for (const auto& [key, facts] : cells) {
        canvas::TableSemanticNode record;
        record.table_key = facts.table;
        record.cell_key = key;
        record.row_key = facts.row;
        record.group_key = facts.group;
        if (facts.headers) {
            std::vector<std::uint64_t> references;
            std::set<std::string> issues;
            std::string_view rest = *facts.headers;
            while (!rest.empty()) {
                const std::size_t start = std::find_if_not(rest.begin(), rest.end(), is_table_white_space) - rest.begin();
                rest.remove_prefix(start);
                const std::size_t length = std::find_if(rest.begin(), rest.end(), is_table_white_space) - rest.begin();
                const std::string token(rest.substr(0, length));
                rest.remove_prefix(length);
                if (token.empty()) continue;
                auto owners = ids.find(token);
                if (owners == ids.end()) { issues.insert("missing_header_target"); continue; }
                if (owners->second.size() > 1) { issues.insert("duplicate_header_id"); continue; }
                const std::uint64_t target = owners->second.front();
                if (target == key) { issues.insert("self_header_reference"); continue; }
                auto target_cell = cells.find(target);
                if (target_cell == cells.end() || !target_cell->second.header) { issues.insert("non_header_target"); continue; }
                if (target_cell->second.table != facts.table) { issues.insert("foreign_table_header"); continue; }
                if (target_cell->second.empty) continue;
                if (std::find(references.begin(), references.end(), target) == references.end()) references.push_back(target);
            }
            record.header_issues.assign(issues.begin(), issues.end());
            // Only cells naming headers have edges: any other cell closes no cycle.
            edges[key] = references;
            record.header_cells = std::move(references);
        }
        records.emplace(key, std::move(record));
    }
    std::map<std::uint64_t, std::size_t> component_of;
    for (std::uint64_t key : cyclic_cells(edges, component_of)) {
        canvas::TableSemanticNode& record = records.at(key);
        record.header_issues.emplace_back("cyclic_header_reference");
        auto& references = *record.header_cells;
        const std::size_t component = component_of.at(key);
        std::erase_if(references, [&](std::uint64_t target) {
            const auto found = component_of.find(target);
            return found != component_of.end() && found->second == component;
        });
    }
    for (auto& [key, record] : records)
        result[cells.at(key).node] = std::make_shared<const canvas::TableSemanticNode>(std::move(record));
    return result;
}

}  // namespace qm::story
