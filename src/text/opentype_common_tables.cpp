#include "text/opentype_common_tables.h"

#include <algorithm>

#include "base/panic.h"
#include "text/unicode_tables.h"

namespace qm::text {
namespace {

using fonts::at_offset;

bool matches_glyph(const GlyphRecord& r, std::uint16_t value) { return r.glyph_id == value; }

// Rule arrays are read in place: most rules tried do not match, so copying them is wasted.
// `count` u16 values at `offset`, checked to fit.
struct U16Run {
    std::size_t offset = 0;
    std::size_t count = 0;
    [[nodiscard]] std::uint16_t at(const TableReader& t, std::size_t i) const { return *t.u16(offset + 2 * i); }
};
std::optional<U16Run> u16_run(const TableReader& t, std::size_t offset, std::size_t count) {
    if (!t.has(offset, 2 * count)) return std::nullopt;
    return U16Run{offset, count};
}

// `count` (sequenceIndex, lookupListIndex) records at `offset`, checked to fit.
struct LookupRecordRun {
    std::size_t offset = 0;
    std::size_t count = 0;
    [[nodiscard]] std::vector<SequenceLookupRecord> read(const TableReader& t) const {
        std::vector<SequenceLookupRecord> out(count);
        for (std::size_t i = 0; i < count; ++i) out[i] = {*t.u16(offset + 4 * i), *t.u16(offset + 4 * i + 2)};
        return out;
    }
};
std::optional<LookupRecordRun> lookup_record_run(const TableReader& t, std::size_t offset, std::size_t count) {
    if (!t.has(offset, 4 * count)) return std::nullopt;
    return LookupRecordRun{offset, count};
}

// Appends the positions after `last` that the lookup does not skip until `out` holds `size`;
// false when the records run out first.
bool append_following_positions(const GlyphRecords& records, std::size_t last, std::size_t size,
                                const GdefTable& gdef, const LookupFlagsContext& context, Positions& out) {
    for (std::size_t i = last + 1; out.size() < size; ++i) {
        if (i >= records.size()) return false;
        if (!skips_glyph(gdef, records[i].glyph_id, records[i].codepoint, context)) out.push_back(i);
    }
    return true;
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

// Rules are matched in place, each glyph compared as it is reached: most rules tried fail at
// their first glyphs, and the positions are collected only for a rule that matched.

// The values against the glyphs after `last` that the lookup does not skip, in order: the
// position of the last glyph compared (`last` itself for no values), nothing when a value differs
// or the records run out first.
std::optional<std::size_t> match_following(const TableReader& t, const ValueMatcher& m, const GlyphRecords& records,
                                           std::size_t last, const U16Run& values, const GdefTable& gdef,
                                           const LookupFlagsContext& ctx) {
    std::size_t at = last;
    for (std::size_t i = 0; i < values.count; ++i) {
        do {
            if (++at >= records.size()) return std::nullopt;
        } while (skips_glyph(gdef, records[at].glyph_id, records[at].codepoint, ctx));
        if (!value_matches(t, m, records[at], values.at(t, i))) return std::nullopt;
    }
    return at;
}

// The values against the glyphs before `first` that the lookup does not skip, nearest first.
bool match_preceding(const TableReader& t, const ValueMatcher& m, const GlyphRecords& records, std::size_t first,
                     const U16Run& values, const GdefTable& gdef, const LookupFlagsContext& ctx) {
    std::size_t at = first;
    for (std::size_t i = 0; i < values.count; ++i) {
        do {
            if (at == 0) return false;
            --at;
        } while (skips_glyph(gdef, records[at].glyph_id, records[at].codepoint, ctx));
        if (!value_matches(t, m, records[at], values.at(t, i))) return false;
    }
    return true;
}

// A rule's input of `count` glyphs starting at p, the first already matched and the others
// compared with `values`, then its backtrack and lookahead: the match with its positions.
ContextMatch match_rule_at(const TableReader& t, std::size_t p, std::size_t count, const ValueMatcher& input_m,
                           const U16Run& input, const ValueMatcher& backtrack_m, const U16Run& backtrack,
                           const ValueMatcher& lookahead_m, const U16Run& lookahead, const LookupRecordRun& lookups,
                           const GlyphRecords& records, const GdefTable& gdef, const LookupFlagsContext& ctx) {
    if (count == 0) return no_match();
    const auto last = match_following(t, input_m, records, p, input, gdef, ctx);
    if (!last || !match_preceding(t, backtrack_m, records, p, backtrack, gdef, ctx) ||
        !match_following(t, lookahead_m, records, *last, lookahead, gdef, ctx))
        return no_match();
    auto positions = collect_input_positions(records, p, count, gdef, ctx);
    return ContextMatch{LookupOutcome::Applied, std::move(*positions), lookups.read(t)};
}

// Format 3 rules give the first input glyph a coverage of its own.
ContextMatch match_coverages_at(const TableReader& t, std::size_t p, const ValueMatcher& m, const U16Run& input,
                                const U16Run& backtrack, const U16Run& lookahead, const LookupRecordRun& lookups,
                                const GlyphRecords& records, const GdefTable& gdef, const LookupFlagsContext& ctx) {
    if (input.count == 0 || !value_matches(t, m, records[p], input.at(t, 0))) return no_match();
    const U16Run rest{input.offset + 2, input.count - 1};
    return match_rule_at(t, p, input.count, m, rest, m, backtrack, m, lookahead, lookups, records, gdef, ctx);
}

// One non-chaining rule: glyphCount, lookupCount, input values (glyphCount - 1), records.
ContextMatch match_sequence_rule(const TableReader& t, std::size_t rule, const ValueMatcher& m,
                                 const GlyphRecords& records, std::size_t p, const GdefTable& gdef, const LookupFlagsContext& ctx) {
    auto glyph_count = t.u16(rule), lookup_count = t.u16(rule + 2);
    if (!glyph_count || !lookup_count) return malformed();
    const std::size_t inputs = *glyph_count == 0 ? 0 : *glyph_count - 1u;
    auto values = u16_run(t, rule + 4, inputs);
    auto lookups = lookup_record_run(t, rule + 4 + 2 * inputs, *lookup_count);
    if (!values || !lookups) return malformed();
    return match_rule_at(t, p, *glyph_count, m, *values, m, U16Run{}, m, U16Run{}, *lookups, records, gdef, ctx);
}

// One chaining rule: backtrack, input (first implied), lookahead, records.
ContextMatch match_chain_rule(const TableReader& t, std::size_t rule, const ValueMatcher& backtrack_m,
                              const ValueMatcher& input_m, const ValueMatcher& lookahead_m,
                              const GlyphRecords& records, std::size_t p, const GdefTable& gdef, const LookupFlagsContext& ctx) {
    std::size_t at = rule;
    auto backtrack_count = t.u16(at);
    if (!backtrack_count) return malformed();
    auto backtrack = u16_run(t, at + 2, *backtrack_count);
    if (!backtrack) return malformed();
    at += 2 + 2 * std::size_t{*backtrack_count};
    auto input_count = t.u16(at);
    if (!input_count) return malformed();
    const std::size_t inputs = *input_count == 0 ? 0 : *input_count - 1u;
    auto input = u16_run(t, at + 2, inputs);
    if (!input) return malformed();
    at += 2 + 2 * inputs;
    auto lookahead_count = t.u16(at);
    if (!lookahead_count) return malformed();
    auto lookahead = u16_run(t, at + 2, *lookahead_count);
    if (!lookahead) return malformed();
    at += 2 + 2 * std::size_t{*lookahead_count};
    auto lookup_count = t.u16(at);
    if (!lookup_count) return malformed();
    auto lookups = lookup_record_run(t, at + 2, *lookup_count);
    if (!lookups) return malformed();

    return match_rule_at(t, p, *input_count, input_m, *input, backtrack_m, *backtrack, lookahead_m, *lookahead,
                         *lookups, records, gdef, ctx);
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


void FeatureTags::push_back(Tag tag) {
    QM_VERIFY(size_ < kCapacity);
    tags_[size_++] = tag;
}

FeatureTags filter_feature_tags(std::span<const Tag> tags, bool kerning, bool ligatures) {
    FeatureTags out;
    for (const Tag& tag : tags) {
        if (!kerning && tag == fonts::make_tag("kern")) continue;
        if (!ligatures && (tag == fonts::make_tag("liga") || tag == fonts::make_tag("clig"))) continue;
        out.push_back(tag);
    }
    return out;
}

FeatureTags feature_tags(std::initializer_list<std::string_view> names) {
    FeatureTags out;
    for (std::string_view name : names) out.push_back(fonts::make_tag(name));
    return out;
}


std::uint16_t glyph_class(const GdefTable& gdef, std::uint16_t glyph, std::uint32_t codepoint) {
    const std::uint16_t cls = gdef.glyph_classes.of(glyph);
    if (cls != 0) return cls;
    return canonical_combining_class(codepoint) != 0 ? 3 : 1;
}

bool is_mark_glyph(const GdefTable& gdef, std::uint16_t glyph, std::uint32_t codepoint) {
    return glyph_class(gdef, glyph, codepoint) == 3;
}

bool skips_glyph(const GdefTable& gdef, std::uint16_t glyph, std::uint32_t codepoint, const LookupFlagsContext& context) {
    const std::uint16_t flags = context.flags;
    // A lookup that skips no kind of glyph needs no glyph class (most lookups, asked per glyph).
    constexpr std::uint16_t kSkipping = kLookupIgnoreBaseGlyphs | kLookupIgnoreLigatures | kLookupIgnoreMarks | 0xFF00;
    if ((flags & kSkipping) == 0 && !context.use_mark_filtering_set) return false;
    const std::uint16_t cls = glyph_class(gdef, glyph, codepoint);
    if (cls == 1 && (flags & kLookupIgnoreBaseGlyphs)) return true;
    if (cls == 2 && (flags & kLookupIgnoreLigatures)) return true;
    if (cls != 3) return false;
    if (flags & kLookupIgnoreMarks) return true;
    if (context.use_mark_filtering_set) {
        const TableReader t(gdef.bytes);
        if (t.size() < 14 || t.u16(0) != std::uint16_t{1} || *t.u16(2) < 2) return true;
        const std::size_t sets = *t.u16(12);
        if (sets == 0 || t.u16(sets) != std::uint16_t{1}) return true;
        auto count = t.u16(sets + 2);
        if (!count || context.mark_filtering_set >= *count) return true;
        auto coverage = t.u32(sets + 4 + 4 * std::size_t{context.mark_filtering_set});
        if (!coverage) return true;
        return !coverage_index(t, sets + std::size_t{*coverage}, glyph).has_value();
    }
    // A face without mark attachment classes gives every glyph class 0, which no type matches.
    const std::uint16_t attach_type = flags >> 8;
    return attach_type != 0 && gdef.mark_attach_classes.of(glyph) != attach_type;
}

bool may_start_in_run(const fonts::LookupStarts& starts, std::uint16_t lookup_index, const GlyphRecords& records) {
    const fonts::GlyphSet* glyphs = starts.start_glyphs(lookup_index);
    return glyphs == nullptr ||
           std::any_of(records.begin(), records.end(), [&](const GlyphRecord& r) { return glyphs->contains(r.glyph_id); });
}

std::optional<Positions> collect_input_positions(const GlyphRecords& records, std::size_t start, std::size_t count,
                                                 const GdefTable& gdef, const LookupFlagsContext& context) {
    if (count == 0 || start >= records.size()) return std::nullopt;
    // The start itself, then the glyphs after it as a lookahead collects them.
    Positions out;
    out.reserve(count);
    out.push_back(start);
    if (!append_following_positions(records, start, count, gdef, context, out)) return std::nullopt;
    return out;
}

std::optional<Positions> collect_backtrack_positions(const GlyphRecords& records, std::size_t start, std::size_t count,
                                                     const GdefTable& gdef, const LookupFlagsContext& context) {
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
                                                     const GdefTable& gdef, const LookupFlagsContext& context) {
    Positions out;
    out.reserve(count);
    if (!append_following_positions(records, last, count, gdef, context, out)) return std::nullopt;
    return out;
}

ContextMatch match_context_subtable(const TableReader& t, std::size_t subtable, const GlyphRecords& records,
                                    std::size_t p, const GdefTable& gdef, const LookupFlagsContext& ctx) {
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
        auto coverages = u16_run(t, subtable + 6, *glyph_count);
        auto lookups = lookup_record_run(t, subtable + 6 + 2 * std::size_t{*glyph_count}, *lookup_count);
        if (!coverages || !lookups) return malformed();
        const ValueMatcher m{ValueMatcher::Kind::Coverage, 0, subtable};
        return match_coverages_at(t, p, m, *coverages, U16Run{}, U16Run{}, *lookups, records, gdef, ctx);
    }
    return no_match();
}

ContextMatch match_chain_context_subtable(const TableReader& t, std::size_t subtable, const GlyphRecords& records,
                                          std::size_t p, const GdefTable& gdef, const LookupFlagsContext& ctx) {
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
        auto read_list = [&]() -> std::optional<U16Run> {
            auto count = t.u16(at);
            if (!count) return std::nullopt;
            auto list = u16_run(t, at + 2, *count);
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
        auto lookups = lookup_record_run(t, at + 2, *lookup_count);
        if (!lookups) return malformed();
        const ValueMatcher m{ValueMatcher::Kind::Coverage, 0, subtable};
        return match_coverages_at(t, p, m, *input, *backtrack, *lookahead, *lookups, records, gdef, ctx);
    }
    return no_match();
}


}  // namespace qm::text
