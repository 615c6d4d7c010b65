#include "fonts/metrics.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "base/panic.h"
#include "fonts/cmap.h"

namespace qm::fonts {
namespace {

std::int16_t scaled_i16(std::int32_t v, std::uint16_t upem) {
    return static_cast<std::int16_t>(std::clamp(to_thousandths(v, upem), -32768, 32767));
}

std::uint16_t scaled_u16(std::int32_t v, std::uint16_t upem) {
    return static_cast<std::uint16_t>(std::clamp(to_thousandths(v, upem), 0, 65535));
}

// Every pair of mapped glyphs, each distinct glyph once (two code points may share one). A
// sorted pair list is read once rather than searched for each of the thousands of pairs.
GlyphPairKerning table_glyph_kerning(const std::vector<KernSubtable>& subtables,
                                     const std::array<std::uint16_t, kMetricsTableSize>& glyph_ids) {
    if (subtables.empty()) return {};
    std::vector<std::uint16_t> glyphs;
    std::vector<bool> in_table(65536, false);
    for (const std::uint16_t g : glyph_ids)
        if (g != 0 && !in_table[g]) {
            in_table[g] = true;
            glyphs.push_back(g);
        }
    // Each subtable's values by pair (left in the high half), summed after a sort, which costs
    // less than a map entry per pair.
    std::vector<std::pair<std::uint32_t, std::int32_t>> values;
    const auto add = [&](std::uint16_t left, std::uint16_t right, std::int16_t value) {
        values.emplace_back((std::uint32_t{left} << 16) | right, value);
    };
    // One entry per pair, its values added in subtable order (stable, as the sums saturate).
    const auto fold = [&values] {
        std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < values.size();) {
            auto [key, sum] = values[i++];
            for (; i < values.size() && values[i].first == key; ++i) sum = saturating_add(sum, values[i].second);
            values[kept++] = {key, sum};
        }
        values.resize(kept);
    };
    // Folding whenever the list passes twice the pairs the table can hold keeps a font of many
    // subtables from growing it without bound.
    constexpr std::size_t kFoldAbove = 2 * kMetricsTableSize * kMetricsTableSize;
    for (const KernSubtable& subtable : subtables) {
        if (const std::optional<Bytes> records = sorted_kern_pair_records(subtable)) {
            const TableReader pairs(*records);
            for (std::size_t at = 0; at < pairs.size(); at += 6) {
                const std::uint16_t left = *pairs.u16(at), right = *pairs.u16(at + 2);
                if (in_table[left] && in_table[right]) add(left, right, *pairs.i16(at + 4));
            }
        } else {
            for (const std::uint16_t left : glyphs)
                for (const std::uint16_t right : glyphs)
                    if (const auto v = kern_subtable_pair_value(subtable, left, right)) add(left, right, *v);
        }
        if (values.size() > kFoldAbove) fold();
    }
    fold();
    std::vector<GlyphPairKerning::Entry> kept;
    kept.reserve(values.size());
    for (const auto& [key, sum] : values) {
        const auto v = static_cast<std::int16_t>(std::clamp<std::int32_t>(sum, -32768, 32767));
        if (v != 0) kept.push_back({GlyphPair{static_cast<std::uint16_t>(key >> 16), static_cast<std::uint16_t>(key)}, v});
    }
    return GlyphPairKerning(kept);
}

}  // namespace

GlyphPairKerning::GlyphPairKerning(std::span<const Entry> entries) {
    if (entries.empty()) return;
    unsigned bits = 1;
    while ((std::size_t{1} << bits) < 2 * entries.size()) ++bits;
    QM_VERIFY(bits <= 31);
    keys_.assign(std::size_t{1} << bits, kFreeSlot);
    values_.assign(keys_.size(), 0);
    hash_shift_ = 32 - bits;
    for (const Entry& e : entries) {
        QM_VERIFY(e.pair.left != 0 && e.value != 0);
        const std::uint32_t key = key_of(e.pair);
        std::size_t slot = slot_of(key);
        while (keys_[slot] != kFreeSlot) {
            QM_VERIFY(keys_[slot] != key);
            slot = (slot + 1) & (keys_.size() - 1);
        }
        keys_[slot] = key;
        values_[slot] = e.value;
    }
}

std::vector<GlyphPairKerning::Entry> GlyphPairKerning::sorted_entries() const {
    std::vector<Entry> out;
    for (std::size_t slot = 0; slot < keys_.size(); ++slot)
        if (keys_[slot] != kFreeSlot)
            out.push_back({GlyphPair{static_cast<std::uint16_t>(keys_[slot] >> 16), static_cast<std::uint16_t>(keys_[slot])},
                           values_[slot]});
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return key_of(a.pair) < key_of(b.pair); });
    return out;
}

std::int32_t to_thousandths(std::int32_t value, std::uint16_t units_per_em) {
    const float scale = 1000.0f / static_cast<float>(units_per_em == 0 ? 1 : units_per_em);
    const float product = static_cast<float>(value) * scale;
    return saturating_cast<std::int32_t>(round_half_away(product));
}

FontMetrics compute_face_metrics(const SfntTableDirectory& dir) {
    FontMetrics m;
    const TableReader head = sfnt_table_reader(dir, make_tag("head"));
    const TableReader hhea = sfnt_table_reader(dir, make_tag("hhea"));
    const TableReader post = sfnt_table_reader(dir, make_tag("post"));
    const auto os2_table = find_sfnt_table(dir, make_tag("OS/2"));
    const TableReader os2 = os2_table ? TableReader(*os2_table) : TableReader();

    m.units_per_em = face_units_per_em(dir);
    const std::uint16_t upem = m.units_per_em;

    auto hhea_i16 = [&](std::size_t at) -> std::int16_t { return hhea.i16(at).value_or(0); };
    const std::int16_t hhea_asc = hhea_i16(4), hhea_desc = hhea_i16(6), hhea_gap = hhea_i16(8);
    std::int32_t asc = 0, desc = 0, gap = 0;
    if (!os2_table) {
        asc = hhea_asc;
        desc = hhea_desc;
        gap = hhea_gap;
    } else {
        const bool use_typo = os2.size() >= 64 && *os2.u16(0) >= 4 && (*os2.u16(62) & 0x80) != 0;
        const std::int16_t typo_asc = os2.size() >= 70 ? *os2.i16(68) : 0;
        const std::int16_t typo_desc = os2.size() >= 72 ? *os2.i16(70) : 0;
        const std::int16_t typo_gap = os2.size() >= 74 ? *os2.i16(72) : 0;
        if (use_typo) {
            asc = typo_asc;
            desc = typo_desc;
            gap = typo_gap;
        } else {
            if (hhea_asc != 0) asc = hhea_asc;
            else if (os2.size() >= 70 && typo_asc != 0) asc = typo_asc;
            else if (os2.size() >= 76) asc = *os2.i16(74);
            if (hhea_desc != 0) desc = hhea_desc;
            else if (os2.size() >= 72 && typo_desc != 0) desc = typo_desc;
            else if (os2.size() >= 78) desc = -std::min<std::int32_t>(*os2.u16(76), 32767);
            if (hhea_asc != 0 && hhea_desc != 0) gap = hhea_gap;
            else if (os2.size() >= 74 && (typo_asc != 0 || typo_desc != 0)) gap = typo_gap;
        }
    }
    m.ascender_units = static_cast<std::int16_t>(asc);
    m.descender_units = static_cast<std::int16_t>(desc);
    m.ascender = scaled_i16(asc, upem);
    m.descender = scaled_i16(desc, upem);
    m.line_gap = scaled_i16(gap, upem);

    if (os2.size() >= 90 && *os2.u16(0) >= 2) m.cap_height = scaled_i16(*os2.i16(88), upem);
    else m.cap_height = m.ascender;

    if (post.size() >= 12)
        m.underline = FontMetrics::Underline{scaled_i16(*post.i16(8), upem), scaled_i16(*post.i16(10), upem)};
    if (os2_table)
        m.strikeout = FontMetrics::Strikeout{scaled_i16(os2.i16(28).value_or(0), upem),
                                             scaled_i16(os2.i16(26).value_or(0), upem)};
    for (std::size_t i = 0; i < 4; ++i) m.bbox[i] = scaled_i16(head.i16(36 + 2 * i).value_or(0), upem);

    if (post.size() >= 8) {
        const float degrees = static_cast<float>(*post.i32(4)) / 65536.0f;
        m.italic_angle = static_cast<std::int16_t>(
            std::clamp(saturating_cast<std::int32_t>(round_half_away(degrees)), -32768, 32767));
    }
    m.is_fixed_pitch = post.size() >= 16 && *post.u32(12) != 0;
    if (os2.size() >= 6) {
        const std::uint16_t w = *os2.u16(4);
        if (w >= 1 && w <= 1000) m.weight_class = w;
    }
    m.stem_v = 80;
    m.is_cff = find_sfnt_table(dir, make_tag("CFF ")) || find_sfnt_table(dir, make_tag("CFF2"));
    return m;
}

FaceWidthTable compute_face_width_table(const SfntTableDirectory& dir) {
    FaceWidthTable t;
    const std::uint16_t upem = face_units_per_em(dir);
    const FaceCmap cmap = read_face_cmap(dir);
    const std::vector<std::uint16_t> glyphs = face_cmap_glyphs(cmap, dir.font_data, t.first_char, kMetricsTableSize);
    const HorizontalMetricsView metrics = read_horizontal_metrics(dir);
    for (std::size_t i = 0; i < kMetricsTableSize; ++i) {
        const std::uint16_t g = glyphs[i];
        const std::uint16_t advance = g != 0 ? metrics.advance_width(g).value_or(0) : 0;
        t.glyph_ids[i] = g;
        t.advances[i] = advance;
        t.widths[i] = scaled_u16(advance, upem);
    }
    t.kerning = table_glyph_kerning(applicable_kern_subtables(dir), t.glyph_ids);
    t.default_width = t.widths[0];
    t.default_advance = t.advances[0];
    t.has_symbol_cmap = cmap.fallback && cmap.fallback_is_symbol;
    return t;
}

}  // namespace qm::fonts
