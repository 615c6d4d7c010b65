#include "pdf/structure_tree.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <variant>

#include "base/keyword_text.h"
#include "pdf/pdf_format.h"
#include "pdf/table_header_index.h"

namespace qm::pdf {

namespace {

using MergeKey = std::tuple<std::uint32_t, std::uint64_t, std::string, std::uint64_t>;

std::optional<std::uint64_t> merge_sub_key(const StructureElementRecord& node) {
    const canvas::TableSemanticNode& t = *node.table_semantics;
    // The table's own element: a Div when the table only lays out its content.
    if (node.role == "Table" || node.role == "Div") return 0;
    if ((node.role == "THead" || node.role == "TBody" || node.role == "TFoot") && t.group_key) return *t.group_key;
    if (node.role == "TR" && t.row_key) return *t.row_key;
    return std::nullopt;
}

// A table cell met again on a later page is the same cell cut across pages: its content there
// continues the first element rather than opening a new one (ISO 32000-1 §14.7.4); a cell that
// only groups the elements of its blocks takes them in as its children. Answers the element
// continued.
struct CellSeen {
    std::uint32_t element = 0;
    std::uint32_t last_page = 0;
};

std::optional<std::uint32_t> continue_cell(std::map<MergeKey, CellSeen>& cells,
                                          std::vector<StructureElementRecord>& out,
                                          const StructureElementRecord& node) {
    if (!node.table_semantics || !node.table_semantics->cell_key) return std::nullopt;
    if (node.role != "TD" && node.role != "TH") return std::nullopt;
    MergeKey key{node.document_first_element, node.table_semantics->table_key, node.role,
                 *node.table_semantics->cell_key};
    const auto [it, inserted] =
        cells.emplace(std::move(key), CellSeen{static_cast<std::uint32_t>(out.size()), node.page_index});
    if (inserted) return std::nullopt;
    CellSeen& seen = it->second;
    if (node.page_index <= seen.last_page) return std::nullopt;
    seen.last_page = node.page_index;
    if (node.mcid)
        out[seen.element].continued_content.push_back(MarkedContentPiece{*node.mcid, node.form_stream, node.page_index});
    return seen.element;
}

// The fragments of an element split across pages or columns make one element: the first one
// met opens it, and each later one's marked content is one more piece of it (ISO 32000-1
// §14.7.4.2: an element's content may lie on several pages, each piece referred to with its
// page). Answers the element continued.
using FragmentKey = std::pair<std::uint32_t, std::uint64_t>;

std::optional<std::uint32_t> continue_fragment(std::map<FragmentKey, std::uint32_t>& fragments,
                                               std::vector<StructureElementRecord>& out,
                                               const StructureElementRecord& node) {
    if (!node.fragment_key) return std::nullopt;
    const auto [it, inserted] = fragments.emplace(FragmentKey{node.document_first_element, *node.fragment_key},
                                                  static_cast<std::uint32_t>(out.size()));
    if (inserted) return std::nullopt;
    if (node.mcid)
        out[it->second].continued_content.push_back(MarkedContentPiece{*node.mcid, node.form_stream, node.page_index});
    return it->second;
}

// A header cell says which cells it heads (ISO 32000-1 Table 349: Row, Column or Both; ISO 14289-1
// 7.5 asks it of every header cell in a table without Headers): a group header heads the rows
// or columns of its group, and a scope HTML does not know is its auto state, a column header as
// when none is given.
std::string_view written_scope(std::string_view scope) {
    if (scope == "Row" || scope == "RowGroup") return "Row";
    if (scope == "Both") return "Both";
    return "Column";
}

// A wrapper speaks the language of the element it is put in.
StructureElementRecord created_node(std::string role, std::optional<std::uint32_t> parent, std::uint32_t page_index,
                                    const std::vector<StructureElementRecord>& out) {
    StructureElementRecord node;
    node.role = std::move(role);
    node.parent = parent;
    if (parent) node.lang = out[*parent].lang;
    node.page_index = page_index;
    return node;
}

// Siblings are met in painting order; where every one knows its place in the document, they
// are put in that order. Later pages come later whatever the place.
void put_in_document_order(const std::vector<StructureElementRecord>& nodes, std::vector<std::uint32_t>& siblings) {
    if (siblings.size() < 2) return;
    if (!std::all_of(siblings.begin(), siblings.end(), [&](std::uint32_t i) { return nodes[i].document_order; })) return;
    std::stable_sort(siblings.begin(), siblings.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (nodes[a].page_index != nodes[b].page_index) return nodes[a].page_index < nodes[b].page_index;
        return canvas::document_order_before(*nodes[a].document_order, *nodes[b].document_order);
    });
}

// A table's caption belongs inside its Table element, as its first child, or its last for a
// caption set below the table (ISO 32000-1 §14.8.4.3.4, Table 337); the layout draws it beside
// the table, so its element comes out as the table's sibling and is moved in here.
void move_captions_into_tables(const std::vector<StructureElementRecord>& nodes,
                               std::vector<std::vector<std::uint32_t>>& children, std::vector<std::uint32_t>& siblings) {
    auto role_at = [&](std::size_t k) {
        return k < siblings.size() ? std::string_view(nodes[siblings[k]].role) : std::string_view();
    };
    std::vector<std::uint32_t> kept;
    kept.reserve(siblings.size());
    for (std::size_t k = 0; k < siblings.size(); ++k) {
        if (role_at(k) != "Caption") {
            kept.push_back(siblings[k]);
            continue;
        }
        if (role_at(k + 1) == "Table") {
            std::vector<std::uint32_t>& kids = children[siblings[k + 1]];
            kids.insert(kids.begin(), siblings[k]);
        } else if (!kept.empty() && nodes[kept.back()].role == "Table") {
            children[kept.back()].push_back(siblings[k]);
        } else {
            kept.push_back(siblings[k]);
        }
    }
    siblings = std::move(kept);
}

}  // namespace

std::string header_identifier(std::uint32_t document_base, std::uint64_t table, std::uint64_t cell) {
    return "qm-d" + std::to_string(document_base) + "-t" + std::to_string(table) + "-c" + std::to_string(cell);
}

void identify_notes(std::vector<StructureElementRecord>& nodes) {
    std::uint64_t count = 0;
    for (StructureElementRecord& node : nodes)
        if (node.role == "Note") node.id = "qm-note-" + std::to_string(++count);
}

std::vector<StructureElementRecord> build_table_header_map(std::vector<StructureElementRecord> nodes) {
    std::vector<StructureElementRecord> out;
    std::vector<std::uint32_t> remap(nodes.size());
    std::map<MergeKey, std::uint32_t> merged;
    std::map<MergeKey, CellSeen> cells;
    std::map<FragmentKey, std::uint32_t> fragments;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        StructureElementRecord& node = nodes[i];
        node.parent = node.parent && *node.parent < i ? std::optional<std::uint32_t>(remap[*node.parent]) : std::nullopt;
        std::optional<std::uint32_t> continued = continue_cell(cells, out, node);
        if (!continued) continued = continue_fragment(fragments, out, node);
        if (continued) {
            remap[i] = *continued;
            continue;
        }
        if (node.table_semantics && !node.mcid) {
            if (const std::optional<std::uint64_t> sub = merge_sub_key(node)) {
                MergeKey key{node.document_first_element, node.table_semantics->table_key, node.role, *sub};
                auto [it, inserted] = merged.emplace(std::move(key), static_cast<std::uint32_t>(out.size()));
                if (!inserted) {
                    remap[i] = it->second;
                    continue;
                }
            }
        }
        remap[i] = static_cast<std::uint32_t>(out.size());
        out.push_back(std::move(node));
    }
    std::map<std::uint32_t, TableHeaderIndex> indexes;
    for (const StructureElementRecord& node : out) {
        if (node.table_semantics) indexes[node.document_first_element].add(node.role, *node.table_semantics);
    }
    for (auto& [base, index] : indexes) index.finish();
    for (StructureElementRecord& node : out) {
        if (!node.table_semantics) continue;
        const TableHeaderIndex& index = indexes.at(node.document_first_element);
        const canvas::TableSemanticNode& t = *node.table_semantics;
        if (const auto span = index.logical_row_span(t)) node.row_span = *span;
        if (node.role == "TH" && t.cell_key && index.header_cell_count(t.table_key, *t.cell_key) == 1) {
            node.id = header_identifier(node.document_first_element, t.table_key, *t.cell_key);
        }
        node.table_semantics = std::make_shared<const canvas::TableSemanticNode>(index.resolve_header_references(t));
    }
    return out;
}

std::optional<std::string> format_table_attributes(const StructureElementRecord& node) {
    if (node.role != "TH" && node.role != "TD") return std::nullopt;
    std::string attributes;
    if (node.role == "TH" && node.scope) attributes += " /Scope /" + std::string(written_scope(*node.scope));
    if (node.column_span && *node.column_span >= 2) attributes += " /ColSpan " + std::to_string(*node.column_span);
    if (node.row_span && *node.row_span >= 2) attributes += " /RowSpan " + std::to_string(*node.row_span);
    if (node.table_semantics && node.table_semantics->headers) {
        std::vector<std::string> headers;
        for (std::uint64_t key : node.table_semantics->headers->cells)
            headers.push_back("(" +
                              escape_pdf_string_literal(header_identifier(node.document_first_element,
                                                                          node.table_semantics->table_key, key)) +
                              ")");
        attributes += " /Headers [" + join_with_spaces(headers) + "]";
    }
    if (attributes.empty()) return std::nullopt;
    return " /A << /O /Table" + attributes + " >>";
}

std::vector<StructureElementRecord> order_structure_nodes(std::vector<StructureElementRecord> nodes) {
    std::vector<std::vector<std::uint32_t>> children(nodes.size());
    std::vector<std::uint32_t> roots;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto parent = nodes[i].parent;
        (parent && *parent < nodes.size() ? children[*parent] : roots).push_back(static_cast<std::uint32_t>(i));
    }
    put_in_document_order(nodes, roots);
    for (std::vector<std::uint32_t>& kids : children) put_in_document_order(nodes, kids);
    move_captions_into_tables(nodes, children, roots);
    for (std::vector<std::uint32_t>& kids : children) move_captions_into_tables(nodes, children, kids);
    // The tree is walked with an explicit task stack, so nesting depth cannot exhaust the call
    // stack. Tasks run in pre-order: each pushes its follow-ups in reverse.
    struct EmitNode { std::uint32_t old_index; std::optional<std::uint32_t> parent; };
    struct EmitChildren { std::vector<std::uint32_t> kids; std::optional<std::uint32_t> parent; std::string role; };
    // `body`: content that is no item part, held in an LBody made for it after the item's parts
    // (content loose in a list, or the text a note's number labels).
    struct EmitList { std::vector<std::uint32_t> run; std::optional<std::uint32_t> parent; std::vector<std::uint32_t> body; };
    struct EmitItems { std::vector<std::uint32_t> run; std::uint32_t list; std::vector<std::uint32_t> body; };
    struct EmitItem { std::vector<std::uint32_t> group; std::uint32_t list; std::vector<std::uint32_t> body; };
    struct EmitBody { std::vector<std::uint32_t> content; std::uint32_t item; };
    using Task = std::variant<EmitNode, EmitChildren, EmitList, EmitItems, EmitItem, EmitBody>;
    std::vector<StructureElementRecord> out;
    out.reserve(nodes.size());
    std::vector<Task> tasks;
    tasks.emplace_back(EmitChildren{roots, std::nullopt, ""});
    auto is_list_part = [&](std::uint32_t i) { return nodes[i].role == "Lbl" || nodes[i].role == "LBody"; };
    auto is_item = [&](std::uint32_t i) { return nodes[i].role == "LI"; };
    // A list holds items and a caption only.
    auto is_loose_in_list = [&](std::uint32_t i) { return !is_list_part(i) && !is_item(i) && nodes[i].role != "Caption"; };
    // Item parts need an item around them, items a list (a list element that made no box of its
    // own, display: contents, leaves its items without one).
    auto needs_wrapping = [&](std::uint32_t i, std::string_view parent_role) {
        if (parent_role == "L") return is_list_part(i);
        if (parent_role == "LI") return is_item(i);
        return is_list_part(i) || is_item(i);
    };
    while (!tasks.empty()) {
        Task task = std::move(tasks.back());
        tasks.pop_back();
        if (auto* emit = std::get_if<EmitNode>(&task)) {
            StructureElementRecord copy = nodes[emit->old_index];
            copy.parent = emit->parent;
            const auto index = static_cast<std::uint32_t>(out.size());
            out.push_back(std::move(copy));
            tasks.emplace_back(EmitChildren{children[emit->old_index], index, out.back().role});
        } else if (auto* kids = std::get_if<EmitChildren>(&task)) {
            std::vector<Task> ordered;
            for (std::size_t k = 0; k < kids->kids.size();) {
                if (kids->role == "L" && is_loose_in_list(kids->kids[k])) {
                    std::vector<std::uint32_t> run;
                    while (k < kids->kids.size() && is_loose_in_list(kids->kids[k])) run.push_back(kids->kids[k++]);
                    ordered.emplace_back(EmitItem{{}, *kids->parent, std::move(run)});
                    continue;
                }
                if (!needs_wrapping(kids->kids[k], kids->role)) {
                    ordered.emplace_back(EmitNode{kids->kids[k++], kids->parent});
                    continue;
                }
                std::vector<std::uint32_t> run;
                while (k < kids->kids.size() && needs_wrapping(kids->kids[k], kids->role)) run.push_back(kids->kids[k++]);
                if (kids->role == "L") {
                    ordered.emplace_back(EmitItems{std::move(run), *kids->parent, {}});
                    continue;
                }
                // A note's number that ends the run labels the note's text after it: that text is
                // the body of its item. Elsewhere the content after a label is no part of it.
                std::vector<std::uint32_t> body;
                if (kids->role == "Note" && nodes[run.back()].role == "Lbl")
                    while (k < kids->kids.size() && is_loose_in_list(kids->kids[k])) body.push_back(kids->kids[k++]);
                ordered.emplace_back(EmitList{std::move(run), kids->parent, std::move(body)});
            }
            for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) tasks.push_back(std::move(*it));
        } else if (auto* list = std::get_if<EmitList>(&task)) {
            const auto index = static_cast<std::uint32_t>(out.size());
            out.push_back(created_node("L", list->parent, nodes[list->run.front()].page_index, out));
            tasks.emplace_back(EmitItems{std::move(list->run), index, std::move(list->body)});
        } else if (auto* items = std::get_if<EmitItems>(&task)) {
            // Items stay as they are; the parts between them are grouped into new ones.
            std::vector<Task> ordered;
            std::vector<std::uint32_t> group;
            bool body_seen = false;
            auto close_group = [&] {
                if (!group.empty()) ordered.emplace_back(EmitItem{std::exchange(group, {}), items->list, {}});
                body_seen = false;
            };
            for (std::uint32_t node : items->run) {
                if (is_item(node)) {
                    close_group();
                    ordered.emplace_back(EmitNode{node, items->list});
                    continue;
                }
                if (nodes[node].role == "Lbl" && body_seen) close_group();
                group.push_back(node);
                body_seen = body_seen || nodes[node].role == "LBody";
            }
            close_group();
            // A run with a body ends with a label, so with a group.
            if (!items->body.empty()) std::get<EmitItem>(ordered.back()).body = std::move(items->body);
            for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) tasks.push_back(std::move(*it));
        } else if (auto* body = std::get_if<EmitBody>(&task)) {
            const auto index = static_cast<std::uint32_t>(out.size());
            out.push_back(created_node("LBody", body->item, nodes[body->content.front()].page_index, out));
            for (auto it = body->content.rbegin(); it != body->content.rend(); ++it) tasks.emplace_back(EmitNode{*it, index});
        } else {
            auto& item = std::get<EmitItem>(task);
            const auto index = static_cast<std::uint32_t>(out.size());
            const std::uint32_t page = nodes[item.group.empty() ? item.body.front() : item.group.front()].page_index;
            out.push_back(created_node("LI", item.list, page, out));
            // The body's LBody is made once the parts before it are emitted: tasks run in reverse.
            if (!item.body.empty()) tasks.emplace_back(EmitBody{std::move(item.body), index});
            for (auto it = item.group.rbegin(); it != item.group.rend(); ++it) tasks.emplace_back(EmitNode{*it, index});
        }
    }
    return out;
}

std::vector<std::optional<std::string>> written_languages(const std::vector<StructureElementRecord>& nodes,
                                                         const std::optional<std::string>& document_lang) {
    const std::string_view document = document_lang ? std::string_view(*document_lang) : std::string_view();
    std::vector<std::optional<std::string>> written(nodes.size());
    // The language a reader takes each element to be in: its own /Lang, else its parent's.
    std::vector<std::string_view> read_as(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto parent = nodes[i].parent;
        const std::string_view inherited = parent && *parent < i ? read_as[*parent] : document;
        // Blanks around a tag are no part of it.
        const std::string_view own = nodes[i].lang ? trim_white_space(*nodes[i].lang) : document;
        // Language tags ignore case; an empty one is unknown and says nothing.
        const bool differs = !own.empty() && !ascii_equal_ignore_case(own, inherited);
        if (differs) written[i] = std::string(own);
        read_as[i] = differs ? own : inherited;
    }
    return written;
}

}  // namespace qm::pdf
