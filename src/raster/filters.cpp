#include "raster/filters.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "base/numeric.h"
#include "codec/blur.h"
#include "raster/paint.h"

namespace qm::raster {

namespace {

using canvas::FilterOperation;

constexpr float kIdentityEpsilon = 1e-6f;

struct StraightPixel {
    float r, g, b, alpha_factor;
};

// Whether the operation changes any pixel: a run of those that do not leaves the layer as it is.
bool changes_pixels(const FilterOperation& op) {
    if (const auto* s = std::get_if<FilterOperation::Saturate>(&op.value))
        return std::fabs(std::max(s->amount, 0.0f) - 1) > kIdentityEpsilon;
    if (const auto* b = std::get_if<FilterOperation::Brightness>(&op.value))
        return std::fabs(std::max(b->amount, 0.0f) - 1) > kIdentityEpsilon;
    if (const auto* c = std::get_if<FilterOperation::Contrast>(&op.value))
        return std::fabs(std::max(c->amount, 0.0f) - 1) > kIdentityEpsilon;
    if (const auto* i = std::get_if<FilterOperation::Invert>(&op.value))
        return std::clamp(i->amount, 0.0f, 1.0f) > kIdentityEpsilon;
    if (const auto* s = std::get_if<FilterOperation::Sepia>(&op.value))
        return std::clamp(s->amount, 0.0f, 1.0f) > kIdentityEpsilon;
    if (const auto* h = std::get_if<FilterOperation::HueRotate>(&op.value)) return std::fabs(h->angle) > kIdentityEpsilon;
    if (const auto* o = std::get_if<FilterOperation::Opacity>(&op.value))
        return !std::isnan(o->amount) && o->amount < 1.0f;
    return false;
}

// Applies one operation that changes pixels (see changes_pixels).
void apply_operation(StraightPixel& p, const FilterOperation& op) {
    auto clamp_channels = [&] {
        p.r = std::clamp(p.r, 0.0f, 255.0f);
        p.g = std::clamp(p.g, 0.0f, 255.0f);
        p.b = std::clamp(p.b, 0.0f, 255.0f);
    };
    if (const auto* s = std::get_if<FilterOperation::Saturate>(&op.value)) {
        const float v = std::max(s->amount, 0.0f);
        const float r = (0.213f + 0.787f * v) * p.r + (0.715f - 0.715f * v) * p.g + (0.072f - 0.072f * v) * p.b;
        const float g = (0.213f - 0.213f * v) * p.r + (0.715f + 0.285f * v) * p.g + (0.072f - 0.072f * v) * p.b;
        const float b = (0.213f - 0.213f * v) * p.r + (0.715f - 0.715f * v) * p.g + (0.072f + 0.928f * v) * p.b;
        p = {r, g, b, p.alpha_factor};
    } else if (const auto* br = std::get_if<FilterOperation::Brightness>(&op.value)) {
        const float v = std::max(br->amount, 0.0f);
        p.r *= v;
        p.g *= v;
        p.b *= v;
    } else if (const auto* c = std::get_if<FilterOperation::Contrast>(&op.value)) {
        const float v = std::max(c->amount, 0.0f);
        p.r = v * p.r + (1 - v) * 127.5f;
        p.g = v * p.g + (1 - v) * 127.5f;
        p.b = v * p.b + (1 - v) * 127.5f;
    } else if (const auto* i = std::get_if<FilterOperation::Invert>(&op.value)) {
        const float v = std::clamp(i->amount, 0.0f, 1.0f);
        p.r = v * (255 - p.r) + (1 - v) * p.r;
        p.g = v * (255 - p.g) + (1 - v) * p.g;
        p.b = v * (255 - p.b) + (1 - v) * p.b;
    } else if (const auto* s = std::get_if<FilterOperation::Sepia>(&op.value)) {
        const float v = std::clamp(s->amount, 0.0f, 1.0f);
        const float r = 0.393f * p.r + 0.769f * p.g + 0.189f * p.b;
        const float g = 0.349f * p.r + 0.686f * p.g + 0.168f * p.b;
        const float b = 0.272f * p.r + 0.534f * p.g + 0.131f * p.b;
        p.r = (1 - v) * p.r + v * r;
        p.g = (1 - v) * p.g + v * g;
        p.b = (1 - v) * p.b + v * b;
    } else if (const auto* h = std::get_if<FilterOperation::HueRotate>(&op.value)) {
        hue_rotate_rgb(p.r, p.g, p.b, h->angle);
    } else if (const auto* o = std::get_if<FilterOperation::Opacity>(&op.value)) {
        p.alpha_factor *= std::isnan(o->amount) ? 1.0f : std::clamp(o->amount, 0.0f, 1.0f);
    }
    clamp_channels();
}

std::uint8_t channel_byte(float v) {
    return static_cast<std::uint8_t>(saturating_cast<std::uint32_t>(std::clamp(std::round(v), 0.0f, 255.0f)));
}

// The layer's bytes moved into an image; the layer keeps its size but no pixels.
codec::RgbaImage as_image(Pixmap&& layer) { return codec::RgbaImage{std::move(layer.bytes), layer.width, layer.height}; }

// The pixels of a box within the layer, for a kernel to change where they lie.
codec::RgbaRegion region_of(Pixmap& layer, const PixelBounds& box) {
    const std::size_t row_bytes = std::size_t{layer.width} * 4;
    return {layer.bytes.data() + std::size_t{box.y0} * row_bytes + std::size_t{box.x0} * 4, box.x1 - box.x0,
            box.y1 - box.y0, row_bytes};
}

}  // namespace

void hue_rotate_rgb(float& r, float& g, float& b, float angle) {
    if (!(std::fabs(angle) > kIdentityEpsilon)) return;
    const float c = std::cos(angle), s = std::sin(angle);
    const float m[9] = {0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f, 0.072f - c * 0.072f + s * 0.928f,
                        0.213f - c * 0.213f + s * 0.143f, 0.715f + c * 0.285f + s * 0.140f, 0.072f - c * 0.072f - s * 0.283f,
                        0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f, 0.072f + c * 0.928f + s * 0.072f};
    const float nr = m[0] * r + m[1] * g + m[2] * b, ng = m[3] * r + m[4] * g + m[5] * b;
    const float nb = m[6] * r + m[7] * g + m[8] * b;
    r = nr;
    g = ng;
    b = nb;
}

void apply_color_run(Pixmap& layer, std::span<const FilterOperation> operations, std::optional<PixelBounds> painted) {
    std::vector<FilterOperation> run;
    std::copy_if(operations.begin(), operations.end(), std::back_inserter(run), changes_pixels);
    if (run.empty() || layer.bytes.size() < layer.pixel_count() * 4) return;
    const PixelBounds box = intersect_bounds(painted.value_or(PixelBounds{0, 0, layer.width, layer.height}),
                                             PixelBounds{0, 0, layer.width, layer.height});
    for (std::uint32_t y = box.y0; y < box.y1; ++y) {
        for (std::uint32_t x = box.x0; x < box.x1; ++x) {
            std::uint8_t* px = &layer.bytes[(std::size_t{y} * layer.width + x) * 4];
            const float a = px[3];
            if (a == 0) {
                std::fill_n(px, 4, 0);
                continue;
            }
            StraightPixel p{px[0] * 255.0f / a, px[1] * 255.0f / a, px[2] * 255.0f / a, 1.0f};
            for (const FilterOperation& op : run) apply_operation(p, op);
            const std::uint8_t alpha = channel_byte(a * p.alpha_factor);
            px[0] = static_cast<std::uint8_t>(div255(std::uint32_t{channel_byte(p.r)} * alpha));
            px[1] = static_cast<std::uint8_t>(div255(std::uint32_t{channel_byte(p.g)} * alpha));
            px[2] = static_cast<std::uint8_t>(div255(std::uint32_t{channel_byte(p.b)} * alpha));
            px[3] = alpha;
        }
    }
}

std::vector<FilterOperation> summary_color_run(const canvas::PaintFilterSpec& f) {
    return {
        {FilterOperation::Saturate{f.saturate}},   {FilterOperation::Contrast{f.contrast}},
        {FilterOperation::HueRotate{f.hue_rotate}}, {FilterOperation::Invert{f.invert}},
        {FilterOperation::Sepia{f.sepia}},          {FilterOperation::Brightness{f.brightness}},
    };
}

void apply_summary_colors(Pixmap& layer, const canvas::PaintFilterSpec& f, std::optional<PixelBounds> painted) {
    std::vector<FilterOperation> run = summary_color_run(f);
    run.push_back({FilterOperation::Opacity{f.opacity}});
    apply_color_run(layer, run, painted);
}

bool blur_layer(Pixmap& layer, float sigma, bool css_shadow) {
    std::optional<PixelBounds> whole = PixelBounds{0, 0, layer.width, layer.height};
    return blur_layer(layer, sigma, css_shadow, whole);
}

std::uint64_t blur_layer_reach(float sigma) {
    return sigma > 0.05f ? 2 * std::uint64_t{codec::box_blur_size(sigma)} + 2 : 0;
}

bool blur_layer(Pixmap& layer, float sigma, bool css_shadow, std::optional<PixelBounds>& painted) {
    if (!(sigma > 0.05f)) return true;
    if (layer.pixel_count() > codec::kMaxImagePixels) return false;
    // Only the painted pixels and what the boxes spread them over change: the blur runs on that
    // part alone (the layer's edges stay where they are) and the rest stays transparent.
    const std::optional<PixelBounds> exact = painted ? painted_bounds(layer, *painted) : std::nullopt;
    painted = exact;
    if (!exact) return true;
    const PixelBounds reach = grow_bounds(*exact, blur_layer_reach(sigma), layer.width, layer.height);
    painted = reach;
    const codec::RgbaRegion region = region_of(layer, reach);
    if (css_shadow)
        codec::gaussian_blur_box3_pixmap(region, sigma);
    else
        codec::gaussian_blur_box3_rgba8(region, sigma);
    return true;
}

float blur_scale(const RasterTransform& d) {
    const float sx = std::sqrt(d.m0 * d.m0 + d.m2 * d.m2), sy = std::sqrt(d.m1 * d.m1 + d.m3 * d.m3);
    return (std::fabs(sx) + std::fabs(sy)) * 0.5f;
}

float srgb_to_linear(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
}

std::uint32_t filter_color_to_rgb8(canvas::Color color, bool linear) {
    std::uint32_t out = 0;
    const float channels[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c) {
        float v = std::isnan(channels[c]) ? 0.0f : std::clamp(channels[c], 0.0f, 1.0f);
        if (linear) v = srgb_to_linear(v);
        out |= std::uint32_t{channel_byte(v * 255)} << (8 * c);
    }
    return out;
}

std::uint64_t blur_reach(float sigma) {
    if (!(sigma > 0.05f)) return 0;
    const std::uint64_t sampled_radius = std::max<std::uint64_t>(saturating_cast<std::uint64_t>(std::ceil(sigma * 2.0f)), 1);
    const std::uint64_t box_spread = 2 * std::uint64_t{codec::box_blur_size(sigma)};
    return std::max(sampled_radius, box_spread) + 2;
}

Pixmap drop_shadow_image(const Pixmap& layer, const canvas::FilterDropShadowSpec& shadow, float opacity,
                         const RasterTransform& device, bool linear_color, bool box_blur) {
    return drop_shadow_image(layer, PixelBounds{0, 0, layer.width, layer.height}, shadow, opacity, device, linear_color,
                             box_blur)
        .pixels;
}

ShadowImage drop_shadow_image(const Pixmap& layer, const PixelBounds& painted, const canvas::FilterDropShadowSpec& shadow,
                              float opacity, const RasterTransform& device, bool linear_color, bool box_blur) {
    ShadowImage out{Pixmap::transparent(layer.width, layer.height), std::nullopt};
    if (out.pixels.pixel_count() == 0) return out;
    const float o = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    const float sx = std::sqrt(device.m0 * device.m0 + device.m2 * device.m2);
    const float sy = std::sqrt(device.m1 * device.m1 + device.m3 * device.m3);
    const float ox = canvas::pt_to_f32(shadow.offset_x) * sx, oy = canvas::pt_to_f32(shadow.offset_y) * sy;
    const std::uint32_t packed = filter_color_to_rgb8(shadow.color, linear_color);
    const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0xFF),
                                 static_cast<std::uint8_t>(packed >> 16)};
    const float sigma = std::max(canvas::pt_to_f32(shadow.blur_radius), 0.0f) * blur_scale(device);
    const bool blurred = sigma > 0.05f && out.pixels.pixel_count() <= codec::kMaxImagePixels;

    // Where the shadow can fall: the painted box moved by the offset (two pixels more for the
    // bilinear sample and rounding), grown by the blur's spread with a transparent border, so
    // that the blur of that part alone gives the bytes the whole layer would.
    const PixelBounds whole{0, 0, layer.width, layer.height};
    PixelBounds area = whole;
    if (std::isfinite(ox) && std::isfinite(oy)) {
        auto edge = [](double v, std::uint32_t limit) {
            return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
        };
        area = {edge(std::floor(painted.x0 + static_cast<double>(ox)) - 2, layer.width),
                edge(std::floor(painted.y0 + static_cast<double>(oy)) - 2, layer.height),
                edge(std::ceil(painted.x1 + static_cast<double>(ox)) + 2, layer.width),
                edge(std::ceil(painted.y1 + static_cast<double>(oy)) + 2, layer.height)};
        if (blurred) area = grow_bounds(area, blur_reach(sigma), layer.width, layer.height);
    }
    if (area.empty()) return out;

    Pixmap part = Pixmap::transparent(area.x1 - area.x0, area.y1 - area.y0);
    auto alpha_at = [&](std::int64_t x, std::int64_t y) -> float {
        if (x < 0 || y < 0 || x >= layer.width || y >= layer.height) return 0;
        return layer.bytes[(static_cast<std::size_t>(y) * layer.width + static_cast<std::size_t>(x)) * 4 + 3];
    };
    for (std::uint32_t y = area.y0; y < area.y1; ++y) {
        for (std::uint32_t x = area.x0; x < area.x1; ++x) {
            // Bilinear sample of the layer's alpha at this pixel's centre minus the offset.
            const float u = static_cast<float>(x) - ox, v = static_cast<float>(y) - oy;
            const float fu = std::floor(u), fv = std::floor(v);
            const auto x0 = saturating_cast<std::int64_t>(fu), y0 = saturating_cast<std::int64_t>(fv);
            const float tx = u - fu, ty = v - fv;
            const float a = (alpha_at(x0, y0) * (1 - tx) + alpha_at(x0 + 1, y0) * tx) * (1 - ty) +
                            (alpha_at(x0, y0 + 1) * (1 - tx) + alpha_at(x0 + 1, y0 + 1) * tx) * ty;
            const std::uint8_t alpha = channel_byte(a * o);
            if (alpha == 0) continue;
            std::uint8_t* px = &part.bytes[(std::size_t{y - area.y0} * part.width + (x - area.x0)) * 4];
            px[0] = rgb[0];
            px[1] = rgb[1];
            px[2] = rgb[2];
            px[3] = alpha;
        }
    }
    if (blurred) {
        if (box_blur)
            codec::gaussian_blur_box3_rgba8(region_of(part, PixelBounds{0, 0, part.width, part.height}), sigma);
        else
            part.bytes = codec::gaussian_blur_sampled_rgba8(as_image(std::move(part)), sigma).pixels;
    }
    const std::size_t row_bytes = std::size_t{part.width} * 4;
    for (std::uint32_t y = 0; y < part.height; ++y) {
        const std::uint8_t* from = &part.bytes[std::size_t{y} * row_bytes];
        std::uint8_t* to = &out.pixels.bytes[(std::size_t{area.y0 + y} * layer.width + area.x0) * 4];
        for (std::size_t i = 0; i < row_bytes; i += 4) {
            const std::uint32_t a = from[i + 3];
            for (int c = 0; c < 3; ++c) to[i + c] = static_cast<std::uint8_t>(div255(from[i + c] * a));
            to[i + 3] = from[i + 3];
        }
    }
    out.box = area;
    return out;
}

std::vector<std::uint8_t> mask_values(const Pixmap& layer, canvas::MaskMode mode, std::optional<PixelBounds> wanted) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(layer.pixel_count()));
    const PixelBounds box = intersect_bounds(wanted.value_or(PixelBounds{0, 0, layer.width, layer.height}),
                                             PixelBounds{0, 0, layer.width, layer.height});
    for (std::uint32_t y = box.y0; y < box.y1; ++y) {
        for (std::size_t i = std::size_t{y} * layer.width + box.x0; i < std::size_t{y} * layer.width + box.x1; ++i) {
            const std::uint8_t* px = &layer.bytes[i * 4];
            if (mode == canvas::MaskMode::Luminance) {
                // Luminance of the premultiplied colour: the straight luminance times alpha.
                out[i] = channel_byte(0.2125f * px[0] + 0.7154f * px[1] + 0.0721f * px[2]);
            } else {
                out[i] = px[3];
            }
        }
    }
    return out;
}

void composite_mask(std::vector<std::uint8_t>& below, const std::vector<std::uint8_t>& source, canvas::MaskComposite op) {
    for (std::size_t i = 0; i < below.size() && i < source.size(); ++i) {
        const std::uint32_t s = source[i], d = below[i];
        std::uint32_t v = 0;
        switch (op) {
            case canvas::MaskComposite::Add: v = s + div255_exact(d * (255 - s)); break;
            case canvas::MaskComposite::Subtract: v = div255_exact(s * (255 - d)); break;
            case canvas::MaskComposite::DestinationOut: v = div255_exact(d * (255 - s)); break;
            case canvas::MaskComposite::Intersect: v = div255_exact(s * d); break;
            case canvas::MaskComposite::Exclude: v = div255_exact(s * (255 - d)) + div255_exact(d * (255 - s)); break;
        }
        below[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(v, 255));
    }
}

std::optional<std::vector<std::uint8_t>> combine_mask_layers(
    std::span<const canvas::CompiledMaskLayer> layers,
    const std::function<std::optional<std::vector<std::uint8_t>>(const canvas::CompiledMaskLayer&)>& values_of) {
    std::optional<std::vector<std::uint8_t>> coverage;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        std::optional<std::vector<std::uint8_t>> values = values_of(*it);
        if (!values) return std::nullopt;
        if (!coverage) {
            coverage = std::move(values);
        } else {
            composite_mask(*coverage, *values, it->composite);
        }
    }
    return coverage;
}

}  // namespace qm::raster
