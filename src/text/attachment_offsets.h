#pragma once
// The two passes that turn recorded cursive and mark attachments into final glyph offsets once
// every positioning lookup has run. Each resolves a glyph's parent chain first, so offsets
// accumulate along chains whatever the glyph order; a cycle stops at the glyph in progress.

#include <cstdint>
#include <vector>

#include "text/glyph_record.h"

namespace qm::text {

enum class VisitState : std::uint8_t { Unvisited = 0, InProgress = 1, Done = 2 };

// pen(from) - pen(to), where pen(k) sums the advances before k (left to right) or after k
// (right to left); 32-bit wrap-around arithmetic.
[[nodiscard]] std::int32_t pen_difference(const GlyphRecords& records, std::size_t from, std::size_t to,
                                          bool right_to_left);

void propagate_cursive_offset(GlyphRecords& records, std::size_t index, std::vector<VisitState>& state);
void propagate_mark_offset(GlyphRecords& records, std::size_t index, std::vector<VisitState>& state,
                           bool right_to_left);
// Both passes over a non-empty run: every cursive chain, then every mark attachment.
void resolve_attachment_offsets(GlyphRecords& records, bool right_to_left);

}  // namespace qm::text
