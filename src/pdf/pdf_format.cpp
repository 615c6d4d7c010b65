#include "pdf/pdf_format.h"

#include <array>
#include <cmath>

#include "base/numeric.h"
#include "base/panic.h"
#include "fonts/font_text.h"

namespace qm::pdf {

namespace {

// Every number of every content stream asks for its power of ten: a table, not a loop.
constexpr std::array<std::uint64_t, kMaxFormatDecimals + 1> kPowersOfTen = [] {
    std::array<std::uint64_t, kMaxFormatDecimals + 1> powers{};
    std::uint64_t p = 1;
    for (std::uint64_t& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

std::uint64_t power_of_ten(std::uint32_t decimals) {
    QM_VERIFY(decimals <= kMaxFormatDecimals);
    return kPowersOfTen[decimals];
}

void append_code_unit(std::string& out, std::uint32_t unit) { out += hex_digits(unit, 4); }

}  // namespace

void append_hex_digits(std::string& out, std::uint64_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::size_t start = out.size();
    out.append(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        out[start + static_cast<std::size_t>(i)] = kHex[value & 0xF];
        value >>= 4;
    }
}

std::string hex_digits(std::uint64_t value, int digits) {
    std::string out;
    append_hex_digits(out, value, digits);
    return out;
}

std::string join_with_spaces(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += ' ';
        out += item;
    }
    return out;
}

std::string format_fixed_decimal(std::int64_t value, std::uint32_t decimals) {
    std::string out;
    append_fixed_decimal(out, value, decimals);
    return out;
}

void append_fixed_decimal(std::string& out, std::int64_t value, std::uint32_t decimals) {
    if (value == 0) {
        out += '0';
        return;
    }
    const std::uint64_t p = power_of_ten(decimals);
    const std::uint64_t magnitude =
        value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
    // Written from the end into one buffer (a sign, 20 digits, a point and the decimals): every
    // length and adjustment of every content stream passes here.
    std::array<char, 1 + 20 + 1 + kMaxFormatDecimals> buffer;
    char* const end = buffer.data() + buffer.size();
    char* at = end;
    std::uint64_t fraction = magnitude % p;
    if (fraction != 0) {
        std::uint32_t kept = decimals;
        for (; fraction % 10 == 0; fraction /= 10) --kept;
        for (; kept > 0; --kept, fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
        *--at = '.';
    }
    std::uint64_t whole = magnitude / p;
    do {
        *--at = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (value < 0) *--at = '-';
    out.append(at, end);
}

std::string format_padded_decimal(std::int64_t value, std::uint32_t decimals) {
    const std::uint64_t p = power_of_ten(decimals);
    const std::uint64_t magnitude =
        value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
    std::string out = value < 0 ? "-" : "";
    out += std::to_string(magnitude / p);
    if (decimals == 0) return out;
    const std::string fraction = std::to_string(magnitude % p);
    out += '.';
    out.append(decimals - fraction.size(), '0');
    out += fraction;
    return out;
}

namespace {

void append_pdf_real(std::string& out, double x, std::uint32_t decimals) {
    if (!std::isfinite(x)) {
        out += '0';
        return;
    }
    const double y = x * static_cast<double>(power_of_ten(decimals));
    append_fixed_decimal(out, saturating_cast<std::int64_t>(round_half_away(y)), decimals);
}

}  // namespace

std::string format_pdf_real(double x, std::uint32_t decimals) {
    std::string out;
    append_pdf_real(out, x, decimals);
    return out;
}

void append_pdf_real_f32(std::string& out, float x) { append_pdf_real(out, static_cast<double>(x), 6); }

std::string format_pdf_real_f32(float x) {
    std::string out;
    append_pdf_real_f32(out, x);
    return out;
}

void append_milli(std::string& out, std::int64_t milli) { append_fixed_decimal(out, milli, 3); }

std::string format_milli(std::int64_t milli) { return format_fixed_decimal(milli, 3); }

void append_pdf_length(std::string& out, canvas::Pt length) { append_milli(out, canvas::pt_to_milli(length)); }

std::string format_pdf_length(canvas::Pt length) { return format_milli(canvas::pt_to_milli(length)); }

std::int64_t flipped_milli(canvas::Pt height, canvas::Pt y) {
    return clamp_i128<std::int64_t>(static_cast<i128>(canvas::pt_to_milli(height)) - canvas::pt_to_milli(y));
}

std::string escape_pdf_name(std::string_view text) {
    if (text.empty()) return "Span";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-') {
            out.push_back(c);
        } else {
            out.push_back('#');
            out += hex_digits(b, 2);
        }
    }
    return out;
}

std::string escape_pdf_string_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '(': out += "\\("; break;
            case ')': out += "\\)"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string utf16_hex(std::string_view text) {
    std::string out;
    fonts::for_each_char(text, [&](char32_t cp, std::size_t, std::size_t) {
        if (cp >= 0x10000) {
            const std::uint32_t v = static_cast<std::uint32_t>(cp) - 0x10000;
            append_code_unit(out, 0xD800 + (v >> 10));
            append_code_unit(out, 0xDC00 + (v & 0x3FF));
        } else {
            append_code_unit(out, static_cast<std::uint32_t>(cp));
        }
    });
    return out;
}

std::string pdf_text_string(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return "(" + escape_pdf_string_literal(text) + ")";
    return "<FEFF" + utf16_hex(text) + ">";
}

}  // namespace qm::pdf
