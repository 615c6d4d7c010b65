#include "text/gpos.h"

#include <bit>

#include "text/attachment_offsets.h"
#include "text/unicode_tables.h"

namespace qm::text {
namespace {

std::size_t value_record_size(std::uint16_t format) { return 2 * static_cast<std::size_t>(std::popcount(format & 0xFFu)); }

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

LookupOutcome single_pos(const TableReader& t, std::size_t sub, GlyphRecord& r) {
    auto format = t.u16(sub), coverage = t.u16(sub + 2), value_format = t.u16(sub + 4);
    if (!format || !coverage || !value_format) return LookupOutcome::Error;
    auto index = coverage_index(t, sub + *coverage, r.glyph_id);
    if (!index) return LookupOutcome::NotApplied;
    if (*format == 1) return apply_value_record(t, sub + 6, *value_format, r) ? LookupOutcome::Applied : LookupOutcome::Error;
    if (*format == 2) {
        auto count = t.u16(sub + 6);
        if (!count || *index >= *count) return LookupOutcome::Error;
        const std::size_t at = sub + 8 + value_record_size(*value_format) * *index;
        return apply_value_record(t, at, *value_format, r) ? LookupOutcome::Applied : LookupOutcome::Error;
    }
    return LookupOutcome::NotApplied;
}

std::optional<std::size_t> next_kept(const GposContext& ctx, const GlyphRecords& records, std::size_t p,
                                     const LookupFlagsContext& flags) {
    for (std::size_t i = p + 1; i < records.size(); ++i)
        if (!skips_glyph(ctx.gdef, records[i].glyph_id, records[i].codepoint, flags)) return i;
    return std::nullopt;
}

LookupOutcome pair_pos(const GposContext& ctx, std::size_t sub, GlyphRecords& records, std::size_t p,
                       const LookupFlagsContext& flags) {
    const TableReader& t = ctx.gpos;
    auto format = t.u16(sub), coverage = t.u16(sub + 2), vf1 = t.u16(sub + 4), vf2 = t.u16(sub + 6);
    if (!format || !coverage || !vf1 || !vf2) return LookupOutcome::Error;
    auto index = coverage_index(t, sub + *coverage, records[p].glyph_id);
    if (!index) return LookupOutcome::NotApplied;
    auto second = next_kept(ctx, records, p, flags);
    if (!second) return LookupOutcome::NotApplied;
    const std::size_t size1 = value_record_size(*vf1), size2 = value_record_size(*vf2);
    std::size_t values = 0;
    if (*format == 1) {
        auto set_count = t.u16(sub + 8);
        if (!set_count || *index >= *set_count) return LookupOutcome::Error;
        auto set_offset = t.u16(sub + 10 + 2 * std::size_t{*index});
        if (!set_offset) return LookupOutcome::Error;
        const std::size_t set = sub + *set_offset;
        auto count = t.u16(set);
        if (!count) return LookupOutcome::Error;
        const std::size_t record_size = 2 + size1 + size2;
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < *count && !found; ++i) {
            auto glyph = t.u16(set + 2 + record_size * i);
            if (!glyph) return LookupOutcome::Error;
            if (*glyph == records[*second].glyph_id) found = set + 2 + record_size * i + 2;
        }
        if (!found) return LookupOutcome::NotApplied;
        values = *found;
    } else if (*format == 2) {
        auto class_def1 = t.u16(sub + 8), class_def2 = t.u16(sub + 10), count1 = t.u16(sub + 12),
             count2 = t.u16(sub + 14);
        if (!class_def1 || !class_def2 || !count1 || !count2) return LookupOutcome::Error;
        const std::uint16_t c1 = ctx.index.lookups.glyph_class(t, sub + *class_def1, records[p].glyph_id);
        const std::uint16_t c2 = ctx.index.lookups.glyph_class(t, sub + *class_def2, records[*second].glyph_id);
        if (c1 >= *count1 || c2 >= *count2) return LookupOutcome::Error;
        values = sub + 16 + (std::size_t{c1} * *count2 + c2) * (size1 + size2);
    } else {
        return LookupOutcome::NotApplied;
    }
    if (!apply_value_record(t, values, *vf1, records[p])) return LookupOutcome::Error;
    if (!apply_value_record(t, values + size1, *vf2, records[*second])) return LookupOutcome::Error;
    return LookupOutcome::Applied;
}

LookupOutcome cursive_pos(const GposContext& ctx, std::size_t sub, GlyphRecords& records, std::size_t p,
                          const LookupFlagsContext& flags) {
    const TableReader& t = ctx.gpos;
    auto format = t.u16(sub), coverage = t.u16(sub + 2), count = t.u16(sub + 4);
    if (!format || !coverage || !count) return LookupOutcome::Error;
    if (*format != 1) return LookupOutcome::NotApplied;
    std::optional<std::size_t> prev;
    for (std::size_t i = p; i-- > 0;) {
        if (!skips_glyph(ctx.gdef, records[i].glyph_id, records[i].codepoint, flags)) {
            prev = i;
            break;
        }
    }
    if (!prev) return LookupOutcome::NotApplied;
    auto cur_index = coverage_index(t, sub + *coverage, records[p].glyph_id);
    auto prev_index = coverage_index(t, sub + *coverage, records[*prev].glyph_id);
    if (!cur_index || !prev_index) return LookupOutcome::NotApplied;
    if (*cur_index >= *count || *prev_index >= *count) return LookupOutcome::Error;
    auto entry_offset = t.u16(sub + 6 + 4 * std::size_t{*cur_index});
    auto exit_offset = t.u16(sub + 6 + 4 * std::size_t{*prev_index} + 2);
    if (!entry_offset || !exit_offset) return LookupOutcome::Error;
    if (*entry_offset == 0 || *exit_offset == 0) return LookupOutcome::NotApplied;
    auto entry = read_anchor(t, sub + *entry_offset);
    auto exit = read_anchor(t, sub + *exit_offset);
    if (!entry || !exit) return LookupOutcome::Error;
    GlyphRecord& cur = records[p];
    GlyphRecord& pre = records[*prev];
    if (!ctx.right_to_left) {
        pre.x_advance = wrapping_add(exit->x, pre.x_offset);
        cur.x_advance = wrapping_sub(cur.x_advance, wrapping_add(entry->x, cur.x_offset));
        cur.x_offset = wrapping_sub(0, entry->x);
    } else {
        pre.x_advance = wrapping_sub(pre.x_advance, wrapping_add(exit->x, pre.x_offset));
        pre.x_offset = wrapping_sub(0, exit->x);
        cur.x_advance = wrapping_add(entry->x, cur.x_offset);
    }
    if (flags.flags & kLookupRightToLeft) {
        pre.cursive_attached = true;
        pre.cursive_parent = static_cast<std::uint32_t>(p);
        pre.y_offset = wrapping_sub(entry->y, exit->y);
    } else {
        cur.cursive_attached = true;
        cur.cursive_parent = static_cast<std::uint32_t>(*prev);
        cur.y_offset = wrapping_sub(exit->y, entry->y);
    }
    return LookupOutcome::Applied;
}

std::optional<std::size_t> prev_non_mark_index(const GposContext& ctx, const GlyphRecords& records, std::size_t p) {
    for (std::size_t i = p; i-- > 0;)
        if (!is_mark_glyph(ctx.gdef, records[i].glyph_id, records[i].codepoint)) return i;
    return std::nullopt;
}

// Clusters never decrease along the logical record list, so the records of p's cluster lie in
// the stretch right before it.
std::optional<std::size_t> first_base_in_cluster(const GposContext& ctx, const GlyphRecords& records, std::size_t p) {
    std::optional<std::size_t> found;
    for (std::size_t i = p; i-- > 0 && records[i].cluster >= records[p].cluster;)
        if (records[i].cluster == records[p].cluster && !is_mark_glyph(ctx.gdef, records[i].glyph_id, records[i].codepoint))
            found = i;
    return found;
}

// The anchor at `index` of an array of `class_count` anchor offsets per record, records
// starting at `records_at`, offsets relative to `base`. Nothing with `missing` set when the
// offset is 0.
struct AnchorLookup {
    std::optional<AnchorPoint> anchor;
    bool missing = false;
};
AnchorLookup anchor_in_matrix(const TableReader& t, std::size_t base, std::size_t records_at, std::size_t row,
                              std::uint16_t class_count, std::uint16_t mark_class) {
    if (mark_class >= class_count) return {};
    auto offset = t.u16(records_at + 2 * (row * class_count + mark_class));
    if (!offset) return {};
    if (*offset == 0) return {std::nullopt, true};
    return {read_anchor(t, base + *offset), false};
}

// Reads the mark subtable header common to types 4, 5 and 6: mark coverage index of the glyph at
// p, the second coverage, class count, mark array and second array.
struct MarkSubtable {
    std::size_t second_coverage = 0;
    std::uint16_t class_count = 0;
    std::size_t mark_array = 0;
    std::size_t second_array = 0;
    std::uint32_t mark_index = 0;
};
std::optional<std::optional<MarkSubtable>> read_mark_subtable(const TableReader& t, std::size_t sub, std::uint16_t glyph) {
    auto format = t.u16(sub), mark_cov = t.u16(sub + 2), second_cov = t.u16(sub + 4), classes = t.u16(sub + 6),
         mark_array = t.u16(sub + 8), second_array = t.u16(sub + 10);
    if (!format || !mark_cov || !second_cov || !classes || !mark_array || !second_array) return std::nullopt;
    if (*format != 1) return std::optional<MarkSubtable>{};
    auto index = coverage_index(t, sub + *mark_cov, glyph);
    if (!index) return std::optional<MarkSubtable>{};
    return std::optional<MarkSubtable>{MarkSubtable{sub + *second_cov, *classes, sub + *mark_array,
                                                    sub + *second_array, *index}};
}

LookupOutcome attach_with(const GposContext& ctx, GlyphRecords& records, std::size_t base, std::size_t mark,
                          const MarkRecord& mark_record, const AnchorLookup& base_anchor) {
    if (base_anchor.missing) return LookupOutcome::NotApplied;
    if (!base_anchor.anchor) return LookupOutcome::Error;
    attach_mark(records, base, mark, *base_anchor.anchor, mark_record.anchor, ctx.right_to_left);
    return LookupOutcome::Applied;
}

LookupOutcome mark_to_base(const GposContext& ctx, std::size_t sub, GlyphRecords& records, std::size_t p) {
    const TableReader& t = ctx.gpos;
    auto header = read_mark_subtable(t, sub, records[p].glyph_id);
    if (!header) return LookupOutcome::Error;
    if (!*header) return LookupOutcome::NotApplied;
    const MarkSubtable& m = **header;
    std::optional<std::size_t> base;
    if (canonical_combining_class(records[p].codepoint) != 0) base = prev_non_mark_index(ctx, records, p);
    else {
        base = first_base_in_cluster(ctx, records, p);
        if (!base) base = prev_non_mark_index(ctx, records, p);
    }
    if (!base) return LookupOutcome::NotApplied;
    auto base_index = coverage_index(t, m.second_coverage, records[*base].glyph_id);
    if (!base_index) return LookupOutcome::NotApplied;
    auto mark_record = read_mark_record(t, m.mark_array, m.mark_index);
    if (!mark_record) return LookupOutcome::Error;
    auto base_count = t.u16(m.second_array);
    if (!base_count || *base_index >= *base_count) return LookupOutcome::Error;
    const AnchorLookup anchor =
        anchor_in_matrix(t, m.second_array, m.second_array + 2, *base_index, m.class_count, mark_record->mark_class);
    return attach_with(ctx, records, *base, p, *mark_record, anchor);
}

LookupOutcome mark_to_ligature(const GposContext& ctx, std::size_t sub, GlyphRecords& records, std::size_t p) {
    const TableReader& t = ctx.gpos;
    auto header = read_mark_subtable(t, sub, records[p].glyph_id);
    if (!header) return LookupOutcome::Error;
    if (!*header) return LookupOutcome::NotApplied;
    const MarkSubtable& m = **header;
    auto lig = prev_non_mark_index(ctx, records, p);
    if (!lig) return LookupOutcome::NotApplied;
    auto lig_index = coverage_index(t, m.second_coverage, records[*lig].glyph_id);
    if (!lig_index) return LookupOutcome::NotApplied;
    auto mark_record = read_mark_record(t, m.mark_array, m.mark_index);
    if (!mark_record) return LookupOutcome::Error;
    auto lig_count = t.u16(m.second_array);
    if (!lig_count || *lig_index >= *lig_count) return LookupOutcome::Error;
    auto attach_offset = t.u16(m.second_array + 2 + 2 * std::size_t{*lig_index});
    if (!attach_offset) return LookupOutcome::Error;
    const std::size_t attach = m.second_array + *attach_offset;
    auto component_count = t.u16(attach);
    if (!component_count) return LookupOutcome::Error;
    if (*component_count == 0) return LookupOutcome::NotApplied;
    std::size_t component = *component_count - 1u;
    const GlyphRecord& mark = records[p];
    if (mark.lig_id != 0 && mark.lig_id == records[*lig].lig_id && mark.lig_component != 0)
        component = std::min<std::size_t>(component, mark.lig_component - 1u);
    const AnchorLookup anchor =
        anchor_in_matrix(t, attach, attach + 2, component, m.class_count, mark_record->mark_class);
    return attach_with(ctx, records, *lig, p, *mark_record, anchor);
}

LookupOutcome mark_to_mark(const GposContext& ctx, std::size_t sub, GlyphRecords& records, std::size_t p) {
    const TableReader& t = ctx.gpos;
    auto header = read_mark_subtable(t, sub, records[p].glyph_id);
    if (!header) return LookupOutcome::Error;
    if (!*header || p == 0) return LookupOutcome::NotApplied;
    const MarkSubtable& m = **header;
    const GlyphRecord& prev = records[p - 1];
    if (!is_mark_glyph(ctx.gdef, prev.glyph_id, prev.codepoint)) return LookupOutcome::NotApplied;
    auto mark2_index = coverage_index(t, m.second_coverage, prev.glyph_id);
    if (!mark2_index) return LookupOutcome::NotApplied;
    auto mark_record = read_mark_record(t, m.mark_array, m.mark_index);
    if (!mark_record) return LookupOutcome::Error;
    auto mark2_count = t.u16(m.second_array);
    if (!mark2_count || *mark2_index >= *mark2_count) return LookupOutcome::Error;
    const AnchorLookup anchor =
        anchor_in_matrix(t, m.second_array, m.second_array + 2, *mark2_index, m.class_count, mark_record->mark_class);
    return attach_with(ctx, records, p - 1, p, *mark_record, anchor);
}

LookupOutcome apply_subtable(const GposContext& ctx, std::uint16_t type, std::size_t sub, GlyphRecords& records,
                             std::size_t p, std::uint32_t depth, const LookupFlagsContext& flags) {
    switch (type) {
        case 1:
            return single_pos(ctx.gpos, sub, records[p]);
        case 2:
            return pair_pos(ctx, sub, records, p, flags);
        case 3:
            return cursive_pos(ctx, sub, records, p, flags);
        case 4:
            return mark_to_base(ctx, sub, records, p);
        case 5:
            return mark_to_ligature(ctx, sub, records, p);
        case 6:
            return mark_to_mark(ctx, sub, records, p);
        case 7:
        case 8: {
            ContextMatch m = type == 7 ? match_context_subtable(ctx.gpos, sub, records, p, ctx.gdef, flags)
                                       : match_chain_context_subtable(ctx.gpos, sub, records, p, ctx.gdef, flags);
            if (m.outcome != LookupOutcome::Applied) return m.outcome;
            return apply_pos_lookup_records(ctx, m.lookups, m.positions, records, depth);
        }
        default:
            return LookupOutcome::NotApplied;
    }
}

}  // namespace

bool apply_value_record(const TableReader& t, std::size_t value, std::uint16_t format, GlyphRecord& r) {
    if (!t.has(value, value_record_size(format))) return false;
    std::size_t at = value;
    auto next = [&]() {
        const std::int16_t v = *t.i16(at);
        at += 2;
        return std::int32_t{v};
    };
    if (format & 0x01) r.x_offset = wrapping_add(r.x_offset, next());
    if (format & 0x02) r.y_offset = wrapping_add(r.y_offset, next());
    if (format & 0x04) r.x_advance = wrapping_add(r.x_advance, next());
    if (format & 0x08) r.y_advance = wrapping_add(r.y_advance, next());
    return true;
}

std::optional<AnchorPoint> read_anchor(const TableReader& t, std::size_t anchor) {
    auto format = t.u16(anchor);
    auto x = t.i16(anchor + 2), y = t.i16(anchor + 4);
    if (!format || !x || !y || *format < 1 || *format > 3) return std::nullopt;
    return AnchorPoint{*x, *y};
}

std::optional<MarkRecord> read_mark_record(const TableReader& t, std::size_t mark_array, std::uint32_t mark_index) {
    auto count = t.u16(mark_array);
    if (!count || mark_index >= *count) return std::nullopt;
    const std::size_t rec = mark_array + 2 + 4 * std::size_t{mark_index};
    auto mark_class = t.u16(rec), anchor_offset = t.u16(rec + 2);
    if (!mark_class || !anchor_offset) return std::nullopt;
    auto anchor = read_anchor(t, mark_array + *anchor_offset);
    if (!anchor) return std::nullopt;
    return MarkRecord{*mark_class, *anchor};
}

void attach_mark(GlyphRecords& records, std::size_t base, std::size_t mark, AnchorPoint base_anchor,
                 AnchorPoint mark_anchor, bool right_to_left) {
    GlyphRecord& m = records[mark];
    m.mark_attached = true;
    m.mark_base = static_cast<std::uint32_t>(base);
    m.mark_dx = wrapping_sub(base_anchor.x, mark_anchor.x);
    m.mark_dy = wrapping_sub(base_anchor.y, mark_anchor.y);
    m.x_offset = wrapping_add(wrapping_add(m.mark_dx, records[base].x_offset),
                              pen_difference(records, base, mark, right_to_left));
    m.y_offset = wrapping_add(m.mark_dy, records[base].y_offset);
}

LookupOutcome apply_pos_lookup_records(const GposContext& ctx, std::span<const SequenceLookupRecord> lookups,
                                       const Positions& matched, GlyphRecords& records, std::uint32_t depth) {
    if (ctx.gpos.size() < 10) return LookupOutcome::Error;
    bool any = false;
    for (const SequenceLookupRecord& rec : lookups) {
        if (rec.sequence_index >= matched.size()) return LookupOutcome::Error;
        if (!ctx.index.lookups.listed(rec.lookup_index)) return LookupOutcome::Error;
        const LookupOutcome outcome =
            apply_gpos_lookup(ctx, rec.lookup_index, records, matched[rec.sequence_index], depth + 1);
        if (outcome == LookupOutcome::Error) return outcome;
        if (outcome == LookupOutcome::Applied) any = true;
    }
    return any ? LookupOutcome::Applied : LookupOutcome::NotApplied;
}

LookupOutcome apply_gpos_lookup(const GposContext& ctx, std::uint16_t lookup_index, GlyphRecords& records,
                                std::size_t p, std::uint32_t depth) {
    if (depth > kMaxLookupDepth || p >= records.size()) return LookupOutcome::NotApplied;
    const fonts::LayoutLookups::Lookup* lookup = ctx.index.lookups.lookup(lookup_index);
    if (!lookup) return LookupOutcome::Error;
    const LookupFlagsContext& flags = lookup->header.flags;
    if (skips_glyph(ctx.gdef, records[p].glyph_id, records[p].codepoint, flags)) return LookupOutcome::NotApplied;
    for (std::size_t i = 0; i < lookup->header.subtable_count; ++i) {
        const fonts::LayoutSubtable sub = ctx.index.lookups.subtable(ctx.gpos, *lookup, i);
        if (!sub.usable_at(depth)) continue;
        const LookupOutcome outcome =
            apply_subtable(ctx, sub.type, sub.offset, records, p, depth + sub.extension_depth, flags);
        if (outcome != LookupOutcome::NotApplied) return outcome;
    }
    return LookupOutcome::NotApplied;
}

bool apply_gpos_features(const GposContext& ctx, Tag script, std::span<const Tag> features, GlyphRecords& records) {
    auto lookups = ctx.index.features.collect(ctx.gpos.bytes(), script, features);
    if (!lookups) return false;
    for (const CollectedLookup& lookup : *lookups) {
        if (!may_start_in_run(ctx.index.starts, lookup.index, records)) continue;
        for (std::size_t p = 0; p < records.size(); ++p) {
            if (!ctx.index.starts.may_start(lookup.index, records[p].glyph_id)) continue;
            if (apply_gpos_lookup(ctx, lookup.index, records, p, 0) == LookupOutcome::Error) return false;
        }
    }
    return true;
}

}  // namespace qm::text
