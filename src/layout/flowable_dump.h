#pragma once
// A text form of flowables for golden tests and debugging: one flowable per line, indented by
// nesting, with what the builder decided for it (kind, role, text, metadata, alignment).

#include <span>
#include <string>
#include <string_view>

#include "canvas/pt.h"
#include "layout/flowable_box.h"

namespace qm::layout {

// A story: its flowables in order.
[[nodiscard]] std::string dump(std::span<const FlowableBox> flowables);
// The dump's forms of a text ("a\"b", line feeds as \n) and of a length ("1500mpt").
[[nodiscard]] std::string dump_quoted(std::string_view text);
[[nodiscard]] std::string dump_points(canvas::Pt length);
[[nodiscard]] std::string dump(const Flowable& flowable);

}  // namespace qm::layout
