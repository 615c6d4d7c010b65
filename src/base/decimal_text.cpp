#include "base/decimal_text.h"

#include <charconv>
#include <cstddef>
#include <cstdint>

#include "base/panic.h"

namespace qm {

std::optional<std::int64_t> parse_decimal_integer(std::string_view text, std::int64_t min, std::int64_t max) noexcept {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || (min < 0 && text.front() == '-'))) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
            __builtin_add_overflow(magnitude, static_cast<unsigned>(c - '0'), &magnitude))
            return std::nullopt;
    }
    // A negative magnitude may reach 2^63, a positive one 2^63 - 1.
    constexpr auto kLargest = static_cast<std::uint64_t>(INT64_MAX);
    if (magnitude > kLargest + (negative ? 1 : 0)) return std::nullopt;
    const std::int64_t value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < min || value > max) return std::nullopt;
    return value;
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
