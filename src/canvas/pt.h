#pragma once
// Lengths in points on the grid of whole milli-points (1/1000 pt), held as I32F32 fixed point.
// Every conversion and arithmetic step rounds back to the grid so that two computations that
// agree to the milli-point give bit-identical raw values.

#include <cstdint>
#include <string>

#include "base/numeric.h"

namespace qm::canvas {

// Signed 64-bit fixed point with 32 fraction bits: the value is raw / 2^32.
struct I32F32 {
    std::int64_t raw = 0;
    friend constexpr auto operator<=>(I32F32, I32F32) = default;
};

// A length in points. Equality and ordering are those of the raw value.
struct Pt {
    I32F32 value;

    static constexpr Pt from_raw(std::int64_t raw) { return Pt{I32F32{raw}}; }
    constexpr std::int64_t raw() const { return value.raw; }
    friend constexpr auto operator<=>(Pt, Pt) = default;
};

constexpr std::int64_t kPtRawMax = INT64_MAX;
constexpr std::int64_t kPtRawMin = INT64_MIN;

namespace pt_detail {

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

constexpr std::int64_t kMilliSaturation64 = static_cast<std::int64_t>(kMilliSaturation);

constexpr std::uint64_t magnitude64(std::int64_t v) {
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

constexpr std::int64_t with_sign64(std::uint64_t magnitude_value, bool negative) {
    // Callers pass magnitudes below 2^63, so both signs fit.
    const auto m = static_cast<std::int64_t>(magnitude_value);
    return negative ? -m : m;
}

// pt_from_milli for a 64-bit count, without 128-bit arithmetic.
constexpr Pt from_milli64(std::int64_t milli) {
    if (milli >= kMilliSaturation64) return Pt::from_raw(kPtRawMax);
    if (milli <= -kMilliSaturation64) return Pt::from_raw(kPtRawMin);
    // raw = (|m| * 2^32 + 500) / 1000. With 2^32 = 4294967 * 1000 + 296 this is
    // |m| * 4294967 + (|m| * 296 + 500) / 1000 exactly, which needs no 128-bit division;
    // below the saturation bound the sum is under 2^63.
    const std::uint64_t m = magnitude64(milli);
    const std::uint64_t raw = m * kRawPerMilli + (m * kRawPerMilliRemainder + 500) / 1000;
    return Pt::from_raw(with_sign64(raw, milli < 0));
}

}  // namespace pt_detail

// The conversions and additions below run for nearly every coordinate of a layout, so they are
// defined here where every caller can inline them.

// Milli-point count of p, ties away from zero.
constexpr std::int64_t pt_to_milli(Pt p) {
    using namespace pt_detail;
    const i128 v = i128{p.raw()} * kMilliPerPoint;
    const u128 rounded = (magnitude(v) + u128(kTwoPow31)) >> 32;
    // |raw| * 1000 / 2^32 is at most about 2.15e12, well inside 64 bits.
    return static_cast<std::int64_t>(with_sign(rounded, v < 0));
}

// Pt for m milli-points, saturating.
constexpr Pt pt_from_milli(i128 milli) { return pt_detail::from_milli64(clamp_i128<std::int64_t>(milli)); }

// Each milli-point count is at most about 2.15e12 in magnitude, so their sum fits in 64 bits.
constexpr Pt pt_add(Pt a, Pt b) { return pt_detail::from_milli64(pt_to_milli(a) + pt_to_milli(b)); }
constexpr Pt pt_sub(Pt a, Pt b) { return pt_detail::from_milli64(pt_to_milli(a) - pt_to_milli(b)); }

// f32 points to Pt; NaN and infinities give 0.
Pt pt_from_f32(float points);
// value * num / den on the milli-point grid, ties away from zero; den 0 gives 0.
Pt pt_mul_div(Pt value, std::int32_t num, std::int32_t den);

// The raw value as a double times 2^-32, rounded to single precision.
float pt_to_f32(Pt p);
double pt_to_f64(Pt p);
// factor * p in single precision, then pt_from_f32; a non-finite factor or product gives 0.
Pt pt_mul_f32(Pt p, float factor);
// p / divisor in single precision, then pt_from_f32; a zero or non-finite divisor or a
// non-finite quotient gives 0.
Pt pt_div_f32(Pt p, float divisor);
// One CSS pixel, 0.75 pt (CSS Values 4 §6.2), in milli-points and in points.
inline constexpr std::int64_t kCssPixelMilli = 750;
inline constexpr float kPointsPerCssPixel = 0.75f;
// Nearest multiple of kCssPixelMilli (one CSS pixel), ties away from zero.
Pt pt_snap_to_css_pixel(Pt p);
Pt pt_neg(Pt p);
Pt pt_abs(Pt p);
// p * n on the milli-point grid, exact 128-bit product, saturating.
Pt pt_mul_int(Pt p, std::int64_t n);
// The whole-point part: raw >> 32 (arithmetic).
std::int64_t pt_int_part(Pt p);
// Halving on the milli-point grid (pt_mul_div(p, 1, 2)); differs from pt_mul_f32(p, 0.5f).
Pt pt_half_milli(Pt p);
constexpr Pt pt_min(Pt a, Pt b) { return b < a ? b : a; }
constexpr Pt pt_max(Pt a, Pt b) { return a < b ? b : a; }

// Exact 128-bit product of two raw values shifted right by 32 (floor), saturated.
I32F32 i32f32_mul_floor(I32F32 a, I32F32 b);

// Decimal text of a signed 64-bit integer ("-" for negatives, "0" for zero).
std::string format_i64_decimal(std::int64_t value);

// Debug form "Pt(I32F32(<raw>))"; frozen, since ids and signatures hash it.
std::string debug_text(Pt p);

// 1,000,000,000 pt: the value passed for an unbounded available width or height.
inline const Pt kPtUnbounded = Pt::from_raw(4294967296000000000LL);

// Top-down canvas coordinates: x is the left edge, y the top edge, y grows downward.
struct Point {
    Pt x, y;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    Pt x, y, width, height;
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

std::string debug_text(const Point& p);
std::string debug_text(const Rect& r);

}  // namespace qm::canvas
