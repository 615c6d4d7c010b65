#include "fonts/cmap.h"

namespace qm::fonts {
namespace {

constexpr std::uint16_t kMaxCmapFormat = 14;

std::optional<std::uint16_t> valid_glyph(std::optional<std::uint32_t> g) {
    if (!g || *g == 0 || *g > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(*g);
}

std::optional<std::uint32_t> lookup_format2(const TableReader& r, std::uint32_t code) {
    if (code > 0xFFFF) return std::nullopt;
    const std::uint32_t high = code >> 8, low = code & 0xFF;
    auto key = r.u16(6 + 2 * std::size_t{high});
    if (!key || *key % 8 != 0) return std::nullopt;
    const std::size_t sh = 518 + std::size_t{*key};
    auto first = r.u16(sh), count = r.u16(sh + 2);
    auto delta = r.u16(sh + 4), range = r.u16(sh + 6);
    if (!first || !count || !delta || !range) return std::nullopt;
    if (low < *first || low >= std::uint32_t{*first} + *count) return std::nullopt;
    auto raw = r.u16(sh + 6 + std::size_t{*range} + 2 * std::size_t(low - *first));
    if (!raw || *raw == 0) return std::nullopt;
    return (std::uint32_t{*raw} + *delta) & 0xFFFF;
}

std::optional<std::uint32_t> lookup_format4(const TableReader& r, std::uint32_t code) {
    if (code > 0xFFFF) return std::nullopt;
    auto seg_x2 = r.u16(6);
    if (!seg_x2) return std::nullopt;
    const std::size_t seg_count = *seg_x2 / 2;
    if (seg_count == 0 || !r.has(0, 16 + 8 * seg_count)) return std::nullopt;
    const std::size_t ends = 14, starts = 16 + 2 * seg_count, deltas = starts + 2 * seg_count,
                      ranges = deltas + 2 * seg_count;
    std::size_t lo = 0, hi = seg_count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (*r.u16(ends + 2 * mid) < code) lo = mid + 1;
        else hi = mid;
    }
    if (lo == seg_count) return std::nullopt;
    const std::uint16_t start = *r.u16(starts + 2 * lo);
    if (start > code) return std::nullopt;
    const std::uint16_t delta = *r.u16(deltas + 2 * lo);
    const std::size_t range_at = ranges + 2 * lo;
    const std::uint16_t range = *r.u16(range_at);
    if (range == 0) return (code + delta) & 0xFFFF;
    auto raw = r.u16(range_at + range + 2 * std::size_t(code - start));
    if (!raw || *raw == 0) return std::nullopt;
    return (std::uint32_t{*raw} + delta) & 0xFFFF;
}

std::optional<std::uint32_t> lookup_groups(const TableReader& r, std::uint32_t code, bool constant) {
    if (r.size() < 16) return std::nullopt;
    const std::uint32_t n = *r.u32(12);
    if (n == 0 || !r.has(16, 12 * std::size_t{n})) return std::nullopt;
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::size_t at = 16 + 12 * mid;
        const std::uint32_t start = *r.u32(at), end = *r.u32(at + 4);
        if (code < start) hi = mid;
        else if (code > end) lo = mid + 1;
        else {
            const std::uint32_t glyph = *r.u32(at + 8);
            if (constant) return glyph;
            std::uint32_t out = 0;
            if (__builtin_add_overflow(glyph, code - start, &out)) return std::nullopt;
            return out;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<CmapSubtable> parse_cmap_subtables(const SfntTableDirectory& dir) {
    std::vector<CmapSubtable> out;
    const TableReader cmap = sfnt_table_reader(dir, make_tag("cmap"));
    if (cmap.size() < 4) return out;
    const std::uint16_t n = *cmap.u16(2);
    if (4 + 8 * std::size_t{n} > cmap.size()) return out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t rec = 4 + 8 * i;
        const std::uint16_t platform = *cmap.u16(rec);
        const std::uint16_t encoding = *cmap.u16(rec + 2);
        const std::uint32_t offset = *cmap.u32(rec + 4);
        if (platform > 4) continue;
        auto format = cmap.u16(offset);
        if (!format || *format > kMaxCmapFormat) continue;
        std::optional<std::uint32_t> length;
        switch (*format) {
            case 0: case 2: case 4: case 6:
                if (cmap.has(offset, 4)) length = *cmap.u16(offset + 2);
                break;
            case 8: case 10: case 12: case 13:
                if (cmap.has(offset, 8)) length = *cmap.u32(offset + 4);
                break;
            case 14:
                if (cmap.has(offset, 6)) length = *cmap.u32(offset + 2);
                break;
            default:
                break;
        }
        if (!length) continue;
        auto data = cmap.slice(offset, *length);
        if (!data) continue;
        out.push_back({static_cast<std::uint8_t>(platform), encoding, *data});
    }
    return out;
}

bool is_unicode_cmap_subtable(const CmapSubtable& sub) {
    if (sub.platform_id == 0) return true;
    if (sub.platform_id != 3) return false;
    if (sub.encoding_id == 1) return true;
    if (sub.encoding_id != 10) return false;
    auto format = TableReader(sub.data).u16(0);
    return format && (*format == 12 || *format == 13);
}

std::optional<std::uint16_t> cmap_lookup_glyph(Bytes subtable, std::uint32_t code) {
    const TableReader r(subtable);
    auto format = r.u16(0);
    if (!format) return std::nullopt;
    std::optional<std::uint32_t> glyph;
    switch (*format) {
        case 0:
            if (code <= 0xFFFF) glyph = r.u8(6 + std::size_t{code});
            break;
        case 2:
            glyph = lookup_format2(r, code);
            break;
        case 4:
            glyph = lookup_format4(r, code);
            break;
        case 6:
            if (code <= 0xFFFF && r.size() >= 10) {
                const std::uint16_t first = *r.u16(6), count = *r.u16(8);
                if (code >= first && code < std::uint32_t{first} + count) glyph = r.u16(10 + 2 * std::size_t(code - first));
            }
            break;
        case 10:
            if (r.size() >= 20) {
                const std::uint32_t start = *r.u32(12), count = *r.u32(16);
                if (code >= start && std::uint64_t{code} < std::uint64_t{start} + count)
                    glyph = r.u16(20 + 2 * std::size_t(code - start));
            }
            break;
        case 12:
            glyph = lookup_groups(r, code, false);
            break;
        case 13:
            glyph = lookup_groups(r, code, true);
            break;
        default:
            break;
    }
    return valid_glyph(glyph);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> cmap_code_ranges(Bytes subtable) {
    const TableReader r(subtable);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    const auto format = r.u16(0);
    if (!format) return ranges;
    if (*format == 0) {
        ranges.emplace_back(0, 255);
    } else if (*format == 4) {
        const std::size_t seg_count = r.u16(6).value_or(0) / 2;
        if (!r.has(0, 16 + 8 * seg_count)) return ranges;
        for (std::size_t i = 0; i < seg_count; ++i) {
            const std::uint16_t start = *r.u16(16 + 2 * seg_count + 2 * i), end = *r.u16(14 + 2 * i);
            if (start <= end) ranges.emplace_back(start, end);
        }
    } else if (*format == 6 || *format == 10) {
        const bool wide = *format == 10;
        const std::optional<std::uint32_t> first = wide ? r.u32(12) : std::optional<std::uint32_t>(r.u16(6));
        const std::optional<std::uint32_t> count = wide ? r.u32(16) : std::optional<std::uint32_t>(r.u16(8));
        if (first && count && *count > 0 && std::uint64_t{*first} + *count - 1 <= 0x10FFFF)
            ranges.emplace_back(*first, *first + *count - 1);
    } else if (*format == 12 || *format == 13) {
        const std::uint32_t groups = r.u32(12).value_or(0);
        if (!r.has(16, 12 * std::size_t{groups})) return ranges;
        for (std::size_t i = 0; i < groups; ++i) {
            const std::uint32_t start = *r.u32(16 + 12 * i), end = *r.u32(20 + 12 * i);
            if (start <= end && end <= 0x10FFFF) ranges.emplace_back(start, end);
        }
    }
    return ranges;
}

std::optional<std::uint16_t> cmap_has_glyph(const SfntTableDirectory& dir, std::uint32_t code_point) {
    return face_cmap_unicode_glyph(read_face_cmap(dir), dir.font_data, code_point);
}

std::optional<FallbackCmapSubtable> best_cmap_subtable(const SfntTableDirectory& dir) {
    const auto subs = parse_cmap_subtables(dir);
    if (subs.empty()) return std::nullopt;
    std::optional<CmapSubtable> symbol;
    for (const auto& sub : subs) {
        if (is_unicode_cmap_subtable(sub)) return std::nullopt;
        if (sub.platform_id == 3 && sub.encoding_id == 0) symbol = sub;
    }
    if (symbol) return FallbackCmapSubtable{*symbol, true};
    return FallbackCmapSubtable{subs.front(), false};
}

namespace {

bool is_scalar_value(std::uint32_t code_point) {
    return code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
}

std::optional<std::uint16_t> fallback_lookup(Bytes subtable, std::uint32_t code_point) {
    if (auto g = cmap_lookup_glyph(subtable, code_point)) return g;
    if (code_point <= 0xFFFFFFFFu - 0xF000u) return cmap_lookup_glyph(subtable, code_point + 0xF000);
    return std::nullopt;
}

CmapSubtableLocation locate(Bytes font_data, const CmapSubtable& sub) {
    return {sub.platform_id, sub.encoding_id, static_cast<std::uint32_t>(sub.data.data() - font_data.data()),
            static_cast<std::uint32_t>(sub.data.size())};
}

}  // namespace

std::optional<std::uint16_t> char_to_glyph(const SfntTableDirectory& dir,
                                           const std::optional<FallbackCmapSubtable>& fallback,
                                           std::uint32_t code_point) {
    if (is_scalar_value(code_point))
        if (auto g = cmap_has_glyph(dir, code_point)) return g;
    if (fallback) return fallback_lookup(fallback->subtable.data, code_point);
    return std::nullopt;
}

bool face_covers_char(Bytes font_data, std::uint32_t code_point) {
    auto dir = parse_sfnt_face_tables(font_data, 0);
    if (!dir) return false;
    return face_cmap_glyph(read_face_cmap(*dir), font_data, code_point).has_value();
}

FaceCmap read_face_cmap(const SfntTableDirectory& dir) {
    FaceCmap out;
    const auto subs = parse_cmap_subtables(dir);
    for (const auto& sub : subs) {
        if (is_unicode_cmap_subtable(sub)) out.unicode.push_back(locate(dir.font_data, sub));
        const bool variation_platform = sub.platform_id == 0 || (sub.platform_id == 3 && sub.encoding_id == 1);
        const TableReader r(sub.data);
        if (variation_platform && r.size() >= 10 && r.u16(0) == std::uint16_t{14})
            out.variation_selectors.push_back(locate(dir.font_data, sub));
    }
    if (auto fallback = best_cmap_subtable(dir)) {
        out.fallback = locate(dir.font_data, fallback->subtable);
        out.fallback_is_symbol = fallback->is_symbol;
    }
    return out;
}

Bytes face_cmap_subtable(Bytes font_data, const CmapSubtableLocation& location) {
    auto view = TableReader(font_data).slice(location.offset, location.length);
    return view ? *view : Bytes{};
}

std::optional<std::uint16_t> face_cmap_unicode_glyph(const FaceCmap& cmap, Bytes font_data,
                                                     std::uint32_t code_point) {
    for (const auto& location : cmap.unicode)
        if (auto g = cmap_lookup_glyph(face_cmap_subtable(font_data, location), code_point)) return g;
    return std::nullopt;
}

std::optional<std::uint16_t> face_cmap_glyph(const FaceCmap& cmap, Bytes font_data, std::uint32_t code_point) {
    if (is_scalar_value(code_point))
        if (auto g = face_cmap_unicode_glyph(cmap, font_data, code_point)) return g;
    if (cmap.fallback) return fallback_lookup(face_cmap_subtable(font_data, *cmap.fallback), code_point);
    return std::nullopt;
}

}  // namespace qm::fonts
