#pragma once
// The textual form of every number, name and string the PDF writer emits (ISO 32000-1 §7.3):
// no exponent, no trailing zeros, no negative zero; names reduced to a safe set of characters;
// text strings as literal strings or as UTF-16BE hexadecimal strings with a byte-order mark.

#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "canvas/pt.h"

namespace qm::pdf {

inline constexpr std::uint32_t kMaxFormatDecimals = 18;

// value / 10^decimals exactly, with the fewest digits ("1.5", "-0.005", "12").
[[nodiscard]] std::string format_fixed_decimal(std::int64_t value, std::uint32_t decimals);
// The same text appended to `out`: content streams append their numbers in place.
void append_fixed_decimal(std::string& out, std::int64_t value, std::uint32_t decimals);
// x rounded half away from zero to `decimals` places (saturating); "0" when not finite.
[[nodiscard]] std::string format_pdf_real(double x, std::uint32_t decimals);
// value / 10^decimals with exactly `decimals` digits after the point ("0.000031680").
[[nodiscard]] std::string format_padded_decimal(std::int64_t value, std::uint32_t decimals);
// A single-precision factor with at most 6 decimals.
[[nodiscard]] std::string format_pdf_real_f32(float x);
void append_pdf_real_f32(std::string& out, float x);
// A length: whole milli-points, at most 3 decimals.
[[nodiscard]] std::string format_pdf_length(canvas::Pt length);
void append_pdf_length(std::string& out, canvas::Pt length);
[[nodiscard]] std::string format_milli(std::int64_t milli);
void append_milli(std::string& out, std::int64_t milli);

// The body of a PDF name: ASCII letters, digits and "-" kept, every other byte as #XX; an
// empty text gives "Span".
[[nodiscard]] std::string escape_pdf_name(std::string_view text);
// The body of a literal string: backslash, LF, CR and both parentheses escaped.
[[nodiscard]] std::string escape_pdf_string_literal(std::string_view text);
// A complete text-string token: "(...)" for ASCII, else "<FEFF...>" in UTF-16BE.
[[nodiscard]] std::string pdf_text_string(std::string_view text);
// The UTF-16 code units of the text, four upper-case hex digits each, nothing between them.
[[nodiscard]] std::string utf16_hex(std::string_view text);

// Upper-case hexadecimal of a value with exactly `digits` digits (the low bits).
[[nodiscard]] std::string hex_digits(std::uint64_t value, int digits);
void append_hex_digits(std::string& out, std::uint64_t value, int digits);

// The items joined by single blanks.
[[nodiscard]] std::string join_with_spaces(const std::vector<std::string>& items);

// Views of the same bytes as text and as bytes.
[[nodiscard]] inline std::string_view bytes_as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
[[nodiscard]] inline std::span<const std::uint8_t> text_as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The text after whole milli-point subtraction: height - y, saturating.
[[nodiscard]] std::int64_t flipped_milli(canvas::Pt height, canvas::Pt y);

}  // namespace qm::pdf
