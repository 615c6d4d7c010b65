#pragma once
// build_html_table: one HTML table element into a TableFlowable over its TableData. It walks
// the row groups (the first thead is the header, tfoot the footer, the rest body), the rows and
// the bare cells that stand directly in the table (one anonymous row per run of them; a run of
// rows there is one anonymous body group where it stands). Text and other boxes standing where
// cells belong go into anonymous cells, so nothing written in a table is dropped; white space
// alone between the parts makes nothing. It places
// cells spanning rows and columns on a grid with placeholder cells, reads the col and colgroup
// declarations, and applies the table's border attribute. Captions and the
// table's own box are the callers' business.
//
// Rows and cells without id, class or style attribute share computed styles within a row group
// when the stylesheets hold no positional or sibling selectors. With an event log the build
// writes a "table.rows" line and one "table.row" line per row, and "story.table*" timings and
// counts.

#include <vector>

#include "html/dom.h"
#include "layout/table/table_flowable.h"
#include "story/build_context.h"
#include "story/build_env.h"
#include "story/generated_content.h"
#include "style/computed_style.h"

namespace qm::story {

// The ::before and ::after boxes of a table, row group or row element, built ahead of its parts.
// Each stands in the element as a box that is no table part: in an anonymous cell (CSS 2.1
// §17.2.1), with the text beside it, of an anonymous row unless the element is a row.
struct TableGeneratedBoxes {
    StoryItems before;
    AfterBoxAhead* after = nullptr;
};

// The ancestor list ends with the table's own record. Never fails.
[[nodiscard]] layout::TableFlowable build_html_table(const html::NodeRef& table, const style::ComputedStyle& table_style,
                                                     BuildEnv& env, StoryBuildContext& context,
                                                     TableGeneratedBoxes generated = {});

// The anonymous table around a run of table-internal boxes that stand outside a table (CSS 2.1
// §17.2.1): `parts` are those sibling elements, `table_style` the anonymous table's. The
// ancestor list ends with the record of the parts' parent.
[[nodiscard]] layout::TableFlowable build_anonymous_table(std::vector<html::NodeRef> parts,
                                                          const style::ComputedStyle& table_style, BuildEnv& env,
                                                          StoryBuildContext& context);

}  // namespace qm::story
