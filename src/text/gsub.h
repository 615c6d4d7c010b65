#pragma once
// Glyph substitution (OpenType 'GSUB', lookup types 1 to 8) over the glyph records of a run:
// whole feature sets, feature sets applied at chosen positions, and the fraction features.

#include <cstdint>
#include <functional>
#include <span>

#include "text/opentype_common_tables.h"

namespace qm::text {

// Growth and work bounds of one run, so that a font whose lookups expand their own output
// cannot grow a run without end: past either bound the remaining lookups are skipped and the
// run is still shaped.
struct SubstitutionBudget {
    std::size_t max_records = 0;
    std::uint64_t applications_left = 0;
    bool exhausted = false;
    std::size_t peak_records = 0;  // the most records the run held
};
inline constexpr std::size_t kRecordGrowthFactor = 4;
inline constexpr std::size_t kRecordGrowthAllowance = 256;
inline constexpr std::uint64_t kApplicationsPerInputRecord = 2048;
inline constexpr std::uint64_t kApplicationsAllowance = 65536;
[[nodiscard]] SubstitutionBudget substitution_budget(std::size_t input_records);

struct GsubContext {
    TableReader gsub;
    const GdefTable& gdef;
    const fonts::LayoutTableIndex& index;  // of `gsub`
    SubstitutionBudget* budget = nullptr;
};

[[nodiscard]] LookupOutcome apply_gsub_lookup(GsubContext& ctx, std::uint16_t lookup_index, GlyphRecords& records,
                                              std::size_t position, std::uint32_t depth);
[[nodiscard]] LookupOutcome apply_subst_lookup_records(GsubContext& ctx, GlyphRecords& records, Positions matched,
                                                       std::span<const SequenceLookupRecord> lookups,
                                                       std::uint32_t depth);
// Every lookup of the features over the whole list; false when the lookups cannot be collected
// or a lookup's data is malformed.
[[nodiscard]] bool apply_gsub_features(GsubContext& ctx, Tag script, std::span<const Tag> features,
                                       GlyphRecords& records);
[[nodiscard]] bool apply_gsub_features_filtered(GsubContext& ctx, Tag script, std::span<const Tag> features,
                                                bool kerning, bool ligatures, GlyphRecords& records);
// Each lookup of the features in turn, at every position (in increasing order, the count read
// again after each application) whose record passes `applies`.
[[nodiscard]] bool apply_gsub_features_where(GsubContext& ctx, Tag script, std::span<const Tag> features,
                                             GlyphRecords& records,
                                             const std::function<bool(const GlyphRecord&)>& applies);
[[nodiscard]] bool apply_fraction_features(GsubContext& ctx, Tag script, GlyphRecords& records);

}  // namespace qm::text
