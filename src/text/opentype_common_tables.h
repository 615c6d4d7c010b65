#pragma once
// What glyph substitution and positioning share (OpenType, "OpenType Layout Common Table
// Formats"): the lookups of a feature set for a script, Coverage and ClassDef tables, the glyph
// skipping of lookup flags, and the matching of (chaining) contextual rules. Everything is read
// in place through bounds-checked reads; offsets are kept absolute from the table's start.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fonts/layout_coverage.h"
#include "fonts/sfnt.h"
#include "fonts/table_reader.h"
#include "text/glyph_record.h"

namespace qm::text {

using fonts::Bytes;
using fonts::Tag;
using fonts::TableReader;

inline constexpr std::uint16_t kLookupRightToLeft = 0x0001;
inline constexpr std::uint16_t kLookupIgnoreBaseGlyphs = 0x0002;
inline constexpr std::uint16_t kLookupIgnoreLigatures = 0x0004;
inline constexpr std::uint16_t kLookupIgnoreMarks = 0x0008;
inline constexpr std::uint16_t kLookupUseMarkFilteringSet = 0x0010;

using fonts::coverage_index;
using fonts::find_range_record;
using fonts::kMaxLookupDepth;
using fonts::resolve_extension;
using fonts::ResolvedSubtable;

struct LookupFlagsContext {
    bool use_mark_filtering_set = false;
    std::uint16_t mark_filtering_set = 0;
    std::uint16_t flags = 0;
};

struct CollectedLookup {
    std::uint16_t index = 0;
    std::uint32_t offset = 0;  // of the Lookup table, from the start of the layout table
};

// One Lookup table's header; its subtable offsets are read in place when used.
struct LookupHeader {
    std::uint16_t type = 0;
    LookupFlagsContext flags;
    std::size_t offset = 0;  // of the Lookup table
    std::uint16_t subtable_count = 0;
    // The absolute offset of subtable i (< subtable_count), checked to fit when the header was read.
    [[nodiscard]] std::size_t subtable(const TableReader& table, std::size_t i) const {
        return offset + *table.u16(offset + 6 + 2 * i);
    }
};

enum class LookupOutcome : std::uint8_t { NotApplied = 0, Applied = 1, Error = 2 };

// Whether the table's ScriptList has a script a run with this tag uses ("dev2" also takes
// "deva"; every tag takes "DFLT"). Malformed lists count as present, so that reading them fails.
[[nodiscard]] bool layout_table_has_script(Bytes table, Tag script);

// The lookups of the features, in lookup-list order without duplicates; nothing when the table
// lacks the script and "DFLT" or any list it reads is out of bounds.
[[nodiscard]] std::optional<std::vector<CollectedLookup>> collect_feature_lookups(Bytes table, Tag script,
                                                                                  std::span<const Tag> features);
[[nodiscard]] std::vector<Tag> filter_feature_tags(std::span<const Tag> tags, bool kerning, bool ligatures);
// Tags from four-letter names.
[[nodiscard]] std::vector<Tag> feature_tags(std::initializer_list<std::string_view> names);

struct GlyphClassLookup {
    bool found = false;
    std::uint16_t glyph_class = 0;
};
[[nodiscard]] GlyphClassLookup class_of_glyph(const TableReader& table, std::size_t class_def, std::uint16_t glyph);

// The lookup's header, nothing when it does not fit (a missing markFilteringSet included).
[[nodiscard]] std::optional<LookupHeader> read_lookup_header(const TableReader& table, std::size_t lookup);
// The offset of a lookup by index through the table's LookupList, nothing when out of range.
[[nodiscard]] std::optional<std::uint32_t> lookup_offset_by_index(const TableReader& table, std::uint16_t index);

// GDEF glyph class, with the combining class standing in for a face without one.
[[nodiscard]] std::uint16_t glyph_class(Bytes gdef, std::uint16_t glyph, std::uint32_t codepoint);
[[nodiscard]] bool is_mark_glyph(Bytes gdef, std::uint16_t glyph, std::uint32_t codepoint);
[[nodiscard]] bool skips_glyph(Bytes gdef, std::uint16_t glyph, std::uint32_t codepoint,
                               const LookupFlagsContext& context);

using Positions = std::vector<std::size_t>;
[[nodiscard]] std::optional<Positions> collect_input_positions(const GlyphRecords& records, std::size_t start,
                                                               std::size_t count, Bytes gdef,
                                                               const LookupFlagsContext& context);
[[nodiscard]] std::optional<Positions> collect_backtrack_positions(const GlyphRecords& records, std::size_t start,
                                                                   std::size_t count, Bytes gdef,
                                                                   const LookupFlagsContext& context);
[[nodiscard]] std::optional<Positions> collect_lookahead_positions(const GlyphRecords& records, std::size_t last,
                                                                   std::size_t count, Bytes gdef,
                                                                   const LookupFlagsContext& context);

// A (chaining) contextual rule matched at a position: the input positions and the rule's
// (sequenceIndex, lookupListIndex) records.
struct SequenceLookupRecord {
    std::uint16_t sequence_index = 0;
    std::uint16_t lookup_index = 0;
};
struct ContextMatch {
    LookupOutcome outcome = LookupOutcome::NotApplied;  // Applied: matched
    Positions positions;
    std::vector<SequenceLookupRecord> lookups;
};

// GSUB type 5 / GPOS type 7 and GSUB type 6 / GPOS type 8 subtables at position p.
[[nodiscard]] ContextMatch match_context_subtable(const TableReader& table, std::size_t subtable,
                                                  const GlyphRecords& records, std::size_t p, Bytes gdef,
                                                  const LookupFlagsContext& context);
[[nodiscard]] ContextMatch match_chain_context_subtable(const TableReader& table, std::size_t subtable,
                                                        const GlyphRecords& records, std::size_t p, Bytes gdef,
                                                        const LookupFlagsContext& context);

}  // namespace qm::text
