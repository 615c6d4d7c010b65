#include "style/svg_content_properties.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "base/keyword_text.h"

namespace qm::style {

bool is_svg_content_property(std::string_view n) {
    static constexpr std::string_view kProperties[] = {
        "fill",           "fill-opacity",      "fill-rule",         "stroke",       "stroke-width",
        "stroke-opacity", "stroke-linecap",    "stroke-linejoin",   "stroke-miterlimit",
        "stroke-dasharray", "stroke-dashoffset", "text-anchor",     "marker",       "marker-start",
        "marker-mid",     "marker-end",        "stop-color",        "stop-opacity"};
    return std::find(std::begin(kProperties), std::end(kProperties), n) != std::end(kProperties);
}

bool is_inherited_svg_content_property(std::string_view lowered_name) {
    return is_svg_content_property(lowered_name) && !lowered_name.starts_with("stop-");
}

bool declares_svg_content_property(std::span<const css::Declaration> declarations, bool important) {
    return std::any_of(declarations.begin(), declarations.end(), [&](const css::Declaration& d) {
        return (d.important != 0) == important && is_svg_content_property(ascii_lowercase(d.name));
    });
}

SvgPaintDeclarationList inherited_svg_declarations_of(std::span<const css::Declaration> declarations, bool important) {
    SvgPaintDeclarationList found;
    for (const css::Declaration& declaration : declarations) {
        if ((declaration.important != 0) != important) continue;
        std::string name = ascii_lowercase(declaration.name);
        if (name == "marker") {
            // The shorthand as its longhands, so that a later longhand (inherit among them)
            // replaces its own part only.
            for (const char* longhand : {"marker-start", "marker-mid", "marker-end"})
                found.push_back(SvgPaintDeclaration{longhand, declaration.value});
        } else if (is_inherited_svg_content_property(name)) {
            found.push_back(SvgPaintDeclaration{std::move(name), declaration.value});
        }
    }
    return found;
}

namespace {

// Whether `declaration`, applied after `held`, replaces it.
bool replaces(const SvgPaintDeclaration& declaration, const SvgPaintDeclaration& held) {
    return held.name == declaration.name;
}

// inherit, and unset for these inherited properties, take the parent's value.
bool takes_parent_value(const SvgPaintDeclaration& declaration) {
    const std::string_view value = trim_white_space(declaration.value);
    return ascii_equal_ignore_case(value, "inherit") || ascii_equal_ignore_case(value, "unset");
}

void append_declaration(SvgPaintDeclarationList& held, const SvgPaintDeclaration& declaration) {
    if (css::var_reference_name(declaration.value)) {
        // The same text is dropped or kept where the later one is.
        std::erase(held, declaration);
    } else {
        std::erase_if(held, [&](const SvgPaintDeclaration& earlier) { return replaces(declaration, earlier); });
    }
    held.push_back(declaration);
}

}  // namespace

void add_svg_paint_declarations(SvgPaintDeclarationList& held, std::span<const SvgPaintDeclaration> own) {
    // The element's own first: one that takes the parent's value drops what the element set
    // before it and leaves the parent's in place.
    SvgPaintDeclarationList element;
    for (const SvgPaintDeclaration& declaration : own) {
        if (takes_parent_value(declaration)) {
            std::erase_if(element, [&](const SvgPaintDeclaration& earlier) { return replaces(declaration, earlier); });
        } else {
            append_declaration(element, declaration);
        }
    }
    for (const SvgPaintDeclaration& declaration : element) append_declaration(held, declaration);
}

std::string inherited_svg_declaration_block(std::span<const SvgPaintDeclaration> held,
                                            const css::CustomPropertyView& custom) {
    SvgPaintDeclarationList winners;
    for (const SvgPaintDeclaration& declaration : held) {
        std::optional<std::string> value = css::substitute_var_text(custom, declaration.value, 0);
        if (!value && css::var_reference_name(declaration.value)) continue;
        std::erase_if(winners, [&](const SvgPaintDeclaration& earlier) { return replaces(declaration, earlier); });
        winners.push_back(SvgPaintDeclaration{declaration.name, value ? std::move(*value) : declaration.value});
    }
    std::string block;
    for (const SvgPaintDeclaration& winner : winners) {
        block += winner.name;
        block += ": ";
        block += winner.value;
        block += "; ";
    }
    return block;
}

}  // namespace qm::style
