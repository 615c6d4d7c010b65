#pragma once
// Tables assembled from ordinary flowables: an element displayed as a table that has ::before
// or ::after content, or no child displayed as a table part. Each row becomes a flex row of its
// cells in a "TR" container, row groups become "THead", "TBody" and "TFoot" containers, captions
// "Caption" containers, and the whole one "Table" container with the element's box. Cells in
// collapsed columns are left out; rows and groups with visibility: collapse too.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "html/dom.h"
#include "layout/flowable.h"
#include "story/build_context.h"
#include "story/build_env.h"
#include "story/element_builders.h"
#include "style/computed_style.h"

namespace qm::story {

// An element and its computed style.
using StyledNode = std::pair<html::NodeRef, std::unique_ptr<style::ComputedStyle>>;

// What one cell of a row holds: a cell element, or the run of text and other boxes that one
// anonymous cell wraps (CSS 2.1 §17.2.1), with the cell's style; the run may open with the
// ::before box of its parent (the row, the row group or the table) and close with its ::after
// box built ahead.
struct TableCellSource {
    std::vector<html::NodeRef> nodes;
    std::unique_ptr<style::ComputedStyle> style;
    bool anonymous = false;
    StoryItems before;
    AfterBoxAhead* after = nullptr;
};

// The element's items on this path: one block or inline item, or none.
[[nodiscard]] StoryItems build_flowable_table(ElementBuild& element, BuildEnv& env, StoryBuildContext& context);

// The cells of one row (the children of a table-row element not displayed none, or cells
// standing directly in the table) as a flex row inside a "TR" container. Cell i is left out
// when collapsed_columns[i] is set; nothing when no cell is left.
[[nodiscard]] std::optional<layout::FlowableBox> build_table_cell_row(std::vector<TableCellSource> cells,
                                                                      const style::ComputedStyle& row_style,
                                                                      BuildEnv& env, StoryBuildContext& context,
                                                                      const std::vector<bool>& collapsed_columns);

}  // namespace qm::story
