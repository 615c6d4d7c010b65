#pragma once
// Running elements and named strings collected from finished pages.
//
// The flow leaves them as markers in the pages: a running element as a top-level DefineForm
// followed by Meta "__qm_running_element:{name}" = the form's id, a named string as Meta
// "__qm_named_string:{name}" = its text. Names are taken byte for byte (the empty name is a
// name). Only top-level commands are read: a marker recorded inside a form (an element with
// opacity or a filter around it) is not seen.
//
// A margin box that shows a running element draws the form by its id, so the form must be
// defined on the same page or an earlier one, and consumers must replay pages in order through
// one form registry.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "layout/running_element_marker.h"
#include "paginate/page_template.h"

namespace qm::paginate {

using layout::kMetaNamedStringPrefix;
using layout::kMetaRunningElementPrefix;

// The values of every name on one page.
struct PageRunningValues {
    RunningElementMap running_elements;
    NamedStringMap named_strings;
};

// One record per page, in page order. A page's values depend on it and the pages before it:
// start = the value carried in, else the page's first; first and last = the page's first and
// last occurrence, else the carried value; first_except = the carried value on pages where the
// name does not occur. Form sizes come from the first top-level definition of each id.
[[nodiscard]] std::vector<PageRunningValues> collect_running_elements(
    std::span<const canvas::Page> pages);

// The value in the slot of `pick`; absent when the name has no entry or the slot is empty.
[[nodiscard]] const std::optional<RunningElementRef>& running_element_for(
    const RunningElementMap& map, std::string_view name, css::RunningPick pick);
[[nodiscard]] const std::optional<std::string>& named_string_for(const NamedStringMap& map,
                                                                 std::string_view name,
                                                                 css::RunningPick pick);

}  // namespace qm::paginate
