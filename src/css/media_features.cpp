#include "css/media_features.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/decimal_text.h"
#include "css/declarations.h"
#include "css/scanner.h"

namespace qm::css {

namespace {

constexpr float kFeatureTolerance = 0.0001f;
constexpr float kEnvironmentDpi = 96.0f;
constexpr float kEnvironmentPixelRatio = 1.0f;
constexpr float kMinRatioDenominator = 1.1920929e-7f;

template <typename T>
bool compare(T env, ComparisonOp op, T query) {
    switch (op) {
    case ComparisonOp::Equal:
        return env == query;
    case ComparisonOp::Greater:
        return env > query;
    case ComparisonOp::GreaterEqual:
        return env >= query;
    case ComparisonOp::Less:
        return env < query;
    case ComparisonOp::LessEqual:
        return env <= query;
    }
    return false;
}

// Floats compare equal within the tolerance; the other operators compare directly.
ConditionOutcome compare_float(float env, ComparisonOp op, float query) {
    if (op == ComparisonOp::Equal)
        return std::fabs(env - query) <= kFeatureTolerance ? ConditionOutcome::True : ConditionOutcome::False;
    return compare(env, op, query) ? ConditionOutcome::True : ConditionOutcome::False;
}

ConditionOutcome outcome(bool value) { return value ? ConditionOutcome::True : ConditionOutcome::False; }

// A number text (as scan_css_number finds it) read as a finite 32-bit float.
std::optional<float> read_f32(std::string_view number_text) {
    if (!number_text.empty() && number_text.front() == '+') number_text.remove_prefix(1);
    if (number_text.empty() || number_text.front() == '+') return std::nullopt;
    float value = 0;
    const auto [ptr, ec] = std::from_chars(number_text.data(), number_text.data() + number_text.size(), value);
    if (ptr != number_text.data() + number_text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range && out_of_range_decimal_underflows(number_text)) {
        // Too small for a float: the nearest float (zero or a subnormal) through the double.
        const auto wide = parse_css_number_text(number_text);
        if (!wide) return std::nullopt;
        return static_cast<float>(*wide);
    }
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The whole trimmed text as one CSS number.
std::optional<float> read_whole_number(std::string_view text) {
    text = trim_white_space(text);
    const auto len = scan_css_number(text);
    if (!len || *len != text.size()) return std::nullopt;
    return read_f32(text);
}

enum class Form : std::uint8_t { Length, Ratio, Orientation, Resolution, PixelRatio, Integer, Keyword, NoValue };
enum class Axis : std::uint8_t { None, Width, Height };

struct FeatureRow {
    std::string_view name;
    Form form;
    Axis axis;
    std::int64_t integer;
    std::string_view keyword;
    ConditionOutcome boolean;
};

constexpr ConditionOutcome T = ConditionOutcome::True;
constexpr ConditionOutcome F = ConditionOutcome::False;
constexpr ConditionOutcome U = ConditionOutcome::Unsupported;

constexpr FeatureRow kFeatures[] = {
    {"width", Form::Length, Axis::Width, 0, {}, U},
    {"device-width", Form::Length, Axis::Width, 0, {}, U},
    {"height", Form::Length, Axis::Height, 0, {}, U},
    {"device-height", Form::Length, Axis::Height, 0, {}, U},
    {"aspect-ratio", Form::Ratio, Axis::None, 0, {}, U},
    {"device-aspect-ratio", Form::Ratio, Axis::None, 0, {}, U},
    {"orientation", Form::Orientation, Axis::None, 0, {}, U},
    {"resolution", Form::Resolution, Axis::None, 0, {}, T},
    {"-webkit-device-pixel-ratio", Form::PixelRatio, Axis::None, 0, {}, T},
    {"-moz-device-pixel-ratio", Form::PixelRatio, Axis::None, 0, {}, T},
    {"color", Form::Integer, Axis::None, 8, {}, T},
    {"color-index", Form::Integer, Axis::None, 0, {}, F},
    {"monochrome", Form::Integer, Axis::None, 0, {}, F},
    {"grid", Form::Integer, Axis::None, 0, {}, F},
    {"horizontal-viewport-segments", Form::Integer, Axis::None, 1, {}, T},
    {"vertical-viewport-segments", Form::Integer, Axis::None, 1, {}, T},
    {"scan", Form::Keyword, Axis::None, 0, "progressive", T},
    {"hover", Form::Keyword, Axis::None, 0, "none", F},
    {"any-hover", Form::Keyword, Axis::None, 0, "none", F},
    {"pointer", Form::Keyword, Axis::None, 0, "none", F},
    {"any-pointer", Form::Keyword, Axis::None, 0, "none", F},
    {"update", Form::Keyword, Axis::None, 0, "none", F},
    {"scripting", Form::Keyword, Axis::None, 0, "none", F},
    {"nav-controls", Form::Keyword, Axis::None, 0, "none", F},
    {"forced-colors", Form::Keyword, Axis::None, 0, "none", F},
    {"inverted-colors", Form::Keyword, Axis::None, 0, "none", F},
    {"overflow-inline", Form::Keyword, Axis::None, 0, "none", F},
    {"overflow-block", Form::Keyword, Axis::None, 0, "paged", T},
    {"color-gamut", Form::Keyword, Axis::None, 0, "srgb", T},
    {"video-color-gamut", Form::Keyword, Axis::None, 0, "srgb", T},
    {"dynamic-range", Form::Keyword, Axis::None, 0, "standard", T},
    {"video-dynamic-range", Form::Keyword, Axis::None, 0, "standard", T},
    {"prefers-color-scheme", Form::Keyword, Axis::None, 0, "light", U},
    {"prefers-contrast", Form::Keyword, Axis::None, 0, "no-preference", F},
    {"prefers-reduced-motion", Form::Keyword, Axis::None, 0, "no-preference", F},
    {"prefers-reduced-data", Form::Keyword, Axis::None, 0, "no-preference", F},
    {"prefers-reduced-transparency", Form::Keyword, Axis::None, 0, "no-preference", F},
    {"shape", Form::Keyword, Axis::None, 0, "rect", T},
    {"display-mode", Form::Keyword, Axis::None, 0, "browser", T},
    {"device-posture", Form::Keyword, Axis::None, 0, "continuous", T},
    {"environment-blending", Form::Keyword, Axis::None, 0, "opaque", T},
    {"-webkit-transform-2d", Form::NoValue, Axis::None, 0, {}, T},
    {"-webkit-transform-3d", Form::NoValue, Axis::None, 0, {}, F},
    {"-webkit-animation", Form::NoValue, Axis::None, 0, {}, F},
    {"-webkit-transition", Form::NoValue, Axis::None, 0, {}, F},
};

const FeatureRow* find_feature(std::string_view name) {
    const std::string lowered = ascii_lowercase(trim_white_space(name));
    if (lowered.empty()) return nullptr;
    for (const auto& row : kFeatures)
        if (row.name == lowered) return &row;
    return nullptr;
}

ConditionOutcome resolution_value(ComparisonOp op, std::string_view value) {
    value = trim_white_space(value);
    const auto len = scan_css_number(value);
    if (!len) return ConditionOutcome::Unsupported;
    const auto number = read_f32(value.substr(0, *len));
    if (!number) return ConditionOutcome::Unsupported;
    const std::string unit = ascii_lowercase(trim_white_space(value.substr(*len)));
    float dpi = 0;
    if (unit == "dpi") {
        dpi = *number;
    } else if (unit == "dpcm") {
        dpi = *number * 2.54f;
    } else if (unit == "dppx" || unit == "x") {
        dpi = *number * 96.0f;
    } else {
        return ConditionOutcome::Unsupported;
    }
    if (!std::isfinite(dpi)) return ConditionOutcome::Unsupported;
    return compare_float(kEnvironmentDpi, op, dpi);
}

}  // namespace

ComparisonOp mirror_comparison(ComparisonOp op) {
    switch (op) {
    case ComparisonOp::Equal:
        return ComparisonOp::Equal;
    case ComparisonOp::Greater:
        return ComparisonOp::Less;
    case ComparisonOp::GreaterEqual:
        return ComparisonOp::LessEqual;
    case ComparisonOp::Less:
        return ComparisonOp::Greater;
    case ComparisonOp::LessEqual:
        return ComparisonOp::GreaterEqual;
    }
    return op;
}

canvas::Pt css_px_to_pt(float px) { return canvas::pt_from_f32(px * 0.75f); }

ConditionOutcome compare_integer_value(ComparisonOp op, std::int64_t environment, std::string_view value) {
    value = trim_white_space(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    if (value.empty()) return ConditionOutcome::Unsupported;
    std::int64_t magnitude = 0;
    for (char c : value) {
        if (!is_ascii_digit(static_cast<unsigned char>(c))) return ConditionOutcome::Unsupported;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > (std::int64_t{1} << 31)) return ConditionOutcome::Unsupported;
    }
    const std::int64_t query = negative ? -magnitude : magnitude;
    if (query > std::numeric_limits<std::int32_t>::max() || query < std::numeric_limits<std::int32_t>::min())
        return ConditionOutcome::Unsupported;
    return outcome(compare(environment, op, query));
}

bool match_keyword_value(ComparisonOp op, std::string_view environment, std::string_view value) {
    if (op != ComparisonOp::Equal) return false;
    return eq_ignore_ascii_case(trim_white_space(value), environment);
}

std::optional<float> parse_ratio(std::string_view text) {
    auto pieces = split_css_top_level(text, '/');
    if (pieces.is_err() || pieces.value().size() != 2) return std::nullopt;
    const auto numerator = read_whole_number(pieces.value()[0]);
    const auto denominator = read_whole_number(pieces.value()[1]);
    if (!numerator || !denominator) return std::nullopt;
    if (std::fabs(*denominator) <= kMinRatioDenominator) return std::nullopt;
    return *numerator / *denominator;
}

ConditionOutcome media_feature_boolean_value(std::string_view name) {
    const FeatureRow* row = find_feature(name);
    return row != nullptr ? row->boolean : ConditionOutcome::Unsupported;
}

ConditionOutcome evaluate_media_feature_value(std::string_view name, ComparisonOp op, std::string_view value,
                                              const MediaEnvironment& env) {
    const FeatureRow* row = find_feature(name);
    if (row == nullptr) return ConditionOutcome::Unsupported;
    switch (row->form) {
    case Form::Length: {
        const auto px = parse_css_absolute_length_px(value);
        if (!px) return ConditionOutcome::Unsupported;
        const canvas::Pt page = row->axis == Axis::Width ? env.width : env.height;
        return outcome(compare(page, op, css_px_to_pt(*px)));
    }
    case Form::Ratio: {
        if (env.height.raw() == 0) return ConditionOutcome::Unsupported;
        const auto query = parse_ratio(value);
        if (!query) return ConditionOutcome::Unsupported;
        const float w = static_cast<float>(canvas::pt_to_f64(env.width));
        const float h = static_cast<float>(canvas::pt_to_f64(env.height));
        return compare_float(w / h, op, *query);
    }
    case Form::Orientation:
        return outcome(match_keyword_value(op, env.height < env.width ? "landscape" : "portrait", value));
    case Form::Resolution:
        return resolution_value(op, value);
    case Form::PixelRatio: {
        const auto number = read_whole_number(value);
        if (!number) return ConditionOutcome::Unsupported;
        return compare_float(kEnvironmentPixelRatio, op, *number);
    }
    case Form::Integer:
        return compare_integer_value(op, row->integer, value);
    case Form::Keyword:
        return outcome(match_keyword_value(op, row->keyword, value));
    case Form::NoValue:
        return ConditionOutcome::Unsupported;
    }
    return ConditionOutcome::Unsupported;
}

}  // namespace qm::css
