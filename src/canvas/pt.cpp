#include "canvas/pt.h"

#include <charconv>
#include <cmath>

namespace qm::canvas {

using pt_detail::magnitude;
using pt_detail::with_sign;

Pt pt_from_f32(float points) {
    if (!std::isfinite(points)) return Pt{};
    const double d = static_cast<double>(points) * 1000.0;
    return pt_from_milli(saturating_cast<std::int64_t>(round_half_away(d)));
}

Pt pt_mul_div(Pt value, std::int32_t num, std::int32_t den) {
    if (den == 0) return Pt{};
    const i128 q = i128{pt_to_milli(value)} * num;
    const u128 d = magnitude(den);
    const u128 n = magnitude(q);
    const bool negative = (q < 0) != (den < 0);
    // Nearly every product fits in 64 bits, where the division is a single instruction.
    if (n < (u128{1} << 63)) {
        const auto d64 = static_cast<std::uint64_t>(d);
        const std::uint64_t quotient = (static_cast<std::uint64_t>(n) + d64 / 2) / d64;
        return pt_detail::from_milli64(pt_detail::with_sign64(quotient, negative));
    }
    return pt_from_milli(with_sign(div_round_half_away(n, d), negative));
}

float pt_to_f32(Pt p) { return static_cast<float>(pt_to_f64(p)); }

double pt_to_f64(Pt p) { return static_cast<double>(p.raw()) * 0x1p-32; }

Pt pt_mul_f32(Pt p, float factor) {
    if (!std::isfinite(factor)) return Pt{};
    const float product = factor * pt_to_f32(p);
    if (!std::isfinite(product)) return Pt{};
    return pt_from_f32(product);
}

Pt pt_div_f32(Pt p, float divisor) {
    if (divisor == 0.0f || !std::isfinite(divisor)) return Pt{};
    const float quotient = pt_to_f32(p) / divisor;
    if (!std::isfinite(quotient)) return Pt{};
    return pt_from_f32(quotient);
}

Pt pt_snap_to_css_pixel(Pt p) {
    constexpr std::int64_t kPixel = 750;
    constexpr std::int64_t kHalfPixel = 375;
    const std::int64_t m = pt_to_milli(p);
    if (m >= 0) {
        const std::int64_t s = m + kHalfPixel;
        return pt_from_milli(s - s % kPixel);
    }
    const std::int64_t k = kHalfPixel - m;
    return pt_from_milli(-(k - k % kPixel));
}

Pt pt_neg(Pt p) { return pt_detail::from_milli64(-pt_to_milli(p)); }

Pt pt_abs(Pt p) {
    const std::int64_t m = pt_to_milli(p);
    return pt_detail::from_milli64(m < 0 ? -m : m);
}

Pt pt_mul_int(Pt p, std::int64_t n) { return pt_from_milli(i128{pt_to_milli(p)} * n); }

std::int64_t pt_int_part(Pt p) { return p.raw() >> 32; }

Pt pt_half_milli(Pt p) { return pt_mul_div(p, 1, 2); }

I32F32 i32f32_mul_floor(I32F32 a, I32F32 b) {
    const i128 product = i128{a.raw} * i128{b.raw};
    return I32F32{clamp_i128<std::int64_t>(product >> 32)};
}

std::string format_i64_decimal(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string debug_text(Pt p) { return "Pt(I32F32(" + format_i64_decimal(p.raw()) + "))"; }

std::string debug_text(const Point& p) {
    return "Point { x: " + debug_text(p.x) + ", y: " + debug_text(p.y) + " }";
}

std::string debug_text(const Rect& r) {
    return "Rect { x: " + debug_text(r.x) + ", y: " + debug_text(r.y) + ", width: " + debug_text(r.width) +
           ", height: " + debug_text(r.height) + " }";
}

}  // namespace qm::canvas
