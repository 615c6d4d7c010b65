#include "text/gsub.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

#include "base/numeric.h"

namespace qm::text {
namespace {

constexpr std::uint16_t kGsubReverseChaining = 8;

// Spends one application; false once the budget is gone.
bool spend(GsubContext& ctx) {
    SubstitutionBudget& b = *ctx.budget;
    if (b.exhausted) return false;
    if (b.applications_left == 0) {
        b.exhausted = true;
        return false;
    }
    --b.applications_left;
    return true;
}

// Spends one application for each of `tries` positions, as that many calls of spend() would:
// the budget runs out at the same try.
void spend_tries(GsubContext& ctx, std::uint64_t tries) {
    SubstitutionBudget& b = *ctx.budget;
    if (b.exhausted) return;
    if (tries > b.applications_left) {
        b.applications_left = 0;
        b.exhausted = true;
        return;
    }
    b.applications_left -= tries;
}

LookupOutcome single_subst(const TableReader& t, std::size_t sub, GlyphRecord& r) {
    auto format = t.u16(sub), coverage = t.u16(sub + 2);
    if (!format || !coverage) return LookupOutcome::Error;
    auto index = coverage_index(t, sub + *coverage, r.glyph_id);
    if (!index) return LookupOutcome::NotApplied;
    if (*format == 1) {
        auto delta = t.u16(sub + 4);
        if (!delta) return LookupOutcome::Error;
        r.glyph_id = static_cast<std::uint16_t>(r.glyph_id + *delta);
        return LookupOutcome::Applied;
    }
    if (*format == 2) {
        auto count = t.u16(sub + 4);
        if (!count || *index >= *count) return LookupOutcome::Error;
        auto g = t.u16(sub + 6 + 2 * std::size_t{*index});
        if (!g) return LookupOutcome::Error;
        r.glyph_id = *g;
        return LookupOutcome::Applied;
    }
    return LookupOutcome::NotApplied;
}

// The set a format 1 subtable (coverage at +2, set count at +4, set offsets at +6) holds for the
// glyph: its offset and its u16 count, the count's array checked to fit.
struct CoveredSet {
    LookupOutcome outcome = LookupOutcome::NotApplied;  // Applied: found
    std::size_t offset = 0;
    std::uint16_t count = 0;
};

CoveredSet covered_set(const TableReader& t, std::size_t sub, std::uint16_t glyph) {
    auto format = t.u16(sub), coverage = t.u16(sub + 2);
    if (!format || !coverage) return {LookupOutcome::Error};
    if (*format != 1) return {};
    auto index = coverage_index(t, sub + *coverage, glyph);
    if (!index) return {};
    auto set_count = t.u16(sub + 4);
    if (!set_count || *index >= *set_count) return {LookupOutcome::Error};
    auto offset = t.u16(sub + 6 + 2 * std::size_t{*index});
    if (!offset) return {LookupOutcome::Error};
    const std::size_t set = sub + *offset;
    auto count = t.u16(set);
    if (!count || !t.has(set + 2, 2 * std::size_t{*count})) return {LookupOutcome::Error};
    return {LookupOutcome::Applied, set, *count};
}

LookupOutcome multiple_subst(GsubContext& ctx, std::size_t sub, GlyphRecords& records, std::size_t p) {
    const TableReader& t = ctx.gsub;
    const CoveredSet set = covered_set(t, sub, records[p].glyph_id);
    if (set.outcome != LookupOutcome::Applied) return set.outcome;
    const std::size_t sequence = set.offset;
    const std::uint16_t count = set.count;
    if (count == 0) {
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(p));
        return LookupOutcome::Applied;
    }
    if (records.size() + count - 1 > ctx.budget->max_records) {
        ctx.budget->exhausted = true;
        return LookupOutcome::NotApplied;
    }
    const GlyphRecord original = records[p];
    records[p].glyph_id = *t.u16(sequence + 2);
    GlyphRecords copies(std::size_t{count} - 1, original);
    for (std::size_t i = 1; i < count; ++i) copies[i - 1].glyph_id = *t.u16(sequence + 2 + 2 * i);
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(p + 1), copies.begin(), copies.end());
    ctx.budget->peak_records = std::max(ctx.budget->peak_records, records.size());
    return LookupOutcome::Applied;
}

LookupOutcome alternate_subst(const TableReader& t, std::size_t sub, GlyphRecord& r) {
    const CoveredSet set = covered_set(t, sub, r.glyph_id);
    if (set.outcome != LookupOutcome::Applied) return set.outcome;
    if (set.count == 0) return LookupOutcome::NotApplied;
    r.glyph_id = *t.u16(set.offset + 2);
    return LookupOutcome::Applied;
}

void form_ligature(GsubContext& ctx, GlyphRecords& records, const Positions& positions, std::uint16_t ligature_glyph) {
    const std::size_t first = positions.front(), last = positions.back();
    // Records that share the first or the last component's cluster join the ligature's
    // cluster too, so that no cluster is split in two.
    std::size_t lo = first, hi = last;
    while (lo > 0 && records[lo - 1].cluster == records[first].cluster) --lo;
    while (hi + 1 < records.size() && records[hi + 1].cluster == records[last].cluster) ++hi;
    auto span = record_span(records, lo, hi);
    std::uint32_t v = span.front().cluster;
    for (const GlyphRecord& r : span) v = std::min(v, r.cluster);
    for (GlyphRecord& r : span) r.cluster = v;
    const std::uint32_t lig_id =
        records[first].lig_id != 0 ? records[first].lig_id : saturating_add(v, 1);
    std::uint32_t running = 0;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const std::uint16_t comps = records[positions[k]].lig_num_comps;
        running = std::min<std::uint32_t>(running + (comps == 0 ? 1 : comps), 0xFFFF);
        if (k + 1 < positions.size()) {
            for (std::size_t i = positions[k] + 1; i < positions[k + 1]; ++i) {
                if (!is_mark_glyph(ctx.gdef, records[i].glyph_id, records[i].codepoint)) continue;
                records[i].lig_id = lig_id;
                records[i].lig_component = static_cast<std::uint16_t>(running);
            }
        }
    }
    GlyphRecord& head = records[first];
    head.glyph_id = ligature_glyph;
    head.lig_id = lig_id;
    head.lig_component = 0;
    head.lig_num_comps = static_cast<std::uint16_t>(running);
    for (std::size_t k = positions.size() - 1; k > 0; --k)
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(positions[k]));
}

LookupOutcome ligature_subst(GsubContext& ctx, std::size_t sub, GlyphRecords& records, std::size_t p,
                             const LookupFlagsContext& flags) {
    const TableReader& t = ctx.gsub;
    const CoveredSet set = covered_set(t, sub, records[p].glyph_id);
    if (set.outcome != LookupOutcome::Applied) return set.outcome;
    for (std::size_t i = 0; i < set.count; ++i) {
        const std::size_t lig = set.offset + *t.u16(set.offset + 2 + 2 * i);
        auto glyph = t.u16(lig), comps = t.u16(lig + 2);
        if (!glyph || !comps || !t.has(lig + 4, 2 * (std::size_t{*comps} == 0 ? 0 : *comps - 1u)))
            return LookupOutcome::Error;
        if (*comps < 2) continue;
        auto positions = collect_input_positions(records, p, *comps, ctx.gdef, flags);
        if (!positions) continue;
        bool match = true;
        for (std::size_t k = 1; k < *comps && match; ++k) match = records[(*positions)[k]].glyph_id == *t.u16(lig + 4 + 2 * (k - 1));
        if (!match) continue;
        form_ligature(ctx, records, *positions, *glyph);
        return LookupOutcome::Applied;
    }
    return LookupOutcome::NotApplied;
}

LookupOutcome reverse_chain_subst(GsubContext& ctx, std::size_t sub, GlyphRecords& records, std::size_t p,
                                  const LookupFlagsContext& flags) {
    const TableReader& t = ctx.gsub;
    auto format = t.u16(sub), coverage = t.u16(sub + 2);
    if (!format || !coverage) return LookupOutcome::Error;
    if (*format != 1) return LookupOutcome::NotApplied;
    auto index = coverage_index(t, sub + *coverage, records[p].glyph_id);
    if (!index) return LookupOutcome::NotApplied;
    std::size_t at = sub + 4;
    auto read_coverages = [&]() -> std::optional<std::vector<std::size_t>> {
        auto n = t.u16(at);
        if (!n || !t.has(at + 2, 2 * std::size_t{*n})) return std::nullopt;
        std::vector<std::size_t> out(*n);
        for (std::size_t i = 0; i < *n; ++i) out[i] = sub + *t.u16(at + 2 + 2 * i);
        at += 2 + 2 * std::size_t{*n};
        return out;
    };
    auto backtrack = read_coverages();
    if (!backtrack) return LookupOutcome::Error;
    auto lookahead = read_coverages();
    if (!lookahead) return LookupOutcome::Error;
    auto glyph_count = t.u16(at);
    if (!glyph_count) return LookupOutcome::Error;
    auto covered = [&](const std::vector<std::size_t>& coverages, const std::optional<Positions>& positions) {
        if (!positions) return false;
        for (std::size_t i = 0; i < coverages.size(); ++i)
            if (!coverage_index(t, coverages[i], records[(*positions)[i]].glyph_id)) return false;
        return true;
    };
    if (!covered(*backtrack, collect_backtrack_positions(records, p, backtrack->size(), ctx.gdef, flags)))
        return LookupOutcome::NotApplied;
    if (!covered(*lookahead, collect_lookahead_positions(records, p, lookahead->size(), ctx.gdef, flags)))
        return LookupOutcome::NotApplied;
    if (*index >= *glyph_count) return LookupOutcome::Error;
    auto g = t.u16(at + 2 + 2 * std::size_t{*index});
    if (!g) return LookupOutcome::Error;
    records[p].glyph_id = *g;
    return LookupOutcome::Applied;
}

LookupOutcome apply_subtable(GsubContext& ctx, std::uint16_t type, std::size_t sub, GlyphRecords& records,
                             std::size_t p, std::uint32_t depth, const LookupFlagsContext& flags) {
    switch (type) {
        case 1:
            return single_subst(ctx.gsub, sub, records[p]);
        case 2:
            return multiple_subst(ctx, sub, records, p);
        case 3:
            return alternate_subst(ctx.gsub, sub, records[p]);
        case 4:
            return ligature_subst(ctx, sub, records, p, flags);
        case 5:
        case 6: {
            ContextMatch m = type == 5 ? match_context_subtable(ctx.gsub, sub, records, p, ctx.gdef, flags)
                                       : match_chain_context_subtable(ctx.gsub, sub, records, p, ctx.gdef, flags);
            if (m.outcome != LookupOutcome::Applied) return m.outcome;
            return apply_subst_lookup_records(ctx, records, std::move(m.positions), m.lookups, depth);
        }
        case 8:
            return reverse_chain_subst(ctx, sub, records, p, flags);
        default:
            return LookupOutcome::NotApplied;
    }
}

// A lookup applied at p from the top level; one that cannot start at the glyph only spends the
// try, as walking its subtables would.
LookupOutcome apply_gsub_lookup_at(GsubContext& ctx, const CollectedLookup& lookup, GlyphRecords& records,
                                   std::size_t p) {
    if (!ctx.index.starts.may_start(lookup.index, records[p].glyph_id)) {
        spend(ctx);
        return LookupOutcome::NotApplied;
    }
    return apply_gsub_lookup(ctx, lookup.index, records, p, 0);
}

// A lookup that can start at no glyph of the run is not walked: each position it would be tried
// at spends its try, and nothing else happens.
bool passes_over_run(GsubContext& ctx, const CollectedLookup& lookup, const GlyphRecords& records,
                     const std::function<bool(const GlyphRecord&)>* applies) {
    if (may_start_in_run(ctx.index.starts, lookup.index, records)) return false;
    const auto tried = applies ? std::count_if(records.begin(), records.end(), *applies)
                               : static_cast<std::ptrdiff_t>(records.size());
    spend_tries(ctx, static_cast<std::uint64_t>(tried));
    return true;
}

bool run_lookup_everywhere(GsubContext& ctx, const CollectedLookup& lookup, GlyphRecords& records,
                           const std::function<bool(const GlyphRecord&)>* applies) {
    const fonts::LayoutLookups::Lookup* header = ctx.index.lookups.lookup(lookup.index);
    if (!header) return false;
    if (passes_over_run(ctx, lookup, records, applies)) return true;
    if (header->effective_type == kGsubReverseChaining) {
        for (std::size_t p = records.size(); p-- > 0;) {
            if (applies && !(*applies)(records[p])) continue;
            if (apply_gsub_lookup_at(ctx, lookup, records, p) == LookupOutcome::Error) return false;
            if (ctx.budget->exhausted) return true;
        }
        return true;
    }
    for (std::size_t p = 0; p < records.size(); ++p) {
        if (applies && !(*applies)(records[p])) continue;
        if (apply_gsub_lookup_at(ctx, lookup, records, p) == LookupOutcome::Error) return false;
        if (ctx.budget->exhausted) return true;
    }
    return true;
}

bool run_lookups(GsubContext& ctx, const std::vector<CollectedLookup>& lookups, GlyphRecords& records,
                 const std::function<bool(const GlyphRecord&)>* applies) {
    for (const CollectedLookup& lookup : lookups) {
        if (ctx.budget->exhausted) return true;
        if (!run_lookup_everywhere(ctx, lookup, records, applies)) return false;
    }
    return true;
}

}  // namespace

SubstitutionBudget substitution_budget(std::size_t input_records) {
    return SubstitutionBudget{kRecordGrowthFactor * input_records + kRecordGrowthAllowance,
                              kApplicationsPerInputRecord * input_records + kApplicationsAllowance, false,
                              input_records};
}

LookupOutcome apply_gsub_lookup(GsubContext& ctx, std::uint16_t lookup_index, GlyphRecords& records,
                                std::size_t p, std::uint32_t depth) {
    if (depth > kMaxLookupDepth || p >= records.size()) return LookupOutcome::NotApplied;
    if (!spend(ctx)) return LookupOutcome::NotApplied;
    const fonts::LayoutLookups::Lookup* lookup = ctx.index.lookups.lookup(lookup_index);
    if (!lookup) return LookupOutcome::Error;
    const LookupFlagsContext& flags = lookup->header.flags;
    if (skips_glyph(ctx.gdef, records[p].glyph_id, records[p].codepoint, flags)) return LookupOutcome::NotApplied;
    for (std::size_t i = 0; i < lookup->header.subtable_count; ++i) {
        const fonts::LayoutSubtable sub = ctx.index.lookups.subtable(ctx.gsub, *lookup, i);
        if (!sub.usable_at(depth)) continue;
        const LookupOutcome outcome =
            apply_subtable(ctx, sub.type, sub.offset, records, p, depth + sub.extension_depth, flags);
        if (outcome != LookupOutcome::NotApplied) return outcome;
    }
    return LookupOutcome::NotApplied;
}

LookupOutcome apply_subst_lookup_records(GsubContext& ctx, GlyphRecords& records, Positions m,
                                         std::span<const SequenceLookupRecord> lookups, std::uint32_t depth) {
    if (ctx.gsub.size() < 10) return LookupOutcome::NotApplied;
    bool any = false;
    for (const SequenceLookupRecord& rec : lookups) {
        if (rec.sequence_index >= m.size()) return LookupOutcome::Error;
        if (!ctx.index.lookups.listed(rec.lookup_index)) return LookupOutcome::Error;
        const std::size_t at = m[rec.sequence_index];
        if (at >= records.size()) continue;
        const std::size_t before = records.size();
        const LookupOutcome outcome = apply_gsub_lookup(ctx, rec.lookup_index, records, at, depth + 1);
        if (outcome == LookupOutcome::Error) return outcome;
        if (outcome != LookupOutcome::Applied) continue;
        any = true;
        if (records.size() > before) {
            const std::size_t grown = records.size() - before;
            for (std::size_t j = rec.sequence_index + 1; j < m.size(); ++j) m[j] += grown;
        } else if (records.size() < before) {
            const std::size_t shrunk = before - records.size();
            for (std::size_t j = rec.sequence_index + 1; j < m.size(); ++j)
                m[j] = std::max(at, m[j] >= shrunk ? m[j] - shrunk : 0);
        }
    }
    return any ? LookupOutcome::Applied : LookupOutcome::NotApplied;
}

bool apply_gsub_features(GsubContext& ctx, Tag script, std::span<const Tag> features, GlyphRecords& records) {
    auto lookups = ctx.index.features.collect(ctx.gsub.bytes(), script, features);
    if (!lookups) return false;
    return run_lookups(ctx, *lookups, records, nullptr);
}

bool apply_gsub_features_filtered(GsubContext& ctx, Tag script, std::span<const Tag> features, bool kerning,
                                  bool ligatures, GlyphRecords& records) {
    const FeatureTags kept = filter_feature_tags(features, kerning, ligatures);
    return apply_gsub_features(ctx, script, kept, records);
}

bool apply_gsub_features_where(GsubContext& ctx, Tag script, std::span<const Tag> features, GlyphRecords& records,
                               const std::function<bool(const GlyphRecord&)>& applies) {
    auto lookups = ctx.index.features.collect(ctx.gsub.bytes(), script, features);
    if (!lookups) return false;
    for (const CollectedLookup& lookup : *lookups) {
        if (passes_over_run(ctx, lookup, records, &applies)) continue;
        for (std::size_t p = 0; p < records.size(); ++p) {
            if (ctx.budget->exhausted) return true;
            if (!applies(records[p])) continue;
            if (apply_gsub_lookup_at(ctx, lookup, records, p) == LookupOutcome::Error) return false;
        }
    }
    return true;
}

bool apply_fraction_features(GsubContext& ctx, Tag script, GlyphRecords& records) {
    struct MaskedLookup {
        CollectedLookup lookup;
        std::uint8_t mask = 0;
    };
    static constexpr std::pair<const char*, std::uint8_t> features[] = {
        {"frac", kFractionSlash}, {"numr", kFractionNumerator}, {"dnom", kFractionDenominator}};
    std::array<std::shared_ptr<const std::vector<CollectedLookup>>, std::size(features)> feature_lookups;
    for (std::size_t f = 0; f < std::size(features); ++f) {
        const Tag tag = fonts::make_tag(features[f].first);
        feature_lookups[f] = ctx.index.features.collect(ctx.gsub.bytes(), script, std::span<const Tag>(&tag, 1));
        if (!feature_lookups[f]) return false;
    }
    // Only the digits around a fraction slash are marked; most runs have none.
    if (std::none_of(records.begin(), records.end(), [](const GlyphRecord& r) { return r.fraction_mask != 0; }))
        return true;
    std::vector<MaskedLookup> all;
    for (std::size_t f = 0; f < std::size(features); ++f) {
        const std::uint8_t bit = features[f].second;
        for (const CollectedLookup& l : *feature_lookups[f]) {
            auto it = std::find_if(all.begin(), all.end(), [&](const MaskedLookup& m) { return m.lookup.index == l.index; });
            if (it == all.end()) all.push_back({l, bit});
            else it->mask |= bit;
        }
    }
    std::sort(all.begin(), all.end(), [](const MaskedLookup& a, const MaskedLookup& b) { return a.lookup.index < b.lookup.index; });
    for (const MaskedLookup& m : all) {
        for (std::size_t p = 0; p < records.size(); ++p) {
            if (ctx.budget->exhausted) return true;
            if ((records[p].fraction_mask & m.mask) == 0) continue;
            if (apply_gsub_lookup(ctx, m.lookup.index, records, p, 0) == LookupOutcome::Error) return false;
        }
    }
    return true;
}

}  // namespace qm::text
