#include "page_analysis/text_block_analysis.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/numeric.h"
#include "paginate/page_fitting.h"

namespace qm::page_analysis {

namespace {

constexpr float kWrapDriftWidthShare = 0.72f;
// How far a line may reach past its page area before it counts as running out of it.
constexpr float kAreaTolerance = 1.0f;
constexpr float kLockupUppercaseShare = 0.45f;
constexpr float kNarrowCharWidth = 0.18f, kWideCharWidth = 0.95f;
constexpr float kRowCentreFontShare = 0.8f, kRowCentreMinimum = 6.0f;
constexpr std::size_t kDenseRowCells = 6;
constexpr std::uint32_t kDenseRowChars = 80, kDenseRowTokens = 18;

float ratio(std::uint32_t part, std::uint32_t whole) {
    return whole > 0 ? static_cast<float>(part) / static_cast<float>(whole) : 0.0f;
}

// A NaN sorts after every number, so the order stays strict and weak.
bool before(float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

bool is_table_role(std::string_view role) { return role == "TR" || role == "TH" || role == "TD" || role == "TABLE"; }

}  // namespace

bool is_token_fragmented(const text::TextStatistics& stats) noexcept {
    return stats.token_count >= 4 && 2ull * stats.single_letter_token_count >= stats.token_count;
}

TypographyAssessment assess_typography(const RenderTextBlock& block, float page_width, TextArea area) {
    TypographyAssessment out;
    const text::TextStatistics& s = out.stats = text::text_statistics(block.text);
    const float width = positive_extent(block.x0, block.x1);
    if (s.char_count > 0) out.avg_char_width = width / static_cast<float>(s.char_count);
    if (block.font_size > 0.0f) out.char_width_ratio = out.avg_char_width / std::max(block.font_size, 1.0f);
    out.uppercase_ratio = ratio(s.uppercase_count, s.alpha_char_count);
    out.whitespace_ratio = ratio(s.whitespace_count, s.char_count);
    // The requested family's own bold or italic face is no stand-in.
    out.fallback_sensitive = block.fallback_reason
                                 ? *block.fallback_reason != "variant_resolution"
                                 : block.requested_font_name && *block.requested_font_name != block.font_name;
    out.token_fragmentation = is_token_fragmented(s);
    const bool outside_area = block.x0 < area.left - kAreaTolerance || block.x1 > area.right + kAreaTolerance;
    out.wrap_drift_risk = s.token_count >= 8 && s.longest_token_chars > 5 &&
                          width / std::max(page_width, 1.0f) >= kWrapDriftWidthShare && outside_area;
    out.short_label_lockup_risk = s.char_count < 43 && s.token_count >= 1 && s.token_count <= 6 &&
                                  out.fallback_sensitive && out.uppercase_ratio >= kLockupUppercaseShare;
    out.suspicious_char_width = s.alpha_char_count >= 3 &&
                                (out.char_width_ratio < kNarrowCharWidth || out.char_width_ratio > kWideCharWidth);
    return out;
}

TextArea page_text_area(const canvas::Document& document, const canvas::Page& page) {
    const canvas::Rect area = paginate::page_fit_facts(page, document.page_size).page_area;
    return {canvas::pt_to_f32(area.x), canvas::pt_to_f32(canvas::pt_add(area.x, area.width))};
}

const RenderTextBlock* next_table_text_block(std::span<const RenderTextBlock> blocks, std::size_t& position) noexcept {
    while (position < blocks.size()) {
        const RenderTextBlock& block = blocks[position++];
        if (block.top_role && (*block.top_role == "TH" || *block.top_role == "TD")) return &block;
        if (std::any_of(block.tag_path.begin(), block.tag_path.end(), is_table_role)) return &block;
    }
    return nullptr;
}

std::vector<TableRow> group_table_rows(std::vector<const RenderTextBlock*> blocks) {
    std::stable_sort(blocks.begin(), blocks.end(), [](const RenderTextBlock* a, const RenderTextBlock* b) {
        if (before(a->y0, b->y0)) return true;
        if (before(b->y0, a->y0)) return false;
        return before(a->x0, b->x0);
    });
    std::vector<std::vector<const RenderTextBlock*>> grouped;
    double centre_sum = 0.0;
    for (const RenderTextBlock* block : blocks) {
        const float centre = (block->y0 + block->y1) / 2.0f;
        if (!grouped.empty()) {
            const float mean = static_cast<float>(centre_sum / static_cast<double>(grouped.back().size()));
            if (std::fabs(centre - mean) <= std::max(kRowCentreFontShare * block->font_size, kRowCentreMinimum)) {
                grouped.back().push_back(block);
                centre_sum += centre;
                continue;
            }
        }
        grouped.push_back({block});
        centre_sum = centre;
    }
    std::vector<TableRow> rows;
    rows.reserve(grouped.size());
    for (std::vector<const RenderTextBlock*>& members : grouped) {
        std::stable_sort(members.begin(), members.end(),
                         [](const RenderTextBlock* a, const RenderTextBlock* b) { return before(a->x0, b->x0); });
        TableRow row;
        row.x0 = members.front()->x0, row.y0 = members.front()->y0;
        row.x1 = members.front()->x1, row.y1 = members.front()->y1;
        for (const RenderTextBlock* block : members) {
            TableCell cell{block, text::text_statistics(block->text), false};
            cell.fragmentation_risk = is_token_fragmented(cell.stats);
            if (cell.fragmentation_risk) row.fragmented_cell_count = saturating_add(row.fragmented_cell_count, 1u);
            row.char_count = saturating_add(row.char_count, cell.stats.char_count);
            row.token_count = saturating_add(row.token_count, cell.stats.token_count);
            row.x0 = nan_min(row.x0, block->x0), row.y0 = nan_min(row.y0, block->y0);
            row.x1 = nan_max(row.x1, block->x1), row.y1 = nan_max(row.y1, block->y1);
            row.cells.push_back(cell);
        }
        row.dense_row_risk = row.cells.size() >= kDenseRowCells || row.char_count >= kDenseRowChars ||
                             row.token_count >= kDenseRowTokens;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace qm::page_analysis
