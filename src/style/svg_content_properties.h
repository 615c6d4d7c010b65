#pragma once
// The properties of SVG content that HTML boxes do not have: painting (SVG 2 §13), markers
// (§13.7), the text anchor (§11.10.1) and gradient stops (§14.2.1.3). A document's style sheets set them for the elements of
// svg drawings written inline, so rules that declare only them are kept for those elements.
// The inherited ones that HTML elements declare pass down in their computed styles to the svg
// drawings inside them.

#include <span>
#include <string>
#include <string_view>

#include "css/declarations.h"
#include "css/value_var.h"
#include "style/record_aliases.h"

namespace qm::style {

[[nodiscard]] bool is_svg_content_property(std::string_view lowered_name);
// All of them but the stop properties inherit.
[[nodiscard]] bool is_inherited_svg_content_property(std::string_view lowered_name);
// Whether one of the declarations of that importance sets such a property.
[[nodiscard]] bool declares_svg_content_property(std::span<const css::Declaration> declarations, bool important);

// The declarations of inherited such properties among those of that importance, in order, the
// marker shorthand as its three longhands.
[[nodiscard]] SvgPaintDeclarationList inherited_svg_declarations_of(std::span<const css::Declaration> declarations,
                                                                    bool important);
// Adds an element's declarations, in cascade order, after those its ancestors passed down. One
// replaces the earlier ones of its property, unless its
// value holds var(): the drawing that reads it drops it when the reference cannot be replaced,
// and the earlier ones then apply. inherit and unset keep what the ancestors passed down.
void add_svg_paint_declarations(SvgPaintDeclarationList& held, std::span<const SvgPaintDeclaration> own);
// What a drawing inherits from the held declarations, as a declaration block: for each property
// the last one that applies, var() replaced from `custom`, in the order they were last set.
[[nodiscard]] std::string inherited_svg_declaration_block(std::span<const SvgPaintDeclaration> held,
                                                          const css::CustomPropertyView& custom);

}  // namespace qm::style
