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

// Milli-point count of p, ties away from zero.
std::int64_t pt_to_milli(Pt p);
// Pt for m milli-points, saturating.
Pt pt_from_milli(i128 milli);
// f32 points to Pt; NaN and infinities give 0.
Pt pt_from_f32(float points);
Pt pt_add(Pt a, Pt b);
Pt pt_sub(Pt a, Pt b);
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
// Nearest multiple of 750 milli-points (one CSS pixel), ties away from zero.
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
