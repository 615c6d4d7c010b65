#include "svg/filters.h"

#include <algorithm>
#include <cmath>

#include "base/angles.h"
#include "base/keyword_text.h"
#include "canvas/pt.h"
#include "svg/scalars.h"
#include "svg/values.h"

namespace qm::svg {

namespace {

// The largest value of "stdDeviation" (a NaN never wins), at least 0.
float largest_deviation(const XmlDocument& doc, std::size_t element) {
    const auto text = xml_attribute_either(doc, element, "stdDeviation", "stddeviation");
    float largest = 0.0f;
    if (text)
        for (float value : parse_svg_number_list(*text))
            if (value > largest) largest = value;
    return largest;
}

float length_or(const XmlDocument& doc, std::size_t element, std::string_view name, float fallback) {
    const auto value = xml_attribute(doc, element, name);
    if (!value) return fallback;
    return parse_svg_unit_number(*value).value_or(fallback);
}

canvas::FilterDropShadowSpec drop_shadow(const XmlDocument& doc, std::size_t element, float scale) {
    canvas::FilterDropShadowSpec shadow;
    const float deviation = largest_deviation(doc, element);
    Color color{0, 0, 0};
    float alpha = 1.0f;
    if (const auto flood = xml_attribute(doc, element, "flood-color"))
        if (const auto parsed = parse_svg_stop_color(*flood)) {
            color = parsed->color;
            alpha = std::clamp(parsed->alpha, 0.0f, 1.0f);
        }
    const float opacity = std::clamp(length_or(doc, element, "flood-opacity", 1.0f), 0.0f, 1.0f);
    shadow.offset_x = canvas::pt_from_f32(length_or(doc, element, "dx", 2.0f) * scale);
    shadow.offset_y = canvas::pt_from_f32(length_or(doc, element, "dy", 2.0f) * scale);
    shadow.blur_radius = canvas::pt_from_f32(deviation * scale);
    shadow.color = color;
    shadow.opacity = opacity * alpha;
    shadow.color_is_current_color = false;
    return shadow;
}

void color_matrix(const XmlDocument& doc, std::size_t element, canvas::PaintFilterSpec& spec) {
    const auto values_text = xml_attribute(doc, element, "values");
    const std::vector<float> values = values_text ? parse_svg_number_list(*values_text) : std::vector<float>{};
    if (values.empty()) return;
    const std::string_view type = xml_attribute(doc, element, "type").value_or("");
    if (ascii_equal_ignore_case(type, "hueRotate")) spec.hue_rotate += values.front() * kDegToRad;
    else if (type == "saturate") spec.saturate *= std::max(values.front(), 0.0f);
}

}  // namespace

void parse_svg_filter_primitives(SvgCompileContext& ctx, std::size_t filter, float scale,
                                 canvas::PaintFilterSpec& spec) {
    const XmlDocument& doc = ctx.doc;
    for (std::size_t child : doc.elements[filter].children) {
        SvgDepthScope scope(ctx);
        if (!scope.entered()) return;
        const std::string_view name = xml_local_name(doc, child);
        if (ascii_equal_ignore_case(name, "g") || ascii_equal_ignore_case(name, "filter")) {
            parse_svg_filter_primitives(ctx, child, scale, spec);
        } else if (ascii_equal_ignore_case(name, "feDropShadow")) {
            spec.drop_shadows.push_back(drop_shadow(doc, child, scale));
        } else if (ascii_equal_ignore_case(name, "feColorMatrix")) {
            color_matrix(doc, child, spec);
        } else if (ascii_equal_ignore_case(name, "feGaussianBlur")) {
            spec.blur_radius = canvas::pt_max(spec.blur_radius, canvas::pt_from_f32(largest_deviation(doc, child) * scale));
        }
    }
}

}  // namespace qm::svg
