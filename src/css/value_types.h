#pragma once
// Typed CSS values shared by the value parsers, the style records and layout: unresolved lengths
// and the evaluated results of the calc() grammar.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "base/panic.h"
#include "canvas/calc_length.h"
#include "canvas/pt.h"

namespace qm::css {

using canvas::I32F32;
using canvas::LinearLength;
using canvas::Pt;

// Nesting of calc() parentheses, math functions, colour functions and var() chains.
inline constexpr int kMaxValueNesting = 32;

// A coefficient or number at most this large in magnitude counts as zero.
inline constexpr float kZeroCoefficient = 1e-6f;
// Divisors, rounding steps, remainder divisors and logarithm bases at most this large are zero.
inline constexpr float kZeroDivisor = 1.1920929e-7f;

// abs + percent * percentage base + em * font size + rem * root font size.
struct CalcLength {
    Pt abs{};
    float percent = 0;
    float em = 0;
    float rem = 0;
    friend bool operator==(const CalcLength&, const CalcLength&) = default;
};

// `value` limited to at most `max`, then to at least `min`: crossed bounds let `min` win.
struct ClampedLength {
    std::optional<Pt> min;
    std::optional<Pt> max;
    CalcLength value;
    friend bool operator==(const ClampedLength&, const ClampedLength&) = default;
};

// A sum with the font-relative units ex, ch, cap, lh and rlh.
struct FontRelativeLength {
    CalcLength base;
    float ex = 0;
    float ch = 0;
    float cap = 0;
    float lh = 0;
    float rlh = 0;
    friend bool operator==(const FontRelativeLength&, const FontRelativeLength&) = default;
};

// A CSS length before resolution. Equality compares payloads by value, so NaN never equals.
class CssLength {
public:
    enum class Kind : std::uint8_t {
        Auto,
        Content,
        MinContent,
        MaxContent,
        FitContent,
        Absolute,
        Percent,
        Em,
        Rem,
        Calc,
        Clamped,
        FontRelative,
        Inherit,
        Initial,
    };

    CssLength() = default;  // Auto
    static CssLength keyword(Kind kind);
    static CssLength absolute(Pt value) { return CssLength(Kind::Absolute, value); }
    static CssLength percent(float fraction) { return CssLength(Kind::Percent, fraction); }
    static CssLength em(float factor) { return CssLength(Kind::Em, factor); }
    static CssLength rem(float factor) { return CssLength(Kind::Rem, factor); }
    static CssLength calc(const CalcLength& v) { return CssLength(Kind::Calc, v); }
    static CssLength clamped(const ClampedLength& v) { return CssLength(Kind::Clamped, v); }
    static CssLength font_relative(const FontRelativeLength& v) {
        return CssLength(Kind::FontRelative, v);
    }

    Kind kind() const { return kind_; }
    bool is(Kind k) const { return kind_ == k; }
    // The payload of Absolute.
    Pt absolute_value() const { return std::get<Pt>(payload_); }
    // The payload of Percent, Em and Rem.
    float factor() const { return std::get<float>(payload_); }
    const CalcLength& calc_value() const { return std::get<CalcLength>(payload_); }
    const ClampedLength& clamped_value() const { return std::get<ClampedLength>(payload_); }
    const FontRelativeLength& font_relative_value() const {
        return std::get<FontRelativeLength>(payload_);
    }

    friend bool operator==(const CssLength& a, const CssLength& b) {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

private:
    using Payload = std::variant<std::monostate, Pt, float, CalcLength, ClampedLength, FontRelativeLength>;
    CssLength(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_ = Kind::Auto;
    Payload payload_;
};

// --- Evaluated calc() values ---------------------------------------------------------------

// The unit family a sum was written in; none for sums made by normalising or by math functions.
enum class LengthKind : std::uint8_t {
    Absolute = 0,
    Percent = 1,
    Em = 2,
    Rem = 3,
    Viewport = 4,
    FontRelative = 5,
    Mixed = 6,
};

// Thirteen coefficients, each times its base: points, percentage fraction, em, rem, viewport
// fractions and the font-relative units.
struct LengthSum {
    float abs = 0;
    float percent = 0;
    float em = 0;
    float rem = 0;
    float vw = 0;
    float vh = 0;
    float vmin = 0;
    float vmax = 0;
    float ex = 0;
    float ch = 0;
    float cap = 0;
    float lh = 0;
    float rlh = 0;
    std::optional<LengthKind> kind;

    static constexpr int kCoefficients = 13;
    // Coefficient i in field order (0 abs ... 12 rlh).
    float& at(int i);
    float at(int i) const;
    friend bool operator==(const LengthSum&, const LengthSum&) = default;
};

// The 18 base units of a typed value's exponents.
enum class CalcUnit : std::uint8_t {
    Absolute = 0,
    Percent = 1,
    Em = 2,
    Rem = 3,
    Vw = 4,
    Vh = 5,
    Vmin = 6,
    Vmax = 7,
    Angle = 8,
    Time = 9,
    Frequency = 10,
    Resolution = 11,
    Flex = 12,
    Ex = 13,
    Ch = 14,
    Cap = 15,
    Lh = 16,
    Rlh = 17,
};
inline constexpr int kCalcUnitCount = 18;
using CalcExponents = std::array<std::int8_t, kCalcUnitCount>;

struct CalcNumber {
    float value = 0;
    friend bool operator==(const CalcNumber&, const CalcNumber&) = default;
};

// A sum limited by optional bounds in points, kept for layout time.
struct CalcClamped {
    std::optional<float> min;
    std::optional<float> max;
    LengthSum value;
    friend bool operator==(const CalcClamped&, const CalcClamped&) = default;
};

// A value with an arbitrary unit type (angle in radians, time in seconds, area, ...).
struct CalcTyped {
    float value = 0;
    CalcExponents exponents{};
    friend bool operator==(const CalcTyped&, const CalcTyped&) = default;
};

using CalcValue = std::variant<CalcNumber, LengthSum, CalcClamped, CalcTyped>;

// A value with its unit powers, as the math functions compare and combine them.
using SingleDimension = CalcTyped;

}  // namespace qm::css
