#pragma once
// Typed CSS values shared by the value parsers, the style records and layout: unresolved lengths,
// the evaluated results of the calc() grammar, keyword markers and codes, text values, list
// styles and grid tracks. Plain values: every string and list is owned and copied deeply.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/panic.h"
#include "base/shared_part.h"
#include "canvas/calc_length.h"
#include "canvas/pt.h"

namespace qm::css {

using canvas::I32F32;
using canvas::LinearLength;
using canvas::Pt;

// Nesting of calc() parentheses, math functions, colour functions and var() chains.
inline constexpr int kMaxValueNesting = 32;

// min() and max() terms one sum may add up; a longer sum is no value.
inline constexpr std::size_t kMaxMathTerms = 32;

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

struct MathLength;

// One min() or max() of lengths, times `factor`.
struct LengthComparison {
    bool largest = false;  // max() rather than min()
    float factor = 1;
    std::vector<MathLength> arguments;
    friend bool operator==(const LengthComparison&, const LengthComparison&) = default;
};

// A linear length plus min(), max() and clamp() terms whose arguments are relative, so they can
// only be compared once the percentage base and the font sizes are known.
struct MathLength {
    FontRelativeLength linear;
    std::vector<LengthComparison> comparisons;
    friend bool operator==(const MathLength&, const MathLength&) = default;
};

// A CSS length before resolution. Equality compares payloads by value, so NaN never equals.
//
// Styles and boxes hold dozens of lengths each, nearly all a keyword, a point value or a factor:
// those are stored inline in 16 bytes. The rarer calc(), font-relative and math sums live in
// one immutable node that copies share (reference-counted, so copies may be read and dropped on
// any thread).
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
        // The kinds held in a shared sum, kept together so that telling them is one range test.
        Calc,
        FontRelative,
        Math,
        Inherit,
        Initial,
    };

    // User-provided, so that a const length may be default-initialised.
    CssLength() noexcept {}  // Auto
    CssLength(const CssLength& other) : kind_(other.kind_), bits_(other.bits_) {
        if (holds_sum()) bits_.sum->references.fetch_add(1, std::memory_order_relaxed);
    }
    // A moved-from sum becomes Auto; any other length keeps its value.
    CssLength(CssLength&& other) noexcept : kind_(other.kind_), bits_(other.bits_) {
        if (!holds_sum()) return;
        other.kind_ = Kind::Auto;
        other.bits_.raw = 0;
    }
    CssLength& operator=(const CssLength& other) {
        CssLength copy(other);
        swap(copy);
        return *this;
    }
    CssLength& operator=(CssLength&& other) noexcept {
        CssLength taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~CssLength() { release(); }

    static CssLength keyword(Kind kind);
    static CssLength absolute(Pt value) {
        CssLength length(Kind::Absolute);
        length.bits_.raw = value.raw();
        return length;
    }
    static CssLength percent(float fraction) { return with_factor(Kind::Percent, fraction); }
    static CssLength em(float factor) { return with_factor(Kind::Em, factor); }
    static CssLength rem(float factor) { return with_factor(Kind::Rem, factor); }
    static CssLength calc(const CalcLength& v) { return with_sum(Kind::Calc, v); }
    static CssLength font_relative(const FontRelativeLength& v) { return with_sum(Kind::FontRelative, v); }
    static CssLength math(const MathLength& v) { return with_sum(Kind::Math, v); }

    Kind kind() const { return kind_; }
    bool is(Kind k) const { return kind_ == k; }
    // The payload of Absolute.
    Pt absolute_value() const {
        QM_ASSERT(kind_ == Kind::Absolute);
        return Pt::from_raw(bits_.raw);
    }
    // The payload of Percent, Em and Rem.
    float factor() const {
        QM_ASSERT(kind_ == Kind::Percent || kind_ == Kind::Em || kind_ == Kind::Rem);
        return bits_.factor;
    }
    const CalcLength& calc_value() const { return sum_of<CalcLength>(Kind::Calc); }
    const FontRelativeLength& font_relative_value() const {
        return sum_of<FontRelativeLength>(Kind::FontRelative);
    }
    const MathLength& math_value() const { return sum_of<MathLength>(Kind::Math); }

    friend bool operator==(const CssLength& a, const CssLength& b) {
        if (a.kind_ != b.kind_) return false;
        switch (a.kind_) {
            case Kind::Absolute: return a.bits_.raw == b.bits_.raw;
            case Kind::Percent:
            case Kind::Em:
            case Kind::Rem: return a.bits_.factor == b.bits_.factor;
            case Kind::Calc:
            case Kind::FontRelative:
            case Kind::Math: return a.bits_.sum->value == b.bits_.sum->value;
            default: return true;
        }
    }

private:
    struct SharedSum {
        std::variant<CalcLength, FontRelativeLength, MathLength> value;
        std::atomic<std::uint32_t> references{1};
    };

    explicit CssLength(Kind kind) : kind_(kind) {}
    static CssLength with_factor(Kind kind, float factor) {
        CssLength length(kind);
        length.bits_.factor = factor;
        return length;
    }
    template <typename Sum>
    static CssLength with_sum(Kind kind, const Sum& sum) {
        CssLength length(kind);
        length.bits_.sum = new SharedSum{sum};
        return length;
    }
    template <typename Sum>
    const Sum& sum_of(Kind kind) const {
        QM_ASSERT(kind_ == kind);
        return std::get<Sum>(bits_.sum->value);
    }
    bool holds_sum() const {
        static_assert(static_cast<int>(Kind::FontRelative) == static_cast<int>(Kind::Calc) + 1
                      && static_cast<int>(Kind::Math) == static_cast<int>(Kind::Calc) + 2);
        return kind_ >= Kind::Calc && kind_ <= Kind::Math;
    }
    void release() {
        if (holds_sum() && bits_.sum->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete bits_.sum;
    }
    void swap(CssLength& other) noexcept {
        std::swap(kind_, other.kind_);
        std::swap(bits_, other.bits_);
    }

    Kind kind_ = Kind::Auto;
    // The member that `kind_` names: raw for Absolute, factor for Percent, Em and Rem, sum for
    // Calc, FontRelative and Math; zero for the keywords.
    union Bits {
        std::int64_t raw = 0;
        float factor;
        SharedSum* sum;
    } bits_;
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

using CalcValue = std::variant<CalcNumber, LengthSum, CalcClamped, CalcTyped, MathLength>;

// A value with its unit powers, as the math functions compare and combine them.
using SingleDimension = CalcTyped;

// A custom-property map, keyed by the ASCII-lower-cased name with its leading "--". The style
// records hold their custom properties in these maps and the var() resolvers read them.
template <typename V>
using CustomPropertyMap = std::unordered_map<std::string, V>;

// --- Keywords ------------------------------------------------------------------------------

// Markers of single keywords in variant values (the CSS-wide ones among them).
struct InheritKeyword {
    friend bool operator==(const InheritKeyword&, const InheritKeyword&) = default;
};
struct InitialKeyword {
    friend bool operator==(const InitialKeyword&, const InitialKeyword&) = default;
};
struct AutoKeyword {
    friend bool operator==(const AutoKeyword&, const AutoKeyword&) = default;
};
struct NoneKeyword {
    friend bool operator==(const NoneKeyword&, const NoneKeyword&) = default;
};
struct FromFontKeyword {
    friend bool operator==(const FromFontKeyword&, const FromFontKeyword&) = default;
};

enum class DisplayKind : std::uint8_t {
    Block = 0,
    FlowRoot = 1,
    Inline = 2,
    InlineBlock = 3,
    ListItem = 4,
    InlineListItem = 5,
    Table = 6,
    InlineTable = 7,
    TableRowGroup = 8,
    TableHeaderGroup = 9,
    TableFooterGroup = 10,
    TableRow = 11,
    TableCell = 12,
    TableColumnGroup = 13,
    TableColumn = 14,
    TableCaption = 15,
    Flex = 16,
    InlineFlex = 17,
    Grid = 18,
    InlineGrid = 19,
    None = 20,
    Contents = 21,
};
inline constexpr std::uint8_t kDisplayKindCount = 22;

enum class BorderStyle : std::uint8_t {
    Solid = 0,
    Dotted = 1,
    Dashed = 2,
    Double = 3,
    Groove = 4,
    Ridge = 5,
    Inset = 6,
    Outset = 7,
    None = 8,
    Hidden = 9,
};

enum class WhiteSpace : std::uint8_t {
    Normal = 0,
    Pre = 1,
    NoWrap = 2,
    PreWrap = 3,
    BreakSpaces = 4,
    PreLine = 5,
    PreserveSpaces = 6,
};

// --- Text values ---------------------------------------------------------------------------

// text-decoration-line.
struct TextDecorationLine {
    bool underline = false;
    bool overline = false;
    bool line_through = false;
    friend bool operator==(const TextDecorationLine&, const TextDecorationLine&) = default;
};

// text-underline-position.
struct TextUnderlinePosition {
    std::uint8_t vertical = 0;  // 0 auto, 1 from-font, 2 under
    std::uint8_t side = 2;      // 0 left, 1 right, 2 none
    friend bool operator==(const TextUnderlinePosition&, const TextUnderlinePosition&) = default;
};

enum class VerticalAlignKeyword : std::uint8_t {
    Baseline = 0,
    Sub = 1,
    Super = 2,
    TextTop = 3,
    Top = 4,
    Middle = 5,
    TextBottom = 6,
    Bottom = 7,
};
using VerticalAlignValue = std::variant<CssLength, VerticalAlignKeyword>;

// text-decoration-thickness.
using DecorationThickness =
    std::variant<CssLength, AutoKeyword, FromFontKeyword, InheritKeyword, InitialKeyword>;
// hyphenate-character.
using HyphenateCharacter =
    std::variant<AutoKeyword, std::string, InheritKeyword, InitialKeyword>;

// --- List styles ------------------------------------------------------------------------------

enum class ListStyleKind : std::uint8_t {
    Auto, None, Disc, Circle, Square, Decimal, DecimalLeadingZero, ArabicIndic, Armenian,
    Bengali, Cambodian, CjkDecimal, CjkEarthlyBranch, CjkHeavenlyStem, Devanagari,
    EthiopicNumeric, Georgian, Gujarati, Gurmukhi, Hebrew, JapaneseInformal, JapaneseFormal,
    Kannada, KoreanHangulFormal, KoreanHanjaInformal, KoreanHanjaFormal, Lao, LowerArmenian,
    Malayalam, Mongolian, Myanmar, Oriya, Persian, SimpChineseInformal, SimpChineseFormal, Tamil,
    Telugu, Thai, Tibetan, TradChineseInformal, TradChineseFormal, LowerRoman, UpperRoman,
    LowerAlpha, UpperAlpha, LowerGreek, Hiragana, HiraganaIroha, Katakana, KatakanaIroha,
    DisclosureOpen, DisclosureClosed, CustomString, CustomCounterStyleName, AnonymousSymbols,
};
inline constexpr std::uint8_t kListStyleKindCount = 55;

enum class CounterSystem : std::uint8_t {
    Cyclic = 0,
    Numeric = 1,
    Alphabetic = 2,
    Symbolic = 3,
    Fixed = 4,
    Extends = 5,  // the representation of the predefined style `extended`
    Additive = 6,
};

struct CounterAdditiveSymbol {
    std::uint32_t weight = 0;
    std::string symbol;
    friend bool operator==(const CounterAdditiveSymbol&, const CounterAdditiveSymbol&) = default;
};

// Both ends included.
struct CounterRange {
    std::int64_t low = 0;
    std::int64_t high = 0;
    friend bool operator==(const CounterRange&, const CounterRange&) = default;
};

struct AnonymousListStyleSymbols {
    CounterSystem system = CounterSystem::Symbolic;
    std::vector<std::string> symbols;
    std::string prefix;
    std::string suffix = " ";
    std::string negative_prefix = "-";
    std::string negative_suffix;
    std::uint32_t pad_width = 0;
    std::string pad_symbol;
    std::int32_t fixed_start = 1;
    ListStyleKind extended = ListStyleKind::Decimal;
    std::vector<CounterAdditiveSymbol> additive_symbols;  // weights strictly decreasing
    std::vector<CounterRange> ranges;                     // empty: the system's own range
    // The styles tried in order for a value this one cannot show, each without a chain of its
    // own; decimal after the last.
    std::vector<AnonymousListStyleSymbols> fallback;
    friend bool operator==(const AnonymousListStyleSymbols&,
                           const AnonymousListStyleSymbols&) = default;
};

// A list-style-type value: the kind, the string of CustomString / the name of
// CustomCounterStyleName / the keyword written for a predefined kind when it is the kind's second
// name (lower-latin for LowerAlpha), and the definition of AnonymousSymbols or of the named style,
// shared by every list style that names it.
struct ListStyleType {
    ListStyleKind kind = ListStyleKind::Auto;
    std::optional<std::string> marker;
    std::optional<SharedPart<AnonymousListStyleSymbols>> symbols;
    friend bool operator==(const ListStyleType&, const ListStyleType&) = default;
};

// --- Grid -------------------------------------------------------------------------------------

struct TrackBreadth {
    enum class Kind : std::uint8_t {
        Auto = 0,
        Length = 1,
        Flex = 2,
        MinContent = 3,
        MaxContent = 4,
        FitContent = 5,
    };
    Kind kind = Kind::Auto;
    CssLength length;  // Length, FitContent
    float fr = 0.0f;   // Flex
    friend bool operator==(const TrackBreadth&, const TrackBreadth&) = default;
};

struct GridTrackSize {
    TrackBreadth min;
    TrackBreadth max;
    friend bool operator==(const GridTrackSize&, const GridTrackSize&) = default;
};

// Line names of a grid track list: one list per line, between and around the tracks.
using LineNameLists = std::vector<std::vector<std::string>>;
// Rows of grid-template-areas cells; an absent cell is a "." placeholder.
using GridAreaRows = std::vector<std::vector<std::optional<std::string>>>;

}  // namespace qm::css
