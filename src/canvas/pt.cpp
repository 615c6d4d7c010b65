#include "canvas/pt.h"

#include <charconv>
#include <cmath>

namespace qm::canvas {

namespace {

constexpr i128 kTwoPow31 = i128{1} << 31;
constexpr i128 kMilliPerPoint = 1000;
// Any milli-point count at or beyond this magnitude saturates: 2^31 pt is outside the raw range.
constexpr i128 kMilliSaturation = (i128{1} << 31) * kMilliPerPoint;
// 2^32 = kRawPerMilli * 1000 + kRawPerMilliRemainder.
constexpr std::uint64_t kRawPerMilli = 4294967;
constexpr std::uint64_t kRawPerMilliRemainder = 296;
static_assert(kRawPerMilli * 1000 + kRawPerMilliRemainder == (std::uint64_t{1} << 32));

constexpr u128 magnitude(i128 v) { return v < 0 ? u128(0) - u128(v) : u128(v); }

constexpr i128 with_sign(u128 magnitude_value, bool negative) {
    // Magnitudes here stay far below 2^127, so the conversion back is exact.
    const i128 m = static_cast<i128>(magnitude_value);
    return negative ? -m : m;
}

}  // namespace

std::int64_t pt_to_milli(Pt p) {
    const i128 v = i128{p.raw()} * kMilliPerPoint;
    const u128 rounded = (magnitude(v) + u128(kTwoPow31)) >> 32;
    // |raw| * 1000 / 2^32 is at most about 2.15e12, well inside 64 bits.
    return static_cast<std::int64_t>(with_sign(rounded, v < 0));
}

Pt pt_from_milli(i128 milli) {
    if (milli >= kMilliSaturation) return Pt::from_raw(kPtRawMax);
    if (milli <= -kMilliSaturation) return Pt::from_raw(kPtRawMin);
    // raw = (|m| * 2^32 + 500) / 1000. With 2^32 = 4294967 * 1000 + 296 this is
    // |m| * 4294967 + (|m| * 296 + 500) / 1000 exactly, which needs no 128-bit division;
    // below the saturation bound both parts and their sum fit in 64 unsigned bits.
    const bool negative = milli < 0;
    const std::uint64_t m = static_cast<std::uint64_t>(negative ? -milli : milli);
    const std::uint64_t raw = m * kRawPerMilli + (m * kRawPerMilliRemainder + 500) / 1000;
    const i128 signed_raw = negative ? -i128{raw} : i128{raw};
    return Pt::from_raw(clamp_i128<std::int64_t>(signed_raw));
}

Pt pt_from_f32(float points) {
    if (!std::isfinite(points)) return Pt{};
    const double d = static_cast<double>(points) * 1000.0;
    return pt_from_milli(saturating_cast<std::int64_t>(round_half_away(d)));
}

Pt pt_add(Pt a, Pt b) { return pt_from_milli(i128{pt_to_milli(a)} + pt_to_milli(b)); }

Pt pt_sub(Pt a, Pt b) { return pt_from_milli(i128{pt_to_milli(a)} - pt_to_milli(b)); }

Pt pt_mul_div(Pt value, std::int32_t num, std::int32_t den) {
    if (den == 0) return Pt{};
    const i128 q = i128{pt_to_milli(value)} * num;
    const u128 d = magnitude(den);
    const u128 n = magnitude(q);
    // Nearly every product fits in 64 bits, where the division is a single instruction.
    u128 quotient;
    if (n < (u128{1} << 63)) {
        const auto d64 = static_cast<std::uint64_t>(d);
        quotient = (static_cast<std::uint64_t>(n) + d64 / 2) / d64;
    } else {
        quotient = div_round_half_away(n, d);
    }
    return pt_from_milli(with_sign(quotient, (q < 0) != (den < 0)));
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

Pt pt_neg(Pt p) { return pt_from_milli(-i128{pt_to_milli(p)}); }

Pt pt_abs(Pt p) {
    const i128 m = pt_to_milli(p);
    return pt_from_milli(m < 0 ? -m : m);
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
