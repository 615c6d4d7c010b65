#include "css/page_descriptors.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/keyword_text.h"
#include "canvas/page_info.h"
#include "css/page_text_descriptors.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {

namespace {

struct NamedPageSize {
    std::string_view name;
    std::int64_t width_milli;
    std::int64_t height_milli;
};

constexpr NamedPageSize kPageSizeKeywords[] = {
    {"a5", 419528, 595276},  {"a4", 595276, 841890},     {"a3", 841890, 1190551}, {"legal", 612000, 1008000},
    {"jis-b4", 729000, 1032000}, {"letter", 612000, 792000}, {"ledger", 792000, 1224000}, {"tabloid", 792000, 1224000},
};

bool fits_a_page(Pt side) {
    const std::int64_t milli = canvas::pt_to_milli(side);
    return milli > 0 && milli <= canvas::kLargestPageSideMilli;
}

// Commas and line breaks read as spaces; "portrait" and "landscape" set the orientation and
// are not counted; one keyword or two absolute lengths give the size.
void apply_size(std::string_view value, PageStyle& style) {
    std::string spaced(value);
    for (char& c : spaced)
        if (c == ',' || c == '\n' || c == '\r') c = ' ';
    std::vector<std::string> kept;
    std::optional<bool> landscape;
    for (std::string& token : split_unicode_whitespace(spaced)) {
        const std::string lowered = ascii_lowercase(token);
        if (lowered == "portrait" || lowered == "landscape") {
            landscape = lowered == "landscape";
        } else {
            kept.push_back(std::move(token));
        }
    }
    std::optional<std::pair<Pt, Pt>> size;
    if (kept.size() == 1) {
        size = page_size_keyword(ascii_lowercase(kept[0]));
    } else if (kept.size() == 2) {
        const auto width = parse_absolute_css_length(kept[0]);
        const auto height = parse_absolute_css_length(kept[1]);
        if (width && height) size = std::pair{*width, *height};
    }
    if (!size) return;
    auto& [width, height] = *size;
    // A side no PDF page can have makes the declaration invalid, and so it is dropped.
    if (!fits_a_page(width) || !fits_a_page(height)) return;
    if (landscape && (*landscape ? width < height : height < width)) std::swap(width, height);
    style.size = size;
}

void apply_bleed(std::string_view value, PageStyle& style) {
    if (ascii_lowercase(trim_white_space(value)) == "auto") {
        style.bleed = Pt{};
    } else if (const auto length = parse_absolute_css_length(value)) {
        style.bleed = canvas::pt_max(*length, Pt{});
    }
}

void apply_marks(std::string_view value, PageStyle& style) {
    bool crop = false, cross = false;
    for (const std::string& token : split_unicode_whitespace(ascii_lowercase(value))) {
        if (token == "none") {
            style.marks = PageMarks{};
            return;
        }
        crop = crop || token == "crop";
        cross = cross || token == "cross";
    }
    if (crop || cross) style.marks = PageMarks{crop, cross};
}

// An absolute length or a finite percentage; the other slot is cleared.
std::optional<PageMarginSlot> margin_slot(const CssLength& length) {
    if (length.is(CssLength::Kind::Absolute)) return PageMarginSlot{length.absolute_value(), std::nullopt};
    if (length.is(CssLength::Kind::Percent) && std::isfinite(length.factor()))
        return PageMarginSlot{std::nullopt, length.factor()};
    return std::nullopt;
}

// One to four values in the order of the margin shorthand; tokens that are neither absolute
// nor percentages are dropped first, so "auto 2cm" sets all four sides to 2cm.
void apply_margin(std::string_view value, PageStyle& style) {
    std::vector<PageMarginSlot> slots;
    for (const CssLength& length : parse_length_pair(value))
        if (auto slot = margin_slot(length)) slots.push_back(*slot);
    switch (slots.size()) {
        case 0: return;
        case 1: style.margins = {slots[0], slots[0], slots[0], slots[0]}; return;
        case 2: style.margins = {slots[0], slots[1], slots[0], slots[1]}; return;
        case 3: style.margins = {slots[0], slots[1], slots[2], slots[1]}; return;
        default: style.margins = {slots[0], slots[1], slots[2], slots[3]}; return;
    }
}

void apply_margin_side(std::string_view value, PageMarginSlot& side) {
    const auto length = parse_css_length(value);
    if (!length) return;
    if (auto slot = margin_slot(*length)) side = *slot;
}

std::optional<canvas::PageOrientation> parse_page_orientation(std::string_view value) {
    const std::string word = ascii_lowercase(trim_white_space(value));
    if (word == "upright") return canvas::PageOrientation::Upright;
    if (word == "rotate-left") return canvas::PageOrientation::RotateLeft;
    if (word == "rotate-right") return canvas::PageOrientation::RotateRight;
    return std::nullopt;
}


}  // namespace

std::optional<std::pair<Pt, Pt>> page_size_keyword(std::string_view lowered) {
    for (const NamedPageSize& size : kPageSizeKeywords)
        if (size.name == lowered)
            return std::pair{canvas::pt_from_milli(size.width_milli), canvas::pt_from_milli(size.height_milli)};
    return std::nullopt;
}

std::optional<std::int32_t> parse_page_counter_value(std::string_view text, std::int32_t fallback) {
    std::string spaced(text);
    for (char& c : spaced)
        if (c == ',') c = ' ';
    const std::vector<std::string> pieces = split_unicode_whitespace(spaced);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (ascii_lowercase(pieces[i]) != "page") continue;
        if (i + 1 == pieces.size()) return fallback;
        return parse_css_i32_decimal(pieces[i + 1]).value_or(fallback);
    }
    return std::nullopt;
}

void apply_page_descriptor(const Declaration& declaration, PageStyle& style) {
    const std::string name = ascii_lowercase(declaration.name);
    const std::string_view value = declaration.value;
    if (apply_page_text_descriptor(name, value, style)) return;
    if (name == "size") {
        apply_size(value, style);
    } else if (name == "bleed") {
        apply_bleed(value, style);
    } else if (name == "marks") {
        apply_marks(value, style);
    } else if (name == "margin") {
        apply_margin(value, style);
    } else if (name == "margin-top") {
        apply_margin_side(value, style.margins[0]);
    } else if (name == "margin-right") {
        apply_margin_side(value, style.margins[1]);
    } else if (name == "margin-bottom") {
        apply_margin_side(value, style.margins[2]);
    } else if (name == "margin-left") {
        apply_margin_side(value, style.margins[3]);
    } else if (name == "counter-reset") {
        style.page_counter_reset = parse_page_counter_value(value, 0);
    } else if (name == "counter-increment") {
        style.page_counter_increment = parse_page_counter_value(value, 1);
    } else if (name == "page-orientation") {
        style.page_orientation = parse_page_orientation(value);
    }
}

}  // namespace qm::css
