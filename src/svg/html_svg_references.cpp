#include "svg/html_svg_references.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/keyword_text.h"
#include "css/value_color.h"
#include "css/value_filter.h"
#include "html/dom_query.h"
#include "svg/scalars.h"

namespace qm::svg {

namespace {

using canvas::Pt;
using canvas::SvgFilterInput;
using canvas::SvgFilterPrimitive;
using canvas::SvgTransferFunction;
using css::CssLength;

// A failed read: the reference (or clip shape) is dropped as a whole.
struct Bad {};
template <typename T>
using Read = Result<T, Bad>;

std::optional<std::string_view> attribute(const html::NodeRef& element, std::string_view name) {
    if (!element || !element->is_element()) return std::nullopt;
    for (const auto& [key, value] : element->attributes())
        if (ascii_equal_ignore_case(key, name)) return std::string_view(value);
    return std::nullopt;
}

std::optional<float> finite_number(std::string_view text) {
    const auto value = parse_svg_float(trim_white_space(text));
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

Read<float> number_or(const html::NodeRef& element, std::string_view name, float fallback) {
    const auto text = attribute(element, name);
    if (!text) return fallback;
    const auto value = finite_number(*text);
    if (!value) return make_err(Bad{});
    return *value;
}

Read<float> number_or_percentage(const html::NodeRef& element, std::string_view name, float fallback) {
    const auto text = attribute(element, name);
    if (!text) return fallback;
    std::string_view value = trim_white_space(*text);
    const bool percent = value.ends_with('%');
    if (percent) value = trim_white_space(value.substr(0, value.size() - 1));
    const auto number = finite_number(value);
    if (!number) return make_err(Bad{});
    return percent ? *number / 100.0f : *number;
}

Pt css_px(float value) { return canvas::pt_from_f32(value * 0.75f); }

Read<Pt> filter_length(const html::NodeRef& element, std::string_view name, float fallback_px) {
    return css_px(TRY(number_or(element, name, fallback_px)));
}

// Absent: none; a word that is not a number fails the list.
Read<std::optional<std::vector<float>>> number_list(const html::NodeRef& element, std::string_view name) {
    const auto text = attribute(element, name);
    if (!text) return std::optional<std::vector<float>>{};
    std::vector<float> values;
    std::size_t pos = 0;
    const std::string_view list = *text;
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ','; };
    while (pos < list.size()) {
        while (pos < list.size() && separator(list[pos])) ++pos;
        const std::size_t start = pos;
        while (pos < list.size() && !separator(list[pos])) ++pos;
        if (pos == start) continue;
        const auto value = finite_number(list.substr(start, pos - start));
        if (!value) return make_err(Bad{});
        values.push_back(*value);
    }
    return std::optional<std::vector<float>>(std::move(values));
}

struct FloodColor {
    canvas::Color color;
    float alpha = 1.0f;
};

FloodColor flood_color(const html::NodeRef& element) {
    if (const auto text = attribute(element, "flood-color"))
        if (const auto color = css::parse_css_color(*text)) return {canvas::Color{color->r, color->g, color->b}, color->a};
    return {};
}

Read<std::pair<Pt, Pt>> xy_pair(const html::NodeRef& element, std::string_view name) {
    const auto list = TRY(number_list(element, name));
    if (!list) return make_err(Bad{});
    const float x = list->empty() ? 0.0f : (*list)[0];
    const float y = list->size() >= 2 ? (*list)[1] : x;
    return std::pair{css_px(std::max(x, 0.0f)), css_px(std::max(y, 0.0f))};
}

Read<std::array<float, 20>> color_matrix(const html::NodeRef& element) {
    const std::string type = ascii_lowercase(attribute(element, "type").value_or("matrix"));
    std::array<float, 20> m{};
    if (type == "matrix") {
        const auto values = TRY(number_list(element, "values"));
        if (!values || values->size() != 20) return make_err(Bad{});
        std::copy(values->begin(), values->end(), m.begin());
    } else if (type == "saturate") {
        const float s = std::max(TRY(number_or(element, "values", 1.0f)), 0.0f);
        m = {0.213f + 0.787f * s, 0.715f - 0.715f * s, 0.072f - 0.072f * s, 0, 0,
             0.213f - 0.213f * s, 0.715f + 0.285f * s, 0.072f - 0.072f * s, 0, 0,
             0.213f - 0.213f * s, 0.715f - 0.715f * s, 0.072f + 0.928f * s, 0, 0,
             0, 0, 0, 1, 0};
    } else if (type == "luminancetoalpha") {
        m[15] = 0.2125f;
        m[16] = 0.7154f;
        m[17] = 0.0721f;
    } else {
        return make_err(Bad{});
    }
    return m;
}

// Single numbers of a transfer function take their default when absent or bad.
float lenient_number(const html::NodeRef& element, std::string_view name, float fallback) {
    const auto value = number_or(element, name, fallback);
    return value.is_ok() ? value.value() : fallback;
}

SvgTransferFunction transfer_function(const html::NodeRef& element) {
    const std::string type = ascii_lowercase(attribute(element, "type").value_or("identity"));
    auto table = [&] {
        const auto values = number_list(element, "tableValues");
        return values.is_ok() && values.value() ? *values.value() : std::vector<float>{};
    };
    if (type == "table") return {SvgTransferFunction::Table{table()}};
    if (type == "discrete") return {SvgTransferFunction::Discrete{table()}};
    if (type == "linear")
        return {SvgTransferFunction::Linear{lenient_number(element, "slope", 1), lenient_number(element, "intercept", 0)}};
    if (type == "gamma")
        return {SvgTransferFunction::Gamma{lenient_number(element, "amplitude", 1), lenient_number(element, "exponent", 1),
                                           lenient_number(element, "offset", 0)}};
    return {};
}

std::vector<html::NodeRef> element_children(const html::NodeRef& node) {
    std::vector<html::NodeRef> out;
    for (const auto& child : html::Node::children(node))
        if (child->is_element()) out.push_back(child);
    return out;
}

Read<SvgFilterPrimitive> primitive(const html::NodeRef& element) {
    const std::string name = ascii_lowercase(element->local_name());
    using P = SvgFilterPrimitive;
    if (name == "fegaussianblur") {
        const auto [x, y] = TRY(xy_pair(element, "stdDeviation"));
        return P{P::GaussianBlur{filter_input_from_attribute(element, "in"), x, y}};
    }
    if (name == "feoffset")
        return P{P::Offset{filter_input_from_attribute(element, "in"), TRY(filter_length(element, "dx", 0)),
                           TRY(filter_length(element, "dy", 0))}};
    if (name == "fecolormatrix") return P{P::ColorMatrix{filter_input_from_attribute(element, "in"), TRY(color_matrix(element))}};
    if (name == "fecomponenttransfer") {
        P::ComponentTransfer transfer{filter_input_from_attribute(element, "in"), {}};
        constexpr std::string_view kChannels[] = {"fefuncr", "fefuncg", "fefuncb", "fefunca"};
        for (const auto& child : element_children(element))
            for (std::size_t channel = 0; channel < 4; ++channel)
                if (ascii_lowercase(child->local_name()) == kChannels[channel])
                    transfer.functions[channel] = transfer_function(child);
        return P{std::move(transfer)};
    }
    if (name == "feflood") {
        const FloodColor flood = flood_color(element);
        const float opacity = TRY(number_or(element, "flood-opacity", 1.0f));
        return P{P::Flood{flood.color, flood.alpha * std::min(1.0f, std::max(0.0f, opacity))}};
    }
    if (name == "fecomposite") {
        const auto op = attribute(element, "operator");
        if (!op || !ascii_equal_ignore_case(trim_white_space(*op), "in")) return make_err(Bad{});
        return P{P::CompositeIn{filter_input_from_attribute(element, "in"), filter_input_from_attribute(element, "in2")}};
    }
    if (name == "femorphology") {
        const auto [x, y] = TRY(xy_pair(element, "radius"));
        const auto op = attribute(element, "operator");
        const auto kind = op && ascii_equal_ignore_case(trim_white_space(*op), "dilate") ? canvas::SvgMorphologyOperator::Dilate
                                                                                          : canvas::SvgMorphologyOperator::Erode;
        return P{P::Morphology{filter_input_from_attribute(element, "in"), kind, x, y}};
    }
    if (name == "fedropshadow") {
        const FloodColor flood = flood_color(element);
        const float opacity = std::max(TRY(number_or(element, "flood-opacity", 1.0f)), 0.0f);
        const auto deviations = number_list(element, "stdDeviation");
        std::vector<float> values{0.0f};
        if (deviations.is_ok() && deviations.value()) values = *deviations.value();
        float sum = 0;
        for (float v : values) sum += v;
        const float mean = values.empty() ? 0.0f : sum / static_cast<float>(values.size());
        canvas::FilterDropShadowSpec shadow;
        shadow.offset_x = TRY(filter_length(element, "dx", 2));
        shadow.offset_y = TRY(filter_length(element, "dy", 2));
        shadow.blur_radius = css_px(mean);
        shadow.color = flood.color;
        shadow.opacity = flood.alpha * std::min(1.0f, opacity);
        shadow.color_is_current_color = false;
        return P{P::DropShadow{filter_input_from_attribute(element, "in"), shadow}};
    }
    if (name == "femerge") {
        P::Merge merge;
        for (const auto& child : element_children(element))
            if (ascii_equal_ignore_case(child->local_name(), "femergenode"))
                merge.inputs.push_back(filter_input_from_attribute(child, "in"));
        return P{std::move(merge)};
    }
    if (name == "feblend") {
        // The separable and non-separable blend modes; anything else, the plus modes among
        // them, blends as normal.
        const std::uint8_t code = css::parse_blend_mode(attribute(element, "mode").value_or("normal"));
        const canvas::BlendMode blend = code <= static_cast<std::uint8_t>(canvas::BlendMode::Luminosity)
                                            ? static_cast<canvas::BlendMode>(code)
                                            : canvas::BlendMode::Normal;
        return P{P::Blend{filter_input_from_attribute(element, "in"), filter_input_from_attribute(element, "in2"), blend}};
    }
    return make_err(Bad{});
}

Read<canvas::SvgFilterProgram> filter_program(const html::NodeRef& filter) {
    canvas::SvgFilterProgram program;
    program.region.x = TRY(number_or_percentage(filter, "x", -0.1f));
    program.region.y = TRY(number_or_percentage(filter, "y", -0.1f));
    program.region.width = std::max(TRY(number_or_percentage(filter, "width", 1.2f)), 0.0f);
    program.region.height = std::max(TRY(number_or_percentage(filter, "height", 1.2f)), 0.0f);
    const auto interpolation = attribute(filter, "color-interpolation-filters");
    program.linear_rgb = !(interpolation && ascii_equal_ignore_case(trim_white_space(*interpolation), "srgb"));
    for (const auto& child : element_children(filter)) {
        canvas::SvgFilterNode node{TRY(primitive(child)), std::nullopt};
        if (const auto result = attribute(child, "result")) node.result = std::string(*result);
        program.nodes.push_back(std::move(node));
    }
    if (program.nodes.empty()) return make_err(Bad{});
    return program;
}

// One clip attribute in the chosen units: points from CSS pixels, or a fraction.
Read<CssLength> clip_length(const html::NodeRef& element, std::string_view name, bool bounding_box, bool non_negative) {
    if (bounding_box) {
        float fraction = TRY(number_or_percentage(element, name, 0.0f));
        if (non_negative) fraction = std::max(fraction, 0.0f);
        return CssLength::percent(fraction);
    }
    const auto text = attribute(element, name);
    if (!text) return CssLength::absolute(Pt{});
    std::string_view value = trim_white_space(*text);
    if (value.ends_with("px")) value = trim_white_space(value.substr(0, value.size() - 2));
    const auto number = finite_number(value);
    if (!number) return make_err(Bad{});
    Pt length = css_px(*number);
    if (non_negative) length = canvas::pt_max(length, Pt{});
    return CssLength::absolute(length);
}

Read<css::BasicShape> clip_shape(const html::NodeRef& element, bool bbox) {
    const std::string name = ascii_lowercase(element->local_name());
    using S = css::BasicShape;
    if (name == "rect")
        return S{S::Xywh{TRY(clip_length(element, "x", bbox, false)), TRY(clip_length(element, "y", bbox, false)),
                         TRY(clip_length(element, "width", bbox, true)), TRY(clip_length(element, "height", bbox, true)),
                         std::nullopt}};
    if (name == "circle") {
        const CssLength cx = TRY(clip_length(element, "cx", bbox, false));
        const CssLength cy = TRY(clip_length(element, "cy", bbox, false));
        const CssLength r = TRY(clip_length(element, "r", bbox, true));
        if (bbox) return S{S::Ellipse{cx, cy, css::ShapeRadius{r}, css::ShapeRadius{r}}};
        return S{S::Circle{cx, cy, css::ShapeRadius{r}}};
    }
    if (name == "ellipse") {
        const CssLength rx = TRY(clip_length(element, "rx", bbox, true));
        const CssLength ry = TRY(clip_length(element, "ry", bbox, true));
        return S{S::Ellipse{TRY(clip_length(element, "cx", bbox, false)), TRY(clip_length(element, "cy", bbox, false)),
                            css::ShapeRadius{rx}, css::ShapeRadius{ry}}};
    }
    return make_err(Bad{});
}

}  // namespace

SvgFilterInput filter_input_from_attribute(const html::NodeRef& element, std::string_view name) {
    const auto text = attribute(element, name);
    if (!text) return {};
    const std::string_view value = trim_white_space(*text);
    if (value.empty()) return {};
    if (ascii_equal_ignore_case(value, "sourcegraphic")) return {SvgFilterInput::SourceGraphic{}};
    if (ascii_equal_ignore_case(value, "sourcealpha")) return {SvgFilterInput::SourceAlpha{}};
    return {SvgFilterInput::Named{std::string(value)}};
}

std::optional<canvas::SvgFilterProgram> css_filter_to_svg_effect(const html::NodeRef& root, std::string_view reference) {
    const std::string_view trimmed = trim_white_space(reference);
    if (trimmed.size() < 2 || trimmed.front() != '#') return std::nullopt;
    const std::optional<html::NodeRef> found = html::find_element_by_id(root, trimmed.substr(1));
    if (!found || !ascii_equal_ignore_case((*found)->local_name(), "filter")) return std::nullopt;
    auto program = filter_program(*found);
    if (program.is_err()) return std::nullopt;
    return std::move(program).value();
}

std::optional<canvas::PaintFilterSpec> apply_css_filter_effect(const html::NodeRef& root, canvas::PaintFilterSpec chain) {
    for (auto& operation : chain.operations) {
        const auto* url = std::get_if<canvas::FilterOperation::Url>(&operation.value);
        if (url == nullptr) continue;
        auto program = css_filter_to_svg_effect(root, url->reference);
        if (!program) return std::nullopt;
        operation.value = canvas::FilterOperation::Svg{std::move(*program)};
    }
    return chain;
}

std::optional<css::BasicShape> clip_shape_from_attributes(const std::vector<html::NodeRef>& children,
                                                          bool bounding_box_units) {
    if (children.size() != 1 || !children.front() || !children.front()->is_element()) return std::nullopt;
    auto shape = clip_shape(children.front(), bounding_box_units);
    if (shape.is_err()) return std::nullopt;
    return std::move(shape).value();
}

}  // namespace qm::svg
