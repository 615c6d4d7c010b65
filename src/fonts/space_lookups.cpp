#include "fonts/space_lookups.h"

#include <bit>
#include <optional>
#include <span>
#include <vector>

#include "fonts/face_tables.h"
#include "fonts/layout_coverage.h"
#include "fonts/layout_index.h"

namespace qm::fonts {
namespace {

constexpr std::uint16_t kIgnoreBaseGlyphs = 0x0002;
constexpr std::uint16_t kIgnoreLigatures = 0x0004;
constexpr std::uint16_t kGdefBaseClass = 1, kGdefLigatureClass = 2, kGdefMarkClass = 3;

// Reads one layout table's subtables for a single glyph. Every check answers "touched" when the
// bytes it needs do not fit, so that only a table read through gives "untouched".
class GlyphTouchScan {
public:
    GlyphTouchScan(Bytes table, LayoutTableKind kind, std::uint16_t glyph) : t_(table), kind_(kind), glyph_(glyph) {}

    // Whether one of the lookups, or a lookup they call, touches the glyph.
    [[nodiscard]] bool touched(std::span<const CollectedLookup> lookups, std::uint16_t glyph_class) {
        const LookupList list(t_);
        if (!list.count()) return true;
        seen_.assign(*list.count(), false);
        for (const CollectedLookup& lookup : lookups) note_lookup(lookup.index);
        while (!pending_.empty()) {
            const std::uint16_t index = pending_.back();
            pending_.pop_back();
            if (index >= *list.count()) return true;
            const auto lookup = list.lookup(index);
            if (!lookup || lookup_touches(*lookup, glyph_class)) return true;
        }
        return false;
    }

private:
    void note_lookup(std::uint16_t index) {
        if (index < seen_.size() && seen_[index]) return;
        if (index < seen_.size()) seen_[index] = true;
        pending_.push_back(index);
    }

    // The lookups a contextual rule calls: a count at `at`, then (sequence index, lookup index)
    // records. True when they do not fit.
    bool note_nested(std::size_t at) { return note_nested_after(at, at + 2); }

    bool lookup_touches(std::size_t lookup, std::uint16_t glyph_class) {
        auto type = t_.u16(lookup), flags = t_.u16(lookup + 2), count = t_.u16(lookup + 4);
        if (!type || !flags || !count || !t_.has(lookup + 6, 2 * std::size_t{*count})) return true;
        // A glyph a lookup skips lets it match the glyphs on both sides.
        if (glyph_class == kGdefBaseClass && (*flags & kIgnoreBaseGlyphs)) return true;
        if (glyph_class == kGdefLigatureClass && (*flags & kIgnoreLigatures)) return true;
        for (std::size_t i = 0; i < *count; ++i) {
            const auto resolved =
                resolve_extension(t_, *type, lookup + *t_.u16(lookup + 6 + 2 * i), 0, extension_lookup_type(kind_));
            if (!resolved || subtable_touches(*resolved)) return true;
        }
        return false;
    }

    bool subtable_touches(const ResolvedSubtable& s) {
        if (kind_ == LayoutTableKind::Substitution) {
            switch (s.type) {
                case 1: case 2: case 3: return covers(s.offset, 2);
                case 4: return covers(s.offset, 2) || ligature_components_touch(s.offset);
                case 5: return context_touches(s.offset, false);
                case 6: return context_touches(s.offset, true);
                case 8: return reverse_chain_touches(s.offset);
                default: return true;
            }
        }
        switch (s.type) {
            case 1: case 3: return covers(s.offset, 2);
            case 2: return covers(s.offset, 2) || pair_second_touches(s.offset);
            case 4: case 5: case 6: return covers(s.offset, 2) || covers(s.offset, 4);
            case 7: return context_touches(s.offset, false);
            case 8: return context_touches(s.offset, true);
            default: return true;
        }
    }

    // Whether the coverage at the offset field `field` of `base` holds the glyph.
    bool covers(std::size_t base, std::size_t field) const {
        const auto offset = t_.u16(base + field);
        if (!offset) return true;
        const std::size_t coverage = base + *offset;
        auto format = t_.u16(coverage), count = t_.u16(coverage + 2);
        if (!format || !count || (*format != 1 && *format != 2)) return true;
        if (!t_.has(coverage + 4, (*format == 1 ? 2 : 6) * std::size_t{*count})) return true;
        return coverage_index(t_, coverage, glyph_).has_value();
    }

    // The glyph's class in the ClassDef at offset field `field` of `base` (0 when unlisted or
    // there is no ClassDef).
    std::optional<std::uint16_t> class_at(std::size_t base, std::size_t field) const {
        const auto offset = t_.u16(base + field);
        if (!offset) return std::nullopt;
        if (*offset == 0) return std::uint16_t{0};
        return class_of_glyph(t_, base + *offset, glyph_).glyph_class;
    }

    // `count` u16 values at `at`, each compared with `wanted`; true when one equals it or they do
    // not fit.
    bool any_equal(std::size_t at, std::size_t count, std::uint16_t wanted) const {
        if (!t_.has(at, 2 * count)) return true;
        for (std::size_t i = 0; i < count; ++i)
            if (*t_.u16(at + 2 * i) == wanted) return true;
        return false;
    }

    bool ligature_components_touch(std::size_t sub) const {
        const auto set_count = t_.u16(sub + 4);
        if (!set_count || !t_.has(sub + 6, 2 * std::size_t{*set_count})) return true;
        for (std::size_t i = 0; i < *set_count; ++i) {
            const std::size_t set = sub + *t_.u16(sub + 6 + 2 * i);
            const auto ligatures = t_.u16(set);
            if (!ligatures || !t_.has(set + 2, 2 * std::size_t{*ligatures})) return true;
            for (std::size_t k = 0; k < *ligatures; ++k) {
                const std::size_t ligature = set + *t_.u16(set + 2 + 2 * k);
                const auto components = t_.u16(ligature + 2);
                if (!components) return true;
                if (*components > 1 && any_equal(ligature + 4, *components - 1u, glyph_)) return true;
            }
        }
        return false;
    }

    // Formats 1 (glyph sequences) and 2 (class sequences) share the rule layout; format 3 lists a
    // coverage per position.
    bool context_touches(std::size_t sub, bool chained) {
        const auto format = t_.u16(sub);
        if (!format) return true;
        if (*format == 3) return chained ? chained_coverages_touch(sub) : context_coverages_touch(sub);
        if (*format != 1 && *format != 2) return true;
        if (covers(sub, 2)) return true;
        std::uint16_t backtrack = glyph_, input = glyph_, lookahead = glyph_;
        std::size_t sets_at = sub + 4;
        if (*format == 2) {
            const auto b = chained ? class_at(sub, 4) : std::optional<std::uint16_t>(0);
            const auto in = class_at(sub, chained ? 6 : 4);
            const auto a = chained ? class_at(sub, 8) : std::optional<std::uint16_t>(0);
            if (!b || !in || !a) return true;
            backtrack = *b, input = *in, lookahead = *a;
            sets_at = sub + (chained ? 10 : 6);
        }
        const auto set_count = t_.u16(sets_at);
        if (!set_count || !t_.has(sets_at + 2, 2 * std::size_t{*set_count})) return true;
        for (std::size_t i = 0; i < *set_count; ++i) {
            const auto set_offset = *t_.u16(sets_at + 2 + 2 * i);
            if (set_offset == 0) continue;
            const std::size_t set = sub + set_offset;
            const auto rules = t_.u16(set);
            if (!rules || !t_.has(set + 2, 2 * std::size_t{*rules})) return true;
            for (std::size_t k = 0; k < *rules; ++k) {
                const std::size_t rule = set + *t_.u16(set + 2 + 2 * k);
                if (chained ? chained_rule_touches(rule, backtrack, input, lookahead) : rule_touches(rule, input))
                    return true;
            }
        }
        return false;
    }

    // Glyph count, lookup count, the input after the first glyph, the lookup records.
    bool rule_touches(std::size_t rule, std::uint16_t input) {
        const auto glyphs = t_.u16(rule);
        if (!glyphs || *glyphs == 0 || any_equal(rule + 4, *glyphs - 1u, input)) return true;
        return note_nested_after(rule + 2, rule + 4 + 2 * (std::size_t{*glyphs} - 1));
    }

    bool chained_rule_touches(std::size_t rule, std::uint16_t backtrack, std::uint16_t input,
                              std::uint16_t lookahead) {
        const auto backtrack_count = t_.u16(rule);
        if (!backtrack_count || any_equal(rule + 2, *backtrack_count, backtrack)) return true;
        std::size_t at = rule + 2 + 2 * std::size_t{*backtrack_count};
        const auto input_count = t_.u16(at);
        if (!input_count) return true;
        if (*input_count > 1 && any_equal(at + 2, *input_count - 1u, input)) return true;
        at += 2 + 2 * (*input_count > 0 ? std::size_t{*input_count} - 1 : 0);
        const auto lookahead_count = t_.u16(at);
        if (!lookahead_count || any_equal(at + 2, *lookahead_count, lookahead)) return true;
        return note_nested(at + 2 + 2 * std::size_t{*lookahead_count});
    }

    // `count` coverage offsets at `at`, relative to `sub`: whether one holds the glyph.
    bool coverages_touch(std::size_t sub, std::size_t at, std::size_t count) const {
        if (!t_.has(at, 2 * count)) return true;
        for (std::size_t i = 0; i < count; ++i)
            if (covers(sub, at + 2 * i - sub)) return true;
        return false;
    }

    // Format 3: glyph count, lookup count, a coverage per glyph, the lookup records.
    bool context_coverages_touch(std::size_t sub) {
        const auto glyphs = t_.u16(sub + 2);
        if (!glyphs || coverages_touch(sub, sub + 6, *glyphs)) return true;
        return note_nested_after(sub + 4, sub + 6 + 2 * std::size_t{*glyphs});
    }

    // Lookup records whose count sits at `count_at` and which start at `records_at`.
    bool note_nested_after(std::size_t count_at, std::size_t records_at) {
        const auto count = t_.u16(count_at);
        if (!count || !t_.has(records_at, 4 * std::size_t{*count})) return true;
        for (std::size_t i = 0; i < *count; ++i) note_lookup(*t_.u16(records_at + 4 * i + 2));
        return false;
    }

    // `lists` lists of coverage offsets from `at` on, each led by its count; where the lists end.
    std::optional<std::size_t> coverage_lists_end(std::size_t sub, std::size_t at, int lists) const {
        for (int list = 0; list < lists; ++list) {
            const auto count = t_.u16(at);
            if (!count || coverages_touch(sub, at + 2, *count)) return std::nullopt;
            at += 2 + 2 * std::size_t{*count};
        }
        return at;
    }

    // Backtrack, input and lookahead coverages, then the lookup records.
    bool chained_coverages_touch(std::size_t sub) {
        const auto end = coverage_lists_end(sub, sub + 2, 3);
        return !end || note_nested(*end);
    }

    // The glyph's own coverage, then backtrack and lookahead coverages.
    bool reverse_chain_touches(std::size_t sub) const {
        return covers(sub, 2) || !coverage_lists_end(sub, sub + 4, 2);
    }

    // The glyph as the second of a pair: listed in a pair set (format 1), or its second class
    // (class 0 when unlisted) with any value for some first class (format 2).
    bool pair_second_touches(std::size_t sub) const {
        auto format = t_.u16(sub), format1 = t_.u16(sub + 4), format2 = t_.u16(sub + 6);
        if (!format || !format1 || !format2) return true;
        const std::size_t values = 2 * static_cast<std::size_t>(std::popcount(*format1) + std::popcount(*format2));
        if (*format == 1) {
            const auto sets = t_.u16(sub + 8);
            if (!sets || !t_.has(sub + 10, 2 * std::size_t{*sets})) return true;
            for (std::size_t i = 0; i < *sets; ++i) {
                const std::size_t set = sub + *t_.u16(sub + 10 + 2 * i);
                const auto pairs = t_.u16(set);
                if (!pairs || !t_.has(set + 2, (2 + values) * std::size_t{*pairs})) return true;
                for (std::size_t k = 0; k < *pairs; ++k)
                    if (*t_.u16(set + 2 + (2 + values) * k) == glyph_) return true;
            }
            return false;
        }
        if (*format != 2) return true;
        const auto second_class = class_at(sub, 10);
        auto first_classes = t_.u16(sub + 12), second_classes = t_.u16(sub + 14);
        if (!second_class || !first_classes || !second_classes || *second_class >= *second_classes) return true;
        const std::size_t row = values * *second_classes;
        if (!t_.has(sub + 16, row * *first_classes)) return true;
        for (std::size_t first = 0; first < *first_classes; ++first) {
            const std::size_t record = sub + 16 + row * first + values * *second_class;
            for (std::size_t b = 0; b < values; b += 2)
                if (*t_.u16(record + b) != 0) return true;
        }
        return false;
    }

    TableReader t_;
    LayoutTableKind kind_;
    std::uint16_t glyph_;
    std::vector<bool> seen_;
    std::vector<std::uint16_t> pending_;
};

bool kerning_pairs_touch(const FaceTables& face, std::uint16_t glyph) {
    const auto subtables = applicable_kern_subtables(face.dir);
    if (subtables.empty()) return false;
    for (std::uint32_t other = 0; other < face.metrics.num_glyphs; ++other) {
        const auto g = static_cast<std::uint16_t>(other);
        if (kern_subtables_pair_value(subtables, g, glyph) != 0 || kern_subtables_pair_value(subtables, glyph, g) != 0)
            return true;
    }
    return false;
}

}  // namespace

bool features_touch_glyph(const FaceTables& face, Tag script, const ShapingFeatures& features, std::uint16_t glyph) {
    const std::uint16_t glyph_class = face.gdef.glyph_classes.of(glyph);
    // A mark loses its advance and attaches to what comes before it.
    if (glyph_class == kGdefMarkClass) return true;
    // A table without the script (nor "DFLT") is not applied at all.
    const auto table_touches = [&](Bytes table, LayoutTableKind kind, std::span<const Tag> tags) {
        if (!layout_table_has_script(table, script)) return false;
        const auto lookups = collect_feature_lookups(table, script, tags);
        return !lookups || GlyphTouchScan(table, kind, glyph).touched(*lookups, glyph_class);
    };
    if (face.gsub && table_touches(*face.gsub, LayoutTableKind::Substitution, features.substitution)) return true;
    if (face.gpos) return table_touches(*face.gpos, LayoutTableKind::Positioning, features.positioning);
    return kerning_pairs_touch(face, glyph);
}

bool SpaceIsolation::get(const FaceTables& face, Tag script, const ShapingFeatures& features) const {
    std::lock_guard lock(lock_);
    for (const auto& [known, isolated] : by_script_)
        if (known == script) return isolated;
    const bool isolated = !features_touch_glyph(face, script, features, face.glyph_or_zero(0x20));
    by_script_.emplace_back(script, isolated);
    return isolated;
}

}  // namespace qm::fonts
