#pragma once
// Setters of the layout properties outside the box model: multi-column, query containers,
// replaced content, pages and fragmentation, tables and initial letters. Same shape as every
// property handler (see style/setter_protocol.h).

#include <string_view>

#include "style/setter_protocol.h"

namespace qm::style {

bool set_column_count(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_column_width(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_columns(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_column_fill(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_column_span(std::string_view name, std::string_view value, SpecifiedStyle& s);
// column-rule and its width, style and colour longhands.
bool set_column_rule(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_container(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_container_type(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_container_name(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_object_fit(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_object_position(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_image_rendering(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_page(std::string_view name, std::string_view value, SpecifiedStyle& s);
// break-before, break-after, break-inside and their page-break- forms.
bool set_break(std::string_view name, std::string_view value, SpecifiedStyle& s);
// orphans and widows.
bool set_orphans_widows(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_box_decoration_break(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_footnote_display(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_footnote_policy(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_table_layout(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_border_collapse(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_caption_side(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_empty_cells(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_border_spacing(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_initial_letter(std::string_view name, std::string_view value, SpecifiedStyle& s);

// The 64-bit FNV-1a hash of a page name's bytes, as named pages are collected under.
[[nodiscard]] std::uint64_t page_name_hash(std::string_view name);

}  // namespace qm::style
