#include "pdfread/to_unicode.h"

#include <algorithm>
#include <queue>
#include <string_view>
#include <variant>

#include "base/utf8.h"
#include "pdfread/lexer.h"

namespace qm::pdfread {
namespace {

struct CmapWord {
    std::string_view bytes;
};
struct CmapHex {
    std::vector<std::uint8_t> bytes;
};
struct CmapArrayOpen {};
struct CmapArrayClose {};
using CmapToken = std::variant<CmapWord, CmapHex, CmapArrayOpen, CmapArrayClose>;

// NUL is no white space in a CMap.
bool cmap_white_space(std::uint8_t byte) {
    return byte == 9 || byte == 10 || byte == 12 || byte == 13 || byte == 32;
}

bool cmap_word_end(std::uint8_t byte) {
    switch (byte) {
        case '%': case '(': case ')': case '<': case '>': case '[': case ']':
            return true;
        default:
            return cmap_white_space(byte);
    }
}

std::size_t skip_literal_string(std::span<const std::uint8_t> bytes, std::size_t pos) {
    std::size_t depth = 1;
    ++pos;
    while (pos < bytes.size() && depth > 0) {
        const std::uint8_t byte = bytes[pos++];
        if (byte == '\\') {
            ++pos;
        } else if (byte == '(') {
            ++depth;
        } else if (byte == ')') {
            --depth;
        }
    }
    return pos;
}

std::vector<CmapToken> tokenize_cmap(std::span<const std::uint8_t> bytes) {
    std::vector<CmapToken> tokens;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::uint8_t byte = bytes[pos];
        if (cmap_white_space(byte)) {
            ++pos;
        } else if (byte == '%') {
            while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\r') ++pos;
        } else if (byte == '(') {
            pos = skip_literal_string(bytes, pos);
        } else if (byte == '[') {
            tokens.emplace_back(CmapArrayOpen{});
            ++pos;
        } else if (byte == ']') {
            tokens.emplace_back(CmapArrayClose{});
            ++pos;
        } else if (byte == '<' && pos + 1 < bytes.size() && bytes[pos + 1] == '<') {
            pos += 2;
        } else if (byte == '<') {
            std::size_t end = pos + 1;
            while (end < bytes.size() && bytes[end] != '>') ++end;
            if (end >= bytes.size()) break;
            std::vector<std::uint8_t> nibbles;
            bool valid = true;
            for (std::size_t i = pos + 1; i < end && valid; ++i) {
                if (cmap_white_space(bytes[i])) continue;
                const int nibble = pdf_hex_digit_value(bytes[i]);
                valid = nibble >= 0;
                nibbles.push_back(static_cast<std::uint8_t>(nibble));
            }
            if (valid) {
                if (nibbles.size() % 2 != 0) nibbles.push_back(0);
                CmapHex hex;
                for (std::size_t i = 0; i < nibbles.size(); i += 2) {
                    hex.bytes.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
                }
                tokens.emplace_back(std::move(hex));
            }
            pos = end + 1;
        } else if (byte == '>' && pos + 1 < bytes.size() && bytes[pos + 1] == '>') {
            pos += 2;
        } else if (byte == '>' || byte == ')') {
            ++pos;
        } else {
            const std::size_t start = pos;
            while (pos < bytes.size() && !cmap_word_end(bytes[pos])) ++pos;
            tokens.emplace_back(CmapWord{{reinterpret_cast<const char*>(bytes.data() + start), pos - start}});
        }
    }
    return tokens;
}

bool is_word(const CmapToken& token, std::string_view word) {
    const auto* found = std::get_if<CmapWord>(&token);
    return found != nullptr && found->bytes == word;
}

const std::vector<std::uint8_t>* hex_bytes(const std::vector<CmapToken>& tokens, std::size_t index) {
    if (index >= tokens.size()) return nullptr;
    const auto* hex = std::get_if<CmapHex>(&tokens[index]);
    return hex ? &hex->bytes : nullptr;
}

std::uint32_t big_endian_code(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t code = 0;
    for (const std::uint8_t byte : bytes) code = code << 8 | byte;
    return code;
}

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
        if (is_word(tokens[j], "endbfchar")) return j + 1;
        const auto* source = hex_bytes(tokens, j);
        const auto* destination = hex_bytes(tokens, j + 1);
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
        if (is_word(tokens[j], "endbfrange")) return j + 1;
        const auto* low = hex_bytes(tokens, j);
        const auto* high = hex_bytes(tokens, j + 1);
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
        if (const auto* destination = hex_bytes(tokens, j + 2)) {
            range.units = utf16be_units(*destination);
            if (!range.units.empty()) map.ranges.push_back(std::move(range));
            j += 3;
        } else if (std::holds_alternative<CmapArrayOpen>(tokens[j + 2])) {
            j += 3;
            for (; j < tokens.size() && !std::holds_alternative<CmapArrayClose>(tokens[j]); ++j) {
                if (const auto* text = hex_bytes(tokens, j)) range.texts.push_back(utf16be_or_utf8_text(*text));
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
        std::vector<Segment>& segments = segments_[length - 1];
        segments.clear();
        std::vector<std::uint32_t> by_low;
        std::vector<std::uint64_t> points;
        for (std::uint32_t i = 0; i < ranges.size(); ++i) {
            if (ranges[i].code_length != length) continue;
            by_low.push_back(i);
            points.push_back(ranges[i].low);
            points.push_back(std::uint64_t{ranges[i].high} + 1);
        }
        std::sort(by_low.begin(), by_low.end(), [&](std::uint32_t a, std::uint32_t b) { return ranges[a].low < ranges[b].low; });
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        // Sweep the stretches between boundaries; the range met last among those open decides.
        std::priority_queue<std::uint32_t> open;
        std::size_t next = 0;
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const std::uint64_t start = points[k];
            while (next < by_low.size() && ranges[by_low[next]].low <= start) open.push(by_low[next++]);
            while (!open.empty() && ranges[open.top()].high < start) open.pop();
            if (open.empty()) continue;
            const auto high = static_cast<std::uint32_t>(points[k + 1] - 1);
            if (!segments.empty() && segments.back().range == open.top() && std::uint64_t{segments.back().high} + 1 == start) {
                segments.back().high = high;
            } else {
                segments.push_back({static_cast<std::uint32_t>(start), high, open.top()});
            }
        }
    }
}

std::optional<std::string> ToUnicodeMap::lookup(std::uint8_t code_length, std::uint32_t code) const {
    if (const auto found = chars.find({code_length, code}); found != chars.end()) return found->second;
    if (code_length < 1 || code_length > 4) return std::nullopt;
    const std::vector<Segment>& segments = segments_[code_length - 1];
    const auto after = std::upper_bound(segments.begin(), segments.end(), code,
                                        [](std::uint32_t value, const Segment& segment) { return value < segment.low; });
    if (after == segments.begin() || code > std::prev(after)->high) return std::nullopt;
    const ToUnicodeRange& range = ranges[std::prev(after)->range];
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
        if (is_word(tokens[i], "beginbfchar")) {
            i = read_bfchar(tokens, i + 1, map);
        } else if (is_word(tokens[i], "beginbfrange")) {
            i = read_bfrange(tokens, i + 1, map);
        } else {
            ++i;
        }
    }
    map.index_ranges();
    return map;
}

}  // namespace qm::pdfread
