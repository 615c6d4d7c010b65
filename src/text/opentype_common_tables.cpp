#include "text/opentype_common_tables.h"

#include <algorithm>

#include "text/unicode_tables.h"

namespace qm::text {
namespace {

// Offsets that do not fit are out of range; size_t keeps the sums from wrapping.
std::optional<std::size_t> at_offset(const TableReader& t, std::size_t base, std::size_t field) {
    auto v = t.u16(base + field);
    if (!v) return std::nullopt;
    return base + *v;
}

bool tag_at(const TableReader& t, std::size_t offset, const Tag& tag) {
    auto actual = t.tag(offset);
    return actual && *actual == tag;
}

std::optional<std::size_t> find_script(const TableReader& t, std::size_t script_list, Tag script) {
    auto count = t.u16(script_list);
    if (!count || *count == 0 || !t.has(script_list + 2, 6 * std::size_t{*count})) return std::nullopt;
    auto find = [&](const Tag& wanted) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < *count; ++i)
            if (tag_at(t, script_list + 2 + 6 * i, wanted)) return at_offset(t, script_list, 2 + 6 * i + 4);
        return std::nullopt;
    };
    if (script == fonts::make_tag("dev2")) {
        if (auto s = find(script)) return s;
        if (auto s = find(fonts::make_tag("deva"))) return s;
    } else if (auto s = find(script)) {
        return s;
    }
    return find(fonts::make_tag("DFLT"));
}

std::optional<std::size_t> find_lang_sys(const TableReader& t, std::size_t script_table) {
    auto default_offset = t.u16(script_table);
    if (!default_offset) return std::nullopt;
    if (*default_offset != 0) return script_table + *default_offset;
    auto count = t.u16(script_table + 2);
    if (!t.has(script_table, 10) || !count || *count == 0) return std::nullopt;
    return at_offset(t, script_table, 8);
}

bool matches_glyph(const GlyphRecord& r, std::uint16_t value) { return r.glyph_id == value; }

// Reads count u16 values at offset; nothing when they do not fit.
std::optional<std::vector<std::uint16_t>> read_u16_array(const TableReader& t, std::size_t offset, std::size_t count) {
    if (!t.has(offset, 2 * count)) return std::nullopt;
    std::vector<std::uint16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = *t.u16(offset + 2 * i);
    return out;
}

std::optional<std::vector<SequenceLookupRecord>> read_lookup_records(const TableReader& t, std::size_t offset,
                                                                     std::size_t count) {
    if (!t.has(offset, 4 * count)) return std::nullopt;
    std::vector<SequenceLookupRecord> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = {*t.u16(offset + 4 * i), *t.u16(offset + 4 * i + 2)};
    return out;
}

ContextMatch malformed() { return ContextMatch{LookupOutcome::Error, {}, {}}; }
ContextMatch no_match() { return ContextMatch{}; }

// How a rule's values are compared with the glyphs at collected positions.
struct ValueMatcher {
    enum class Kind : std::uint8_t { Glyph, Class, Coverage } kind = Kind::Glyph;
    std::size_t class_def = 0;  // Class
    std::size_t base = 0;       // Coverage: offsets are relative to this
};

bool value_matches(const TableReader& t, const ValueMatcher& m, const GlyphRecord& r, std::uint16_t value) {
    switch (m.kind) {
        case ValueMatcher::Kind::Glyph:
            return matches_glyph(r, value);
        case ValueMatcher::Kind::Class:
            return class_of_glyph(t, m.class_def, r.glyph_id).glyph_class == value;
        case ValueMatcher::Kind::Coverage:
            return coverage_index(t, m.base + value, r.glyph_id).has_value();
    }
    return false;
}

bool all_match(const TableReader& t, const ValueMatcher& m, const GlyphRecords& records, const Positions& positions,
               std::size_t first_position, const std::vector<std::uint16_t>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!value_matches(t, m, records[positions[first_position + i]], values[i])) return false;
    return true;
}

// One non-chaining rule: glyphCount, lookupCount, input values (glyphCount - 1), records.
ContextMatch match_sequence_rule(const TableReader& t, std::size_t rule, const ValueMatcher& m,
                                 const GlyphRecords& records, std::size_t p, Bytes gdef, const LookupFlagsContext& ctx) {
    auto glyph_count = t.u16(rule), lookup_count = t.u16(rule + 2);
    if (!glyph_count || !lookup_count) return malformed();
    const std::size_t inputs = *glyph_count == 0 ? 0 : *glyph_count - 1u;
    auto values = read_u16_array(t, rule + 4, inputs);
    auto lookups = read_lookup_records(t, rule + 4 + 2 * inputs, *lookup_count);
    if (!values || !lookups) return malformed();
    auto positions = collect_input_positions(records, p, *glyph_count, gdef, ctx);
    if (!positions || !all_match(t, m, records, *positions, 1, *values)) return no_match();
    return ContextMatch{LookupOutcome::Applied, std::move(*positions), std::move(*lookups)};
}

// One chaining rule: backtrack, input (first implied), lookahead, records.
ContextMatch match_chain_rule(const TableReader& t, std::size_t rule, const ValueMatcher& backtrack_m,
                              const ValueMatcher& input_m, const ValueMatcher& lookahead_m,
                              const GlyphRecords& records, std::size_t p, Bytes gdef, const LookupFlagsContext& ctx) {
    std::size_t at = rule;
    auto backtrack_count = t.u16(at);
    if (!backtrack_count) return malformed();
    auto backtrack = read_u16_array(t, at + 2, *backtrack_count);
    if (!backtrack) return malformed();
    at += 2 + 2 * std::size_t{*backtrack_count};
    auto input_count = t.u16(at);
    if (!input_count) return malformed();
    const std::size_t inputs = *input_count == 0 ? 0 : *input_count - 1u;
    auto input = read_u16_array(t, at + 2, inputs);
    if (!input) return malformed();
    at += 2 + 2 * inputs;
    auto lookahead_count = t.u16(at);
    if (!lookahead_count) return malformed();
    auto lookahead = read_u16_array(t, at + 2, *lookahead_count);
    if (!lookahead) return malformed();
    at += 2 + 2 * std::size_t{*lookahead_count};
    auto lookup_count = t.u16(at);
    if (!lookup_count) return malformed();
    auto lookups = read_lookup_records(t, at + 2, *lookup_count);
    if (!lookups) return malformed();

    auto positions = collect_input_positions(records, p, *input_count, gdef, ctx);
    if (!positions || !all_match(t, input_m, records, *positions, 1, *input)) return no_match();
    auto before = collect_backtrack_positions(records, p, backtrack->size(), gdef, ctx);
    if (!before || !all_match(t, backtrack_m, records, *before, 0, *backtrack)) return no_match();
    auto after = collect_lookahead_positions(records, positions->back(), lookahead->size(), gdef, ctx);
    if (!after || !all_match(t, lookahead_m, records, *after, 0, *lookahead)) return no_match();
    return ContextMatch{LookupOutcome::Applied, std::move(*positions), std::move(*lookups)};
}

// The rule set chosen by index among `count` offsets at `offsets` (relative to `base`), its
// rules tried in order with `try_rule`.
template <typename TryRule>
ContextMatch match_rule_set(const TableReader& t, std::size_t base, std::size_t count_field, std::uint32_t index,
                            TryRule&& try_rule) {
    auto count = t.u16(base + count_field);
    if (!count) return malformed();
    if (index >= *count) return malformed();
    auto set_offset = t.u16(base + count_field + 2 + 2 * std::size_t{index});
    if (!set_offset) return malformed();
    if (*set_offset == 0) return no_match();
    const std::size_t set = base + *set_offset;
    auto rule_count = t.u16(set);
    if (!rule_count || !t.has(set + 2, 2 * std::size_t{*rule_count})) return malformed();
    for (std::size_t i = 0; i < *rule_count; ++i) {
        const std::size_t rule = set + *t.u16(set + 2 + 2 * i);
        ContextMatch m = try_rule(rule);
        if (m.outcome != LookupOutcome::NotApplied) return m;
    }
    return no_match();
}

// Formats 1 and 2 of (chaining) context subtables start with the coverage of the first input
// glyph: its coverage index, or the outcome that ends the match.
struct FirstGlyphCoverage {
    std::optional<ContextMatch> ended;
    std::uint32_t index = 0;
};

FirstGlyphCoverage first_glyph_coverage(const TableReader& t, std::size_t subtable, std::uint16_t glyph) {
    auto coverage = at_offset(t, subtable, 2);
    if (!coverage) return {malformed()};
    auto index = coverage_index(t, *coverage, glyph);
    if (!index) return {no_match()};
    return {std::nullopt, *index};
}

}  // namespace


bool layout_table_has_script(Bytes bytes, Tag script) {
    const TableReader t(bytes);
    if (t.size() < 10) return true;
    const std::size_t script_list = *t.u16(4);
    auto count = t.u16(script_list);
    if (!count) return true;
    if (*count == 0) return false;
    if (!t.has(script_list + 2, 6 * std::size_t{*count})) return true;
    return find_script(t, script_list, script).has_value();
}

std::optional<std::vector<CollectedLookup>> collect_feature_lookups(Bytes bytes, Tag script,
                                                                    std::span<const Tag> features) {
    const TableReader t(bytes);
    if (t.size() < 10) return std::nullopt;
    const std::size_t script_list = *t.u16(4), feature_list = *t.u16(6), lookup_list = *t.u16(8);
    auto script_table = find_script(t, script_list, script);
    if (!script_table) return std::nullopt;
    auto lang_sys = find_lang_sys(t, *script_table);
    if (!lang_sys) return std::nullopt;
    auto required = t.u16(*lang_sys + 2), index_count = t.u16(*lang_sys + 4);
    if (!required || !index_count) return std::nullopt;
    auto indices = read_u16_array(t, *lang_sys + 6, *index_count);
    if (!indices) return std::nullopt;
    if (*required != 0xFFFF) indices->insert(indices->begin(), *required);
    auto feature_count = t.u16(feature_list), lookup_count = t.u16(lookup_list);
    if (!feature_count || !lookup_count) return std::nullopt;

    std::vector<CollectedLookup> out;
    for (const Tag& wanted : features) {
        for (std::uint16_t feature_index : *indices) {
            if (feature_index >= *feature_count) return std::nullopt;
            const std::size_t record = feature_list + 2 + 6 * std::size_t{feature_index};
            auto tag = t.tag(record);
            if (!tag) return std::nullopt;
            if (*tag != wanted) continue;
            auto feature = at_offset(t, feature_list, 2 + 6 * std::size_t{feature_index} + 4);
            if (!feature) return std::nullopt;
            auto lookup_indices_count = t.u16(*feature + 2);
            if (!lookup_indices_count) return std::nullopt;
            auto lookup_indices = read_u16_array(t, *feature + 4, *lookup_indices_count);
            if (!lookup_indices) return std::nullopt;
            for (std::uint16_t lookup_index : *lookup_indices) {
                if (lookup_index >= *lookup_count) return std::nullopt;
                if (std::any_of(out.begin(), out.end(), [&](const CollectedLookup& c) { return c.index == lookup_index; }))
                    continue;
                auto offset = t.u16(lookup_list + 2 + 2 * std::size_t{lookup_index});
                if (!offset) return std::nullopt;
                out.push_back({lookup_index, static_cast<std::uint32_t>(lookup_list + *offset)});
            }
        }
    }
    std::sort(out.begin(), out.end(), [](const CollectedLookup& a, const CollectedLookup& b) { return a.index < b.index; });
    return out;
}

std::vector<Tag> filter_feature_tags(std::span<const Tag> tags, bool kerning, bool ligatures) {
    std::vector<Tag> out;
    out.reserve(tags.size());
    for (const Tag& tag : tags) {
        if (!kerning && tag == fonts::make_tag("kern")) continue;
        if (!ligatures && (tag == fonts::make_tag("liga") || tag == fonts::make_tag("clig"))) continue;
        out.push_back(tag);
    }
    return out;
}

std::vector<Tag> feature_tags(std::initializer_list<std::string_view> names) {
    std::vector<Tag> out;
    out.reserve(names.size());
    for (std::string_view name : names) out.push_back(fonts::make_tag(name));
    return out;
}


GlyphClassLookup class_of_glyph(const TableReader& t, std::size_t class_def, std::uint16_t glyph) {
    auto format = t.u16(class_def);
    if (!format) return {};
    if (*format == 1) {
        auto start = t.u16(class_def + 2), count = t.u16(class_def + 4);
        if (!start || !count || glyph < *start || glyph - *start >= *count) return {};
        auto value = t.u16(class_def + 6 + 2 * std::size_t(glyph - *start));
        if (!value) return {};
        return {true, *value};
    }
    if (*format == 2) {
        auto count = t.u16(class_def + 2);
        if (!count) return {};
        auto range = find_range_record(t, class_def + 4, *count, glyph);
        if (!range) return {};
        return {true, *t.u16(*range + 4)};
    }
    return {};
}

std::optional<LookupHeader> read_lookup_header(const TableReader& t, std::size_t lookup) {
    auto type = t.u16(lookup), flags = t.u16(lookup + 2), count = t.u16(lookup + 4);
    if (!type || !flags || !count || !t.has(lookup + 6, 2 * std::size_t{*count})) return std::nullopt;
    LookupHeader h;
    h.type = *type;
    h.flags.flags = *flags;
    h.offset = lookup;
    h.subtable_count = *count;
    if (*flags & kLookupUseMarkFilteringSet) {
        auto set = t.u16(lookup + 6 + 2 * std::size_t{*count});
        if (!set) return std::nullopt;
        h.flags.use_mark_filtering_set = true;
        h.flags.mark_filtering_set = *set;
    }
    return h;
}

std::optional<std::uint32_t> lookup_offset_by_index(const TableReader& t, std::uint16_t index) {
    auto list = t.u16(8);
    if (t.size() < 10 || !list) return std::nullopt;
    auto count = t.u16(*list);
    if (!count || index >= *count) return std::nullopt;
    auto offset = t.u16(std::size_t{*list} + 2 + 2 * std::size_t{index});
    if (!offset) return std::nullopt;
    return static_cast<std::uint32_t>(std::size_t{*list} + *offset);
}

std::uint16_t glyph_class(Bytes gdef_bytes, std::uint16_t glyph, std::uint32_t codepoint) {
    const TableReader gdef(gdef_bytes);
    if (gdef.size() >= 6) {
        const std::uint16_t class_def = *gdef.u16(4);
        if (class_def != 0) {
            const GlyphClassLookup found = class_of_glyph(gdef, class_def, glyph);
            if (found.found && found.glyph_class != 0) return found.glyph_class;
        }
    }
    return canonical_combining_class(codepoint) != 0 ? 3 : 1;
}

bool is_mark_glyph(Bytes gdef, std::uint16_t glyph, std::uint32_t codepoint) {
    return glyph_class(gdef, glyph, codepoint) == 3;
}

bool skips_glyph(Bytes gdef_bytes, std::uint16_t glyph, std::uint32_t codepoint, const LookupFlagsContext& context) {
    const std::uint16_t flags = context.flags;
    // A lookup that skips no kind of glyph needs no glyph class (most lookups, asked per glyph).
    constexpr std::uint16_t kSkipping = kLookupIgnoreBaseGlyphs | kLookupIgnoreLigatures | kLookupIgnoreMarks | 0xFF00;
    if ((flags & kSkipping) == 0 && !context.use_mark_filtering_set) return false;
    const std::uint16_t cls = glyph_class(gdef_bytes, glyph, codepoint);
    if (cls == 1 && (flags & kLookupIgnoreBaseGlyphs)) return true;
    if (cls == 2 && (flags & kLookupIgnoreLigatures)) return true;
    if (cls != 3) return false;
    if (flags & kLookupIgnoreMarks) return true;
    const TableReader gdef(gdef_bytes);
    if (context.use_mark_filtering_set) {
        if (gdef.size() < 14 || gdef.u16(0) != std::uint16_t{1} || *gdef.u16(2) < 2) return true;
        const std::size_t sets = *gdef.u16(12);
        if (sets == 0 || gdef.u16(sets) != std::uint16_t{1}) return true;
        auto count = gdef.u16(sets + 2);
        if (!count || context.mark_filtering_set >= *count) return true;
        auto coverage = gdef.u32(sets + 4 + 4 * std::size_t{context.mark_filtering_set});
        if (!coverage) return true;
        return !coverage_index(gdef, sets + std::size_t{*coverage}, glyph).has_value();
    }
    const std::uint16_t attach_type = flags >> 8;
    if (attach_type != 0) {
        if (gdef.size() < 12 || *gdef.u16(10) == 0) return true;
        return class_of_glyph(gdef, *gdef.u16(10), glyph).glyph_class != attach_type;
    }
    return false;
}

std::optional<Positions> collect_input_positions(const GlyphRecords& records, std::size_t start, std::size_t count,
                                                 Bytes gdef, const LookupFlagsContext& context) {
    if (count == 0 || start >= records.size()) return std::nullopt;
    // The start itself, then the glyphs after it as a lookahead collects them.
    auto rest = collect_lookahead_positions(records, start, count - 1, gdef, context);
    if (!rest) return std::nullopt;
    rest->insert(rest->begin(), start);
    return rest;
}

std::optional<Positions> collect_backtrack_positions(const GlyphRecords& records, std::size_t start, std::size_t count,
                                                     Bytes gdef, const LookupFlagsContext& context) {
    Positions out;
    out.reserve(count);
    std::size_t i = start;
    while (out.size() < count) {
        if (i == 0) return std::nullopt;
        --i;
        if (!skips_glyph(gdef, records[i].glyph_id, records[i].codepoint, context)) out.push_back(i);
    }
    return out;
}

std::optional<Positions> collect_lookahead_positions(const GlyphRecords& records, std::size_t last, std::size_t count,
                                                     Bytes gdef, const LookupFlagsContext& context) {
    Positions out;
    out.reserve(count);
    for (std::size_t i = last + 1; out.size() < count; ++i) {
        if (i >= records.size()) return std::nullopt;
        if (!skips_glyph(gdef, records[i].glyph_id, records[i].codepoint, context)) out.push_back(i);
    }
    return out;
}

ContextMatch match_context_subtable(const TableReader& t, std::size_t subtable, const GlyphRecords& records,
                                    std::size_t p, Bytes gdef, const LookupFlagsContext& ctx) {
    auto format = t.u16(subtable);
    if (!format || p >= records.size()) return no_match();
    const std::uint16_t glyph = records[p].glyph_id;
    if (*format == 1 || *format == 2) {
        FirstGlyphCoverage first = first_glyph_coverage(t, subtable, glyph);
        if (first.ended) return std::move(*first.ended);
        if (*format == 1) {
            return match_rule_set(t, subtable, 4, first.index, [&](std::size_t rule) {
                return match_sequence_rule(t, rule, ValueMatcher{}, records, p, gdef, ctx);
            });
        }
        auto class_def = at_offset(t, subtable, 4);
        if (!class_def) return malformed();
        const ValueMatcher m{ValueMatcher::Kind::Class, *class_def, 0};
        return match_rule_set(t, subtable, 6, class_of_glyph(t, *class_def, glyph).glyph_class,
                              [&](std::size_t rule) { return match_sequence_rule(t, rule, m, records, p, gdef, ctx); });
    }
    if (*format == 3) {
        auto glyph_count = t.u16(subtable + 2), lookup_count = t.u16(subtable + 4);
        if (!glyph_count || !lookup_count) return malformed();
        auto coverages = read_u16_array(t, subtable + 6, *glyph_count);
        auto lookups = read_lookup_records(t, subtable + 6 + 2 * std::size_t{*glyph_count}, *lookup_count);
        if (!coverages || !lookups) return malformed();
        auto positions = collect_input_positions(records, p, *glyph_count, gdef, ctx);
        const ValueMatcher m{ValueMatcher::Kind::Coverage, 0, subtable};
        if (!positions || !all_match(t, m, records, *positions, 0, *coverages)) return no_match();
        return ContextMatch{LookupOutcome::Applied, std::move(*positions), std::move(*lookups)};
    }
    return no_match();
}

ContextMatch match_chain_context_subtable(const TableReader& t, std::size_t subtable, const GlyphRecords& records,
                                          std::size_t p, Bytes gdef, const LookupFlagsContext& ctx) {
    auto format = t.u16(subtable);
    if (!format || p >= records.size()) return no_match();
    const std::uint16_t glyph = records[p].glyph_id;
    if (*format == 1 || *format == 2) {
        FirstGlyphCoverage first = first_glyph_coverage(t, subtable, glyph);
        if (first.ended) return std::move(*first.ended);
        if (*format == 1) {
            const ValueMatcher m{};
            return match_rule_set(t, subtable, 4, first.index, [&](std::size_t rule) {
                return match_chain_rule(t, rule, m, m, m, records, p, gdef, ctx);
            });
        }
        auto backtrack = at_offset(t, subtable, 4), input = at_offset(t, subtable, 6),
             lookahead = at_offset(t, subtable, 8);
        if (!backtrack || !input || !lookahead) return malformed();
        const ValueMatcher bm{ValueMatcher::Kind::Class, *backtrack, 0};
        const ValueMatcher im{ValueMatcher::Kind::Class, *input, 0};
        const ValueMatcher lm{ValueMatcher::Kind::Class, *lookahead, 0};
        return match_rule_set(t, subtable, 10, class_of_glyph(t, *input, glyph).glyph_class, [&](std::size_t rule) {
            return match_chain_rule(t, rule, bm, im, lm, records, p, gdef, ctx);
        });
    }
    if (*format == 3) {
        std::size_t at = subtable + 2;
        auto read_list = [&]() -> std::optional<std::vector<std::uint16_t>> {
            auto count = t.u16(at);
            if (!count) return std::nullopt;
            auto list = read_u16_array(t, at + 2, *count);
            at += 2 + 2 * std::size_t{*count};
            return list;
        };
        auto backtrack = read_list();
        if (!backtrack) return malformed();
        auto input = read_list();
        if (!input) return malformed();
        auto lookahead = read_list();
        if (!lookahead) return malformed();
        auto lookup_count = t.u16(at);
        if (!lookup_count) return malformed();
        auto lookups = read_lookup_records(t, at + 2, *lookup_count);
        if (!lookups) return malformed();
        const ValueMatcher m{ValueMatcher::Kind::Coverage, 0, subtable};
        auto positions = collect_input_positions(records, p, input->size(), gdef, ctx);
        if (!positions || !all_match(t, m, records, *positions, 0, *input)) return no_match();
        auto before = collect_backtrack_positions(records, p, backtrack->size(), gdef, ctx);
        if (!before || !all_match(t, m, records, *before, 0, *backtrack)) return no_match();
        auto after = collect_lookahead_positions(records, positions->back(), lookahead->size(), gdef, ctx);
        if (!after || !all_match(t, m, records, *after, 0, *lookahead)) return no_match();
        return ContextMatch{LookupOutcome::Applied, std::move(*positions), std::move(*lookups)};
    }
    return no_match();
}


}  // namespace qm::text
