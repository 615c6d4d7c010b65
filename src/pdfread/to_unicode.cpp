#include "pdfread/to_unicode.h"

#include <algorithm>

#include "base/utf8.h"
#include "pdfread/cmap_tokens.h"

namespace qm::pdfread {
namespace {

bool valid_source_length(std::size_t length) { return length >= 1 && length <= 4; }

// UTF-16 units of a destination: empty for an empty or odd-length string.
std::vector<char16_t> utf16be_units(const std::vector<std::uint8_t>& bytes) {
    std::vector<char16_t> units;
    if (bytes.size() % 2 != 0) return units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]));
    }
    return units;
}

// Reads the entries of one bfchar block from `j`; returns the index after "endbfchar", or the
// end of the tokens.
std::size_t read_bfchar(const std::vector<CmapToken>& tokens, std::size_t j, ToUnicodeMap& map) {
    while (j < tokens.size()) {
        if (is_cmap_word(tokens[j], "endbfchar")) return j + 1;
        const auto* source = cmap_hex_at(tokens, j);
        const auto* destination = cmap_hex_at(tokens, j + 1);
        if (source == nullptr || destination == nullptr) {
            ++j;
            continue;
        }
        if (valid_source_length(source->size())) {
            map.chars[{static_cast<std::uint8_t>(source->size()), big_endian_code(*source)}] =
                utf16be_or_utf8_text(*destination);
        }
        j += 2;
    }
    return j;
}

std::size_t read_bfrange(const std::vector<CmapToken>& tokens, std::size_t j, ToUnicodeMap& map) {
    while (j < tokens.size()) {
        if (is_cmap_word(tokens[j], "endbfrange")) return j + 1;
        const auto* low = cmap_hex_at(tokens, j);
        const auto* high = cmap_hex_at(tokens, j + 1);
        if (low == nullptr || high == nullptr) {
            ++j;
            continue;
        }
        if (!valid_source_length(low->size()) || low->size() != high->size() ||
            big_endian_code(*low) > big_endian_code(*high)) {
            j += 2;
            continue;
        }
        if (j + 2 >= tokens.size()) return tokens.size();
        ToUnicodeRange range;
        range.low = big_endian_code(*low);
        range.high = big_endian_code(*high);
        range.code_length = static_cast<std::uint8_t>(low->size());
        if (const auto* destination = cmap_hex_at(tokens, j + 2)) {
            range.units = utf16be_units(*destination);
            if (!range.units.empty()) map.ranges.push_back(std::move(range));
            j += 3;
        } else if (std::holds_alternative<CmapArrayOpen>(tokens[j + 2])) {
            j += 3;
            for (; j < tokens.size() && !std::holds_alternative<CmapArrayClose>(tokens[j]); ++j) {
                if (const auto* text = cmap_hex_at(tokens, j)) range.texts.push_back(utf16be_or_utf8_text(*text));
            }
            if (j < tokens.size()) ++j;
            if (!range.texts.empty()) map.ranges.push_back(std::move(range));
        } else {
            j += 3;
        }
    }
    return j;
}

}  // namespace

std::string utf16_units_text(std::span<const char16_t> units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

std::string utf16be_or_utf8_text(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 2 != 0) return lossy_utf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    std::vector<char16_t> units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) units.push_back(static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]));
    return utf16_units_text(units);
}

void ToUnicodeMap::index_ranges() {
    for (std::uint8_t length = 1; length <= 4; ++length) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> bounds;
        std::vector<std::uint32_t> indices;
        for (std::uint32_t i = 0; i < ranges.size(); ++i) {
            if (ranges[i].code_length != length) continue;
            bounds.emplace_back(ranges[i].low, ranges[i].high);
            indices.push_back(i);
        }
        segments_[length - 1] = last_range_segments(bounds);
        for (CodeSegment& segment : segments_[length - 1]) segment.range = indices[segment.range];
    }
}

std::optional<std::string> ToUnicodeMap::lookup(std::uint8_t code_length, std::uint32_t code) const {
    if (const auto found = chars.find({code_length, code}); found != chars.end()) return found->second;
    if (code_length < 1 || code_length > 4) return std::nullopt;
    const CodeSegment* segment = find_code_segment(segments_[code_length - 1], code);
    if (segment == nullptr) return std::nullopt;
    const ToUnicodeRange& range = ranges[segment->range];
    const std::uint32_t offset = code - range.low;
    if (!range.units.empty()) {
        std::vector<char16_t> units = range.units;
        units.back() = static_cast<char16_t>(units.back() + offset);
        return utf16_units_text(units);
    }
    if (offset < range.texts.size()) return range.texts[offset];
    return std::nullopt;
}

std::vector<std::pair<std::uint8_t, std::uint32_t>> ToUnicodeMap::codes_giving_unit(char16_t unit) const {
    const std::string text = utf16_units_text(std::span<const char16_t>(&unit, 1));
    std::vector<std::pair<std::uint8_t, std::uint32_t>> out;
    for (const auto& [key, value] : chars) {
        if (value == text) out.push_back(key);
    }
    for (const ToUnicodeRange& range : ranges) {
        const std::uint64_t span = std::uint64_t{range.high} - range.low;
        if (range.units.size() == 1) {
            // The unit counts up from the range's first one, wrapping past U+FFFF.
            for (std::uint64_t offset = static_cast<char16_t>(unit - range.units[0]); offset <= span; offset += 0x10000)
                out.emplace_back(range.code_length, static_cast<std::uint32_t>(range.low + offset));
        }
        for (std::size_t i = 0; range.units.empty() && i < range.texts.size() && i <= span; ++i) {
            if (range.texts[i] == text) out.emplace_back(range.code_length, static_cast<std::uint32_t>(range.low + i));
        }
    }
    return out;
}

ToUnicodeMap parse_to_unicode_cmap(std::span<const std::uint8_t> bytes) {
    const std::vector<CmapToken> tokens = tokenize_cmap(bytes);
    ToUnicodeMap map;
    std::size_t i = 0;
    while (i < tokens.size()) {
        if (is_cmap_word(tokens[i], "beginbfchar")) {
            i = read_bfchar(tokens, i + 1, map);
        } else if (is_cmap_word(tokens[i], "beginbfrange")) {
            i = read_bfrange(tokens, i + 1, map);
        } else {
            ++i;
        }
    }
    map.index_ranges();
    return map;
}

}  // namespace qm::pdfread
