#include "raster/paint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/numeric.h"

namespace qm::raster {

std::uint8_t unit_to_byte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    // The float product plus one half is exact in double, so truncating rounds half away from
    // zero without a library call.
    return static_cast<std::uint8_t>(static_cast<double>(v * 255.0f) + 0.5);
}

RgbaF gradient_color_at(std::span<const RasterGradientStop> stops, float t, bool hard_stops) {
    if (stops.empty()) return {};
    auto premul = [](const RasterGradientStop& s) { return RgbaF{s.r * s.a, s.g * s.a, s.b * s.a, s.a}; };
    if (std::isnan(t)) t = 0;
    t = std::clamp(t, 0.0f, 1.0f);
    if (t <= stops.front().offset) return premul(stops.front());
    if (t >= stops.back().offset) return premul(stops.back());
    std::size_t i = 1;
    while (i < stops.size() && stops[i].offset < t) ++i;
    if (i >= stops.size()) return premul(stops.back());
    const RasterGradientStop& a = stops[i - 1];
    const RasterGradientStop& b = stops[i];
    if (hard_stops) return premul(a);
    const float span = b.offset - a.offset;
    const float u = span > 0 ? (t - a.offset) / span : 1.0f;
    const RgbaF pa = premul(a), pb = premul(b);
    return {pa.r + (pb.r - pa.r) * u, pa.g + (pb.g - pa.g) * u, pa.b + (pb.b - pa.b) * u, pa.a + (pb.a - pa.a) * u};
}

std::optional<std::array<double, 2>> two_circle_roots(double x0, double y0, double r0, double x1, double y1, double r1,
                                                      double px, double py) {
    const double cdx = x1 - x0, cdy = y1 - y0, dr = r1 - r0;
    const double pdx = px - x0, pdy = py - y0;
    const double a = cdx * cdx + cdy * cdy - dr * dr;
    const double b = pdx * cdx + pdy * cdy + r0 * dr;
    const double c = pdx * pdx + pdy * pdy - r0 * r0;
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) < 1e-12) return std::nullopt;
        const double t = c / (2 * b);
        return std::array<double, 2>{t, t};
    }
    const double disc = b * b - a * c;
    if (disc < 0) return std::nullopt;
    const double root = std::sqrt(disc);
    const double t1 = (b + root) / a, t2 = (b - root) / a;
    return std::array<double, 2>{std::max(t1, t2), std::min(t1, t2)};
}

namespace {

// The larger t whose circle passes through p with a radius that is not negative.
std::optional<float> radial_t(const RadialGradient& g, float px, float py) {
    const auto roots = two_circle_roots(g.fx, g.fy, g.fr, g.cx, g.cy, g.r, px, py);
    if (!roots) return std::nullopt;
    for (const double t : *roots)
        if (g.fr + t * (g.r - g.fr) >= 0) return static_cast<float>(t);
    return std::nullopt;
}

// The gradient's parameter at the device point (x, y); absent where a radial gradient has no
// circle through the point (transparent there).
std::optional<float> gradient_parameter(const RasterPaint& paint, float x, float y) {
    if (const auto* lin = std::get_if<LinearGradient>(&paint.kind)) {
        const auto p = apply(lin->device_to_gradient, x, y);
        const float dx = lin->x1 - lin->x0, dy = lin->y1 - lin->y0;
        const float len2 = dx * dx + dy * dy;
        return len2 > 0 ? ((p[0] - lin->x0) * dx + (p[1] - lin->y0) * dy) / len2 : 0.0f;
    }
    if (const auto* rad = std::get_if<RadialGradient>(&paint.kind)) {
        const auto p = apply(rad->device_to_gradient, x, y);
        return radial_t(*rad, p[0], p[1]);
    }
    const auto& conic = std::get<ConicGradient>(paint.kind);
    const auto p = apply(conic.device_to_gradient, x, y);
    // 0 degrees points along +y and angles grow clockwise in a y-up space.
    double angle = std::atan2(static_cast<double>(p[0] - conic.cx), static_cast<double>(p[1] - conic.cy)) * 180.0 /
                   std::numbers::pi;
    angle = std::fmod(angle - conic.start_angle_deg, 360.0);
    if (angle < 0) angle += 360.0;
    return static_cast<float>(angle / 360.0);
}

// The stops of a gradient paint (none for a solid one) and whether they are hard.
struct GradientStops {
    std::span<const RasterGradientStop> stops;
    bool hard = false;
};

GradientStops gradient_stops(const RasterPaint& paint) {
    return std::visit(
        [](const auto& g) -> GradientStops {
            if constexpr (std::is_same_v<std::decay_t<decltype(g)>, SolidPaint>) {
                return {};
            } else {
                return {g.stops, g.hard_stops};
            }
        },
        paint.kind);
}

RgbaF gradient_color(const GradientStops& g, std::optional<float> t) {
    return t ? gradient_color_at(g.stops, *t, g.hard) : RgbaF{};
}

RgbaF solid_color(const SolidPaint& solid) { return {solid.r * solid.a, solid.g * solid.a, solid.b * solid.a, solid.a}; }

}  // namespace

RgbaF paint_color_at(const RasterPaint& paint, float x, float y) {
    if (const auto* solid = std::get_if<SolidPaint>(&paint.kind)) return solid_color(*solid);
    return gradient_color(gradient_stops(paint), gradient_parameter(paint, x, y));
}

namespace {

float blend_channel(BlendMode mode, float cb, float cs) {
    switch (mode) {
        case BlendMode::Multiply: return cb * cs;
        case BlendMode::Screen: return cb + cs - cb * cs;
        case BlendMode::Overlay: return cb <= 0.5f ? 2 * cb * cs : 1 - 2 * (1 - cb) * (1 - cs);
        case BlendMode::Darken: return std::min(cb, cs);
        case BlendMode::Lighten: return std::max(cb, cs);
        case BlendMode::ColorDodge:
            if (cb <= 0) return 0;
            return cs >= 1 ? 1 : std::min(1.0f, cb / (1 - cs));
        case BlendMode::ColorBurn:
            if (cb >= 1) return 1;
            return cs <= 0 ? 0 : 1 - std::min(1.0f, (1 - cb) / cs);
        case BlendMode::HardLight: return cs <= 0.5f ? 2 * cb * cs : 1 - 2 * (1 - cb) * (1 - cs);
        case BlendMode::SoftLight: {
            if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
            const float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
            return cb + (2 * cs - 1) * (d - cb);
        }
        case BlendMode::Difference: return std::fabs(cb - cs);
        case BlendMode::Exclusion: return cb + cs - 2 * cb * cs;
        default: return cs;
    }
}

struct Rgb3 {
    float r, g, b;
};
float lum(Rgb3 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
Rgb3 clip_color(Rgb3 c) {
    const float l = lum(c);
    const float n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
    if (n < 0) c = {l + (c.r - l) * l / (l - n), l + (c.g - l) * l / (l - n), l + (c.b - l) * l / (l - n)};
    if (x > 1) c = {l + (c.r - l) * (1 - l) / (x - l), l + (c.g - l) * (1 - l) / (x - l), l + (c.b - l) * (1 - l) / (x - l)};
    return c;
}
Rgb3 set_lum(Rgb3 c, float l) {
    const float d = l - lum(c);
    return clip_color({c.r + d, c.g + d, c.b + d});
}
float sat(Rgb3 c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
Rgb3 set_sat(Rgb3 c, float s) {
    float* ch[3] = {&c.r, &c.g, &c.b};
    std::sort(ch, ch + 3, [](const float* a, const float* b) { return *a < *b; });
    if (*ch[2] > *ch[0]) {
        *ch[1] = (*ch[1] - *ch[0]) * s / (*ch[2] - *ch[0]);
        *ch[2] = s;
    } else {
        *ch[1] = *ch[2] = 0;
    }
    *ch[0] = 0;
    return c;
}

bool non_separable(BlendMode mode) {
    return mode == BlendMode::Hue || mode == BlendMode::Saturation || mode == BlendMode::Color ||
           mode == BlendMode::Luminosity;
}

Rgb3 blend_non_separable(BlendMode mode, Rgb3 cb, Rgb3 cs) {
    switch (mode) {
        case BlendMode::Hue: return set_lum(set_sat(cs, sat(cb)), lum(cb));
        case BlendMode::Saturation: return set_lum(set_sat(cb, sat(cs)), lum(cb));
        case BlendMode::Color: return set_lum(cs, lum(cb));
        default: return set_lum(cb, lum(cs));
    }
}

}  // namespace

namespace {

// byte / 255 as the compositing reads the target.
const std::array<float, 256>& byte_units() {
    static const std::array<float, 256> units = [] {
        std::array<float, 256> table{};
        for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<float>(i) / 255.0f;
        return table;
    }();
    return units;
}

void store_pixel(std::uint8_t px[4], const float out[4]) {
    px[3] = unit_to_byte(out[3]);
    for (int i = 0; i < 3; ++i) px[i] = std::min(unit_to_byte(out[i]), px[3]);
}

// Source over: s is premultiplied and already scaled by the coverage.
void composite_normal(std::uint8_t px[4], const RgbaF& s) {
    const std::array<float, 256>& unit = byte_units();
    const float keep = 1 - s.a;
    const float out[4] = {s.r + unit[px[0]] * keep, s.g + unit[px[1]] * keep, s.b + unit[px[2]] * keep,
                          s.a + unit[px[3]] * keep};
    store_pixel(px, out);
}

// Source over a transparent pixel at full coverage: the float path gives each byte back, a
// colour above its alpha lowered to it.
void copy_over_transparent(std::uint8_t px[4], const std::uint8_t s[4]) {
    // Read before any write, so that the stores cannot make the compiler read the source again.
    const std::uint8_t r = s[0], g = s[1], b = s[2], a = s[3];
    px[0] = std::min(r, a);
    px[1] = std::min(g, a);
    px[2] = std::min(b, a);
    px[3] = a;
}

RgbaF scaled_by_coverage(const RgbaF& s, float coverage) {
    return {s.r * coverage, s.g * coverage, s.b * coverage, s.a * coverage};
}

}  // namespace

void composite_pixel(std::uint8_t px[4], RgbaF s, float coverage, BlendMode mode) {
    if (!(coverage > 0)) return;
    s = scaled_by_coverage(s, std::min(coverage, 1.0f));
    const float sa = s.a, ba = byte_units()[px[3]];
    const bool plus = mode == BlendMode::PlusLighter || mode == BlendMode::PlusDarker;
    if (!plus && (mode == BlendMode::Normal || ba <= 0 || sa <= 0)) {
        composite_normal(px, s);
        return;
    }
    const float db[4] = {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, ba};
    float out[4];
    if (mode == BlendMode::PlusLighter) {
        out[0] = s.r + db[0];
        out[1] = s.g + db[1];
        out[2] = s.b + db[2];
        out[3] = sa + ba;
    } else if (mode == BlendMode::PlusDarker) {
        const float a = std::min(1.0f, sa + ba);
        out[3] = a;
        out[0] = a - ((ba - db[0]) + (sa - s.r));
        out[1] = a - ((ba - db[1]) + (sa - s.g));
        out[2] = a - ((ba - db[2]) + (sa - s.b));
    } else {
        // co = cs·(1 − αb) + cb·(1 − αs) + αs·αb·B(Cb, Cs) on unpremultiplied Cb, Cs.
        const Rgb3 cb{db[0] / ba, db[1] / ba, db[2] / ba};
        const Rgb3 cs{s.r / sa, s.g / sa, s.b / sa};
        Rgb3 mixed;
        if (non_separable(mode)) {
            mixed = blend_non_separable(mode, cb, cs);
        } else {
            mixed = {blend_channel(mode, cb.r, cs.r), blend_channel(mode, cb.g, cs.g), blend_channel(mode, cb.b, cs.b)};
        }
        const float both = sa * ba;
        out[0] = s.r * (1 - ba) + db[0] * (1 - sa) + both * mixed.r;
        out[1] = s.g * (1 - ba) + db[1] * (1 - sa) + both * mixed.g;
        out[2] = s.b * (1 - ba) + db[2] * (1 - sa) + both * mixed.b;
        out[3] = sa + ba * (1 - sa);
    }
    store_pixel(px, out);
}

std::optional<PixelBounds> paint_coverage(Pixmap& target, const CoverageMask& mask, const RasterPaint& paint,
                                          const ClipMask* clip) {
    return paint_coverage_at(target, mask, mask.x, mask.y, paint, clip);
}

namespace {

std::uint32_t float_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

std::uint32_t load_pixel(const std::uint8_t* px) {
    std::uint32_t packed;
    std::memcpy(&packed, px, 4);
    return packed;
}

// What decides one composited pixel besides the blend mode: the source (a colour's float bits,
// or a layer pixel's bytes), the coverage's bits and the backdrop pixel.
struct CompositeInputs {
    std::array<std::uint32_t, 4> source{};
    std::uint32_t coverage = 0;
    std::uint32_t backdrop = 0;
    friend bool operator==(const CompositeInputs&, const CompositeInputs&) = default;
};

std::array<std::uint32_t, 4> color_bits(const RgbaF& c) {
    return {float_bits(c.r), float_bits(c.g), float_bits(c.b), float_bits(c.a)};
}

// The last pixel composited and what it became. A pixel depends on its inputs alone, so a run
// of equal inputs (a uniform paint over a uniform backdrop) is composited once and copied.
class RepeatedComposite {
public:
    // `composite` writes the pixel at px from the inputs.
    template <typename Composite>
    void apply(std::uint8_t* px, const CompositeInputs& inputs, Composite&& composite) {
        if (known_ && inputs == last_) {
            std::memcpy(px, &result_, 4);
            return;
        }
        composite();
        last_ = inputs;
        result_ = load_pixel(px);
        known_ = true;
    }

private:
    CompositeInputs last_;
    std::uint32_t result_ = 0;
    bool known_ = false;
};

// A gradient's colour at the last parameter asked for: along a row the parameter often stays
// the same (a vertical gradient), and the stops are then searched once.
class GradientSampler {
public:
    explicit GradientSampler(const RasterPaint& paint) : paint_(paint), stops_(gradient_stops(paint)) {}

    const RgbaF& at(float x, float y) {
        const std::optional<float> t = gradient_parameter(paint_, x, y);
        // The parameter's bits, with one above them for a parameter that is present.
        const std::uint64_t key = t ? (std::uint64_t{1} << 32) | float_bits(*t) : 0;
        if (!known_ || key != key_) {
            color_ = gradient_color(stops_, t);
            key_ = key;
            known_ = true;
        }
        return color_;
    }

private:
    const RasterPaint& paint_;
    GradientStops stops_;
    RgbaF color_;
    std::uint64_t key_ = 0;
    bool known_ = false;
};

}  // namespace

std::optional<PixelBounds> paint_coverage_at(Pixmap& target, const CoverageMask& mask, std::int64_t left,
                                             std::int64_t top, const RasterPaint& paint, const ClipMask* clip) {
    if (target.width == 0 || target.height == 0) return std::nullopt;
    const auto* solid = std::get_if<SolidPaint>(&paint.kind);
    const RgbaF solid_rgba = solid ? solid_color(*solid) : RgbaF{};
    const bool opaque_normal = solid && paint.blend == BlendMode::Normal && solid_rgba.a >= 1.0f;
    const std::uint8_t opaque_px[4] = {unit_to_byte(solid_rgba.r), unit_to_byte(solid_rgba.g),
                                       unit_to_byte(solid_rgba.b), 255};
    // The part of the mask that lies on the target where the clip lets paint through.
    const PixelBounds visible = visible_bounds(target, clip);
    const std::int64_t col0 = std::max<std::int64_t>(0, std::int64_t{visible.x0} - left);
    const std::int64_t row0 = std::max<std::int64_t>(0, std::int64_t{visible.y0} - top);
    const std::int64_t col1 = std::min<std::int64_t>(mask.width, std::int64_t{visible.x1} - left);
    const std::int64_t row1 = std::min<std::int64_t>(mask.height, std::int64_t{visible.y1} - top);
    if (col1 <= col0 || row1 <= row0) return std::nullopt;
    const auto n = static_cast<std::size_t>(col1 - col0);
    const auto x0 = static_cast<std::size_t>(left + col0);
    const std::array<float, 256>& unit = byte_units();
    std::vector<std::uint8_t> clipped(clip ? n : 0);
    RepeatedComposite repeated;
    std::optional<GradientSampler> gradient;
    if (!solid) gradient.emplace(paint);
    for (std::int64_t row = row0; row < row1; ++row) {
        const auto y = static_cast<std::size_t>(top + row);
        const std::uint8_t* cov = mask.coverage.data() + static_cast<std::size_t>(row) * mask.width + col0;
        // A solid clip lets the coverage through as it is.
        if (const std::uint8_t* clip_row = clip ? clip->row(static_cast<std::uint32_t>(y)) : nullptr) {
            const std::uint8_t* through = clip_row + (x0 - clip->box.x0);
            for (std::size_t i = 0; i < n; ++i) clipped[i] = static_cast<std::uint8_t>(div255(std::uint32_t{cov[i]} * through[i]));
            cov = clipped.data();
        }
        std::uint8_t* out_row = target.bytes.data() + (y * target.width + x0) * 4;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t c = cov[i];
            if (c == 0) continue;
            std::uint8_t* out = out_row + i * 4;
            if (c == 255 && opaque_normal) {
                std::size_t end = i + 1;
                while (end < n && cov[end] == 255) ++end;
                for (std::size_t k = i; k < end; ++k) std::memcpy(out_row + k * 4, opaque_px, 4);
                i = end - 1;
                continue;
            }
            const RgbaF& src = solid ? solid_rgba
                                     : gradient->at(static_cast<float>(x0 + i) + 0.5f, static_cast<float>(y) + 0.5f);
            const float coverage = unit[c];
            const std::uint32_t below = load_pixel(out);
            repeated.apply(out, {color_bits(src), float_bits(coverage), below},
                           [&] { composite_pixel(out, src, coverage, paint.blend); });
            if (!solid) continue;
            // A solid colour over a run of one coverage and one target pixel (the flat middle of
            // a translucent fill) gives the same pixel all along.
            std::size_t end = i + 1;
            while (end < n && cov[end] == c && load_pixel(out_row + end * 4) == below) ++end;
            for (std::size_t k = i + 1; k < end; ++k) std::memcpy(out_row + k * 4, out, 4);
            i = end - 1;
        }
    }
    return PixelBounds{static_cast<std::uint32_t>(left + col0), static_cast<std::uint32_t>(top + row0),
                       static_cast<std::uint32_t>(left + col1), static_cast<std::uint32_t>(top + row1)};
}

std::optional<PixelBounds> composite_layer(Pixmap& target, const Pixmap& layer, float opacity, BlendMode blend,
                                           const ClipMask* clip, std::optional<PixelBounds> painted) {
    if (layer.width != target.width || layer.height != target.height) return std::nullopt;
    return composite_layer_at(target, layer, 0, 0, opacity, blend, clip, painted);
}

std::optional<PixelBounds> composite_layer_at(Pixmap& target, const Pixmap& layer, std::uint32_t left, std::uint32_t top,
                                              float opacity, BlendMode blend, const ClipMask* clip,
                                              std::optional<PixelBounds> painted) {
    if (std::uint64_t{left} + layer.width > target.width || std::uint64_t{top} + layer.height > target.height)
        return std::nullopt;
    opacity = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
    if (opacity <= 0) return std::nullopt;
    // Transparent layer pixels change nothing (plus-lighter adds zeros), so only the painted
    // part of the layer under the clip is visited.
    const PixelBounds part = intersect_bounds(painted.value_or(PixelBounds{0, 0, layer.width, layer.height}),
                                              PixelBounds{0, 0, layer.width, layer.height});
    const PixelBounds box = intersect_bounds(visible_bounds(target, clip),
                                             PixelBounds{part.x0 + left, part.y0 + top, part.x1 + left, part.y1 + top});
    if (box.empty()) return std::nullopt;
    const bool skip_empty = blend != BlendMode::PlusLighter;
    // Unclipped, opaque and normal: over a clear pixel the layer's pixel is copied as it is, with
    // no coverage worked out (a shadow's layer onto a fresh group raster is all such pixels).
    const bool copies_over_clear = clip == nullptr && opacity == 1.0f && blend == BlendMode::Normal;
    RepeatedComposite repeated;
    for (std::uint32_t y = box.y0; y < box.y1; ++y) {
        std::uint8_t* target_row = &target.bytes[std::size_t{y} * target.width * 4];
        const std::uint8_t* layer_row = &layer.bytes[std::size_t{y - top} * layer.width * 4];
        const std::uint8_t* clip_row = clip ? clip->row(y) : nullptr;
        for (std::uint32_t x = box.x0; x < box.x1; ++x) {
            const std::uint8_t* s = &layer_row[std::size_t{x - left} * 4];
            const std::uint32_t packed = load_pixel(s);
            if (packed == 0 && skip_empty) continue;
            if (copies_over_clear && load_pixel(&target_row[std::size_t{x} * 4]) == 0) {
                copy_over_transparent(&target_row[std::size_t{x} * 4], s);
                continue;
            }
            float coverage = opacity;
            if (clip_row) coverage *= static_cast<float>(clip_row[x - clip->box.x0]) / 255.0f;
            if (coverage <= 0) continue;
            std::uint8_t* px = &target_row[std::size_t{x} * 4];
            if (coverage == 1.0f && blend == BlendMode::Normal && load_pixel(px) == 0) {
                copy_over_transparent(px, s);
                continue;
            }
            repeated.apply(px, {{packed, 0, 0, 0}, float_bits(coverage), load_pixel(px)}, [&] {
                composite_pixel(px, {s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f}, coverage, blend);
            });
        }
    }
    return box;
}

namespace {

void mix_pixel(std::uint8_t* px, const std::uint8_t* toward, std::uint32_t weight) {
    for (int c = 0; c < 4; ++c)
        px[c] = static_cast<std::uint8_t>(div255(std::uint32_t{px[c]} * (255 - weight) + std::uint32_t{toward[c]} * weight));
}

}  // namespace

std::optional<PixelBounds> mix_layer_at(Pixmap& target, const Pixmap& layer, std::uint32_t left, std::uint32_t top,
                                        float opacity, const ClipMask* clip, const PixelBounds& painted) {
    if (std::uint64_t{left} + layer.width > target.width || std::uint64_t{top} + layer.height > target.height)
        return std::nullopt;
    opacity = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
    const PixelBounds part = intersect_bounds(painted, PixelBounds{0, 0, layer.width, layer.height});
    const PixelBounds box = intersect_bounds(visible_bounds(target, clip),
                                             PixelBounds{part.x0 + left, part.y0 + top, part.x1 + left, part.y1 + top});
    const std::uint32_t weight = unit_to_byte(opacity);
    if (box.empty() || weight == 0) return std::nullopt;
    for (std::uint32_t y = box.y0; y < box.y1; ++y) {
        std::uint8_t* target_row = &target.bytes[std::size_t{y} * target.width * 4];
        const std::uint8_t* layer_row = &layer.bytes[std::size_t{y - top} * layer.width * 4];
        const std::uint8_t* clip_row = clip ? clip->row(y) : nullptr;
        for (std::uint32_t x = box.x0; x < box.x1; ++x) {
            const std::uint32_t w = clip_row ? div255(weight * clip_row[x - clip->box.x0]) : weight;
            mix_pixel(&target_row[std::size_t{x} * 4], &layer_row[std::size_t{x - left} * 4], w);
        }
    }
    return box;
}

void remove_backdrop(Pixmap& group, const Pixmap& alpha, const Pixmap& backdrop, std::uint32_t left, std::uint32_t top,
                     const PixelBounds& box) {
    const PixelBounds inside = intersect_bounds(box, PixelBounds{0, 0, group.width, group.height});
    for (std::uint32_t y = inside.y0; y < inside.y1; ++y) {
        for (std::uint32_t x = inside.x0; x < inside.x1; ++x) {
            std::uint8_t* px = &group.bytes[(std::size_t{y} * group.width + x) * 4];
            const std::uint8_t* under = &backdrop.bytes[(std::size_t{y + top} * backdrop.width + x + left) * 4];
            const std::int32_t a = alpha.bytes[(std::size_t{y} * alpha.width + x) * 4 + 3];
            // C·a = Cn·an − (1 − a)·Cb·ab in premultiplied terms, held within the alpha.
            for (int c = 0; c < 3; ++c) {
                const auto kept = static_cast<std::int32_t>(px[c]) - static_cast<std::int32_t>(div255(static_cast<std::uint32_t>(255 - a) * under[c]));
                px[c] = static_cast<std::uint8_t>(std::clamp(kept, 0, a));
            }
            px[3] = static_cast<std::uint8_t>(a);
        }
    }
}

void knock_out(Pixmap& group, const Pixmap& object, const Pixmap& shape, const PixelBounds& box) {
    const PixelBounds inside = intersect_bounds(box, PixelBounds{0, 0, group.width, group.height});
    for (std::uint32_t y = inside.y0; y < inside.y1; ++y) {
        for (std::uint32_t x = inside.x0; x < inside.x1; ++x) {
            const std::size_t i = (std::size_t{y} * group.width + x) * 4;
            if (shape.bytes[i + 3] != 0) mix_pixel(&group.bytes[i], &object.bytes[i], shape.bytes[i + 3]);
        }
    }
}

}  // namespace qm::raster
