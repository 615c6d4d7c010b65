#include "fonts/subset.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "codec/deflate.h"
#include "fonts/cff_subsetter.h"
#include "fonts/glyf.h"
#include "fonts/table_reader.h"

namespace qm::fonts {
namespace {

constexpr std::string_view kRequiredTables[] = {"OS/2", "cmap", "glyf", "head", "hhea",
                                                "hmtx", "loca", "maxp", "name", "post"};
constexpr std::string_view kForbiddenTables[] = {"SVG ", "CFF2", "COLR", "CBDT", "CBLC", "EBLC", "EBDT", "sbix"};
constexpr std::string_view kKeptTables[] = {"cvt ", "OS/2", "hhea", "name", "fpgm", "cmap",
                                            "prep", "gasp", "maxp", "post", "hmtx"};

struct GlobalSubsetCache {
    std::mutex lock;
    SubsetCache cache;
};

GlobalSubsetCache& global_cache() {
    static GlobalSubsetCache cache;
    return cache;
}

std::optional<std::vector<std::uint8_t>> compress_if_smaller(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> z = codec::zlib_compress_parallel(data, kSubsetCompressionEffort);
    if (z.size() < data.size()) return z;
    return std::nullopt;
}

template <typename T>
std::shared_ptr<const T> variant_result(const SubsetCacheEntry& entry) {
    if (auto p = std::get_if<std::shared_ptr<const T>>(&entry)) return *p;
    return nullptr;
}

// The cache protocol shared by both paths; `work` runs with no lock held.
template <typename T, typename Work>
std::shared_ptr<const T> cached_subset(const FontRegistry& registry, std::string_view family,
                                       const std::set<std::uint16_t>& used, bool want_cff, Work&& work) {
    auto index = font_registry_face_index(registry, family);
    if (!index || *index >= registry.faces.size()) return nullptr;
    const FontFaceEntry& face = registry.faces[*index];
    if (face.metrics.is_cff != want_cff) return nullptr;
    const SubsetKey key{std::vector<std::uint16_t>(used.begin(), used.end()), face.content_digest};
    {
        std::lock_guard guard(registry.subset_lock);
        if (auto hit = registry.subset_cache.lookup(key)) return variant_result<T>(*hit);
    }
    GlobalSubsetCache& global = global_cache();
    {
        std::lock_guard guard(global.lock);
        if (auto hit = global.cache.lookup(key)) {
            std::lock_guard inner(registry.subset_lock);
            registry.subset_cache.insert(key, *hit);
            return variant_result<T>(*hit);
        }
    }
    std::optional<T> result = work(face);
    SubsetCacheEntry entry = SubsetFailed{};
    std::shared_ptr<const T> shared;
    if (result) {
        shared = std::make_shared<const T>(std::move(*result));
        entry = shared;
    }
    {
        std::lock_guard guard(global.lock);
        global.cache.insert(key, entry);
    }
    {
        std::lock_guard guard(registry.subset_lock);
        registry.subset_cache.insert(key, entry);
    }
    return shared;
}

std::optional<std::pair<std::size_t, std::size_t>> record_span(const std::vector<std::uint32_t>& offsets,
                                                               std::uint16_t g, std::size_t glyf_length) {
    if (std::size_t{g} + 1 >= offsets.size()) return std::nullopt;
    const std::size_t start = offsets[g], end = offsets[std::size_t{g} + 1];
    if (end < start || end > glyf_length) return std::nullopt;
    return std::make_pair(start, end);
}

}  // namespace

std::optional<std::vector<std::uint32_t>> read_loca_offsets(Bytes loca, std::uint16_t num_glyphs, bool long_format,
                                                           std::size_t glyf_length) {
    const TableReader r(loca);
    const std::size_t entries = std::size_t{num_glyphs} + 1;
    const std::size_t width = long_format ? 4 : 2;
    if (loca.size() < entries * width) return std::nullopt;
    std::vector<std::uint32_t> offsets;
    offsets.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint32_t off = long_format ? *r.u32(4 * i) : std::uint32_t{*r.u16(2 * i)} * 2;
        if ((!offsets.empty() && off < offsets.back()) || off > glyf_length) return std::nullopt;
        offsets.push_back(off);
    }
    return offsets;
}

bool close_composite_glyphs(Bytes glyf, const std::vector<std::uint32_t>& offsets, std::uint16_t num_glyphs,
                            std::set<std::uint16_t>& retained) {
    std::deque<std::uint16_t> queue(retained.begin(), retained.end());
    std::set<std::uint16_t> visited;
    while (!queue.empty()) {
        const std::uint16_t g = queue.front();
        queue.pop_front();
        if (!visited.insert(g).second) continue;
        auto span = record_span(offsets, g, glyf.size());
        if (!span) return false;
        if (span->first == span->second) continue;
        const TableReader rec(glyf.subspan(span->first, span->second - span->first));
        if (rec.size() < 10) return false;
        if (*rec.i16(0) >= 0) continue;
        std::size_t at = 10;
        std::uint16_t flags = 0;
        std::size_t component = 0;
        do {
            if (component == num_glyphs) return false;
            ++component;
            auto f = rec.u16(at);
            auto index = rec.u16(at + 2);
            if (!f || !index || *index >= num_glyphs) return false;
            flags = *f;
            std::size_t length = 4 + ((flags & kArgWords) ? 4 : 2);
            if (flags & kHaveScale) length += 2;
            else if (flags & kXYScale) length += 4;
            else if (flags & kTwoByTwo) length += 8;
            if (!rec.has(at, length)) return false;
            at += length;
            if (retained.insert(*index).second) queue.push_back(*index);
        } while (flags & kMoreComponents);
        if (flags & kHaveInstructions) {
            auto n = rec.u16(at);
            if (!n || !rec.has(at, 2 + std::size_t{*n})) return false;
        }
    }
    return true;
}

std::optional<RebuiltGlyf> rebuild_glyf_loca(Bytes glyf, const std::vector<std::uint32_t>& offsets,
                                             std::uint16_t num_glyphs, const std::set<std::uint16_t>& retained,
                                             bool long_format) {
    RebuiltGlyf out;
    std::vector<std::size_t> new_offsets;
    new_offsets.reserve(std::size_t{num_glyphs} + 1);
    // The set holds the kept glyphs in ascending order: walk it beside the glyph ids.
    auto next_kept = retained.begin();
    for (std::uint32_t g = 0; g < num_glyphs; ++g) {
        new_offsets.push_back(out.glyf.size());
        if (next_kept == retained.end() || *next_kept != g) continue;
        ++next_kept;
        auto span = record_span(offsets, static_cast<std::uint16_t>(g), glyf.size());
        if (!span) return std::nullopt;
        out.glyf.insert(out.glyf.end(), glyf.begin() + static_cast<std::ptrdiff_t>(span->first),
                        glyf.begin() + static_cast<std::ptrdiff_t>(span->second));
        if (out.glyf.size() % 2 == 1) out.glyf.push_back(0);
    }
    new_offsets.push_back(out.glyf.size());
    // When every kept glyph is empty the table still holds two bytes no glyph points into:
    // validators reject a zero-length 'glyf'.
    if (out.glyf.empty()) out.glyf.assign(2, 0);
    out.loca.assign(new_offsets.size() * (long_format ? 4 : 2), 0);
    for (std::size_t i = 0; i < new_offsets.size(); ++i) {
        const std::size_t off = new_offsets[i];
        if (long_format) {
            if (off > 0xFFFFFFFFu) return std::nullopt;
            put_u32be(out.loca, 4 * i, static_cast<std::uint32_t>(off));
        } else {
            if (off % 2 != 0 || off > kShortLocaMaxOffset) return std::nullopt;
            put_u16be(out.loca, 2 * i, static_cast<std::uint16_t>(off / 2));
        }
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> assemble_truetype_font(const std::vector<SfntSourceTable>& source,
                                                                const RebuiltGlyf& rebuilt) {
    std::vector<SfntSourceTable> tables;
    for (const SfntSourceTable& t : source) {
        const std::string_view tag(reinterpret_cast<const char*>(t.tag.data()), 4);
        if (tag == "glyf") tables.push_back({t.tag, rebuilt.glyf});
        else if (tag == "loca") tables.push_back({t.tag, rebuilt.loca});
        else if (tag == "head" || std::find(std::begin(kKeptTables), std::end(kKeptTables), tag) != std::end(kKeptTables))
            tables.push_back(t);
    }
    return write_sfnt_file(kSfntVersionTrueType, std::move(tables));
}

SubsetTag compute_subset_tag(Bytes font_data, const std::set<std::uint16_t>& glyphs) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    auto feed = [&](std::uint8_t b) {
        h ^= b;
        h *= 0x100000001B3ull;
    };
    std::size_t prefix = font_data.size();
    if (font_data.size() >= 6) {
        const std::size_t num_tables = *TableReader(font_data).u16(4);
        prefix = std::min(font_data.size(), 12 + 16 * num_tables);
    }
    for (std::size_t i = 0; i < prefix; ++i) feed(font_data[i]);
    for (std::uint16_t g : glyphs) {
        feed(static_cast<std::uint8_t>(g >> 8));
        feed(static_cast<std::uint8_t>(g));
    }
    SubsetTag tag{};
    std::uint64_t rest = h;
    for (int i = 5; i >= 0; --i) {
        tag[static_cast<std::size_t>(i)] = static_cast<char>('A' + rest % 26);
        rest /= 26;
    }
    return tag;
}

std::optional<TrueTypeSubset> subset_truetype_font_data(Bytes data, const std::set<std::uint16_t>& used) {
    const TableReader r(data);
    if (data.size() < 6 || r.u32(0) != 0x00010000u) return std::nullopt;
    const std::uint16_t num_tables = *r.u16(4);
    if (num_tables < 1 || num_tables > kSubsetMaxTables || data.size() < 12 + 16 * std::size_t{num_tables})
        return std::nullopt;
    std::vector<SfntSourceTable> tables;
    tables.reserve(num_tables);
    for (std::size_t i = 0; i < num_tables; ++i) {
        const std::size_t rec = 12 + 16 * i;
        const Tag tag = *r.tag(rec);
        const std::uint32_t offset = *r.u32(rec + 8), length = *r.u32(rec + 12);
        std::uint32_t end = 0;
        if (__builtin_add_overflow(offset, length, &end) || end > data.size()) return std::nullopt;
        for (const auto& t : tables)
            if (t.tag == tag) return std::nullopt;
        tables.push_back({tag, data.subspan(offset, length)});
    }
    auto find = [&](std::string_view tag) -> std::optional<Bytes> {
        for (const auto& t : tables)
            if (t.tag == make_tag(tag)) return t.data;
        return std::nullopt;
    };
    for (std::string_view tag : kRequiredTables)
        if (!find(tag)) return std::nullopt;
    for (std::string_view tag : kForbiddenTables)
        if (find(tag)) return std::nullopt;
    const Bytes head = *find("head"), maxp = *find("maxp"), glyf = *find("glyf"), loca = *find("loca");
    if (head.size() < 54 || maxp.size() < 6) return std::nullopt;
    const std::uint16_t num_glyphs = *TableReader(maxp).u16(4);
    if (num_glyphs == 0) return std::nullopt;
    const std::int16_t loc_format = *TableReader(head).i16(50);
    if (loc_format != 0 && loc_format != 1) return std::nullopt;
    const bool long_format = loc_format == 1;

    auto offsets = read_loca_offsets(loca, num_glyphs, long_format, glyf.size());
    if (!offsets) return std::nullopt;
    std::set<std::uint16_t> retained{0};
    for (std::uint16_t g : used)
        if (g < num_glyphs) retained.insert(g);
    if (!close_composite_glyphs(glyf, *offsets, num_glyphs, retained)) return std::nullopt;
    auto rebuilt = rebuild_glyf_loca(glyf, *offsets, num_glyphs, retained, long_format);
    if (!rebuilt) return std::nullopt;
    auto file = assemble_truetype_font(tables, *rebuilt);
    if (!file || file->size() >= data.size()) return std::nullopt;
    TrueTypeSubset out;
    out.tag = compute_subset_tag(data, retained);
    out.compressed_data = compress_if_smaller(*file);
    out.font_data = std::move(*file);
    out.glyph_count = static_cast<std::uint32_t>(retained.size());
    return out;
}

std::shared_ptr<const TrueTypeSubset> subset_registered_font(const FontRegistry& registry, std::string_view family,
                                                           const std::set<std::uint16_t>& used_glyphs) {
    return cached_subset<TrueTypeSubset>(registry, family, used_glyphs, false, [&](const FontFaceEntry& face) {
        return subset_truetype_font_data(face.font_data(), used_glyphs);
    });
}

std::shared_ptr<const CffSubset> subset_registered_cff_font(const FontRegistry& registry, std::string_view family,
                                                          const std::set<std::uint16_t>& used_glyphs) {
    return cached_subset<CffSubset>(
        registry, family, used_glyphs, true, [&](const FontFaceEntry& face) -> std::optional<CffSubset> {
            const std::vector<std::uint16_t> ids(used_glyphs.begin(), used_glyphs.end());
            auto result = subset_cff_font_data(face.font_data(), ids);
            if (!result || result->font_data.size() >= face.font_data().size()) return std::nullopt;
            CffSubset out;
            out.compressed_data = compress_if_smaller(result->font_data);
            for (std::size_t new_id = 0; new_id < result->old_ids_in_new_order.size() && new_id <= 0xFFFF; ++new_id) {
                const std::uint32_t old_id = result->old_ids_in_new_order[new_id];
                if (old_id <= 0xFFFF)
                    out.glyph_map.emplace(static_cast<std::uint16_t>(old_id), static_cast<std::uint16_t>(new_id));
            }
            out.tag = compute_subset_tag(face.font_data(), used_glyphs);
            out.glyph_count = static_cast<std::uint16_t>(std::min<std::uint32_t>(result->glyph_count, 0xFFFF));
            out.font_data = std::move(result->font_data);
            return out;
        });
}

std::optional<SubsetCacheEntry> global_subset_cache_lookup(const SubsetKey& key) {
    GlobalSubsetCache& global = global_cache();
    std::lock_guard guard(global.lock);
    return global.cache.lookup(key);
}

}  // namespace qm::fonts
