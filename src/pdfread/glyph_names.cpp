#include "pdfread/glyph_names.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "pdfread/lexer.h"

namespace qm::pdfread {
namespace {

#include "pdfread/dingbat_name_table.inc"
#include "pdfread/glyph_name_table.inc"

// Common names of Latin fonts. Unlike the Adobe Glyph List, ligatures give their letters,
// quotedbl and quotesingle the curly quotes, dotlessi a plain i and no-break spaces a space:
// the text is for searching and copying, not for drawing.
constexpr std::array<std::pair<std::string_view, std::u32string_view>, 71> kCommonNames = {{
    {"fi", U"fi"}, {"fl", U"fl"}, {"ff", U"ff"}, {"ffi", U"ffi"}, {"ffl", U"ffl"},
    {"at", U"@"}, {"mu", U"\u00B5"}, {"AE", U"\u00C6"}, {"ae", U"\u00E6"}, {"OE", U"\u0152"},
    {"oe", U"\u0153"}, {"tab", U"\t"}, {"one", U"1"}, {"two", U"2"}, {"six", U"6"},
    {"bar", U"|"}, {"zero", U"0"}, {"four", U"4"}, {"five", U"5"}, {"nine", U"9"},
    {"plus", U"+"}, {"less", U"<"}, {"space", U" "}, {"three", U"3"}, {"seven", U"7"},
    {"eight", U"8"}, {"comma", U","}, {"colon", U":"}, {"slash", U"/"}, {"equal", U"="},
    {"period", U"."}, {"exclam", U"!"}, {"hyphen", U"-"}, {"endash", U"\u2013"}, {"emdash", U"\u2014"},
    {"dollar", U"$"}, {"quotedbl", U"\u201D"}, {"ellipsis", U"\u2026"}, {"semicolon", U";"},
    {"backslash", U"\\"}, {"ampersand", U"&"}, {"parenleft", U"("}, {"braceleft", U"{"},
    {"quoteleft", U"\u2018"}, {"copyright", U"\u00A9"}, {"trademark", U"\u2122"}, {"paragraph", U"\u00B6"},
    {"underscore", U"_"}, {"numbersign", U"#"}, {"asciitilde", U"~"}, {"parenright", U")"},
    {"braceright", U"}"}, {"quoteright", U"\u2019"}, {"registered", U"\u00AE"}, {"germandbls", U"\u00DF"},
    {"asciicircum", U"^"}, {"bracketleft", U"["}, {"quotesingle", U"\u2019"}, {"bracketright", U"]"},
    {"quotedblleft", U"\u201C"}, {"quotedblright", U"\u201D"}, {"nonbreakingspace", U" "},
    {"nbspace", U" "}, {"percent", U"%"}, {"greater", U">"}, {"section", U"\u00A7"},
    {"dotlessi", U"i"}, {"question", U"?"}, {"asterisk", U"*"}, {"degree", U"\u00B0"},
    {"bullet", U"\u2022"},
}};

bool is_surrogate(std::uint32_t value) { return value >= 0xD800 && value <= 0xDFFF; }

// A no-break space is written as a plain space.
void append_glyph_character(std::string& out, std::uint32_t value) {
    append_utf8(out, value == 0xA0 ? U' ' : static_cast<char32_t>(value));
}

std::optional<std::uint32_t> hex_value(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char digit : digits) {
        const int nibble = pdf_hex_digit_value(static_cast<std::uint8_t>(digit));
        if (nibble < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(nibble);
    }
    return value;
}

// uni followed by groups of four hex digits: nothing when the form does not apply, an empty
// text when a group is a surrogate (which ends the lookup).
std::optional<std::optional<std::string>> uni_form(std::string_view name) {
    if (!name.starts_with("uni")) return std::nullopt;
    const std::string_view rest = name.substr(3);
    if (rest.empty() || rest.size() % 4 != 0 || !hex_value(rest)) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < rest.size(); i += 4) {
        const std::uint32_t value = *hex_value(rest.substr(i, 4));
        if (is_surrogate(value)) return std::optional<std::string>{};
        append_glyph_character(out, value);
    }
    return std::optional<std::string>{std::move(out)};
}

std::optional<std::string> u_form(std::string_view name) {
    if (!name.starts_with('u') || name.size() < 5 || name.size() > 7) return std::nullopt;
    const auto value = hex_value(name.substr(1));
    if (!value || *value > 0x10FFFF || is_surrogate(*value)) return std::nullopt;
    std::string out;
    append_glyph_character(out, *value);
    return out;
}

std::optional<std::string> common_name(std::string_view name) {
    for (const auto& [glyph, text] : kCommonNames) {
        if (glyph.size() != name.size() || glyph != name) continue;
        std::string out;
        for (const char32_t c : text) append_utf8(out, c);
        return out;
    }
    return std::nullopt;
}

// The character of a name in a list sorted by name.
template <std::size_t N>
std::optional<char32_t> listed_character(const std::array<std::pair<std::string_view, char16_t>, N>& list,
                                         std::string_view name) {
    const auto* found = std::lower_bound(list.begin(), list.end(), name,
                                         [](const auto& entry, std::string_view key) { return entry.first < key; });
    if (found == list.end() || found->first != name) return std::nullopt;
    return found->second;
}

template <std::size_t N>
std::optional<std::string> listed_name(const std::array<std::pair<std::string_view, char16_t>, N>& list,
                                       std::string_view name) {
    const auto character = listed_character(list, name);
    if (!character) return std::nullopt;
    std::string out;
    append_glyph_character(out, *character);
    return out;
}

void uppercase_ascii(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

// A ligature's name joins the names of its letters with underscores (f_f_i, T_h): their texts in
// order, or nothing when a component is empty or unknown.
std::optional<std::string> ligature_components(std::string_view name, GlyphNameList list) {
    std::string out;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('_', start), name.size());
        const auto component = end > start ? glyph_name_to_text(name.substr(start, end - start), list) : std::nullopt;
        if (!component) return std::nullopt;
        out += *component;
        start = end + 1;
    }
    return out;
}

}  // namespace

std::optional<std::string> glyph_name_to_text(std::string_view name, GlyphNameList list) {
    if (!is_valid_utf8(name)) return std::nullopt;
    const std::string_view trimmed = trim_white_space(name);
    if (trimmed.empty()) return std::nullopt;
    if (const std::size_t period = trimmed.find('.'); period != std::string_view::npos) {
        if (auto base = glyph_name_to_text(trimmed.substr(0, period), list)) {
            if (trimmed.ends_with(".sc")) uppercase_ascii(*base);
            return base;
        }
    }
    if (trimmed.size() > 1 && trimmed.find('_') != std::string_view::npos) {
        if (auto letters = ligature_components(trimmed, list)) return letters;
    }
    if (list == GlyphNameList::Dingbats) {
        if (auto dingbat = listed_name(kDingbatNames, trimmed)) return dingbat;
    }
    if (auto uni = uni_form(trimmed)) return *uni;
    if (auto u = u_form(trimmed)) return u;
    if (trimmed.size() == 1) return std::string(trimmed);
    if (auto common = common_name(trimmed)) return common;
    return listed_name(kGlyphListNames, trimmed);
}

std::optional<char32_t> glyph_list_character(std::string_view name) { return listed_character(kGlyphListNames, name); }

std::optional<std::string_view> glyph_list_name(char32_t character) {
    static const auto by_character = [] {
        auto sorted = kGlyphListNames;
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        return sorted;
    }();
    const auto* found = std::lower_bound(by_character.begin(), by_character.end(), character,
                                         [](const auto& entry, char32_t key) { return entry.second < key; });
    if (found == by_character.end() || found->second != character) return std::nullopt;
    return found->first;
}

}  // namespace qm::pdfread
