#pragma once
// Setters of the text properties: alignment, indentation and transformation, decoration,
// emphasis and shadow, white space and wrapping, direction and writing modes, line breaking,
// hyphenation and text overflow. Same shape as every property handler (style/setter_protocol.h).

#include <string_view>

#include "style/setter_protocol.h"

namespace qm::style {

// Markers before a shorthand value that holds var(), kept in the raw texts of both longhands;
// the cascade splits the shorthand after substitution.
inline constexpr std::string_view kWhiteSpaceShorthandMarker = "__quillmark_white_space_shorthand__:";
inline constexpr std::string_view kTextWrapShorthandMarker = "__quillmark_text_wrap_shorthand__:";

bool set_text_align(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_align_last(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_justify(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_indent(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_transform(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_vertical_align(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_text_decoration(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_decoration_line(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_decoration_color(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_decoration_style(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_decoration_skip_ink(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_decoration_thickness(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_underline_offset(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_underline_position(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_text_emphasis(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_emphasis_style(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_emphasis_color(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_emphasis_position(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_shadow(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_white_space(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_white_space_collapse(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_wrap(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_wrap_mode(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_wrap_style(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_tab_size(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_direction(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_unicode_bidi(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_writing_mode(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_orientation(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_word_break(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_overflow_wrap(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_line_break(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_hyphens(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_hyphenate_character(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_text_overflow(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_line_clamp(std::string_view name, std::string_view value, SpecifiedStyle& s);

}  // namespace qm::style
