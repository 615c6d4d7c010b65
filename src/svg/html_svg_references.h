#pragma once
// CSS url(#id) references resolved against SVG elements written in the HTML document itself:
// a filter element read into a filter program for the painters, and a clipPath holding one
// rectangle, circle or ellipse read into a basic shape. Only the same document is searched and
// nothing is loaded. Attribute names match in any ASCII case; lengths are CSS pixels.

#include <optional>
#include <string_view>
#include <vector>

#include "canvas/filter_spec.h"
#include "css/shape_types.h"
#include "html/dom.h"

namespace qm::svg {

// The program of the filter element `reference` ("#id") names; none when the reference does
// not resolve to a filter element, a primitive is unsupported or a required number is bad.
[[nodiscard]] std::optional<canvas::SvgFilterProgram> css_filter_to_svg_effect(const html::NodeRef& root,
                                                                               std::string_view reference);

// Every Url operation of the chain replaced by the program it names; none when any fails.
[[nodiscard]] std::optional<canvas::PaintFilterSpec> apply_css_filter_effect(const html::NodeRef& root,
                                                                             canvas::PaintFilterSpec chain);

// The input a primitive's "in"/"in2" attribute names.
[[nodiscard]] canvas::SvgFilterInput filter_input_from_attribute(const html::NodeRef& element,
                                                                 std::string_view attribute);

// A clip path's element children as a basic shape: exactly one rect (Xywh), circle (Circle, or
// Ellipse in bounding-box units) or ellipse, its lengths absolute points in user-space units or
// fractions in bounding-box units; none otherwise.
[[nodiscard]] std::optional<css::BasicShape> clip_shape_from_attributes(const std::vector<html::NodeRef>& children,
                                                                        bool bounding_box_units);

}  // namespace qm::svg
