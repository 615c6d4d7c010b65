#pragma once
// Setters of the flex, box alignment, gap and grid properties. Same shape as every property
// handler (see style/setter_protocol.h).

#include <optional>
#include <string_view>

#include "style/setter_protocol.h"

namespace qm::style {

bool set_flex(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_flex_basis(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_flex_direction(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_flex_wrap(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_flex_flow(std::string_view name, std::string_view value, SpecifiedStyle& s);
// flex-grow and flex-shrink.
bool set_flex_factor(std::string_view name, std::string_view value, SpecifiedStyle& s);

// align-items, justify-items, align-self, justify-self, align-content, justify-content.
bool set_alignment(std::string_view name, std::string_view value, SpecifiedStyle& s);
// place-items, place-self, place-content.
bool set_place_alignment(std::string_view name, std::string_view value, SpecifiedStyle& s);
// gap, row-gap, column-gap and their grid- forms.
bool set_gap(std::string_view name, std::string_view value, SpecifiedStyle& s);

// grid-template-columns and grid-template-rows.
bool set_grid_template_tracks(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_grid_template_areas(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_grid_template(std::string_view name, std::string_view value, SpecifiedStyle& s);
// grid-row-start, grid-row-end, grid-column-start, grid-column-end, grid-row, grid-column.
bool set_grid_placement(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_grid_area(std::string_view name, std::string_view value, SpecifiedStyle& s);
// grid-auto-columns and grid-auto-rows.
bool set_grid_auto_tracks(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_grid_auto_flow(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_grid(std::string_view name, std::string_view value, SpecifiedStyle& s);

// One grid placement line; every value reads as one (an unusable one as auto or a name).
[[nodiscard]] GridLine parse_grid_line(std::string_view text);

// The auto repeat of a track-list value that is one repeat(auto-fill | auto-fit, tracks) with
// at least one track; nothing for any other value.
[[nodiscard]] std::optional<GridAutoRepeat> parse_grid_auto_repeat(std::string_view text);

}  // namespace qm::style
