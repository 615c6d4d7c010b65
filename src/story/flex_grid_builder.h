#pragma once
// The builder of flex and grid containers (display flex, inline-flex, grid, inline-grid): each
// in-flow child becomes one item of a FlexFlowable inside the element's box. A grid is a
// wrapping row in grid mode: every slot of the grid, filled or empty, is one item sized by its
// column track; items spanning tracks are widened over them, items sharing a slot are stacked.

#include <optional>
#include <string_view>

#include "story/build_context.h"
#include "story/build_env.h"
#include "story/element_builders.h"
#include "story/story_items.h"

namespace qm::story {

// One block item: the element's box around the FlexFlowable, with the element's flex values
// and order 0, tagged with `role` when given. Takes the element's ::before and ::after items.
[[nodiscard]] StoryItems build_grid_container(ElementBuild& element, BuildEnv& env, StoryBuildContext& context,
                                              std::optional<std::string_view> role = std::nullopt);

}  // namespace qm::story
