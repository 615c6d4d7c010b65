#pragma once
// An element whose children are all display: table-cell elements holding plain text (inline
// images may follow the last cell) lays out as one anonymous table row: one TableFlowable of
// "TD" cells with the role "Table", in a container as wide as the table's natural width,
// followed by the images' items.

#include <optional>

#include "html/dom.h"
#include "story/build_context.h"
#include "story/build_env.h"
#include "story/story_items.h"
#include "style/computed_style.h"

namespace qm::story {

// The row's items, or nothing when the children do not fit the pattern (then nothing changed).
// `style` is the element's; the ancestor list ends with the element's own record.
[[nodiscard]] std::optional<StoryItems> try_anonymous_cell_row(const html::NodeRef& element,
                                                               const style::ComputedStyle& style, BuildEnv& env,
                                                               StoryBuildContext& context);

}  // namespace qm::story
