#pragma once
// The tagged structure of a render as it was drawn: structure tags, actual-text tags, artifacts
// and marked-content ends per page, text drawn inside or outside tags, tag balance, the roles
// used and how the header references of tagged tables resolve. Reads only the Document.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "canvas/display_list.h"

namespace qm::page_analysis {

struct StructureTableSample {
    canvas::TableSemanticNode resolved;  // header references resolved against the drawn tables
    std::optional<std::uint32_t> logical_row_span;
    bool pagination_artifact = false;
};

enum class StructureEventKind : std::uint8_t { BeginTag, BeginTagActualText, BeginArtifact };

struct StructureSampleEvent {
    std::uint32_t command_index = 0;
    StructureEventKind kind = StructureEventKind::BeginTag;
    std::string role;
    std::optional<std::uint32_t> mcid;
    bool alt_present = false;
    std::optional<std::string> scope;
    std::optional<std::uint32_t> column_span, row_span;
    std::optional<StructureTableSample> table;
    bool actual_text_present = false;
    std::optional<std::string> subtype;
};

inline constexpr std::size_t kStructureSamplesPerPage = 32;

struct StructurePage {
    std::uint32_t begin_tag_count = 0, text_draw_count = 0, tagged_text_draw_count = 0;
    std::vector<StructureSampleEvent> sample_events;
};

// Counters saturate at the largest 32-bit value.
struct StructureTotals {
    std::uint32_t begin_tags = 0, actual_texts = 0, end_tags = 0, begin_artifacts = 0, end_marked_contents = 0;
    std::uint32_t tagged_text_draws = 0, untagged_text_draws = 0, artifact_text_draws = 0, tagged_pages = 0;
    std::uint32_t tag_balance_underflows = 0, explicit_table_header_cells = 0, resolved_table_header_links = 0;
};

struct StructureTrace {
    std::vector<StructurePage> pages;
    StructureTotals totals;
    std::vector<std::pair<std::string, std::uint32_t>> role_counts;  // in first-seen order
    std::map<std::string, std::uint32_t, std::less<>> table_header_issue_counts;

    [[nodiscard]] bool tag_balance_ok() const {
        return totals.tag_balance_underflows == 0 && totals.end_tags <= totals.begin_tags;
    }
};

[[nodiscard]] StructureTrace build_structure_trace(const canvas::Document& document);

}  // namespace qm::page_analysis
