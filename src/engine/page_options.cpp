// Page size and margin options: the length-text grammar and the readers of page_width,
// page_height, page_margin and page_margins.
#include "engine/option_parsing.h"

#include <cmath>
#include <limits>

#include "base/decimal_text.h"
#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/quoted_text.h"
#include "canvas/page_info.h"

namespace qm::engine {
namespace {

constexpr std::string_view kDimensionTypeMessage =
    "page_width/page_height must be a number (points) or a string like '8.5in'/'210mm'";
constexpr std::string_view kMarginValueMessage =
    "page_margins values must be a number (points) or a dict like "
    "{'top':'20mm','right':'10mm','bottom':'10mm','left':'10mm'}";
constexpr std::string_view kMarginsTypeMessage =
    "page_margins must be a dict like {1: {'top':'30mm',...}, 2: 24, 'n': {'top':'20mm',...}}";
constexpr std::string_view kMarginsKeyTypeMessage =
    "page_margins keys must be integers (1, 2, ...) or strings ('n'/'each')";

// Fraction digits beyond this many only decide rounding (through the next one).
constexpr std::size_t kKeptFractionDigits = 9;

constexpr float kLargestPageSide = static_cast<float>(canvas::kLargestPageSideMilli) / 1000.0f;

bool all_ascii_digits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Narrows to single precision; values beyond the float range become infinities.
float narrow_to_f32(double value) {
    constexpr double kFloatMax = static_cast<double>(std::numeric_limits<float>::max());
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    const double magnitude = std::fabs(value);
    if (magnitude >= kFloatMax + std::ldexp(1.0, 103)) {
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    if (magnitude > kFloatMax) return value < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// The number, integer and length-text conversions shared by page dimensions and margins.
// Nothing when the value is none of the three.
std::optional<Result<float, OptionError>> scalar_points(const OptionValue& value) {
    if (value.as_f64) return Result<float, OptionError>(narrow_to_f32(*value.as_f64));
    if (value.as_i64) return Result<float, OptionError>(static_cast<float>(*value.as_i64));
    if (value.as_str) {
        if (auto points = parse_length_points(*value.as_str)) return Result<float, OptionError>(*points);
        return Result<float, OptionError>(make_err(OptionError{"Invalid length: " + quoted_text(*value.as_str)}));
    }
    return std::nullopt;
}

// The dict item under a str key, read as a page dimension; a missing key is absent.
Result<std::optional<float>, OptionError> page_dimension_item(const OptionValue& dict, std::string_view key) {
    const OptionValue* value = dict.lookup(key);
    if (value == nullptr) return std::optional<float>();
    return page_dimension_from_py(OptionalValue(*value));
}

// A page number from a page_margins key: int keys convert as u32, str keys as digits or
// 'n'/'each'. `largest` is the largest explicit page so far (for 'n'/'each').
enum class KeyOutcome { Page, NotAKey, BadText };
struct PageKey {
    KeyOutcome outcome;
    std::uint32_t page = 0;
    std::string normalized;  // the trimmed, lowered text of a str key
};

PageKey read_page_key(const OptionValue& key, std::uint32_t largest) {
    if (key.as_u32) return {KeyOutcome::Page, std::max<std::uint32_t>(*key.as_u32, 1), {}};
    if (!key.as_str) return {KeyOutcome::NotAKey, 0, {}};
    std::string normalized = ascii_lowercase(trim_white_space(*key.as_str));
    if (normalized == "n" || normalized == "each") {
        const std::uint32_t page = saturating_add(largest, 1);
        return {KeyOutcome::Page, page, std::move(normalized)};
    }
    std::string_view digits = normalized;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || !all_ascii_digits(digits)) return {KeyOutcome::BadText, 0, std::move(normalized)};
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return {KeyOutcome::BadText, 0, std::move(normalized)};
    }
    return {KeyOutcome::Page, std::max<std::uint32_t>(static_cast<std::uint32_t>(value), 1), std::move(normalized)};
}

// A page side PDF can hold: positive, finite and within the largest page a PDF file may declare.
Result<Unit, OptionError> check_page_dimension(std::string_view option, float points) {
    if (std::isfinite(points) && points > 0.0f && points <= kLargestPageSide) return Unit{};
    return make_err(OptionError{std::string(option) + " must be greater than 0 and at most 14400 points, got " +
                                format_fixed_f32(points, 3)});
}

bool is_each_key(const OptionValue& key) {
    if (key.as_u32 || !key.as_str) return false;
    const std::string normalized = ascii_lowercase(trim_white_space(*key.as_str));
    return normalized == "n" || normalized == "each";
}

}  // namespace

std::optional<float> parse_length_points(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;

    std::size_t number_end = 0;
    while (number_end < trimmed.size()) {
        const char c = trimmed[number_end];
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) break;
        ++number_end;
    }
    std::string_view number = trimmed.substr(0, number_end);
    if (number.empty()) return std::nullopt;
    const std::string unit = ascii_lowercase(trim_white_space(trimmed.substr(number_end)));

    bool negative = false;
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    const std::size_t dot = number.find('.');
    const std::string_view integer_digits = number.substr(0, dot);
    const std::string_view fraction_digits = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
    if (integer_digits.empty() && fraction_digits.empty()) return std::nullopt;
    if (!all_ascii_digits(integer_digits) || !all_ascii_digits(fraction_digits)) return std::nullopt;

    i128 integer = 0;
    for (char c : integer_digits) {
        if (__builtin_mul_overflow(integer, i128{10}, &integer) ||
            __builtin_add_overflow(integer, static_cast<i128>(c - '0'), &integer)) {
            return std::nullopt;
        }
    }

    i128 mantissa = integer;
    i128 scale = 1;
    if (!fraction_digits.empty()) {
        std::string_view kept = fraction_digits;
        bool increment = false;
        if (fraction_digits.size() > kKeptFractionDigits) {
            kept = fraction_digits.substr(0, kKeptFractionDigits);
            increment = fraction_digits[kKeptFractionDigits] >= '5';
        }
        i128 fraction = 0;
        for (char c : kept) {
            fraction = fraction * 10 + (c - '0');
            scale *= 10;
        }
        mantissa = saturating_add(saturating_mul(integer, scale), fraction);
        if (increment) mantissa = saturating_add(mantissa, 1);
    }
    if (negative) mantissa = -mantissa;

    i128 numerator = 0;
    i128 denominator = 1;
    if (unit.empty() || unit == "pt") {
        numerator = 1000;
    } else if (unit == "in") {
        numerator = 72000;
    } else if (unit == "px") {
        numerator = 750;
    } else if (unit == "mm") {
        numerator = 720000;
        denominator = 254;
    } else if (unit == "cm") {
        numerator = 7200000;
        denominator = 254;
    } else {
        return std::nullopt;
    }

    const i128 scaled = saturating_mul(mantissa, numerator);
    const i128 divisor = scale * denominator;
    const i128 half = divisor / 2;
    // Half away from zero; the saturated bounds cannot overflow here since half is small.
    const i128 milli = scaled >= 0 ? saturating_add(scaled, half) / divisor : saturating_add(scaled, -half) / divisor;
    if (milli > std::numeric_limits<std::int64_t>::max() || milli < std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return static_cast<float>(static_cast<std::int64_t>(milli)) / 1000.0f;
}

Result<std::optional<float>, OptionError> page_dimension_from_py(const OptionalValue& item) {
    if (!item) return std::optional<float>();
    auto points = scalar_points(*item);
    if (!points) return make_err(OptionError{std::string(kDimensionTypeMessage)});
    return std::optional<float>(TRY(std::move(*points)));
}

Result<float, OptionError> finite_length(std::string_view option, float points) {
    if (std::isfinite(points)) return points;
    return make_err(OptionError{std::string(option) + " must be a finite length, got " + format_fixed_f32(points, 3)});
}

Result<PageMargins, OptionError> page_margins_from_py(const OptionValue& value, std::string_view option) {
    if (auto points = scalar_points(value)) {
        const float side = TRY(finite_length(option, TRY(std::move(*points))));
        return uniform_margins(canvas::pt_from_f32(side));
    }
    if (value.dict) {
        PageMargins margins{};
        Pt* const sides[] = {&margins.top, &margins.right, &margins.bottom, &margins.left};
        constexpr std::string_view kKeys[] = {"top", "right", "bottom", "left"};
        for (std::size_t i = 0; i < 4; ++i) {
            const std::optional<float> side = TRY(page_dimension_item(value, kKeys[i]));
            const std::string named_side = std::string(option) + "[\"" + std::string(kKeys[i]) + "\"]";
            *sides[i] = canvas::pt_from_f32(TRY(finite_length(named_side, side.value_or(0.0f))));
        }
        return margins;
    }
    return make_err(OptionError{std::string(kMarginValueMessage)});
}

Result<Unit, OptionError> read_page_size(EngineOptions& options, const OptionalValue& width,
                                         const OptionalValue& height) {
    const std::optional<float> w = TRY(page_dimension_from_py(width));
    const std::optional<float> h = TRY(page_dimension_from_py(height));
    if (!w && !h) return Unit{};
    // A lone dimension used to leave the default page without a word, hiding the caller's mistake.
    if (!h) return make_err(OptionError{"page_width was given without page_height; give both or neither"});
    if (!w) return make_err(OptionError{"page_height was given without page_width; give both or neither"});
    TRY(check_page_dimension("page_width", *w));
    TRY(check_page_dimension("page_height", *h));
    options.page_size = {canvas::pt_from_f32(*w), canvas::pt_from_f32(*h)};
    options.page_size_given = true;
    return Unit{};
}

Result<Unit, OptionError> read_page_margin(EngineOptions& options, const OptionalValue& margin) {
    if (!margin) return Unit{};
    options.page_margin = TRY(page_margins_from_py(*margin, "page_margin"));
    options.page_margin_given = true;
    return Unit{};
}

Result<Unit, OptionError> read_page_margins(EngineOptions& options, const OptionalValue& margins) {
    if (!margins) return Unit{};
    if (!margins->dict) return make_err(OptionError{std::string(kMarginsTypeMessage)});
    const std::vector<OptionDictEntry>& entries = *margins->dict;

    // First pass: the largest explicit page number, so 'n'/'each' can sit above it.
    std::uint32_t largest = 1;
    for (const OptionDictEntry& entry : entries) {
        if (is_each_key(entry.key)) continue;
        const PageKey key = read_page_key(entry.key, largest);
        if (key.outcome == KeyOutcome::Page) largest = std::max(largest, key.page);
    }

    for (const OptionDictEntry& entry : entries) {
        const PageKey key = read_page_key(entry.key, largest);
        if (key.outcome == KeyOutcome::NotAKey) return make_err(OptionError{std::string(kMarginsKeyTypeMessage)});
        if (key.outcome == KeyOutcome::BadText) {
            return make_err(OptionError{"page_margins key must be an int page number or 'n'/'each', got " +
                                        quoted_text(key.normalized)});
        }
        options.page_margins.insert_or_assign(key.page, TRY(page_margins_from_py(entry.value, "page_margins")));
        options.page_margin_given = true;
        if (is_each_key(entry.key)) options.page_margins_repeat_last = true;
    }
    return Unit{};
}

}  // namespace qm::engine
