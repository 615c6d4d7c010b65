#pragma once
// Font subsets for PDF embedding. TrueType faces keep every glyph id and lose the outlines of
// glyphs not used; CFF faces go through the CFF subsetting component, which renumbers glyphs.
// Results are cached per registry and per process, keyed by glyph set and face content.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "fonts/registry.h"
#include "fonts/sfnt_writer.h"
#include "fonts/subset_cache.h"

namespace qm::fonts {

constexpr std::uint16_t kSubsetMaxTables = 4096;
constexpr std::uint32_t kShortLocaMaxOffset = 131070;
constexpr std::uint32_t kSubsetCompressionEffort = 64;

[[nodiscard]] std::shared_ptr<const TrueTypeSubset> subset_registered_font(const FontRegistry& registry,
                                                                         std::string_view family,
                                                                         const std::set<std::uint16_t>& used_glyphs);
[[nodiscard]] std::shared_ptr<const CffSubset> subset_registered_cff_font(const FontRegistry& registry,
                                                                        std::string_view family,
                                                                        const std::set<std::uint16_t>& used_glyphs);

// The TrueType path without caches: none on any failure.
[[nodiscard]] std::optional<TrueTypeSubset> subset_truetype_font_data(Bytes font_data,
                                                                      const std::set<std::uint16_t>& used_glyphs);

// Internal steps, exposed for their own tests.
[[nodiscard]] std::optional<std::vector<std::uint32_t>> read_loca_offsets(Bytes loca, std::uint16_t num_glyphs,
                                                                         bool long_format, std::size_t glyf_length);
[[nodiscard]] bool close_composite_glyphs(Bytes glyf, const std::vector<std::uint32_t>& offsets,
                                          std::uint16_t num_glyphs, std::set<std::uint16_t>& retained);
struct RebuiltGlyf {
    std::vector<std::uint8_t> glyf;
    std::vector<std::uint8_t> loca;
};
[[nodiscard]] std::optional<RebuiltGlyf> rebuild_glyf_loca(Bytes glyf, const std::vector<std::uint32_t>& offsets,
                                                           std::uint16_t num_glyphs,
                                                           const std::set<std::uint16_t>& retained, bool long_format);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> assemble_truetype_font(
    const std::vector<SfntSourceTable>& source, const RebuiltGlyf& rebuilt);
[[nodiscard]] SubsetTag compute_subset_tag(Bytes font_data, const std::set<std::uint16_t>& glyphs);

// The process-wide cache (for tests and diagnostics).
[[nodiscard]] std::optional<SubsetCacheEntry> global_subset_cache_lookup(const SubsetKey& key);

}  // namespace qm::fonts
