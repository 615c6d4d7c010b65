#pragma once
// Coverage tables of the layout tables (GSUB, GPOS, GDEF), read in place, and the glyphs each
// lookup can start at, decoded once per face: shaping then passes over a lookup at a glyph it
// cannot apply to without walking the lookup's subtables.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fonts/sfnt.h"
#include "fonts/table_reader.h"

namespace qm::fonts {

// Nested lookups and Extension subtables deeper than this apply nothing.
inline constexpr std::uint32_t kMaxLookupDepth = 8;
// The glyph sets of one layout table stop growing here; the lookups past it are tried everywhere.
inline constexpr std::size_t kMaxLookupStartBytes = std::size_t{8} << 20;

enum class LayoutTableKind : std::uint8_t { Substitution, Positioning };

inline constexpr std::uint16_t kLookupUseMarkFilteringSet = 0x0010;
// The lookup type of Extension lookups in the table.
[[nodiscard]] constexpr std::uint16_t extension_lookup_type(LayoutTableKind kind) {
    return kind == LayoutTableKind::Substitution ? 7 : 9;
}

// Takes `amount` from the work a decoding may still do; false, taking nothing, when it is short.
[[nodiscard]] inline bool spend_work(std::size_t& work_left, std::size_t amount) {
    if (amount > work_left) return false;
    work_left -= amount;
    return true;
}

// A GSUB or GPOS table's LookupList, read in place: its lookup count (nothing when the table or
// the count is cut short) and the absolute offset of each listed lookup.
class LookupList {
public:
    explicit LookupList(const TableReader& table);
    explicit LookupList(const TableReader&& table) = delete;  // it reads the table it was given
    [[nodiscard]] std::optional<std::uint16_t> count() const { return count_; }
    // Nothing when the index's offset does not fit in the table.
    [[nodiscard]] std::optional<std::size_t> lookup(std::size_t index) const {
        const auto offset = table_.u16(list_ + 2 + 2 * index);
        if (!offset) return std::nullopt;
        return list_ + *offset;
    }

private:
    const TableReader& table_;
    std::size_t list_ = 0;
    std::optional<std::uint16_t> count_;
};

// The (start, end, value) range record holding the glyph among `count` sorted records.
[[nodiscard]] std::optional<std::size_t> find_range_record(const TableReader& table, std::size_t records,
                                                           std::size_t count, std::uint16_t glyph);
[[nodiscard]] std::optional<std::uint32_t> coverage_index(const TableReader& table, std::size_t coverage,
                                                          std::uint16_t glyph);

// Follows Extension subtables (type `extension_type`, format 1, 32-bit offset) to the wrapped
// subtable; nothing when a format is wrong or the depth runs out. Updates type and depth.
struct ResolvedSubtable {
    std::uint16_t type = 0;
    std::size_t offset = 0;
    std::uint32_t depth = 0;
};
[[nodiscard]] std::optional<ResolvedSubtable> resolve_extension(const TableReader& table, std::uint16_t type,
                                                                std::size_t offset, std::uint32_t depth,
                                                                std::uint16_t extension_type);

// A bit per glyph id, up to the largest glyph in the set.
class GlyphSet {
public:
    // True when the glyph was not in the set yet.
    bool insert(std::uint16_t glyph);
    [[nodiscard]] bool contains(std::uint16_t glyph) const {
        const std::size_t word = glyph / 64;
        return word < words_.size() && ((words_[word] >> (glyph % 64)) & 1U) != 0;
    }
    [[nodiscard]] std::size_t byte_size() const { return words_.size() * sizeof(std::uint64_t); }
    // Empty again, keeping its words for the next glyphs.
    void clear() { std::fill(words_.begin(), words_.end(), 0); }

private:
    std::vector<std::uint64_t> words_;
};

// Per lookup index of a GSUB or GPOS table: the glyphs at which some subtable's first coverage
// holds, when the lookup does nothing at any other glyph; nothing when it must be tried at every
// glyph (a subtable that starts elsewhere or whose header does not fit, unsorted coverage).
class LookupStarts {
public:
    LookupStarts() = default;
    LookupStarts(Bytes table, LayoutTableKind kind);
    // Whether the lookup may do something at the glyph.
    [[nodiscard]] bool may_start(std::uint16_t lookup_index, std::uint16_t glyph) const {
        const GlyphSet* glyphs = start_glyphs(lookup_index);
        return glyphs == nullptr || glyphs->contains(glyph);
    }
    // The glyphs the lookup may start at; nothing when it must be tried at every glyph.
    [[nodiscard]] const GlyphSet* start_glyphs(std::uint16_t lookup_index) const {
        return lookup_index < by_lookup_.size() && by_lookup_[lookup_index] ? &*by_lookup_[lookup_index] : nullptr;
    }

private:
    std::vector<std::optional<GlyphSet>> by_lookup_;
};

}  // namespace qm::fonts
