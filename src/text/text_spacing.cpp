#include "text/text_spacing.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "css/value_length.h"
#include "fonts/font_text.h"
#include "text/unicode_tables.h"

namespace qm::text {
namespace {

using canvas::Pt;

constexpr std::string_view kSoftHyphen = "\xC2\xAD";

constexpr std::uint8_t kViramaClass = 9;

bool joins_cursively(char32_t c) {
    const JoiningType type = joining_type(c);
    return type != JoiningType::NonJoining && type != JoiningType::Transparent;
}

// Calls gap(at, letter, previous, next) at every boundary between two characters: at is the
// byte offset of the next character, letter whether letter spacing falls there.
template <typename F>
void for_each_boundary(std::string_view text, F&& gap) {
    char32_t previous = 0;
    char32_t previous_base = 0;
    bool first = true;
    fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t) {
        if (!first) gap(at, letter_spacing_between(previous_base, previous, c), previous, c);
        first = false;
        previous = c;
        if (!continues_cluster(c)) previous_base = c;
    });
}

// f32(space) x max(spaces, 0) in single precision; 0 when the product is not finite.
Pt spaces_times(Pt space_width, float spaces) {
    const float product = canvas::pt_to_f32(space_width) * std::fmax(spaces, 0.0f);
    if (!std::isfinite(product)) return Pt{};
    return canvas::pt_from_f32(product);
}

}  // namespace

std::optional<std::string> strip_soft_hyphens(std::string_view text) {
    const std::size_t first = text.find(kSoftHyphen);
    if (first == std::string_view::npos) return std::nullopt;
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit = first; hit != std::string_view::npos; hit = text.find(kSoftHyphen, at)) {
        out.append(text.substr(at, hit - at));
        at = hit + kSoftHyphen.size();
    }
    out.append(text.substr(at));
    return out;
}

bool letter_spacing_between(char32_t previous_base, char32_t previous, char32_t next) {
    if (next < 0x300 && previous < 0x300) return next != 0xAD;
    if (continues_cluster(next) || canonical_combining_class(previous) == kViramaClass) return false;
    return !(joins_cursively(previous_base) && joins_cursively(next));
}

std::vector<SpacedPiece> spaced_pieces(std::string_view text, Pt letter_spacing, Pt word_spacing) {
    std::vector<SpacedPiece> pieces;
    SpacedPiece current;
    const bool letters = letter_spacing != Pt{};
    const bool words = word_spacing != Pt{};
    if (letters || words) {
        for_each_boundary(text, [&](std::size_t at, bool letter, char32_t previous, char32_t next) {
            const bool letter_gap = letters && letter;
            if (!letter_gap && !(words && (previous == U' ' || next == U' '))) return;
            current.end = at;
            if (letter_gap) current.after = letter_spacing;
            pieces.push_back(current);
            current = SpacedPiece{at, at, Pt{}};
        });
    }
    current.end = text.size();
    pieces.push_back(current);
    if (words) {
        for (SpacedPiece& piece : pieces) {
            const auto spaces = std::count(text.begin() + static_cast<std::ptrdiff_t>(piece.begin),
                                           text.begin() + static_cast<std::ptrdiff_t>(piece.end), ' ');
            if (spaces > 0) piece.after = canvas::pt_add(piece.after, canvas::pt_mul_int(word_spacing, spaces));
        }
    }
    return pieces;
}

std::int64_t letter_spacing_gaps(std::string_view text) {
    std::int64_t gaps = 0;
    for_each_boundary(text, [&](std::size_t, bool letter, char32_t, char32_t) { gaps += letter ? 1 : 0; });
    return gaps;
}

Pt apply_text_spacing(Pt width, Pt letter_spacing, Pt word_spacing, std::string_view text) {
    Pt letters{};
    if (letter_spacing != Pt{}) {
        const std::int64_t gaps = letter_spacing_gaps(text);
        if (gaps > 0) letters = canvas::pt_mul_int(letter_spacing, gaps);
    }
    Pt words{};
    if (word_spacing != Pt{} && !text.empty()) {
        std::int64_t spaces = 0;
        for (char c : text) spaces += c == ' ' ? 1 : 0;
        if (spaces > 0) words = canvas::pt_mul_int(word_spacing, spaces);
    }
    const Pt total = canvas::pt_add(canvas::pt_add(width, letters), words);
    return total < Pt{} ? Pt{} : total;
}

Pt resolve_tab_width(const ParagraphStyle& style, Pt space_width) {
    Pt tab{};
    if (const auto* number = std::get_if<style::TabSizeNumber>(&style.tab_size); number && std::isfinite(number->spaces)) {
        tab = spaces_times(space_width, number->spaces);
    } else if (const auto* length = std::get_if<CssLength>(&style.tab_size)) {
        tab = css::resolve_length_to_pt(*length, Pt{}, style.font_size, style.root_font_size);
    } else {
        tab = spaces_times(space_width, 8.0f);
    }
    return tab < Pt{} ? Pt{} : tab;
}

Pt next_tab_stop(Pt origin, Pt pen, Pt tab_width, Pt min_distance) {
    const std::int64_t tab = canvas::pt_to_milli(tab_width);
    if (tab <= 0) return pen;
    std::int64_t rel = canvas::pt_to_milli(canvas::pt_sub(pen, origin));
    if (rel < 0) rel = 0;
    std::int64_t advance = tab - rel % tab;
    if (advance < canvas::pt_to_milli(min_distance)) advance += tab;
    return canvas::pt_add(pen, canvas::pt_from_milli(advance));
}

Pt tab_stop_min_distance(Pt zero_width) { return canvas::pt_half_milli(zero_width); }

}  // namespace qm::text
