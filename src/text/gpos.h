#pragma once
// Glyph positioning (OpenType 'GPOS', lookup types 1 to 9) over the glyph records of a run:
// single and pair adjustments, cursive attachment and the three mark attachments, directly or
// through contextual rules. Attachments record their parent for the final attachment passes.

#include <cstdint>
#include <optional>
#include <span>

#include "text/opentype_common_tables.h"

namespace qm::text {

struct GposContext {
    TableReader gpos;
    const GdefTable& gdef;
    const fonts::LayoutTableIndex& index;  // of `gpos`
    bool right_to_left = false;
};

struct AnchorPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct MarkRecord {
    std::uint16_t mark_class = 0;
    AnchorPoint anchor;
};

[[nodiscard]] LookupOutcome apply_gpos_lookup(const GposContext& ctx, std::uint16_t lookup_index,
                                              GlyphRecords& records, std::size_t position, std::uint32_t depth);
// Adds the value record's placement and advance fields; false when it does not fit.
[[nodiscard]] bool apply_value_record(const TableReader& table, std::size_t value, std::uint16_t value_format,
                                      GlyphRecord& record);
[[nodiscard]] std::optional<AnchorPoint> read_anchor(const TableReader& table, std::size_t anchor);
[[nodiscard]] std::optional<MarkRecord> read_mark_record(const TableReader& table, std::size_t mark_array,
                                                         std::uint32_t mark_index);
void attach_mark(GlyphRecords& records, std::size_t base, std::size_t mark, AnchorPoint base_anchor,
                 AnchorPoint mark_anchor, bool right_to_left);
[[nodiscard]] LookupOutcome apply_pos_lookup_records(const GposContext& ctx,
                                                     std::span<const SequenceLookupRecord> lookups,
                                                     const Positions& matched, GlyphRecords& records,
                                                     std::uint32_t depth);
// Every lookup of the (already filtered) features at every position; false on failure.
[[nodiscard]] bool apply_gpos_features(const GposContext& ctx, Tag script, std::span<const Tag> features,
                                       GlyphRecords& records);

}  // namespace qm::text
