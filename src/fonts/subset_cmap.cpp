#include "fonts/subset_cmap.h"

#include "fonts/cmap.h"
#include "fonts/sfnt_writer.h"

namespace qm::fonts {
namespace {

// A format 4 subtable is at most 65535 bytes: 16 bytes of header and 8 per segment.
constexpr std::size_t kMaxFormat4Segments = (0xFFFF - 16) / 8;
constexpr std::uint16_t kEncodingSymbol = 0;
constexpr std::uint16_t kEncodingUnicodeBmp = 1;

struct Segment {
    std::uint16_t start = 0, end = 0, delta = 0;
};

}  // namespace

std::vector<std::uint8_t> build_format4_cmap(std::uint16_t encoding_id, std::span<const CmapMapping> mappings) {
    std::vector<Segment> segments;
    for (const CmapMapping& m : mappings) {
        if (m.code == 0xFFFF) break;
        const auto delta = static_cast<std::uint16_t>(m.glyph - m.code);
        if (!segments.empty() && segments.back().end + 1 == m.code && segments.back().delta == delta) {
            segments.back().end = m.code;
            continue;
        }
        if (segments.size() + 1 == kMaxFormat4Segments) break;
        segments.push_back({m.code, m.code, delta});
    }
    segments.push_back({0xFFFF, 0xFFFF, 1});  // the required last segment maps 0xFFFF to glyph 0

    const std::size_t count = segments.size();
    std::uint16_t range = 1, selector = 0;
    while (range * 2u <= count) {
        range = static_cast<std::uint16_t>(range * 2);
        ++selector;
    }
    const std::size_t length = 16 + 8 * count;
    std::vector<std::uint8_t> out(12 + length, 0);
    put_u16be(out, 0, 0);  // version
    put_u16be(out, 2, 1);  // one encoding record
    put_u16be(out, 4, 3);
    put_u16be(out, 6, encoding_id);
    put_u32be(out, 8, 12);
    const std::size_t sub = 12;
    put_u16be(out, sub, 4);
    put_u16be(out, sub + 2, static_cast<std::uint16_t>(length));
    put_u16be(out, sub + 6, static_cast<std::uint16_t>(2 * count));
    put_u16be(out, sub + 8, static_cast<std::uint16_t>(2 * range));
    put_u16be(out, sub + 10, selector);
    put_u16be(out, sub + 12, static_cast<std::uint16_t>(2 * count - 2 * range));
    const std::size_t ends = sub + 14, starts = ends + 2 * count + 2, deltas = starts + 2 * count;
    for (std::size_t i = 0; i < count; ++i) {
        put_u16be(out, ends + 2 * i, segments[i].end);
        put_u16be(out, starts + 2 * i, segments[i].start);
        put_u16be(out, deltas + 2 * i, segments[i].delta);
    }  // idRangeOffset stays 0: every segment maps by its delta
    return out;
}

std::vector<std::uint8_t> subset_fallback_cmap(const SfntTableDirectory& face,
                                               std::span<const std::uint32_t> old_ids_in_new_order) {
    std::vector<std::int32_t> new_of_old(0x10000, -1);
    for (std::size_t new_id = 1; new_id < old_ids_in_new_order.size() && new_id <= 0xFFFF; ++new_id)
        if (old_ids_in_new_order[new_id] <= 0xFFFF)
            new_of_old[old_ids_in_new_order[new_id]] = static_cast<std::int32_t>(new_id);

    std::vector<Bytes> sources;
    std::uint16_t encoding = kEncodingUnicodeBmp;
    for (const CmapSubtable& sub : parse_cmap_subtables(face))
        if (is_unicode_cmap_subtable(sub)) sources.push_back(sub.data);
    if (sources.empty())
        if (auto fallback = best_cmap_subtable(face); fallback && fallback->is_symbol) {
            sources.push_back(fallback->subtable.data);
            encoding = kEncodingSymbol;
        }

    // Each code maps through the first source that has a glyph for it.
    std::vector<std::uint16_t> glyphs(0xFFFF, 0);
    for (Bytes source : sources) {
        const std::vector<std::uint16_t> found = cmap_lookup_glyphs(source, 0, 0xFFFF);
        for (std::size_t code = 0; code < glyphs.size(); ++code)
            if (glyphs[code] == 0) glyphs[code] = found[code];
    }
    std::vector<CmapMapping> mappings;
    for (std::size_t code = 0; code < glyphs.size(); ++code)
        if (glyphs[code] != 0 && new_of_old[glyphs[code]] > 0)
            mappings.push_back({static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(new_of_old[glyphs[code]])});
    return build_format4_cmap(encoding, mappings);
}

bool has_cmap_subtable(const SfntTableDirectory& font) { return !parse_cmap_subtables(font).empty(); }

}  // namespace qm::fonts
