#include "fonts/filter_number.h"

#include <charconv>
#include <cmath>

#include "base/decimal_text.h"
#include "base/keyword_text.h"
#include "fonts/font_text.h"

namespace qm::fonts {

std::optional<float> parse_filter_attribute_number(std::optional<std::string> text, float fallback) {
    if (!text) return fallback;
    std::string_view t = trim_white_space(*text);
    if (t.empty()) return std::nullopt;
    // from_chars takes no leading '+'; a sign followed by another sign is not a number.
    std::string_view digits = t;
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() == '-' || digits.front() == '+') return std::nullopt;
    }
    // Only decimal forms: no "inf", "nan" or hexadecimal.
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) return std::nullopt;
    float value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    if (ptr != digits.data() + digits.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Beyond the f32 range: overflow is not finite; underflow reads as zero.
        if (!out_of_range_decimal_underflows(digits)) return std::nullopt;
        return 0.0f;
    }
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace qm::fonts
