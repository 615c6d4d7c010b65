#pragma once
// The structure records of a tagged document made ready for the structure tree: repeated table
// elements of split tables merged, a cell cut across pages and the fragments of any element split
// across pages or columns each made one element with its content on every page, header cells
// and notes given identifiers, header references and row spans resolved against what was
// written (ISO 32000-1 §14.8.5.7), and the list put into tree order with list items repaired.

#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_document_writer.h"

namespace qm::pdf {

[[nodiscard]] std::vector<StructureElementRecord> build_table_header_map(std::vector<StructureElementRecord> nodes);

// " /A << /O /Table ... >>" for a TH or TD with scope, spans or header references; else nothing.
[[nodiscard]] std::optional<std::string> format_table_attributes(const StructureElementRecord& node);

// Depth-first pre-order with parents re-pointed; runs of Lbl/LBody outside an LI are wrapped
// into new LI nodes (inside a new L unless the parent is one); a Caption just before a Table
// sibling becomes the table's first child, one just after it the table's last child.
[[nodiscard]] std::vector<StructureElementRecord> order_structure_nodes(std::vector<StructureElementRecord> nodes);

// The /Lang of each element of a list in tree order (parents first): its language where it
// differs from the one it inherits from its parent or, at the top, from the document's. An
// element without a language of its own is in the document's; an empty one is unknown.
[[nodiscard]] std::vector<std::optional<std::string>> written_languages(const std::vector<StructureElementRecord>& nodes,
                                                                        const std::optional<std::string>& document_lang);

// Every Note element an identifier of its own, "qm-note-{n}" for the n-th in the list, as
// ISO 32000-1 §14.8.4.4 has accessible notes carry.
void identify_notes(std::vector<StructureElementRecord>& nodes);

// "qm-d{document}-t{table}-c{cell}".
[[nodiscard]] std::string header_identifier(std::uint32_t document_base, std::uint64_t table, std::uint64_t cell);

}  // namespace qm::pdf
