#include "text/char_records.h"

#include <algorithm>
#include <array>

#include "fonts/font_text.h"
#include "fonts/table_reader.h"
#include "text/unicode_tables.h"

namespace qm::text {
namespace {

constexpr char32_t kHangulBase = 0xAC00;
constexpr char32_t kHangulLast = 0xD7A3;
constexpr char32_t kJamoL = 0x1100;
constexpr char32_t kJamoV = 0x1161;
constexpr char32_t kJamoT = 0x11A7;
constexpr std::uint32_t kJamoVCount = 21;
constexpr std::uint32_t kJamoTCount = 28;
constexpr std::uint32_t kSyllablesPerL = kJamoVCount * kJamoTCount;  // 588

bool is_thai_lao_joining_mark(char32_t c) {
    return c == 0x0E31 || (c >= 0x0E33 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E) || c == 0x0EB1 ||
           (c >= 0x0EB3 && c <= 0x0EBC) || (c >= 0x0EC8 && c <= 0x0ECD);
}

bool never_decomposed(char32_t c) { return c == 0x0931 || c == 0x09DC || c == 0x09DD || c == 0x0B94; }

bool is_variation_selector(std::uint32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

void push_record(char32_t c, std::uint16_t glyph_id, std::uint32_t cluster, GlyphRecords& records) {
    GlyphRecord r;
    r.codepoint = c;
    r.cluster = cluster;
    r.glyph_id = glyph_id;
    records.push_back(r);
}

// Pushes the parts into a scratch list; appends it only when every part has a glyph.
template <typename Parts>
bool push_parts_if_complete(const Parts& parts, const ShapingFace& face, std::uint32_t cluster, GlyphRecords& records,
                            std::uint32_t depth) {
    GlyphRecords scratch;
    for (char32_t part : parts) push_decomposed_char(part, face, cluster, scratch, depth + 1);
    if (!std::all_of(scratch.begin(), scratch.end(), [](const GlyphRecord& r) { return r.glyph_id != 0; }))
        return false;
    records.insert(records.end(), scratch.begin(), scratch.end());
    return true;
}

std::optional<char32_t> compose_pair(char32_t first, char32_t second) {
    if (first >= kJamoL && first <= 0x1112 && second >= kJamoV && second <= 0x1175)
        return kHangulBase + (first - kJamoL) * kSyllablesPerL + (second - kJamoV) * kJamoTCount;
    if (first >= kHangulBase && first <= kHangulLast && (first - kHangulBase) % kJamoTCount == 0 && second >= 0x11A8 &&
        second <= 0x11C2)
        return first + (second - kJamoT);
    return canonical_composition(first, second);
}

// The glyph a format 14 subtable gives the base with the selector, or nothing.
std::optional<std::uint16_t> variation_glyph(const ShapingFace& face, Bytes subtable, std::uint32_t base,
                                             std::uint32_t selector) {
    const fonts::TableReader r(subtable);
    auto u24 = [&](std::size_t at) -> std::optional<std::uint32_t> {
        auto hi = r.u8(at);
        auto lo = r.u16(at + 1);
        if (!hi || !lo) return std::nullopt;
        return (std::uint32_t{*hi} << 16) | *lo;
    };
    auto count = r.u32(6);
    if (!count) return std::nullopt;
    std::size_t lo = 0, hi = *count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        auto sel = u24(10 + 11 * mid);
        if (!sel) return std::nullopt;
        if (*sel < selector) lo = mid + 1;
        else if (*sel > selector) hi = mid;
        else {
            const std::size_t rec = 10 + 11 * mid;
            auto default_offset = r.u32(rec + 3), non_default_offset = r.u32(rec + 7);
            if (!default_offset || !non_default_offset) return std::nullopt;
            if (*non_default_offset != 0) {
                auto n = r.u32(*non_default_offset);
                if (!n) return std::nullopt;
                std::size_t a = 0, b = *n;
                while (a < b) {
                    const std::size_t m = a + (b - a) / 2;
                    const std::size_t at = std::size_t{*non_default_offset} + 4 + 5 * m;
                    auto value = u24(at);
                    if (!value) return std::nullopt;
                    if (*value < base) a = m + 1;
                    else if (*value > base) b = m;
                    else {
                        auto g = r.u16(at + 3);
                        if (!g) return std::nullopt;
                        if (*g != 0) return *g;
                        break;
                    }
                }
            }
            if (*default_offset != 0) {
                auto n = r.u32(*default_offset);
                if (!n) return std::nullopt;
                std::size_t a = 0, b = *n;
                while (a < b) {
                    const std::size_t m = a + (b - a) / 2;
                    const std::size_t at = std::size_t{*default_offset} + 4 + 4 * m;
                    auto start = u24(at);
                    auto extra = r.u8(at + 3);
                    if (!start || !extra) return std::nullopt;
                    if (base < *start) b = m;
                    else if (base > *start + *extra) a = m + 1;
                    else return face.glyph(base);
                }
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

void push_text_records(const ShapingFace& face, std::string_view text, GlyphRecords& records) {
    records.reserve(records.size() + text.size());
    fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t) {
        auto cluster = static_cast<std::uint32_t>(at);
        if (is_thai_lao_joining_mark(c) && !records.empty()) {
            const GlyphRecord& last = records.back();
            if (last.codepoint == 0x25CC || (last.codepoint >= 0x0E00 && last.codepoint <= 0x0E7F))
                cluster = last.cluster;
        }
        push_decomposed_char(c, face, cluster, records, 0);
    });
}

void push_decomposed_char(char32_t c, const ShapingFace& face, std::uint32_t cluster, GlyphRecords& records,
                          std::uint32_t depth) {
    // The Thai and Lao AM vowels go on with their second part at the next level; a loop keeps
    // that step from recursing.
    while (true) {
        // One cmap look-up: the glyph found here is the one the record keeps.
        if (const auto glyph = face.glyph(c)) {
            push_record(c, *glyph, cluster, records);
            return;
        }
        // Unmapped: glyph 0.
        if (depth > kMaxDecompositionDepth) {
            push_record(c, 0, cluster, records);
            return;
        }
        if (c >= kHangulBase && c <= kHangulLast) {
            const std::uint32_t s = c - kHangulBase;
            std::array<char32_t, 3> jamo{kJamoL + s / kSyllablesPerL, kJamoV + (s % kSyllablesPerL) / kJamoTCount,
                                         kJamoT + s % kJamoTCount};
            const std::size_t n = s % kJamoTCount != 0 ? 3 : 2;
            if (push_parts_if_complete(std::span<const char32_t>(jamo.data(), n), face, cluster, records, depth))
                return;
        }
        if (!never_decomposed(c)) {
            auto parts = canonical_decomposition(c);
            if (!parts.empty() && push_parts_if_complete(parts, face, cluster, records, depth)) return;
        }
        if (c == 0x0E33 || c == 0x0EB3) {
            push_decomposed_char(c == 0x0E33 ? 0x0E4D : 0x0ECD, face, cluster, records, depth + 1);
            c = c == 0x0E33 ? 0x0E32 : 0x0EB2;
            ++depth;
            continue;
        }
        push_record(c, 0, cluster, records);
        return;
    }
}

bool combining_class_less(const GlyphRecord& a, const GlyphRecord& b) {
    return canonical_combining_class(a.codepoint) < canonical_combining_class(b.codepoint);
}

void reorder_marks(GlyphRecords& records) {
    auto is_mark = [](const GlyphRecord& r) { return canonical_combining_class(r.codepoint) != 0; };
    std::size_t b = 0;
    while (b < records.size()) {
        const std::size_t start = is_mark(records[b]) ? b : b + 1;
        std::size_t end = start;
        while (end < records.size() && is_mark(records[end])) ++end;
        if (end > start) {
            std::uint32_t smallest = records[b].cluster;
            for (std::size_t i = start; i < end; ++i) smallest = std::min(smallest, records[i].cluster);
            for (std::size_t i = start; i < end; ++i) records[i].cluster = smallest;
            if (end - start >= 2)
                std::stable_sort(records.begin() + static_cast<std::ptrdiff_t>(start),
                                 records.begin() + static_cast<std::ptrdiff_t>(end), combining_class_less);
            b = end;
        } else {
            b = b + 1;
        }
    }
}

void compose_records(const ShapingFace& face, GlyphRecords& records) {
    std::optional<std::size_t> starter;
    std::uint8_t last_class = 0;
    std::size_t out = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const GlyphRecord r = records[i];
        const std::uint8_t k = canonical_combining_class(r.codepoint);
        if (starter && (last_class == 0 || last_class < k)) {
            GlyphRecord& s = records[*starter];
            if (auto composite = compose_pair(s.codepoint, r.codepoint)) {
                if (auto glyph = face.glyph(*composite)) {
                    s.codepoint = *composite;
                    s.glyph_id = *glyph;
                    s.cluster = std::min(s.cluster, r.cluster);
                    continue;
                }
            }
        }
        last_class = k;
        records[out] = r;
        if (k == 0) starter = out;
        ++out;
    }
    records.resize(out);
}

void apply_variation_selectors(const ShapingFace& face, GlyphRecords& records) {
    if (face.cmap.variation_selectors.empty()) return;
    std::size_t out = records.empty() ? 0 : 1;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const GlyphRecord r = records[i];
        if (is_variation_selector(r.codepoint)) {
            GlyphRecord& base = records[out - 1];
            std::optional<std::uint16_t> answer;
            for (const auto& location : face.cmap.variation_selectors) {
                answer = variation_glyph(face, fonts::face_cmap_subtable(face.dir.font_data, location), base.codepoint,
                                         r.codepoint);
                if (answer) break;
            }
            if (answer) {
                base.glyph_id = *answer;
                base.cluster = std::min(base.cluster, r.cluster);
                continue;
            }
        }
        records[out++] = r;
    }
    records.resize(out);
}

}  // namespace qm::text
