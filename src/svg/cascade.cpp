#include "svg/cascade.h"

#include <algorithm>
#include <iterator>

#include "base/keyword_text.h"
#include "css/declarations.h"
#include "svg/scalars.h"
#include "svg/values.h"

namespace qm::svg {

namespace {

bool is_display_none(std::string_view value) { return ascii_equal_ignore_case(trim_white_space(value), "none"); }

void apply_marker_attribute(std::string_view value, std::optional<std::string>& slot) {
    if (ascii_equal_ignore_case(trim_white_space(value), "none")) slot.reset();
    else slot = parse_svg_url_reference(value);
}

void multiply_opacity_attribute(std::string_view value, float& opacity) {
    if (const auto factor = parse_svg_unit_number(value)) opacity *= std::clamp(*factor, 0.0f, 1.0f);
}

// What the cascade of one element gathers: its style, whether it is hidden, its own opacity,
// which does not inherit, and which paints it writes itself (an inherited paint's reference was
// settled on the parent).
struct Cascaded {
    SvgStyle& style;
    bool display_none = false;
    float opacity = 1.0f;
    bool fill_written = false;
    bool stroke_written = false;
};

void note_written_paint(std::string_view name, Cascaded& cascaded) {
    if (ascii_equal_ignore_case(name, "fill")) cascaded.fill_written = true;
    else if (ascii_equal_ignore_case(name, "stroke")) cascaded.stroke_written = true;
}

float non_negative(float value) { return value >= 0 ? value : 0.0f; }

// Presentation attributes, which differ from declarations on purpose: cap and join compare
// exactly and reset an unknown word, "fill-rule" clears on anything but evenodd, and the
// opacities read lengths (so "50%" changes nothing).
void apply_presentation_attribute(std::string_view name, std::string_view value, Cascaded& cascaded) {
    SvgStyle& style = cascaded.style;
    const std::string_view trimmed = trim_white_space(value);
    note_written_paint(name, cascaded);
    if (apply_svg_font_property(name, value, style)) return;
    if (name == "color") {
        apply_svg_color(value, style);
    } else if (name == "fill") {
        if (const auto alpha = read_svg_paint(trimmed, style.fill)) style.fill_opacity *= *alpha;
    } else if (name == "stroke") {
        if (const auto alpha = read_svg_paint(trimmed, style.stroke)) style.stroke_opacity *= *alpha;
    } else if (name == "stroke-width") {
        if (const auto width = parse_svg_unit_number(value)) style.stroke_width = non_negative(*width);
    } else if (name == "stroke-miterlimit") {
        if (const auto limit = parse_svg_unit_number(value)) style.miter_limit = non_negative(*limit);
    } else if (name == "stroke-linecap") {
        style.line_cap = trimmed == "square" ? 2 : trimmed == "round" ? 1 : 0;
    } else if (name == "stroke-linejoin") {
        style.line_join = trimmed == "round" ? 1 : trimmed == "bevel" ? 2 : 0;
    } else if (name == "fill-rule") {
        style.fill_rule_evenodd = ascii_equal_ignore_case(trimmed, "evenodd");
    } else if (name == "stroke-dasharray") {
        if (ascii_equal_ignore_case(trimmed, "none")) {
            style.dash_pattern.clear();
        } else {
            style.dash_pattern = even_dash_list(parse_svg_length_list(trimmed));
        }
    } else if (name == "stroke-dashoffset") {
        if (const auto offset = parse_svg_unit_number(value)) style.dash_offset = *offset;
    } else if (name == "text-anchor") {
        style.text_anchor = parse_svg_text_anchor(value);
    } else if (name == "dominant-baseline") {
        if (const auto baseline = parse_svg_dominant_baseline(value)) style.dominant_baseline = *baseline;
    } else if (name == "visibility") {
        if (const auto visible = parse_svg_visibility(value)) style.visible = *visible;
    } else if (name == "marker") {
        apply_marker_attribute(value, style.marker_start);
        style.marker_mid = style.marker_start;
        style.marker_end = style.marker_start;
    } else if (name == "marker-start") {
        apply_marker_attribute(value, style.marker_start);
    } else if (name == "marker-mid") {
        apply_marker_attribute(value, style.marker_mid);
    } else if (name == "marker-end") {
        apply_marker_attribute(value, style.marker_end);
    } else if (name == "opacity") {
        multiply_opacity_attribute(value, cascaded.opacity);
    } else if (name == "fill-opacity") {
        multiply_opacity_attribute(value, style.fill_opacity);
    } else if (name == "stroke-opacity") {
        multiply_opacity_attribute(value, style.stroke_opacity);
    }
}

constexpr std::string_view kPresentationAttributes[] = {
    "fill",         "stroke",      "stroke-width", "stroke-miterlimit", "stroke-linecap", "stroke-linejoin",
    "fill-rule",    "stroke-dasharray", "stroke-dashoffset", "font-family", "font-size", "font-weight",
    "font-style",   "text-anchor", "dominant-baseline", "visibility", "marker",       "marker-start",      "marker-mid",     "marker-end",
    "opacity",      "fill-opacity", "stroke-opacity", "color",
};

// The presentation attributes, "display", the inherited and the document's declarations and
// "style": each lookup scans every attribute.
constexpr std::uint64_t kAttributeLookups = std::size(kPresentationAttributes) + 4;

void apply_declaration(const css::Declaration& declaration, Cascaded& cascaded) {
    if (ascii_equal_ignore_case(declaration.name, "display")) {
        cascaded.display_none = is_display_none(declaration.value);
    } else if (ascii_equal_ignore_case(declaration.name, "opacity")) {
        if (const auto opacity = parse_svg_opacity(declaration.value)) cascaded.opacity *= *opacity;
    } else {
        note_written_paint(declaration.name, cascaded);
        apply_svg_declaration(cascaded.style, declaration.name, declaration.value);
    }
}

// The declarations of a style attribute or of the document's declarations attribute; nothing
// when the text is too long or does not parse.
std::optional<std::vector<css::Declaration>> attribute_declarations(const SvgCompileContext& ctx, std::size_t element,
                                                                    std::string_view name) {
    const auto text = xml_attribute(ctx.doc, element, name);
    if (!text || text->size() > kMaxSvgStyleText) return std::nullopt;
    auto declarations = css::parse_declaration_block(*text);
    if (declarations.is_err()) return std::nullopt;
    return std::move(declarations).value();
}

void apply_declarations(const std::optional<std::vector<css::Declaration>>& declarations, bool important,
                        Cascaded& cascaded) {
    if (!declarations) return;
    for (const auto& declaration : *declarations)
        if ((declaration.important != 0) == important) apply_declaration(declaration, cascaded);
}

// A paint reference keeps the gradient or pattern it names and drops its fallback; one that
// names neither gives way to the fallback written after it, or to none.
void settle_paint_reference(const SvgCompileContext& ctx, Paint& paint) {
    if (!paint.gradient_id) return;
    const auto target = ctx.element_by_id(*paint.gradient_id);
    const bool paints = ctx.gradients.contains(*paint.gradient_id) ||
                        (target && ascii_equal_ignore_case(xml_local_name(ctx.doc, *target), "pattern"));
    if (paints) {
        paint.color.reset();
        paint.current_color = false;
    } else {
        paint.gradient_id.reset();
    }
}

}  // namespace

std::uint64_t svg_style_work(const XmlElement& element) {
    std::uint64_t work = 0;
    for (const auto& [name, value] : element.attributes) work += name.size() + value.size() + kAttributeLookups;
    return work;
}

std::uint64_t svg_single_pass_work(std::size_t text_bytes) {
    // Every attribute takes at least four bytes of text (a="").
    return static_cast<std::uint64_t>(text_bytes) * (1 + kAttributeLookups / 4 + 1);
}

bool cascade_svg_style(SvgCompileContext& ctx, std::size_t element, SvgStyle& style, float* own_opacity) {
    Cascaded cascaded{style};
    if (own_opacity != nullptr) *own_opacity = 1.0f;
    if (!ctx.spend(svg_style_work(ctx.doc.elements[element]))) return true;
    // Inherited values rank below the element's own presentation attributes.
    if (const auto inherited = attribute_declarations(ctx, element, kInheritedStyleAttribute))
        for (const auto& declaration : *inherited) apply_declaration(declaration, cascaded);
    for (std::string_view name : kPresentationAttributes)
        if (const auto value = xml_attribute(ctx.doc, element, name)) apply_presentation_attribute(name, *value, cascaded);
    if (const auto display = xml_attribute(ctx.doc, element, "display")) cascaded.display_none = is_display_none(*display);

    // The document's sheets come before the drawing's own in source order.
    const auto document = attribute_declarations(ctx, element, kDocumentStyleAttribute);
    std::optional<std::vector<const SvgStyleRule*>> matched;
    if (!ctx.rules.empty()) {
        std::uint64_t steps = 0;
        matched = ctx.rules.matching(ctx.doc, element, ctx.work_left, steps);
        if (!ctx.spend(steps)) matched.reset();
    }
    for (bool important : {false, true}) {
        apply_declarations(document, important, cascaded);
        if (matched)
            for (const SvgStyleRule* rule : *matched)
                for (const auto& declaration : rule->declarations)
                    if ((declaration.important != 0) == important) apply_declaration(declaration, cascaded);
    }

    const auto inline_style = attribute_declarations(ctx, element, "style");
    for (bool important : {false, true}) apply_declarations(inline_style, important, cascaded);
    if (cascaded.fill_written) settle_paint_reference(ctx, style.fill);
    if (cascaded.stroke_written) settle_paint_reference(ctx, style.stroke);
    resolve_current_color(style);
    if (own_opacity != nullptr) {
        *own_opacity = cascaded.opacity;
    } else {
        style.fill_opacity *= cascaded.opacity;
        style.stroke_opacity *= cascaded.opacity;
    }
    return !cascaded.display_none;
}

}  // namespace qm::svg
