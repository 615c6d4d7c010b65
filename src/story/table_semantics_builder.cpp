#include "story/table_semantics_builder.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/keyword_text.h"

namespace qm::story {

namespace {

struct CellFacts {
    std::optional<std::uint64_t> row, group;
    std::optional<std::string_view> headers;
    const html::Node* node = nullptr;
    std::uint64_t key = 0;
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
    for (const html::NodeRef& child : cell->child_handles()) {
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

// The table, row group and row an element's children sit in (document-order keys).
struct Enclosing {
    std::optional<std::uint64_t> table, group, row;
};

// The first element carrying an id, and whether another one carries it too.
struct IdOwner {
    std::uint64_t key = 0;
    bool duplicated = false;
};

}  // namespace

TableSemanticsMap build_table_semantics(const html::NodeRef& document, TableRecords kept) {
    // Every element's context rides on a stack beside the walk's, so no element inside a table
    // needs a map entry; ids and headers stay views into the document, which outlives the pass.
    std::unordered_map<std::string_view, IdOwner> ids;
    std::vector<CellFacts> cells;  // in key order
    // Tables, row groups and rows as they come, with the node of each; the cells follow them.
    std::vector<canvas::TableSemanticNode> records;
    std::vector<const html::Node*> record_nodes;
    std::vector<html::NodeRef> stack;
    std::vector<Enclosing> enclosing;
    html::dom_seed_with_children(stack, document);
    enclosing.resize(stack.size());
    std::uint64_t next_key = 0;
    for (;;) {
        const std::size_t below = stack.size();
        if (below == 0) break;
        const Enclosing parent = enclosing.back();
        enclosing.pop_back();
        const std::optional<html::NodeRef> current = html::dom_descendants_next(stack);
        const html::NodeRef& node = *current;
        const std::size_t children = stack.size() + 1 - below;
        const std::uint64_t key = ++next_key;
        if (!node->is_element()) {
            enclosing.resize(enclosing.size() + children);
            continue;
        }
        Enclosing inside = parent;
        const bool is_table = is_named(*node, "table");
        if (is_table) inside = Enclosing{key, std::nullopt, std::nullopt};
        if (auto id = attribute_ci(*node, "id")) {
            auto [owner, fresh] = ids.try_emplace(*id, IdOwner{key});
            owner->second.duplicated |= !fresh;
        }
        const bool is_group = is_named(*node, "thead") || is_named(*node, "tbody") || is_named(*node, "tfoot");
        const bool is_row = is_named(*node, "tr");
        if (!is_table) {
            if (is_group) inside.group = key;
            if (is_row) inside.row = key;
        }
        enclosing.resize(enclosing.size() + children, inside);
        if (is_table) {
            canvas::TableSemanticNode record;
            record.table_key = key;
            records.push_back(std::move(record));
            record_nodes.push_back(node.get());
            continue;
        }
        if (!parent.table || kept == TableRecords::TablesOnly) continue;
        if (is_group || is_row) {
            canvas::TableSemanticNode record;
            record.table_key = *parent.table;
            record.row_key = inside.row;
            record.group_key = inside.group;
            records.push_back(std::move(record));
            record_nodes.push_back(node.get());
        } else if (is_named(*node, "th") || is_named(*node, "td")) {
            cells.push_back(CellFacts{inside.row, inside.group, attribute_ci(*node, "headers"), node.get(), key,
                                      *parent.table, is_named(*node, "th"), is_empty_cell(node)});
        }
    }
    const auto cell_with_key = [&](std::uint64_t key) -> const CellFacts* {
        auto found = std::lower_bound(cells.begin(), cells.end(), key,
                                      [](const CellFacts& cell, std::uint64_t wanted) { return cell.key < wanted; });
        return found != cells.end() && found->key == key ? &*found : nullptr;
    };
    // The headers of the cells that name some, by cell key.
    std::map<std::uint64_t, canvas::TableHeaderReferences> named_headers;
    std::map<std::uint64_t, std::vector<std::uint64_t>> edges;
    for (const CellFacts& facts : cells) {
        if (!facts.headers) continue;
        std::vector<std::uint64_t> references;
        std::set<std::string> issues;
        std::string_view rest = *facts.headers;
        while (!rest.empty()) {
            const std::size_t start = std::find_if_not(rest.begin(), rest.end(), is_table_white_space) - rest.begin();
            rest.remove_prefix(start);
            const std::size_t length = std::find_if(rest.begin(), rest.end(), is_table_white_space) - rest.begin();
            const std::string_view token = rest.substr(0, length);
            rest.remove_prefix(length);
            if (token.empty()) continue;
            auto owner = ids.find(token);
            if (owner == ids.end()) { issues.insert("missing_header_target"); continue; }
            if (owner->second.duplicated) { issues.insert("duplicate_header_id"); continue; }
            const std::uint64_t target = owner->second.key;
            if (target == facts.key) { issues.insert("self_header_reference"); continue; }
            const CellFacts* target_cell = cell_with_key(target);
            if (target_cell == nullptr || !target_cell->header) { issues.insert("non_header_target"); continue; }
            if (target_cell->table != facts.table) { issues.insert("foreign_table_header"); continue; }
            if (target_cell->empty) continue;
            if (std::find(references.begin(), references.end(), target) == references.end()) references.push_back(target);
        }
        // Only cells naming headers have edges: any other cell closes no cycle.
        edges[facts.key] = references;
        named_headers[facts.key] =
            canvas::TableHeaderReferences{std::move(references), std::vector<std::string>(issues.begin(), issues.end())};
    }
    std::map<std::uint64_t, std::size_t> component_of;
    for (std::uint64_t key : cyclic_cells(edges, component_of)) {
        canvas::TableHeaderReferences& headers = named_headers.at(key);
        headers.issues.emplace_back("cyclic_header_reference");
        const std::size_t component = component_of.at(key);
        std::erase_if(headers.cells, [&](std::uint64_t target) {
            const auto found = component_of.find(target);
            return found != component_of.end() && found->second == component;
        });
    }
    // One allocation holds every record, no larger than they are; each handle shares its ownership.
    std::vector<canvas::TableSemanticNode> all_records;
    all_records.reserve(records.size() + cells.size());
    std::move(records.begin(), records.end(), std::back_inserter(all_records));
    records = {};
    for (const CellFacts& facts : cells) {
        canvas::TableSemanticNode& record = all_records.emplace_back();
        record.table_key = facts.table;
        record.cell_key = facts.key;
        record.row_key = facts.row;
        record.group_key = facts.group;
        if (auto named = named_headers.find(facts.key); named != named_headers.end())
            record.headers = std::make_shared<const canvas::TableHeaderReferences>(std::move(named->second));
        record_nodes.push_back(facts.node);
    }
    const auto block = std::make_shared<const std::vector<canvas::TableSemanticNode>>(std::move(all_records));
    std::vector<TableSemanticsMap::Entry> entries;
    entries.reserve(block->size());
    for (std::size_t i = 0; i < block->size(); ++i)
        entries.emplace_back(record_nodes[i], std::shared_ptr<const canvas::TableSemanticNode>(block, &(*block)[i]));
    return TableSemanticsMap(std::move(entries));
}

TableSemanticsMap::TableSemanticsMap(std::vector<Entry> entries) : entries_(std::move(entries)) {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return std::less<const html::Node*>()(a.first, b.first);
    });
}

TableSemanticsMap::const_iterator TableSemanticsMap::find(const html::Node* node) const {
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), node, [](const Entry& entry, const html::Node* wanted) {
        return std::less<const html::Node*>()(entry.first, wanted);
    });
    return found != entries_.end() && found->first == node ? found : entries_.end();
}

}  // namespace qm::story
