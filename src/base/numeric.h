#pragma once
// Numeric helpers with fixed semantics, so that no call site writes them inline:
// saturating float-to-integer conversion (NaN gives 0) and integer arithmetic, rounding half
// away from zero, NaN-ignoring min/max, clamping to [0, 1], checked sizes for allocations from untrusted counts.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace qm {

using i128 = __int128;
using u128 = unsigned __int128;

// Converts a floating value to an integer type, clamping to its range; NaN gives 0.
template <typename I, typename F>
constexpr I saturating_cast(F value) noexcept {
    static_assert(std::is_integral_v<I> && std::is_floating_point_v<F>);
    if (std::isnan(value)) return 0;
    // The bounds as F: the upper one is 2^N exactly (for signed 2^(N-1)), so compare with >=.
    constexpr F upper = static_cast<F>(std::numeric_limits<I>::max()) + F(0);
    constexpr F lower = static_cast<F>(std::numeric_limits<I>::min());
    if (value >= upper) return std::numeric_limits<I>::max();
    if (value <= lower) return std::numeric_limits<I>::min();
    return static_cast<I>(value);
}

namespace detail {

template <typename I>
constexpr bool is_negative(I value) noexcept {
    static_assert(std::is_integral_v<I>);
    if constexpr (std::is_signed_v<I>) return value < 0;
    return false;
}

// The bound an overflowing result stops at: the type's minimum when it went below.
template <typename I>
constexpr I saturated(bool below) noexcept {
    return below ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
}

}  // namespace detail

// a + b, a - b and a * b for integers of one type (128-bit ones too), stopping at the type's
// bounds instead of wrapping. The type is the first operand's.
template <typename I>
constexpr I saturating_add(I a, std::type_identity_t<I> b) noexcept {
    I out = 0;
    return __builtin_add_overflow(a, b, &out) ? detail::saturated<I>(detail::is_negative(b)) : out;
}

template <typename I>
constexpr I saturating_sub(I a, std::type_identity_t<I> b) noexcept {
    I out = 0;
    return __builtin_sub_overflow(a, b, &out) ? detail::saturated<I>(!detail::is_negative(b)) : out;
}

template <typename I>
constexpr I saturating_mul(I a, std::type_identity_t<I> b) noexcept {
    I out = 0;
    return __builtin_mul_overflow(a, b, &out) ? detail::saturated<I>(detail::is_negative(a) != detail::is_negative(b))
                                              : out;
}

// A size as a 32-bit count, stopping at 4294967295.
constexpr std::uint32_t saturating_u32(std::uint64_t value) noexcept {
    return value > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(value);
}

// Rounds to the nearest integer, ties away from zero (std::round), as a double.
inline double round_half_away(double value) noexcept { return std::round(value); }

// Clamps a 128-bit value to the range of a narrower signed integer type.
template <typename I>
constexpr I clamp_i128(i128 value) noexcept {
    static_assert(std::is_signed_v<I>);
    if (value > static_cast<i128>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    if (value < static_cast<i128>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    return static_cast<I>(value);
}

// Integer division of a non-negative dividend, rounding half away from zero.
constexpr u128 div_round_half_away(u128 dividend, u128 divisor) noexcept {
    return (dividend + divisor / 2) / divisor;
}

// NaN-ignoring minimum and maximum: with one NaN operand the other is returned.
inline float nan_min(float a, float b) noexcept { return std::fmin(a, b); }
inline float nan_max(float a, float b) noexcept { return std::fmax(a, b); }
inline double nan_min(double a, double b) noexcept { return std::fmin(a, b); }
inline double nan_max(double a, double b) noexcept { return std::fmax(a, b); }

// value clamped to [0, 1]; NaN stays NaN, or gives 0.
constexpr float clamp_unit(float value) noexcept { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
constexpr float clamp_unit_or_zero(float value) noexcept { return value != value ? 0.0f : clamp_unit(value); }

// a * b, or nothing when the product does not fit in size_t.
constexpr std::optional<std::size_t> checked_mul(std::size_t a, std::size_t b) noexcept {
    std::size_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
    return out;
}

constexpr std::optional<std::size_t> checked_add(std::size_t a, std::size_t b) noexcept {
    std::size_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
    return out;
}

}  // namespace qm
