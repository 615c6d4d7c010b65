#include "canvas/table_semantics.h"

namespace qm::canvas {

const std::vector<std::string>& TableSemanticNode::header_issues() const {
    static const std::vector<std::string> kNone;
    return headers ? headers->issues : kNone;
}

bool operator==(const TableSemanticNode& a, const TableSemanticNode& b) {
    const bool same_headers = a.headers == b.headers || (a.headers && b.headers && *a.headers == *b.headers);
    return same_headers && a.table_key == b.table_key && a.cell_key == b.cell_key && a.row_key == b.row_key &&
           a.group_key == b.group_key && a.row_span_end == b.row_span_end;
}

}  // namespace qm::canvas
