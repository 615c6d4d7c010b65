#include "pdf/gradient_shading.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pdf/pdf_color.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

constexpr float kEpsilon23 = 1.0f / 8388608.0f;  // 2^-23
constexpr float kHardPairOffset = 0.000001f;
constexpr int kPremultipliedSteps = 128;

std::string f(float v) { return format_pdf_real_f32(v); }

std::vector<canvas::ShadingStop>& mutable_stops(canvas::Shading& shading) {
    return std::visit([](auto& variant) -> std::vector<canvas::ShadingStop>& { return variant.stops; }, shading.value);
}

bool is_hard_pair(const canvas::ShadingStop& a, const canvas::ShadingStop& b) {
    return std::fabs(b.offset - a.offset) <= kHardPairOffset && std::fabs(b.alpha - a.alpha) > kHardPairOffset;
}

std::size_t hard_pairs(const std::vector<canvas::ShadingStop>& stops) {
    std::size_t count = 0;
    for (std::size_t i = 1; i < stops.size(); ++i) count += is_hard_pair(stops[i - 1], stops[i]) ? 1 : 0;
    return count;
}

struct Functions {
    std::vector<std::string> bodies;
    std::uint32_t referred = 0;
};

Functions write_shading_functions(std::vector<canvas::ShadingStop> stops, std::uint32_t first, bool cmyk) {
    if (stops.empty()) stops = {{0.0f, {}, 1.0f}, {1.0f, {}, 1.0f}};
    if (stops.size() == 1) stops.push_back({1.0f, stops[0].color, stops[0].alpha});
    for (canvas::ShadingStop& stop : stops) stop.offset = clamp_unit_or_zero(stop.offset);
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    if (stops.front().offset > 0.0f) stops.insert(stops.begin(), {0.0f, stops.front().color, stops.front().alpha});
    if (stops.back().offset < 1.0f) stops.push_back({1.0f, stops.back().color, stops.back().alpha});
    Functions out;
    std::vector<std::string> references, bounds, encode;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        out.bodies.push_back("<< /FunctionType 2 /Domain [0 1] /C0 [" + color_components_text(stops[i - 1].color, cmyk) +
                             "] /C1 [" + color_components_text(stops[i].color, cmyk) + "] /N 1 >>");
        references.push_back(std::to_string(first + i - 1) + " 0 R");
        encode.emplace_back("0 1");
        if (i + 1 < stops.size()) bounds.push_back(f(stops[i].offset));
    }
    if (out.bodies.size() == 1) {
        out.referred = first;
        return out;
    }
    out.referred = first + static_cast<std::uint32_t>(out.bodies.size());
    out.bodies.push_back("<< /FunctionType 3 /Domain [0 1] /Functions [" + join_with_spaces(references) + "] /Bounds [" +
                         join_with_spaces(bounds) + "] /Encode [" + join_with_spaces(encode) + "] >>");
    return out;
}

std::string type4_function(const std::string& program, bool cmyk) {
    const std::string range = cmyk ? "0 1 0 1 0 1 0 1" : "0 1 0 1 0 1";
    return "<< /FunctionType 4 /Domain [-1000 1000 -1000 1000] /Range [" + range + "] /Length " +
           std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream";
}

// The radial hard-stop program: the colour of the first band whose bound reaches the distance
// from the centre. With no band the gradient is one solid colour, the last stop's.
std::string hard_stop_program(const std::vector<canvas::ShadingStop>& input, bool cmyk) {
    std::vector<canvas::ShadingStop> stops = input;
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    std::vector<std::pair<float, canvas::Color>> bands;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const float gap = stops[i].offset - stops[i - 1].offset;
        if (gap > kHardPairOffset || std::isnan(gap)) bands.emplace_back(clamp_unit_or_zero(stops[i].offset), stops[i - 1].color);
    }
    if (bands.empty()) {
        const canvas::Color solid = stops.empty() ? canvas::Color{} : stops.back().color;
        return "{ pop pop " + color_components_text(solid, cmyk) + " }";
    }
    std::string text = "pop " + color_components_text(bands.back().second, cmyk);
    for (std::size_t k = bands.size() - 1; k-- > 0;)
        text = "dup " + f(bands[k].first) + " le { pop " + color_components_text(bands[k].second, cmyk) + " } { " +
               text + " } ifelse";
    return "{ dup mul exch dup mul add sqrt " + text + " }";
}

}  // namespace

const std::vector<canvas::ShadingStop>& shading_stops(const canvas::Shading& shading) {
    return std::visit([](const auto& variant) -> const std::vector<canvas::ShadingStop>& { return variant.stops; },
                      shading.value);
}

GradientShadingObjects write_gradient_shading(const canvas::Shading& shading, std::uint32_t first,
                                              canvas::Pt page_height, bool cmyk) {
    const std::string space = cmyk ? "/DeviceCMYK" : "/DeviceRGB";
    const float h = static_cast<float>(canvas::pt_to_f64(page_height));
    GradientShadingObjects out;
    std::string dictionary;
    if (const auto* radial = std::get_if<canvas::Shading::Radial>(&shading.value); radial && radial->hard_stops) {
        out.bodies.push_back(type4_function(hard_stop_program(radial->stops, cmyk), cmyk));
        dictionary = "<< /ShadingType 1 /ColorSpace " + space + " /Domain [-1000 1000 -1000 1000] /Matrix [" +
                     f(radial->r1) + " 0 0 " + f(-radial->r1) + " " + f(radial->x0) + " " + f(h - radial->y0) +
                     "] /Function " + std::to_string(first) + " 0 R >>";
    } else {
        Functions functions = write_shading_functions(shading_stops(shading), first, cmyk);
        out.bodies = std::move(functions.bodies);
        const std::string function = " /Function " + std::to_string(functions.referred) + " 0 R /Extend [true true] >>";
        if (const auto* axial = std::get_if<canvas::Shading::Axial>(&shading.value)) {
            dictionary = "<< /ShadingType 2 /ColorSpace " + space + " /Coords [" + f(axial->x0) + " " + f(h - axial->y0) +
                         " " + f(axial->x1) + " " + f(h - axial->y1) + "]" + function;
        } else {
            const auto& r = std::get<canvas::Shading::Radial>(shading.value);
            dictionary = "<< /ShadingType 3 /ColorSpace " + space + " /Coords [" + f(r.x0) + " " + f(h - r.y0) + " " +
                         f(r.r0) + " " + f(r.x1) + " " + f(h - r.y1) + " " + f(r.r1) + "]" + function;
        }
    }
    out.shading_object = first + static_cast<std::uint32_t>(out.bodies.size());
    out.bodies.push_back(std::move(dictionary));
    out.next_free = out.shading_object + 1;
    return out;
}

canvas::Shading gradient_stops_premultiplied(const canvas::Shading& shading) {
    canvas::Shading out = shading;
    const std::vector<canvas::ShadingStop>& in = shading_stops(shading);
    std::vector<canvas::ShadingStop>& stops = mutable_stops(out);
    stops.clear();
    if (in.empty()) return out;
    auto visible = [](canvas::Color c, float a) { return a <= kEpsilon23 ? canvas::Color{} : c; };
    stops.reserve((in.size() - 1) * kPremultipliedSteps + 1);
    stops.push_back({in[0].offset, visible(in[0].color, clamp_unit_or_zero(in[0].alpha)), 1.0f});
    for (std::size_t i = 1; i < in.size(); ++i) {
        const canvas::ShadingStop& s1 = in[i - 1];
        const canvas::ShadingStop& s2 = in[i];
        const float a1 = clamp_unit_or_zero(s1.alpha), a2 = clamp_unit_or_zero(s2.alpha);
        if (std::fabs(s2.offset - s1.offset) <= kEpsilon23) {
            stops.push_back({s2.offset, visible(s2.color, a2), 1.0f});
            continue;
        }
        for (int j = 1; j <= kPremultipliedSteps; ++j) {
            const float t = static_cast<float>(j) / kPremultipliedSteps;
            const float a = a1 + (a2 - a1) * t;
            auto channel = [&](float c1, float c2) { return (c1 * a1 + (c2 * a2 - c1 * a1) * t) / a; };
            const canvas::Color color = a <= kEpsilon23 ? canvas::Color{}
                                                        : canvas::Color{channel(s1.color.r, s2.color.r),
                                                                        channel(s1.color.g, s2.color.g),
                                                                        channel(s1.color.b, s2.color.b)};
            stops.push_back({s1.offset + t * (s2.offset - s1.offset), color, 1.0f});
        }
    }
    return out;
}

canvas::Shading gradient_alpha_as_gray(const canvas::Shading& shading) {
    canvas::Shading out = shading;
    for (canvas::ShadingStop& stop : mutable_stops(out)) {
        const float grey = clamp_unit_or_zero(stop.alpha);
        stop.color = {grey, grey, grey};
        stop.alpha = 1.0f;
    }
    return out;
}

bool commands_have_alpha_hard_stop(const std::vector<canvas::CanvasCommand>& commands) {
    for (const canvas::CanvasCommand& command : commands)
        if (const auto* fill = command.get_if<canvas::ShadingFill>())
            if (hard_pairs(shading_stops(fill->shading)) > 0) return true;
    return false;
}

std::optional<std::vector<canvas::CanvasCommand>> vector_mask_commands(const std::vector<canvas::CanvasCommand>& commands) {
    using K = canvas::CommandKind;
    std::size_t axial_with_hard_pair = 0;
    for (const canvas::CanvasCommand& command : commands)
        if (const auto* fill = command.get_if<canvas::ShadingFill>())
            if (std::holds_alternative<canvas::Shading::Axial>(fill->shading.value) &&
                hard_pairs(shading_stops(fill->shading)) > 0)
                ++axial_with_hard_pair;
    // Painted paths count by their alpha alone, which is whole: they are painted white, the
    // colour a luminosity mask reads as alpha 1.
    const canvas::Color white{1, 1, 1};
    std::vector<canvas::CanvasCommand> out{canvas::SetFillColor{white}, canvas::SetStrokeColor{white}};
    bool converted = false;
    for (const canvas::CanvasCommand& command : commands) {
        const K kind = command.kind();
        if (kind == K::SetFillColor || kind == K::SetStrokeColor) continue;
        if (kind == K::Fill || kind == K::FillEvenOdd || kind == K::Stroke || kind == K::FillStroke ||
            kind == K::FillStrokeEvenOdd) {
            out.push_back(command);
            converted = true;
            continue;
        }
        if (const auto* opacity = command.get_if<canvas::SetOpacity>()) {
            if (!(opacity->fill >= 0.9999999f && opacity->stroke >= 0.9999999f)) return std::nullopt;
            continue;
        }
        if (const auto* blend = command.get_if<canvas::SetBlendMode>()) {
            if (blend->mode != canvas::BlendMode::Normal) return std::nullopt;
            continue;
        }
        if (const auto* fill = command.get_if<canvas::ShadingFill>()) {
            const std::size_t pairs = hard_pairs(shading_stops(fill->shading));
            canvas::Shading grey = gradient_alpha_as_gray(fill->shading);
            if (auto* axial = std::get_if<canvas::Shading::Axial>(&grey.value); axial && pairs > 0) {
                if (axial_with_hard_pair != 1 || pairs != 1) return std::nullopt;
                const float dx = axial->x1 - axial->x0, dy = axial->y1 - axial->y0;
                const float length = std::hypot(dx, dy);
                if (length > 0.000001f) {
                    axial->x0 += 0.24f * dx / length;
                    axial->x1 += 0.24f * dx / length;
                    axial->y0 += 0.24f * dy / length;
                    axial->y1 += 0.24f * dy / length;
                }
            } else if (pairs > 0) {
                return std::nullopt;
            }
            out.push_back(canvas::ShadingFill{std::move(grey)});
            converted = true;
            continue;
        }
        const bool copied = kind == K::SaveState || kind == K::RestoreState || kind == K::Translate ||
                            kind == K::CssTransformOrigin || kind == K::Scale || kind == K::Rotate ||
                            kind == K::ConcatMatrix || kind == K::Meta || kind == K::SetLineWidth || kind == K::SetLineCap ||
                            kind == K::SetLineJoin || kind == K::SetMiterLimit || kind == K::SetDash ||
                            kind == K::ClipRect || kind == K::ClipPath || kind == K::MoveTo || kind == K::LineTo ||
                            kind == K::CurveTo || kind == K::ClosePath;
        if (!copied) return std::nullopt;
        out.push_back(command);
    }
    if (!converted) return std::nullopt;
    return out;
}

}  // namespace qm::pdf
