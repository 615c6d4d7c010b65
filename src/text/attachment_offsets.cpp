#include "text/attachment_offsets.h"

#include <algorithm>
#include <optional>

namespace qm::text {
namespace {

std::uint32_t as_unsigned(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::int32_t as_signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// Walks the parent chain of `index` with an explicit stack (chains can be as long as the run),
// then applies `resolve(child, parent)` from the top of the chain down.
template <typename Parent, typename Resolve>
void resolve_chain(GlyphRecords& records, std::size_t index, std::vector<VisitState>& state, Parent&& parent_of,
                   Resolve&& resolve) {
    if (state[index] != VisitState::Unvisited) return;
    // Most glyphs are attached to nothing: nothing to resolve, and no chain to build.
    if (!parent_of(records[index])) {
        state[index] = VisitState::Done;
        return;
    }
    // (glyph, parent it will read, or none)
    struct Step {
        std::size_t glyph;
        bool has_parent;
        std::size_t parent;
    };
    std::vector<Step> chain;
    std::size_t current = index;
    while (true) {
        state[current] = VisitState::InProgress;
        auto parent = parent_of(records[current]);
        const bool usable = parent && *parent < records.size() && state[*parent] != VisitState::InProgress;
        chain.push_back({current, usable, usable ? *parent : 0});
        if (!usable || state[*parent] == VisitState::Done) break;
        current = *parent;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it->has_parent) resolve(it->glyph, it->parent);
        state[it->glyph] = VisitState::Done;
    }
}

}  // namespace

std::int32_t pen_difference(const GlyphRecords& records, std::size_t from, std::size_t to, bool right_to_left) {
    // Advances strictly between the two pens, signed by which pen is further along.
    std::uint32_t sum = 0;
    const std::size_t lo = from < to ? from : to, hi = from < to ? to : from;
    if (!right_to_left) {
        for (std::size_t i = lo; i < hi; ++i) sum += as_unsigned(records[i].x_advance);
        return from < to ? as_signed(0u - sum) : as_signed(sum);
    }
    for (std::size_t i = lo + 1; i <= hi; ++i) sum += as_unsigned(records[i].x_advance);
    return from < to ? as_signed(sum) : as_signed(0u - sum);
}

void propagate_cursive_offset(GlyphRecords& records, std::size_t index, std::vector<VisitState>& state) {
    resolve_chain(
        records, index, state,
        [](const GlyphRecord& r) -> std::optional<std::size_t> {
            if (!r.cursive_attached) return std::nullopt;
            return r.cursive_parent;
        },
        [&](std::size_t glyph, std::size_t parent) {
            records[glyph].y_offset =
                as_signed(as_unsigned(records[glyph].y_offset) + as_unsigned(records[parent].y_offset));
        });
}

void propagate_mark_offset(GlyphRecords& records, std::size_t index, std::vector<VisitState>& state,
                           bool right_to_left) {
    resolve_chain(
        records, index, state,
        [](const GlyphRecord& r) -> std::optional<std::size_t> {
            if (!r.mark_attached) return std::nullopt;
            return r.mark_base;
        },
        [&](std::size_t glyph, std::size_t parent) {
            GlyphRecord& g = records[glyph];
            const GlyphRecord& p = records[parent];
            g.x_offset = as_signed(as_unsigned(g.mark_dx) + as_unsigned(p.x_offset) +
                                   as_unsigned(pen_difference(records, parent, glyph, right_to_left)));
            g.y_offset = as_signed(as_unsigned(g.mark_dy) + as_unsigned(p.y_offset));
        });
}

void resolve_attachment_offsets(GlyphRecords& records, bool right_to_left) {
    // Most runs attach nothing (no marks, no cursive script), and both passes would leave them as they are.
    if (std::none_of(records.begin(), records.end(),
                     [](const GlyphRecord& r) { return r.cursive_attached || r.mark_attached; }))
        return;
    std::vector<VisitState> state(records.size(), VisitState::Unvisited);
    for (std::size_t i = 0; i < records.size(); ++i) propagate_cursive_offset(records, i, state);
    state.assign(records.size(), VisitState::Unvisited);
    for (std::size_t i = 0; i < records.size(); ++i) propagate_mark_offset(records, i, state, right_to_left);
}

}  // namespace qm::text
