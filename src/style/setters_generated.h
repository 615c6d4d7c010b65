#pragma once
// Setters of generated content, quotes, list styles, counters and named strings. Same shape as
// every property handler (see style/setter_protocol.h).

#include <string_view>

#include "style/setter_protocol.h"

namespace qm::style {

bool set_content(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_quotes(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_list_style(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_list_style_type(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_list_style_position(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_list_style_image(std::string_view name, std::string_view value, SpecifiedStyle& s);

// counter-reset, counter-set and counter-increment.
bool set_counter_list(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_string_set(std::string_view name, std::string_view value, SpecifiedStyle& s);

}  // namespace qm::style
