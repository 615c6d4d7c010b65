#pragma once
// The value readers of SVG styling and the declaration applier that writes them into an
// SvgStyle: paints, colours, url() references, opacities, dashes, caps, joins, the fill rule,
// markers, the text anchor and the font properties. Nothing reports an error: an unreadable
// value leaves its field as it was, except where a reader says it clears or resets it.
// Opacities always multiply the current value, so they combine with inherited ones and with
// the alpha of colours.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "svg/model.h"
#include "svg/xml.h"

namespace qm::svg {

// "url(#id)" in any case, the inside trimmed of white space, then of double quotes, then of
// apostrophes; only same-document references give an id.
[[nodiscard]] std::optional<std::string> parse_svg_url_reference(std::string_view text);
// "none" gives nothing; otherwise parse_svg_url_reference.
[[nodiscard]] std::optional<std::string> parse_svg_marker_reference(std::string_view text);
// Updates the paint from a trimmed value: "none" clears it, a url() names a gradient or
// pattern and keeps the colour written after it as a fallback, "currentcolor" makes it take
// the element's color (resolve_current_color),
// "context-fill" and "context-stroke" leave it, a CSS colour sets it. The colour's alpha
// (clamped to 0..1) comes back for the caller to multiply into the opacity.
std::optional<float> read_svg_paint(std::string_view trimmed, Paint& paint);
// The color property from a value: a CSS colour's rgb; "currentcolor", "inherit" and
// anything unreadable leave it.
void apply_svg_color(std::string_view value, SvgStyle& style);
// Gives currentColor paints the style's color, once its element's declarations are applied.
void resolve_current_color(SvgStyle& style);
// The fill and stroke opacities a node paints with: a currentColor paint adds the alpha of
// the color (CSS Color 4 §4.4: currentColor is the color's value, alpha included).
[[nodiscard]] float painted_fill_opacity(const SvgStyle& style);
[[nodiscard]] float painted_stroke_opacity(const SvgStyle& style);
// "#rrggbb" (a pair may be "+" and one digit) and the names red, green, blue, black, white.
[[nodiscard]] std::optional<Color> parse_svg_simple_color(std::string_view text);
// A CSS colour, else parse_svg_simple_color: the reading of stop and flood colours.
struct SvgColorWithAlpha {
    Color color;
    float alpha = 1.0f;
};
[[nodiscard]] std::optional<SvgColorWithAlpha> parse_svg_stop_color(std::string_view text);
// "n%" or a number, clamped to 0..1; a value that is not finite gives nothing.
[[nodiscard]] std::optional<float> parse_svg_opacity(std::string_view text);
[[nodiscard]] TextAnchor parse_svg_text_anchor(std::string_view text);
// A dominant-baseline keyword in any ASCII case, keywords that place text alike folded into one;
// none for what is not a keyword.
[[nodiscard]] std::optional<DominantBaseline> parse_svg_dominant_baseline(std::string_view text);
// "visible" gives true, "hidden" and "collapse" false, in any ASCII case; none for anything else.
[[nodiscard]] std::optional<bool> parse_svg_visibility(std::string_view text);
// Percentages, em and ex of the current size, the size keywords, or a length; negative gives 0.
[[nodiscard]] std::optional<float> parse_svg_font_size(std::string_view text, float current);
void apply_svg_font_family(std::string_view text, SvgStyle& style);
void apply_svg_font_weight(std::string_view text, SvgStyle& style);
void apply_svg_font_style(std::string_view text, SvgStyle& style);

// A dash list of odd length followed by a copy of itself, so that dashes and gaps alternate.
[[nodiscard]] std::vector<float> even_dash_list(std::vector<float> dashes);

// The four font properties (name in lower case), read alike as declarations and attributes;
// false for any other property.
bool apply_svg_font_property(std::string_view name, std::string_view value, SvgStyle& style);

// One CSS declaration (from a style sheet rule or a style attribute). Unknown properties are
// ignored, and so is opacity, which does not inherit and which the cascade keeps apart
// (svg/cascade.h); keywords are compared after lowering ASCII letters.
void apply_svg_declaration(SvgStyle& style, std::string_view property, std::string_view value);

// Resolves "context-fill" and "context-stroke" in the element's own fill and stroke
// attributes against the style of the shape that places a marker.
void apply_marker_context_paint(const XmlDocument& doc, std::size_t element, const SvgStyle& shape,
                                SvgStyle& content);

// Every run of Unicode white space becomes one space; a leading run is dropped, a trailing
// run kept as one space.
[[nodiscard]] std::string collapse_svg_whitespace(std::string_view text);

}  // namespace qm::svg
