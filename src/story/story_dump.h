#pragma once
// A text form of a story for golden tests and debugging: one flowable per line, indented by
// nesting, with what the story builder decided for it (kind, role, text, metadata, alignment).

#include <string>
#include <string_view>

#include "canvas/pt.h"
#include "story/story_builder.h"

namespace qm::story {

[[nodiscard]] std::string dump(const Story& story);
// The dump's forms of a text ("a\"b", line feeds as \n) and of a length ("1500mpt").
[[nodiscard]] std::string dump_quoted(std::string_view text);
[[nodiscard]] std::string dump_points(canvas::Pt length);
[[nodiscard]] std::string dump(const layout::Flowable& flowable);

}  // namespace qm::story
