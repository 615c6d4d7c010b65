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
// one form registry. A running element that shows page counters is drawn again on every page
// that shows it, its form defined in that page's margin commands.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/canvas.h"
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

// The page-dependent drawings of the forms the pages define, by form id.
using PageDependentDrawings = std::unordered_map<std::string, std::shared_ptr<const canvas::PageDependentForm>>;
[[nodiscard]] PageDependentDrawings collect_page_dependent_forms(std::span<const canvas::Page> pages);

// Each running element of `elements` whose form shows page counters drawn again with these
// numbers, as a form of its own defined on `canvas`, and its slots pointed at that form; a
// drawing that comes out empty leaves its slots empty.
void draw_page_numbered_elements(canvas::Canvas& canvas, RunningElementMap& elements,
                                 const PageDependentDrawings& drawings, layout::PageNumbers numbers);

// The value in the slot of `pick`; absent when the name has no entry or the slot is empty.
[[nodiscard]] const std::optional<RunningElementRef>& running_element_for(
    const RunningElementMap& map, std::string_view name, css::RunningPick pick);
[[nodiscard]] const std::optional<std::string>& named_string_for(const NamedStringMap& map,
                                                                 std::string_view name,
                                                                 css::RunningPick pick);

}  // namespace qm::paginate
