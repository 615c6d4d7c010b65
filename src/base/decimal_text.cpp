#include "base/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "base/panic.h"

namespace qm {

namespace {

struct DecimalDigits {
    bool negative = false;
    // Absent when the digits pass 64 bits.
    std::optional<std::uint64_t> magnitude;
};

// An optional sign and one or more ASCII digits; a minus sign only when minus_allowed.
std::optional<DecimalDigits> read_decimal_digits(std::string_view text, bool minus_allowed) noexcept {
    DecimalDigits digits;
    if (!text.empty() && (text.front() == '+' || (minus_allowed && text.front() == '-'))) {
        digits.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    bool overflowed = false;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        overflowed = overflowed || __builtin_mul_overflow(magnitude, 10u, &magnitude) ||
                     __builtin_add_overflow(magnitude, static_cast<unsigned>(c - '0'), &magnitude);
    }
    if (!overflowed) digits.magnitude = magnitude;
    return digits;
}

// The signed value, absent past the 64-bit range.
std::optional<std::int64_t> signed_value(const DecimalDigits& digits) noexcept {
    // A negative magnitude may reach 2^63, a positive one 2^63 - 1.
    constexpr auto kLargest = static_cast<std::uint64_t>(INT64_MAX);
    if (!digits.magnitude || *digits.magnitude > kLargest + (digits.negative ? 1 : 0)) return std::nullopt;
    const std::uint64_t magnitude = *digits.magnitude;
    return digits.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::optional<std::int64_t> parse_decimal_integer(std::string_view text, std::int64_t min, std::int64_t max) noexcept {
    const std::optional<DecimalDigits> digits = read_decimal_digits(text, min < 0);
    if (!digits) return std::nullopt;
    const std::optional<std::int64_t> value = signed_value(*digits);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}

std::optional<std::int64_t> clamp_decimal_integer(std::string_view text, std::int64_t min, std::int64_t max) noexcept {
    const std::optional<DecimalDigits> digits = read_decimal_digits(text, true);
    if (!digits) return std::nullopt;
    const std::optional<std::int64_t> value = signed_value(*digits);
    if (!value) return digits->negative ? min : max;
    return std::clamp(*value, min, max);
}

bool out_of_range_decimal_underflows(std::string_view text) noexcept {
    // The decimal exponent of the first significant digit decides: the mantissa gives its
    // position relative to the point, the exponent part shifts it.
    constexpr std::int64_t kExponentCap = 1'000'000'000;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t mantissa = i;
    std::size_t point = std::string_view::npos, first = std::string_view::npos;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') point = i;
        else if (first == std::string_view::npos && text[i] >= '1' && text[i] <= '9') first = i;
    }
    if (first == std::string_view::npos) return true;  // all zeros
    if (point == std::string_view::npos) point = i;
    const auto rel = [&](std::size_t at) { return static_cast<std::int64_t>(at - mantissa); };
    std::int64_t magnitude = first < point ? rel(point) - rel(first) - 1 : rel(point) - rel(first);
    if (i < text.size()) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        std::int64_t exponent = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude < 0;
}

std::string format_fixed_f32(float value, int digits) {
    QM_VERIFY(digits >= 0 && digits <= 16);
    // A sign, 39 integer digits (FLT_MAX), the point and the fraction.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    if (error != std::errc()) return std::string();
    return std::string(buffer, end);
}

}  // namespace qm
