#include "pdfread/cmap_tokens.h"

#include <algorithm>
#include <queue>
#include <utility>

#include "pdfread/lexer.h"

namespace qm::pdfread {
namespace {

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

}  // namespace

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

bool is_cmap_word(const CmapToken& token, std::string_view word) {
    const auto* found = std::get_if<CmapWord>(&token);
    return found != nullptr && found->bytes == word;
}

const std::vector<std::uint8_t>* cmap_hex_at(const std::vector<CmapToken>& tokens, std::size_t index) {
    if (index >= tokens.size()) return nullptr;
    const auto* hex = std::get_if<CmapHex>(&tokens[index]);
    return hex ? &hex->bytes : nullptr;
}

std::uint32_t big_endian_code(std::span<const std::uint8_t> bytes) {
    std::uint32_t code = 0;
    for (const std::uint8_t byte : bytes) code = code << 8 | byte;
    return code;
}

std::vector<CodeSegment> last_range_segments(std::span<const std::pair<std::uint32_t, std::uint32_t>> ranges) {
    std::vector<CodeSegment> segments;
    std::vector<std::uint32_t> by_low(ranges.size());
    std::vector<std::uint64_t> points;
    for (std::uint32_t i = 0; i < ranges.size(); ++i) {
        by_low[i] = i;
        points.push_back(ranges[i].first);
        points.push_back(std::uint64_t{ranges[i].second} + 1);
    }
    std::sort(by_low.begin(), by_low.end(), [&](std::uint32_t a, std::uint32_t b) { return ranges[a].first < ranges[b].first; });
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // Sweep the stretches between boundaries; the range met last among those open decides.
    std::priority_queue<std::uint32_t> open;
    std::size_t next = 0;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const std::uint64_t start = points[k];
        while (next < by_low.size() && ranges[by_low[next]].first <= start) open.push(by_low[next++]);
        while (!open.empty() && ranges[open.top()].second < start) open.pop();
        if (open.empty()) continue;
        const auto high = static_cast<std::uint32_t>(points[k + 1] - 1);
        if (!segments.empty() && segments.back().range == open.top() && std::uint64_t{segments.back().high} + 1 == start) {
            segments.back().high = high;
        } else {
            segments.push_back({static_cast<std::uint32_t>(start), high, open.top()});
        }
    }
    return segments;
}

const CodeSegment* find_code_segment(std::span<const CodeSegment> segments, std::uint32_t code) {
    const auto after = std::upper_bound(segments.begin(), segments.end(), code,
                                        [](std::uint32_t value, const CodeSegment& segment) { return value < segment.low; });
    if (after == segments.begin() || code > std::prev(after)->high) return nullptr;
    return &*std::prev(after);
}

}  // namespace qm::pdfread
