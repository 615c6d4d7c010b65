#include "text/text_spacing.h"

#include <cmath>
#include <variant>

#include "css/value_length.h"
#include "fonts/font_text.h"

namespace qm::text {
namespace {

using canvas::Pt;

constexpr std::string_view kSoftHyphen = "\xC2\xAD";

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

Pt apply_text_spacing(Pt width, Pt letter_spacing, Pt word_spacing, std::string_view text) {
    Pt letters{};
    if (letter_spacing != Pt{}) {
        const std::size_t count = fonts::utf8_char_count(text);
        if (count >= 2) letters = canvas::pt_mul_int(letter_spacing, static_cast<std::int64_t>(count - 1));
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

Pt next_tab_stop(Pt origin, Pt pen, Pt tab_width) {
    const std::int64_t tab = canvas::pt_to_milli(tab_width);
    if (tab <= 0) return pen;
    std::int64_t rel = canvas::pt_to_milli(canvas::pt_sub(pen, origin));
    if (rel < 0) rel = 0;
    return canvas::pt_add(pen, canvas::pt_from_milli(tab - rel % tab));
}

}  // namespace qm::text
