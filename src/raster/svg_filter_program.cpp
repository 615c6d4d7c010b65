#include "raster/svg_filter_program.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "codec/blur.h"
#include "raster/filters.h"
#include "raster/paint.h"

namespace qm::raster {

namespace {

using canvas::SvgFilterInput;
using canvas::SvgFilterPrimitive;
using canvas::SvgTransferFunction;
using Buffer = ZeroedBytes;

constexpr std::uint64_t kMaxBlurPixels = 268435456;

std::uint8_t rounded_byte(float v) {
    return static_cast<std::uint8_t>(saturating_cast<std::uint32_t>(std::clamp(std::round(v), 0.0f, 255.0f)));
}

// v clamped below at 0, above 1 gives 255.
std::uint8_t encode_unit(float v) {
    if (std::isnan(v) || v <= 0) return 0;
    if (v > 1) return 255;
    return rounded_byte(v * 255.0f);
}

std::array<float, 3> unpremultiplied(const std::uint8_t* px) {
    if (px[3] == 255) return {static_cast<float>(px[0]), static_cast<float>(px[1]), static_cast<float>(px[2])};
    const float f = 255.0f / static_cast<float>(px[3]);
    return {static_cast<float>(rounded_byte(px[0] * f)), static_cast<float>(rounded_byte(px[1] * f)),
            static_cast<float>(rounded_byte(px[2] * f))};
}

// Premultiplied colour and alpha from straight 0..1 values (colours clamped below at 0).
void store_straight(std::uint8_t* px, float r, float g, float b, float a) {
    const std::uint8_t alpha = encode_unit(a);
    const float rgb[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(div255(std::uint32_t{encode_unit(rgb[c])} * alpha));
    px[3] = alpha;
}

// Every visible pixel's straight colour and alpha (0..1) through `map`, stored premultiplied in
// 8 bits; transparent pixels stay (0, 0, 0, 0).
template <typename Map>
Buffer map_straight(Buffer out, Map map) {
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        std::uint8_t* px = &out[i];
        if (px[3] == 0) {
            std::fill_n(px, 4, 0);
            continue;
        }
        const std::array<float, 3> s = unpremultiplied(px);
        const std::array<float, 4> v = map(std::array<float, 4>{s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, px[3] / 255.0f});
        store_straight(px, v[0], v[1], v[2], v[3]);
    }
    return out;
}

// The colours through a transfer between sRGB and linear light.
Buffer convert_colours(Buffer pixels, float (*convert)(float)) {
    return map_straight(std::move(pixels), [convert](const std::array<float, 4>& v) {
        return std::array<float, 4>{convert(v[0]), convert(v[1]), convert(v[2]), v[3]};
    });
}

float transfer(const SvgTransferFunction& function, float c) {
    using F = SvgTransferFunction;
    if (const auto* table = std::get_if<F::Table>(&function.value)) {
        const std::vector<float>& v = table->values;
        if (v.empty()) return c;
        if (v.size() == 1) return std::clamp(v[0], 0.0f, 1.0f);
        const float n1 = static_cast<float>(v.size() - 1);
        const std::size_t k = std::min<std::size_t>(saturating_cast<std::uint32_t>(std::floor(std::min(1.0f, c) * n1)),
                                                     v.size() - 1);
        const std::size_t k2 = std::min(k + 1, v.size() - 1);
        return std::clamp(v[k] + (c * n1 - static_cast<float>(k)) * (v[k2] - v[k]), 0.0f, 1.0f);
    }
    if (const auto* discrete = std::get_if<F::Discrete>(&function.value)) {
        const std::vector<float>& v = discrete->values;
        if (v.empty()) return c;
        const std::size_t k = std::min<std::size_t>(
            saturating_cast<std::uint32_t>(std::floor(std::min(1.0f, c) * static_cast<float>(v.size()))), v.size() - 1);
        return std::clamp(v[k], 0.0f, 1.0f);
    }
    if (const auto* linear = std::get_if<F::Linear>(&function.value))
        return std::clamp(linear->slope * c + linear->intercept, 0.0f, 1.0f);
    if (const auto* gamma = std::get_if<F::Gamma>(&function.value))
        return std::clamp(gamma->amplitude * std::pow(std::max(c, 0.0f), gamma->exponent) + gamma->offset, 0.0f, 1.0f);
    return c;
}

// Each pixel of `top` painted over `below`: top + below × (1 − top alpha).
void paint_over(Buffer& below, const Buffer& top) {
    for (std::size_t i = 0; i + 3 < below.size() && i + 3 < top.size(); i += 4) {
        const std::uint32_t inverse = 255u - top[i + 3];
        for (int c = 0; c < 4; ++c)
            below[i + c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, top[i + c] + div255_exact(below[i + c] * inverse)));
    }
}

// Max (dilate) or min (erode) over [i − r, i + r] of one channel along a line; zeros beyond it.
void morph_line(const std::uint8_t* in, std::size_t stride, std::size_t n, std::size_t r, bool dilate,
                std::uint8_t* out) {
    std::deque<std::pair<std::int64_t, std::uint8_t>> window;
    const auto count = static_cast<std::int64_t>(n), radius = static_cast<std::int64_t>(r);
    for (std::int64_t j = -radius; j < count + radius; ++j) {
        const std::uint8_t v = j >= 0 && j < count ? in[static_cast<std::size_t>(j) * stride] : 0;
        while (!window.empty() && (dilate ? window.back().second <= v : window.back().second >= v)) window.pop_back();
        window.emplace_back(j, v);
        const std::int64_t i = j - radius;
        if (i < 0) continue;
        while (window.front().first < j - 2 * radius) window.pop_front();
        out[static_cast<std::size_t>(i) * stride] = window.front().second;
    }
}

class ProgramRun {
public:
    ProgramRun(const Pixmap& source, const canvas::SvgFilterProgram& program, const RasterTransform& device)
        : w_(source.width), h_(source.height), program_(program), device_(device) {
        source_ = source.bytes;
        if (program.linear_rgb) source_ = convert_colours(std::move(source_), srgb_to_linear);
        alpha_.assign(source.bytes.size(), 0);
        for (std::size_t i = 3; i < source.bytes.size(); i += 4) alpha_[i] = source.bytes[i];
        region_ = filter_region(source);
        sx_ = std::fabs(std::sqrt(device.m0 * device.m0 + device.m2 * device.m2));
        sy_ = std::fabs(std::sqrt(device.m1 * device.m1 + device.m3 * device.m3));
        mean_ = std::max(0.0f, (sx_ + sy_) * 0.5f);
        too_large_ = std::uint64_t{w_} * h_ > kMaxBlurPixels;
    }

    std::optional<SvgFilterOutput> run() {
        Buffer previous = source_;
        for (const canvas::SvgFilterNode& node : program_.nodes) {
            std::optional<Buffer> out = apply(node.primitive, previous);
            if (!out) return std::nullopt;
            if (node.result) named_[*node.result] = *out;
            previous = std::move(*out);
        }
        for (std::uint32_t y = 0; y < h_; ++y)
            for (std::uint32_t x = 0; x < w_; ++x)
                if (x < region_[0] || x >= region_[2] || y < region_[1] || y >= region_[3])
                    std::fill_n(&previous[(std::size_t{y} * w_ + x) * 4], 4, 0);
        if (program_.linear_rgb) previous = convert_colours(std::move(previous), linear_to_srgb);
        return SvgFilterOutput{Pixmap{w_, h_, std::move(previous)}, region_};
    }

private:
    std::array<std::uint32_t, 4> filter_region(const Pixmap& source) const {
        std::uint32_t min_x = w_, min_y = h_, max_x = 0, max_y = 0;
        for (std::uint32_t y = 0; y < h_; ++y)
            for (std::uint32_t x = 0; x < w_; ++x)
                if (source.bytes[(std::size_t{y} * w_ + x) * 4 + 3] != 0) {
                    min_x = std::min(min_x, x);
                    min_y = std::min(min_y, y);
                    max_x = std::max(max_x, x + 1);
                    max_y = std::max(max_y, y + 1);
                }
        if (max_x <= min_x || max_y <= min_y) return {0, 0, 0, 0};
        const float bw = static_cast<float>(max_x - min_x), bh = static_cast<float>(max_y - min_y);
        const canvas::SvgFilterRegion& r = program_.region;
        auto edge = [](float v, std::uint32_t limit) {
            return static_cast<std::uint32_t>(std::clamp<std::int64_t>(saturating_cast<std::int64_t>(v), 0, limit));
        };
        return {edge(std::floor(r.x * bw + static_cast<float>(min_x)), w_),
                edge(std::floor(r.y * bh + static_cast<float>(min_y)), h_),
                edge(std::ceil((r.x + r.width) * bw + static_cast<float>(min_x)), w_),
                edge(std::ceil((r.y + r.height) * bh + static_cast<float>(min_y)), h_)};
    }

    Buffer input(const SvgFilterInput& in, const Buffer& previous) const {
        if (std::holds_alternative<SvgFilterInput::SourceGraphic>(in.value)) return source_;
        if (std::holds_alternative<SvgFilterInput::SourceAlpha>(in.value)) return alpha_;
        if (const auto* named = std::get_if<SvgFilterInput::Named>(&in.value)) {
            const auto found = named_.find(named->name);
            return found == named_.end() ? Buffer(source_.size(), 0) : found->second;
        }
        return previous;
    }

    std::optional<Buffer> apply(const SvgFilterPrimitive& primitive, const Buffer& previous) const {
        using P = SvgFilterPrimitive;
        auto in = [&](const SvgFilterInput& which) { return input(which, previous); };
        if (const auto* blur = std::get_if<P::GaussianBlur>(&primitive.value)) return gaussian_blur(*blur, in(blur->input));
        if (const auto* offset = std::get_if<P::Offset>(&primitive.value)) return offset_by(*offset, in(offset->input));
        if (const auto* matrix = std::get_if<P::ColorMatrix>(&primitive.value))
            return colour_matrix(matrix->matrix, in(matrix->input));
        if (const auto* transfer_of = std::get_if<P::ComponentTransfer>(&primitive.value))
            return component_transfer(transfer_of->functions, in(transfer_of->input));
        if (const auto* flood = std::get_if<P::Flood>(&primitive.value)) return flood_region(*flood);
        if (const auto* composite = std::get_if<P::CompositeIn>(&primitive.value)) {
            Buffer out = in(composite->input);
            const Buffer mask = in(composite->input2);
            for (std::size_t i = 0; i + 3 < out.size() && i + 3 < mask.size(); i += 4)
                for (int c = 0; c < 4; ++c) out[i + c] = static_cast<std::uint8_t>(div255_exact(out[i + c] * mask[i + 3]));
            return out;
        }
        if (const auto* morphology = std::get_if<P::Morphology>(&primitive.value))
            return morph(*morphology, in(morphology->input));
        if (const auto* shadow = std::get_if<P::DropShadow>(&primitive.value)) return drop_shadow(*shadow, in(shadow->input));
        if (const auto* merge = std::get_if<P::Merge>(&primitive.value)) {
            Buffer out(source_.size(), 0);
            for (const SvgFilterInput& which : merge->inputs) paint_over(out, in(which));
            return out;
        }
        const auto& blend = std::get<P::Blend>(primitive.value);
        return blend_of(in(blend.input), in(blend.input2), blend.mode);
    }

    std::optional<Buffer> gaussian_blur(const SvgFilterPrimitive::GaussianBlur& blur, Buffer in) const {
        auto sigma_of = [&](canvas::Pt length) {
            const float points = canvas::pt_to_f32(length);
            return points > 0 ? points * mean_ : 0.0f;
        };
        const float sigma = (sigma_of(blur.std_deviation_x) + sigma_of(blur.std_deviation_y)) * 0.5f;
        if (!(sigma > 0.05f)) return in;
        if (too_large_ || in.size() != std::size_t{w_} * h_ * 4) return std::nullopt;
        codec::RgbaImage image{std::move(in), w_, h_};
        codec::gaussian_blur_box3_rgba8(codec::whole_image(image), sigma);
        return std::move(image.pixels);
    }

    Buffer offset_by(const SvgFilterPrimitive::Offset& offset, const Buffer& in) const {
        const float dx = canvas::pt_to_f32(offset.dx) * sx_, dy = canvas::pt_to_f32(offset.dy) * sy_;
        Buffer out(in.size(), 0);
        auto at = [&](std::int64_t x, std::int64_t y, int c) -> float {
            if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
            return in[(static_cast<std::size_t>(y) * w_ + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c)];
        };
        for (std::uint32_t y = 0; y < h_; ++y) {
            for (std::uint32_t x = 0; x < w_; ++x) {
                const float u = static_cast<float>(x) - dx, v = static_cast<float>(y) - dy;
                const float fu = std::floor(u), fv = std::floor(v);
                const std::int64_t x0 = saturating_cast<std::int32_t>(fu), y0 = saturating_cast<std::int32_t>(fv);
                const float tx = u - fu, ty = v - fv;
                for (int c = 0; c < 4; ++c) {
                    const float value = ((1 - tx) * at(x0, y0, c) + tx * at(x0 + 1, y0, c)) * (1 - ty) +
                                        ((1 - tx) * at(x0, y0 + 1, c) + tx * at(x0 + 1, y0 + 1, c)) * ty;
                    out[(std::size_t{y} * w_ + x) * 4 + static_cast<std::size_t>(c)] = rounded_byte(value);
                }
            }
        }
        return out;
    }

    static Buffer colour_matrix(const std::array<float, 20>& m, Buffer in) {
        return map_straight(std::move(in), [&](const std::array<float, 4>& v) {
            std::array<float, 4> o{};
            for (std::size_t row = 0; row < 4; ++row) {
                const float* k = &m[row * 5];
                o[row] = std::max(0.0f, k[0] * v[0] + k[1] * v[1] + k[2] * v[2] + k[3] * v[3] + k[4]);
            }
            return o;
        });
    }

    static Buffer component_transfer(const std::array<SvgTransferFunction, 4>& functions, Buffer in) {
        return map_straight(std::move(in), [&](const std::array<float, 4>& v) {
            return std::array<float, 4>{transfer(functions[0], v[0]), transfer(functions[1], v[1]),
                                        transfer(functions[2], v[2]), transfer(functions[3], v[3])};
        });
    }

    Buffer flood_region(const SvgFilterPrimitive::Flood& flood) const {
        Buffer out(source_.size(), 0);
        const std::uint8_t alpha = rounded_byte(std::clamp(std::isnan(flood.opacity) ? 0.0f : flood.opacity, 0.0f, 1.0f) * 255.0f);
        const std::uint32_t rgb = filter_color_to_rgb8(flood.color, program_.linear_rgb);
        std::uint8_t px[4];
        for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(div255(((rgb >> (8 * c)) & 0xFF) * alpha));
        px[3] = alpha;
        for (std::uint32_t y = region_[1]; y < region_[3]; ++y)
            for (std::uint32_t x = region_[0]; x < region_[2]; ++x) std::copy_n(px, 4, &out[(std::size_t{y} * w_ + x) * 4]);
        return out;
    }

    Buffer morph(const SvgFilterPrimitive::Morphology& morphology, Buffer in) const {
        auto radius = [](float v) { return saturating_cast<std::uint32_t>(std::max(0.0f, std::round(v))); };
        const std::size_t rx = radius(canvas::pt_to_f32(morphology.radius_x) * sx_);
        const std::size_t ry = radius(canvas::pt_to_f32(morphology.radius_y) * sy_);
        if ((rx == 0 && ry == 0) || in.size() != std::size_t{w_} * h_ * 4) return in;
        const bool dilate = morphology.op == canvas::SvgMorphologyOperator::Dilate;
        Buffer rows = in;
        if (rx > 0)
            for (std::uint32_t y = 0; y < h_; ++y)
                for (std::size_t c = 0; c < 4; ++c)
                    morph_line(&in[std::size_t{y} * w_ * 4 + c], 4, w_, rx, dilate, &rows[std::size_t{y} * w_ * 4 + c]);
        Buffer out = rows;
        if (ry > 0)
            for (std::uint32_t x = 0; x < w_; ++x)
                for (std::size_t c = 0; c < 4; ++c)
                    morph_line(&rows[std::size_t{x} * 4 + c], std::size_t{w_} * 4, h_, ry, dilate, &out[std::size_t{x} * 4 + c]);
        return out;
    }

    std::optional<Buffer> drop_shadow(const SvgFilterPrimitive::DropShadow& shadow, Buffer in) const {
        const float blur = canvas::pt_to_f32(shadow.shadow.blur_radius);
        if (blur > 0 && blur * mean_ > 0.05f && (too_large_ || in.size() != std::size_t{w_} * h_ * 4)) return std::nullopt;
        const Pixmap layer{w_, h_, std::move(in)};
        Pixmap shaded = drop_shadow_image(layer, shadow.shadow, shadow.shadow.opacity, device_, program_.linear_rgb, true);
        paint_over(shaded.bytes, layer.bytes);
        return std::move(shaded.bytes);
    }

    // The source composited over the backdrop in the blend mode, as the painter composites.
    static Buffer blend_of(const Buffer& source, const Buffer& backdrop, canvas::BlendMode mode) {
        Buffer out(source.size(), 0);
        for (std::size_t i = 0; i + 3 < source.size() && i + 3 < backdrop.size(); i += 4) {
            std::copy_n(&backdrop[i], 4, &out[i]);
            const RgbaF premultiplied{source[i] / 255.0f, source[i + 1] / 255.0f, source[i + 2] / 255.0f,
                                      source[i + 3] / 255.0f};
            composite_pixel(&out[i], premultiplied, 1.0f, mode);
        }
        return out;
    }

    std::uint32_t w_, h_;
    const canvas::SvgFilterProgram& program_;
    RasterTransform device_;
    Buffer source_, alpha_;
    std::array<std::uint32_t, 4> region_{};
    float sx_ = 1, sy_ = 1, mean_ = 1;
    bool too_large_ = false;
    std::unordered_map<std::string, Buffer> named_;
};

}  // namespace

std::optional<SvgFilterOutput> apply_svg_filter_program(const Pixmap& source, const canvas::SvgFilterProgram& program,
                                                        const RasterTransform& device) {
    return ProgramRun(source, program, device).run();
}

}  // namespace qm::raster
