#pragma once
// What glyph substitution and positioning share (OpenType, "OpenType Layout Common Table
// Formats"): the glyph skipping of lookup flags and the matching of (chaining) contextual rules.
// Subtables are read in place through bounds-checked reads, offsets kept absolute from the
// table's start; feature lists, lookup headers and GDEF classes come decoded with the face
// (fonts/layout_index.h).

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fonts/layout_coverage.h"
#include "fonts/layout_index.h"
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
using fonts::kLookupUseMarkFilteringSet;

using fonts::class_of_glyph;
using fonts::CollectedLookup;
using fonts::coverage_index;
using fonts::GdefTable;
using fonts::kMaxLookupDepth;
using fonts::layout_table_has_script;
using fonts::LookupFlagsContext;

enum class LookupOutcome : std::uint8_t { NotApplied = 0, Applied = 1, Error = 2 };

// A short list of feature tags held in place: every run shapes through a few such lists, which
// would otherwise each take an allocation.
class FeatureTags {
public:
    static constexpr std::size_t kCapacity = 16;
    void push_back(Tag tag);
    [[nodiscard]] std::span<const Tag> span() const { return {tags_.data(), size_}; }
    operator std::span<const Tag>() const { return span(); }  // NOLINT: a list passes as its tags
    friend bool operator==(const FeatureTags& a, const FeatureTags& b) {
        return std::ranges::equal(a.span(), b.span());
    }

private:
    std::array<Tag, kCapacity> tags_{};
    std::size_t size_ = 0;
};

[[nodiscard]] FeatureTags filter_feature_tags(std::span<const Tag> tags, bool kerning, bool ligatures);
// Tags from four-letter names, at most FeatureTags::kCapacity.
[[nodiscard]] FeatureTags feature_tags(std::initializer_list<std::string_view> names);

// GDEF glyph class, with the combining class standing in for a face without one.
[[nodiscard]] std::uint16_t glyph_class(const GdefTable& gdef, std::uint16_t glyph, std::uint32_t codepoint);
[[nodiscard]] bool is_mark_glyph(const GdefTable& gdef, std::uint16_t glyph, std::uint32_t codepoint);
[[nodiscard]] bool skips_glyph(const GdefTable& gdef, std::uint16_t glyph, std::uint32_t codepoint,
                               const LookupFlagsContext& context);

// Whether the lookup may start at some glyph of the records: when it may not, trying it at every
// position does nothing, so a whole pass over the run can be left out.
[[nodiscard]] bool may_start_in_run(const fonts::LookupStarts& starts, std::uint16_t lookup_index,
                                    const GlyphRecords& records);

using Positions = std::vector<std::size_t>;
[[nodiscard]] std::optional<Positions> collect_input_positions(const GlyphRecords& records, std::size_t start,
                                                               std::size_t count, const GdefTable& gdef,
                                                               const LookupFlagsContext& context);
[[nodiscard]] std::optional<Positions> collect_backtrack_positions(const GlyphRecords& records, std::size_t start,
                                                                   std::size_t count, const GdefTable& gdef,
                                                                   const LookupFlagsContext& context);
[[nodiscard]] std::optional<Positions> collect_lookahead_positions(const GlyphRecords& records, std::size_t last,
                                                                   std::size_t count, const GdefTable& gdef,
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
                                                  const GlyphRecords& records, std::size_t p, const GdefTable& gdef,
                                                  const LookupFlagsContext& context);
[[nodiscard]] ContextMatch match_chain_context_subtable(const TableReader& table, std::size_t subtable,
                                                        const GlyphRecords& records, std::size_t p, const GdefTable& gdef,
                                                        const LookupFlagsContext& context);

}  // namespace qm::text
