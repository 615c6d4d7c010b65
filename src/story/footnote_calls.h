#pragma once
// An element with float: footnote becomes one inline item: the call mark left in the text
// (raised by 0.38 em unless ::footnote-call styles it) holding the footnote body, which
// pagination places in the page's footnote area. The footnote counter numbers them.

#include "css/page_style.h"
#include "layout/footnote_entry.h"
#include "story/element_builders.h"

namespace qm::story {

// The area settings every footnote carries: max-height is the area's limit, the top border its
// rule (drawn when its style says so, else when it is thicker than 0), padding-top the gap
// below the rule.
[[nodiscard]] layout::FootnoteEntry footnote_area_entry(const css::FootnoteAreaStyle& area);

// The footnote item of the element; its own counter changes are applied already. The ancestor
// list ends with the element's own record.
[[nodiscard]] StoryItems build_footnote_item(ElementBuild& element, BuildEnv& env, StoryBuildContext& context);

}  // namespace qm::story
