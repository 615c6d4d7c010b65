#pragma once
// The dump of a table fragment: its settings on the flowable's line, one detail line per
// rendered row listing its cells, and the block content of cells as children.

#include <string>
#include <utility>
#include <vector>

#include "layout/table/table_flowable.h"

namespace qm::layout {

// The text after the kind name; `details` get the row lines, `children` the cells' content.
[[nodiscard]] std::string describe_table(const TableFlowable& table, std::vector<std::string>& details,
                                         std::vector<std::pair<const Flowable*, std::string>>& children);

}  // namespace qm::layout
