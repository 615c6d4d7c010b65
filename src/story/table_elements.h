#pragma once
// The element builders of tables. A table element and any other element displayed as a table
// become one TableFlowable (rows and cells from build_html_table) beside its captions, wrapped
// in one container carrying the element's box; the table takes the element's border, spacing,
// height and layout settings. An element displayed as a table whose children hold no table part,
// or that has ::before or ::after content, is assembled from containers and flex rows instead
// (table_flowable_path.h).

#include <optional>
#include <vector>

#include "canvas/pt.h"
#include "html/dom.h"
#include "layout/flowable.h"
#include "layout/table/table_flowable.h"
#include "story/build_context.h"
#include "story/build_env.h"
#include "story/element_builders.h"
#include "style/computed_style.h"

namespace qm::story {

// The element named "table": one block item.
[[nodiscard]] StoryItems table_element_to_story(ElementBuild& element, BuildEnv& env, StoryBuildContext& context);

// Any other element displayed as table or inline-table: one block or inline item (none only
// when the flowable path builds nothing). Takes the element's ::before and ::after items.
[[nodiscard]] StoryItems html_table_to_story(ElementBuild& element, BuildEnv& env, StoryBuildContext& context);

// The anonymous table (inline-table in an inline parent) around a run of sibling table-internal
// boxes standing outside a table (CSS 2.1 §17.2.1). `parent` is their parent's style; the
// ancestor list ends with its record.
[[nodiscard]] StoryItems anonymous_table_to_story(const std::vector<html::NodeRef>& parts,
                                                  const style::ComputedStyle& parent, BuildEnv& env,
                                                  StoryBuildContext& context);

// A caption: its text in one paragraph with the role "P" inside a "Caption" container;
// an empty container for a caption of white space only; nothing when no container is built. A
// caption holding elements or generated content is built as a block in the "Caption" container,
// its counters and its ::before and ::after boxes with it. The ancestor list ends with the
// table's record.
[[nodiscard]] std::optional<layout::FlowableBox> build_table_caption(const html::NodeRef& caption,
                                                                     const style::ComputedStyle& style,
                                                                     BuildEnv& env, StoryBuildContext& context);

// One item holding a table's flowable with the element's flex values: inline with the
// element's vertical alignment for inline-table, else block.
[[nodiscard]] StoryItems table_story_item(layout::FlowableBox flowable, const style::ComputedStyle& style);

// The width captions of the table grow by: the table's grid extent at `width` for a fixed-layout
// table with collapsed borders, else 0.
[[nodiscard]] canvas::Pt table_simple_extent(const layout::TableFlowable& table, canvas::Pt width);

}  // namespace qm::story
