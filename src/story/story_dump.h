#pragma once
// A text form of a story for golden tests and debugging: one flowable per line, indented by
// nesting, with what the story builder decided for it (kind, role, text, metadata, alignment).

#include <string>

#include "story/story_builder.h"

namespace qm::story {

[[nodiscard]] std::string dump(const Story& story);
[[nodiscard]] std::string dump(const layout::Flowable& flowable);

}  // namespace qm::story
