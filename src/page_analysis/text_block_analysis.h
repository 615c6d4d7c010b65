#pragma once
// Layout problems a reader sees in the text blocks of a rendered page but a PDF validator does
// not: fragmented or shouting text, lines wrapping across the page, implausible character widths,
// and table rows too dense to read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "page_analysis/render_text_blocks.h"
#include "text/text_statistics.h"

namespace qm::page_analysis {

struct TypographyAssessment {
    text::TextStatistics stats;
    float avg_char_width = 0.0f;
    float char_width_ratio = 0.0f;  // average character width to font size
    float uppercase_ratio = 0.0f;
    float whitespace_ratio = 0.0f;
    // Another family stood in for the requested one (a fallback reason other than the requested
    // family's own variant), or a requested name differs from the drawn one without a reason.
    bool fallback_sensitive = false;
    bool token_fragmentation = false;
    bool wrap_drift_risk = false;
    bool short_label_lockup_risk = false;
    bool suspicious_char_width = false;

    // Every risk but the short label lock-up, which only adds to its counter.
    [[nodiscard]] bool flagged() const {
        return fallback_sensitive || token_fragmentation || wrap_drift_risk || suspicious_char_width;
    }
};

// Half or more of at least four tokens are single letters: letter-spaced or split text. Figures
// standing alone ("Page 1 of 4") are no fragment.
[[nodiscard]] bool is_token_fragmented(const text::TextStatistics& stats) noexcept;

// The horizontal extent of the page area the text was laid out in, in page coordinates.
struct TextArea {
    float left = 0.0f;
    float right = 0.0f;
};

// `page_width` is the document's page width in points; below 1 it counts as 1. A line wraps
// across the page (wrap drift) only when it also runs out of its page area by more than a
// point: a line that fills its column is not drift. The character width is the block's width
// over all its characters, spaces and figures included.
[[nodiscard]] TypographyAssessment assess_typography(const RenderTextBlock& block, float page_width, TextArea area);

// The page area of a page as pagination marked it, else the whole page width.
[[nodiscard]] TextArea page_text_area(const canvas::Document& document, const canvas::Page& page);

// Table-like blocks are drawn inside table structure: a top role of exactly "TH" or "TD", or a
// "TR", "TH", "TD" or "TABLE" role anywhere in the stack (case counts). Returns the next one from
// `position` on and moves `position` past it; null at the end.
[[nodiscard]] const RenderTextBlock* next_table_text_block(std::span<const RenderTextBlock> blocks,
                                                           std::size_t& position) noexcept;

// A page without table structure and more text blocks than this is a dense region candidate.
inline constexpr std::size_t kDenseRegionBlockLimit = 23;

struct TableCell {
    const RenderTextBlock* block = nullptr;
    text::TextStatistics stats;
    bool fragmentation_risk = false;
};

// Sums saturate. The box holds every cell's box; a NaN coordinate gives way to the other.
struct TableRow {
    std::vector<TableCell> cells;  // left to right
    std::uint32_t char_count = 0;
    std::uint32_t token_count = 0;
    std::uint32_t fragmented_cell_count = 0;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    bool dense_row_risk = false;
};

// Rows from top to bottom: a block joins the last row when its vertical centre lies within
// max(0.8 x font size, 6 pt) of the mean centre of the blocks already in it.
[[nodiscard]] std::vector<TableRow> group_table_rows(std::vector<const RenderTextBlock*> blocks);

}  // namespace qm::page_analysis
