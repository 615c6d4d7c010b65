#include "svg/number_list.h"

#include <charconv>
#include <cmath>

namespace qm::svg {
namespace {

bool is_separator(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == ','; }

std::optional<float> parse_number(std::string_view piece) {
    if (piece.size() > 1 && piece[0] == '+' && piece[1] != '-' && piece[1] != '+') piece.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::vector<float>> parse_svg_number_list(std::string_view text) {
    std::vector<float> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_separator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_separator(text[i])) ++i;
        if (i == start) continue;
        const std::optional<float> number = parse_number(text.substr(start, i - start));
        if (!number) return std::nullopt;
        out.push_back(*number);
    }
    return out;
}

}  // namespace qm::svg
