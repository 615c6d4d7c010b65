#include "fonts/layout_coverage.h"

namespace qm::fonts {
namespace {

// Glyph insertions plus set bytes one table may spend on its lookup starts, so that crafted
// tables (many lookups sharing one wide coverage) cannot make a face slow or large to load.
constexpr std::size_t kMaxLookupStartWork = std::size_t{16} << 20;

// Where a subtable can start applying.
struct SubtableStart {
    enum class Kind : std::uint8_t { Nowhere, Coverage, Anywhere } kind = Kind::Nowhere;
    std::size_t coverage = 0;
};

SubtableStart coverage_at(const TableReader& t, std::size_t subtable, std::size_t header_bytes) {
    // A header that does not fit is an error at every glyph.
    if (!t.has(subtable, header_bytes)) return {SubtableStart::Kind::Anywhere};
    return {SubtableStart::Kind::Coverage, subtable + *t.u16(subtable + 2)};
}

// Context and chained context subtables of formats 1 and 2 start with the first glyph's coverage;
// format 3 keeps it after the glyph counts.
SubtableStart context_start(const TableReader& t, std::size_t subtable) {
    auto format = t.u16(subtable);
    if (!format) return {};
    if (*format == 1 || *format == 2) return coverage_at(t, subtable, 4);
    if (*format == 3) return {SubtableStart::Kind::Anywhere};
    return {};
}

SubtableStart subtable_start(const TableReader& t, const ResolvedSubtable& s, LayoutTableKind kind) {
    if (kind == LayoutTableKind::Substitution) {
        switch (s.type) {
            case 1: case 2: case 3: case 4: case 8: return coverage_at(t, s.offset, 4);
            case 5: case 6: return context_start(t, s.offset);
            default: return {};
        }
    }
    switch (s.type) {
        case 1: return coverage_at(t, s.offset, 6);
        case 2: return coverage_at(t, s.offset, 8);
        case 4: case 5: case 6: return coverage_at(t, s.offset, 12);
        case 7: case 8: return context_start(t, s.offset);
        // A cursive attachment also applies when only the glyph before is covered.
        case 3: return {SubtableStart::Kind::Anywhere};
        default: return {};
    }
}

// Adds the glyphs the coverage holds; false when its glyphs or ranges are not strictly sorted
// (bisection might miss some, so the set would not be exact) or the work runs out.
bool add_coverage(const TableReader& t, std::size_t coverage, GlyphSet& set, std::size_t& work_left) {
    auto format = t.u16(coverage), count = t.u16(coverage + 2);
    if (!format || !count) return true;
    const std::size_t records = coverage + 4;
    if (*format == 1) {
        if (!t.has(records, 2 * std::size_t{*count})) return true;
        if (!spend_work(work_left, *count)) return false;
        for (std::size_t i = 0; i < *count; ++i) {
            const std::uint16_t glyph = *t.u16(records + 2 * i);
            if (i > 0 && glyph <= *t.u16(records + 2 * (i - 1))) return false;
            set.insert(glyph);
        }
        return true;
    }
    if (*format == 2) {
        if (!t.has(records, 6 * std::size_t{*count})) return true;
        for (std::size_t i = 0; i < *count; ++i) {
            const std::uint16_t start = *t.u16(records + 6 * i), end = *t.u16(records + 6 * i + 2);
            if (start > end || (i > 0 && start <= *t.u16(records + 6 * (i - 1) + 2))) return false;
            if (!spend_work(work_left, std::size_t{end} - start + 1)) return false;
            for (std::uint32_t glyph = start; glyph <= end; ++glyph) set.insert(static_cast<std::uint16_t>(glyph));
        }
        return true;
    }
    return true;
}

std::optional<GlyphSet> lookup_starts(const TableReader& t, std::size_t lookup, LayoutTableKind kind,
                                      std::size_t& work_left) {
    auto type = t.u16(lookup), flags = t.u16(lookup + 2), count = t.u16(lookup + 4);
    if (!type || !flags || !count || !t.has(lookup + 6, 2 * std::size_t{*count})) return std::nullopt;
    if ((*flags & kLookupUseMarkFilteringSet) && !t.u16(lookup + 6 + 2 * std::size_t{*count})) return std::nullopt;
    const std::uint16_t extension = extension_lookup_type(kind);
    GlyphSet set;
    for (std::size_t i = 0; i < *count; ++i) {
        auto resolved = resolve_extension(t, *type, lookup + *t.u16(lookup + 6 + 2 * i), 0, extension);
        if (!resolved) continue;
        const SubtableStart start = subtable_start(t, *resolved, kind);
        if (start.kind == SubtableStart::Kind::Anywhere) return std::nullopt;
        if (start.kind == SubtableStart::Kind::Coverage && !add_coverage(t, start.coverage, set, work_left))
            return std::nullopt;
    }
    if (!spend_work(work_left, set.byte_size())) return std::nullopt;
    return set;
}

}  // namespace

// Coverage glyph arrays and the range records of Coverage and ClassDef tables are sorted by
// glyph id, so they are searched by bisection; a table whose records do not all fit covers
// nothing.
std::optional<std::size_t> find_range_record(const TableReader& t, std::size_t records, std::size_t count,
                                             std::uint16_t glyph) {
    if (!t.has(records, 6 * count)) return std::nullopt;
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::size_t rec = records + 6 * mid;
        if (*t.u16(rec + 2) < glyph) lo = mid + 1;
        else if (*t.u16(rec) > glyph) hi = mid;
        else return rec;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> coverage_index(const TableReader& t, std::size_t coverage, std::uint16_t glyph) {
    auto format = t.u16(coverage), count = t.u16(coverage + 2);
    if (!format || !count) return std::nullopt;
    const std::size_t records = coverage + 4;
    if (*format == 1) {
        if (!t.has(records, 2 * std::size_t{*count})) return std::nullopt;
        std::size_t lo = 0, hi = *count;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            const std::uint16_t g = *t.u16(records + 2 * mid);
            if (g < glyph) lo = mid + 1;
            else if (g > glyph) hi = mid;
            else return static_cast<std::uint32_t>(mid);
        }
        return std::nullopt;
    }
    if (*format == 2) {
        auto range = find_range_record(t, records, *count, glyph);
        if (!range) return std::nullopt;
        return std::uint32_t{*t.u16(*range + 4)} + (glyph - *t.u16(*range));
    }
    return std::nullopt;
}

std::optional<ResolvedSubtable> resolve_extension(const TableReader& t, std::uint16_t type, std::size_t offset,
                                                  std::uint32_t depth, std::uint16_t extension_type) {
    ResolvedSubtable r{type, offset, depth};
    while (r.type == extension_type) {
        ++r.depth;
        if (r.depth > kMaxLookupDepth) return std::nullopt;
        auto format = t.u16(r.offset), wrapped = t.u16(r.offset + 2);
        auto relative = t.u32(r.offset + 4);
        if (!format || !wrapped || !relative || *format != 1) return std::nullopt;
        r.type = *wrapped;
        r.offset += *relative;
    }
    return r;
}

bool GlyphSet::insert(std::uint16_t glyph) {
    const std::size_t word = glyph / 64;
    if (word >= words_.size()) words_.resize(word + 1, 0);
    const std::uint64_t bit = std::uint64_t{1} << (glyph % 64);
    const bool added = (words_[word] & bit) == 0;
    words_[word] |= bit;
    return added;
}

LookupList::LookupList(const TableReader& table) : table_(table) {
    if (table.size() < 10) return;
    list_ = *table.u16(8);
    count_ = table.u16(list_);
}

LookupStarts::LookupStarts(Bytes bytes, LayoutTableKind kind) {
    const TableReader t(bytes);
    const LookupList list(t);
    if (!list.count()) return;
    by_lookup_.resize(*list.count());
    std::size_t work_left = kMaxLookupStartWork;
    for (std::size_t i = 0; i < by_lookup_.size(); ++i)
        if (const auto lookup = list.lookup(i)) by_lookup_[i] = lookup_starts(t, *lookup, kind, work_left);
}

}  // namespace qm::fonts
