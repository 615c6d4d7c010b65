#pragma once
// Setters of the font properties (the font shorthand and its longhands, variants, features,
// synthesis, stretch and size adjustment), of color and of letter and word spacing. Same
// shape as every property handler (see style/setter_protocol.h).

#include <string_view>

#include "style/setter_protocol.h"

namespace qm::style {

// The marker before a font shorthand value that holds var(), kept in the raw texts of the five
// longhands it carries; the cascade expands the shorthand after substitution.
inline constexpr std::string_view kFontShorthandMarker = "__quillmark_font_shorthand__:";

bool set_font(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_size(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_line_height(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_style(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_weight(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_family(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_stretch(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_size_adjust(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_kerning(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_variant(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_variant_caps(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_variant_ligatures(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_feature_settings(std::string_view name, std::string_view value, SpecifiedStyle& s);
bool set_font_synthesis(std::string_view name, std::string_view value, SpecifiedStyle& s);

bool set_color(std::string_view name, std::string_view value, SpecifiedStyle& s);
// letter-spacing and word-spacing.
bool set_spacing(std::string_view name, std::string_view value, SpecifiedStyle& s);

}  // namespace qm::style
