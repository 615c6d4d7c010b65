#include "fonts/cmap.h"

#include <algorithm>

#include "base/panic.h"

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

// Where the four arrays of a format 4 subtable lie; nothing when the subtable cannot hold them.
struct Format4Layout {
    std::size_t seg_count = 0;
    std::size_t ends = 14;
    std::size_t starts = 0;
    std::size_t deltas = 0;
    std::size_t ranges = 0;
};

std::optional<Format4Layout> format4_layout(const TableReader& r) {
    auto seg_x2 = r.u16(6);
    if (!seg_x2) return std::nullopt;
    Format4Layout l;
    l.seg_count = *seg_x2 / 2;
    if (l.seg_count == 0 || !r.has(0, 16 + 8 * l.seg_count)) return std::nullopt;
    l.starts = 16 + 2 * l.seg_count;
    l.deltas = l.starts + 2 * l.seg_count;
    l.ranges = l.deltas + 2 * l.seg_count;
    return l;
}

// One segment's fields, read once for all the code points it maps.
struct Format4Segment {
    std::uint32_t end = 0;
    std::uint32_t start = 0;
    std::uint16_t delta = 0;
    std::size_t range_at = 0;
    std::uint16_t range = 0;
};

Format4Segment format4_segment(const TableReader& r, const Format4Layout& l, std::size_t seg) {
    return {*r.u16(l.ends + 2 * seg), *r.u16(l.starts + 2 * seg), *r.u16(l.deltas + 2 * seg), l.ranges + 2 * seg,
            *r.u16(l.ranges + 2 * seg)};
}

// The glyph of a code point from the segment's start up to 0xFFFF, in the segment whose end is
// the first not below it.
std::optional<std::uint32_t> format4_segment_glyph(const TableReader& r, const Format4Segment& s, std::uint32_t code) {
    if (s.range == 0) return (code + s.delta) & 0xFFFF;
    auto raw = r.u16(s.range_at + s.range + 2 * std::size_t(code - s.start));
    if (!raw || *raw == 0) return std::nullopt;
    return (std::uint32_t{*raw} + s.delta) & 0xFFFF;
}

std::optional<std::uint32_t> lookup_format4(const TableReader& r, std::uint32_t code) {
    if (code > 0xFFFF) return std::nullopt;
    const auto l = format4_layout(r);
    if (!l) return std::nullopt;
    std::size_t lo = 0, hi = l->seg_count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (*r.u16(l->ends + 2 * mid) < code) lo = mid + 1;
        else hi = mid;
    }
    if (lo == l->seg_count) return std::nullopt;
    const Format4Segment segment = format4_segment(r, *l, lo);
    if (segment.start > code) return std::nullopt;
    return format4_segment_glyph(r, segment, code);
}

// Format 4 glyphs of consecutive code points from `first`, in one pass over the segments; false
// when their ends are out of order, where that pass would not find what the search finds.
bool format4_glyphs(const TableReader& r, std::uint32_t first, std::span<std::uint16_t> glyphs) {
    const auto l = format4_layout(r);
    if (!l) return true;
    for (std::size_t seg = 1; seg < l->seg_count; ++seg)
        if (*r.u16(l->ends + 2 * seg) < *r.u16(l->ends + 2 * (seg - 1))) return false;
    // Each segment maps the code points after the end of the one before, from its start on.
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{first} + glyphs.size(), 0x10000);
    std::uint64_t code = first;
    for (std::size_t seg = 0; seg < l->seg_count && code < end; ++seg) {
        const Format4Segment segment = format4_segment(r, *l, seg);
        if (segment.end < code) continue;
        const std::uint64_t to = std::min<std::uint64_t>(segment.end + 1, end);
        for (std::uint64_t c = std::max<std::uint64_t>(code, segment.start); c < to; ++c)
            glyphs[c - first] = valid_glyph(format4_segment_glyph(r, segment, static_cast<std::uint32_t>(c))).value_or(0);
        code = to;
    }
    return true;
}

// The number of groups of a format 12 or 13 subtable; 0 when it has none or cannot hold them.
std::uint32_t group_count(const TableReader& r) {
    if (r.size() < 16) return 0;
    const std::uint32_t n = *r.u32(12);
    return r.has(16, 12 * std::size_t{n}) ? n : 0;
}

// The glyph a code point inside group `at` (its record's offset) maps to.
std::optional<std::uint32_t> group_glyph(const TableReader& r, std::size_t at, std::uint32_t code, bool constant) {
    const std::uint32_t glyph = *r.u32(at + 8);
    if (constant) return glyph;
    std::uint32_t out = 0;
    if (__builtin_add_overflow(glyph, code - *r.u32(at), &out)) return std::nullopt;
    return out;
}

std::optional<std::uint32_t> lookup_groups(const TableReader& r, std::uint32_t code, bool constant) {
    const std::uint32_t n = group_count(r);
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::size_t at = 16 + 12 * mid;
        const std::uint32_t start = *r.u32(at), end = *r.u32(at + 4);
        if (code < start) hi = mid;
        else if (code > end) lo = mid + 1;
        else return group_glyph(r, at, code, constant);
    }
    return std::nullopt;
}

// Format 12 or 13 glyphs of consecutive code points from `first`, in one pass over the groups;
// false when the groups are not disjoint and in order, where that pass would not find what the
// search finds.
bool group_glyphs(const TableReader& r, std::uint32_t first, std::span<std::uint16_t> glyphs, bool constant) {
    const std::uint32_t n = group_count(r);
    for (std::size_t g = 0; g < n; ++g) {
        const std::size_t at = 16 + 12 * g;
        if (*r.u32(at) > *r.u32(at + 4) || (g + 1 < n && *r.u32(at + 4) >= *r.u32(at + 12))) return false;
    }
    const std::uint64_t end = std::uint64_t{first} + glyphs.size();
    std::uint64_t code = first;
    for (std::size_t g = 0; g < n && code < end; ++g) {
        const std::size_t at = 16 + 12 * g;
        const std::uint32_t group_end = *r.u32(at + 4);
        if (group_end < code) continue;
        const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t{group_end} + 1, end);
        for (std::uint64_t c = std::max<std::uint64_t>(code, *r.u32(at)); c < to; ++c)
            glyphs[c - first] = valid_glyph(group_glyph(r, at, static_cast<std::uint32_t>(c), constant)).value_or(0);
        code = to;
    }
    return true;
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

std::vector<std::uint16_t> cmap_lookup_glyphs(Bytes subtable, std::uint32_t first, std::uint32_t count) {
    std::vector<std::uint16_t> glyphs(count, 0);
    const TableReader r(subtable);
    const auto format = r.u16(0);
    if (format == std::uint16_t{4} && format4_glyphs(r, first, glyphs)) return glyphs;
    if ((format == std::uint16_t{12} || format == std::uint16_t{13}) && group_glyphs(r, first, glyphs, *format == 13))
        return glyphs;
    for (std::uint32_t i = 0; i < count; ++i) glyphs[i] = cmap_lookup_glyph(subtable, first + i).value_or(0);
    return glyphs;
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
    return code_point < kCodePointEnd && (code_point < 0xD800 || code_point > 0xDFFF);
}

// Symbol faces map their characters from here on, in the private-use area.
constexpr std::uint32_t kSymbolAreaOffset = 0xF000;

std::optional<std::uint16_t> fallback_lookup(Bytes subtable, std::uint32_t code_point) {
    if (auto g = cmap_lookup_glyph(subtable, code_point)) return g;
    if (code_point <= 0xFFFFFFFFu - kSymbolAreaOffset) return cmap_lookup_glyph(subtable, code_point + kSymbolAreaOffset);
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

std::vector<std::uint16_t> face_cmap_glyphs(const FaceCmap& cmap, Bytes font_data, std::uint32_t first,
                                            std::uint32_t count) {
    QM_ASSERT(first <= kCodePointEnd && count <= kCodePointEnd - first);
    std::vector<std::uint16_t> glyphs(count, 0);
    // Fills the glyphs still missing from another lookup's, the code points that lookup answers.
    const auto fill = [&](const std::vector<std::uint16_t>& found, auto&& answers) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (glyphs[i] == 0 && answers(first + i)) glyphs[i] = found[i];
    };
    const auto every = [](std::uint32_t) { return true; };
    for (const auto& location : cmap.unicode)
        fill(cmap_lookup_glyphs(face_cmap_subtable(font_data, location), first, count), is_scalar_value);
    if (cmap.fallback) {
        const Bytes subtable = face_cmap_subtable(font_data, *cmap.fallback);
        fill(cmap_lookup_glyphs(subtable, first, count), every);
        fill(cmap_lookup_glyphs(subtable, first + kSymbolAreaOffset, count), every);
    }
    return glyphs;
}

}  // namespace qm::fonts
