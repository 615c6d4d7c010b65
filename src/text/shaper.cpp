#include "text/shaper.h"

#include <algorithm>
#include <array>

#include "fonts/font_text.h"
#include "fonts/text_width.h"
#include "text/arabic_joining.h"
#include "text/attachment_offsets.h"
#include "text/char_records.h"
#include "text/devanagari_reorder.h"
#include "text/gpos.h"
#include "text/gsub.h"
#include "text/unicode_tables.h"

namespace qm::text {
namespace {

struct ScriptRanges {
    const char* tag;
    std::array<CodePointRange, 6> ranges;
    std::size_t count;
};

// Tested in this order; digits, spaces and punctuation below U+0041 never decide.
constexpr ScriptRanges kScriptRanges[] = {
    {"grek", {{{0x0370, 0x03FF}, {0x1F00, 0x1FFF}}}, 2},
    {"cyrl", {{{0x0400, 0x052F}, {0x2DE0, 0x2DFF}, {0xA640, 0xA69F}}}, 3},
    {"hebr", {{{0x0590, 0x05FF}, {0xFB1D, 0xFB4F}}}, 2},
    {"arab", {{{0x0600, 0x08FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFC}}}, 3},
    {"thai", {{{0x0E00, 0x0E7F}}}, 1},
    {"dev2", {{{0x0900, 0x097F}, {0xA8E0, 0xA8FF}}}, 2},
    {"hang", {{{0xA960, 0xA97F}, {0x1100, 0x11FF}, {0x3130, 0x318F}, {0xAC00, 0xD7FF}}}, 4},
    {"kana", {{{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0x1B000, 0x1B16F}}}, 3},
    {"bopo", {{{0x3100, 0x312F}, {0x31A0, 0x31BF}}}, 2},
    {"hani", {{{0x2E80, 0x2FFF}, {0x31C0, 0x31EF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF},
               {0x20000, 0x323AF}}}, 6},
    {"latn", {{{0x0041, 0x024F}, {0x1E00, 0x1EFF}}}, 2},
};

bool is_space_char(std::uint32_t c) {
    return c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool in_ranges(std::uint32_t c, std::span<const CodePointRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) { return c >= r.first && c <= r.last; });
}

void mirror_records(const ShapingFace& face, GlyphRecords& records) {
    for (GlyphRecord& r : records) {
        auto partner = bidi_mirroring_glyph(r.codepoint);
        if (!partner) continue;
        if (auto glyph = face.glyph(*partner)) {
            r.codepoint = *partner;
            r.glyph_id = *glyph;
        } else {
            r.mirror_missing = 1;
        }
    }
}

void mark_fractions(GlyphRecords& records, bool right_to_left) {
    const std::uint8_t before = right_to_left ? 6 : 5;
    const std::uint8_t after = right_to_left ? 5 : 6;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].codepoint != 0x2044) continue;
        records[i].fraction_mask |= kFractionSlash;
        for (std::size_t j = i; j-- > 0 && is_decimal_digit(records[j].codepoint);) records[j].fraction_mask |= before;
        for (std::size_t j = i + 1; j < records.size() && is_decimal_digit(records[j].codepoint); ++j)
            records[j].fraction_mask |= after;
    }
}

void move_shadda_before_harakat(GlyphRecords& records) {
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (records[i].codepoint != 0x0651) continue;
        std::size_t first = i;
        while (first > 0 && records[first - 1].cluster == records[i].cluster && records[first - 1].codepoint >= 0x064B &&
               records[first - 1].codepoint <= 0x0650)
            --first;
        if (first < i)
            std::rotate(records.begin() + static_cast<std::ptrdiff_t>(first), records.begin() + static_cast<std::ptrdiff_t>(i),
                        records.begin() + static_cast<std::ptrdiff_t>(i + 1));
    }
}

// GSUB features by script, after the direction features.
bool substitute(const ShapingFace& face, const RunProperties& run, GlyphRecords& records, SubstitutionBudget& budget) {
    GsubContext ctx{TableReader(*face.gsub), face.gdef, face.gsub_index, &budget};
    const Tag script = run.script;
    auto step = [&](std::initializer_list<std::string_view> names) {
        const FeatureTags tags = feature_tags(names);
        return apply_gsub_features(ctx, script, tags, records);
    };
    auto filtered = [&](std::initializer_list<std::string_view> names) {
        const FeatureTags tags = feature_tags(names);
        return apply_gsub_features_filtered(ctx, script, tags, run.kerning, run.ligatures, records);
    };
    const bool rtl = run.direction == RunDirection::RightToLeft;
    if (!step({"rvrn"})) return false;
    if (!(rtl ? step({"rtla"}) : step({"ltra", "ltrm"}))) return false;
    if (rtl && !apply_gsub_features_where(ctx, script, feature_tags({"rtlm"}), records,
                                          [](const GlyphRecord& r) { return r.mirror_missing == 1; }))
        return false;
    if (run.devanagari) {
        if (!step({"locl", "ccmp"})) return false;
        insert_dotted_circles(face, records);
        indic_initial_reorder(records);
        for (std::string_view feature : {"nukt", "akhn", "rphf", "rkrf", "pref", "blwf", "abvf", "half", "pstf", "vatu"}) {
            const Tag tag = fonts::make_tag(feature);
            if (!apply_gsub_features_where(ctx, script, std::span<const Tag>(&tag, 1), records,
                                           [tag](const GlyphRecord& r) { return indic_feature_applies(tag, r); }))
                return false;
        }
        indic_final_reorder(records, face.glyph_or_zero(0x0930));
        if (!step({"cjct", "init", "pres", "abvs", "blws", "psts", "haln"})) return false;
    } else if (run.arabic) {
        arabic_joining_forms(records);
        if (!step({"stch", "ccmp", "locl"})) return false;
        const std::pair<std::string_view, ArabicForm> forms[] = {
            {"isol", ArabicForm::Isol}, {"fina", ArabicForm::Fina}, {"fin2", ArabicForm::Fin2}, {"fin3", ArabicForm::Fin3},
            {"medi", ArabicForm::Medi}, {"med2", ArabicForm::Med2}, {"init", ArabicForm::Init}};
        for (const auto& [feature, form] : forms) {
            const Tag tag = fonts::make_tag(feature);
            if (!apply_gsub_features_where(ctx, script, std::span<const Tag>(&tag, 1), records,
                                           [form = form](const GlyphRecord& r) { return r.arabic_form == form; }))
                return false;
        }
        if (!step({"rlig"}) || !step({"rclt", "calt"}) || !filtered({"mset", "liga", "clig"})) return false;
    } else if (script == fonts::make_tag("hang")) {
        if (!filtered({"ccmp", "locl", "rlig", "rclt", "liga", "clig"})) return false;
    } else {
        if (!filtered({"ccmp", "locl", "rlig", "rclt", "calt", "liga", "clig"})) return false;
    }
    return apply_fraction_features(ctx, script, records);
}

void set_advances(const ShapingFace& face, const RunProperties& run, GlyphRecords& records) {
    const std::uint16_t space = face.glyph_or_zero(0x20);
    for (GlyphRecord& r : records) {
        const bool ignorable = fonts::is_default_ignorable(r.codepoint);
        if (ignorable) r.glyph_id = space;
        else if (is_space_char(r.codepoint) && !face.glyph(r.codepoint)) r.glyph_id = space;
        r.x_advance = face.advance(r.glyph_id);
        if (ignorable) r.x_advance = 0;
        else if (!run.devanagari && face.gdef.glyph_classes.of(r.glyph_id) == 3) r.x_advance = 0;
    }
}

bool position(const ShapingFace& face, const RunProperties& run, GlyphRecords& records) {
    const bool rtl = run.direction == RunDirection::RightToLeft;
    if (face.gpos) {
        if (!layout_table_has_script(*face.gpos, run.script)) return true;
        const GposContext ctx{TableReader(*face.gpos), face.gdef, face.gpos_index, rtl};
        const FeatureTags all = run.devanagari
                                         ? feature_tags({"kern", "dist", "abvm", "blwm", "mark", "mkmk", "curs"})
                                         : feature_tags({"abvm", "blwm", "curs", "dist", "kern", "mark", "mkmk"});
        return apply_gpos_features(ctx, run.script, filter_feature_tags(all, run.kerning, run.ligatures), records);
    }
    if (!run.kerning) return true;
    const auto subtables = fonts::applicable_kern_subtables(face.dir);
    if (subtables.empty()) return true;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::int16_t value = fonts::kern_subtables_pair_value(subtables, records[i - 1].glyph_id, records[i].glyph_id);
        records[i - 1].x_advance = static_cast<std::int32_t>(static_cast<std::uint32_t>(records[i - 1].x_advance) +
                                                             static_cast<std::uint32_t>(std::int32_t{value}));
    }
    return true;
}

std::optional<std::int32_t> first_mapped_advance(const ShapingFace& face, std::initializer_list<std::uint32_t> chars) {
    for (std::uint32_t c : chars) {
        auto glyph = face.glyph(c);
        if (!glyph) continue;
        if (auto advance = face.metrics.advance_width(*glyph)) return std::int32_t{*advance};
    }
    return std::nullopt;
}

void fallback_space_widths(const ShapingFace& face, GlyphRecords& records) {
    const std::int32_t em = face.units_per_em;
    auto fraction = [&](std::int32_t n) { return (em + n / 2) / n; };
    for (GlyphRecord& r : records) {
        if (r.codepoint < 0x2000 || face.glyph(r.codepoint)) continue;
        switch (r.codepoint) {
            case 0x2000: case 0x2002: r.x_advance = fraction(2); break;
            case 0x2001: case 0x2003: case 0x3000: r.x_advance = fraction(1); break;
            case 0x2004: r.x_advance = fraction(3); break;
            case 0x2005: r.x_advance = fraction(4); break;
            case 0x2006: r.x_advance = fraction(6); break;
            case 0x2007:
                r.x_advance = first_mapped_advance(face, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}).value_or(r.x_advance);
                break;
            case 0x2008: r.x_advance = first_mapped_advance(face, {'.', ','}).value_or(r.x_advance); break;
            case 0x2009: r.x_advance = fraction(5); break;
            case 0x200A: r.x_advance = fraction(16); break;
            case 0x202F: r.x_advance = r.x_advance / 2; break;
            case 0x205F: r.x_advance = em * 4 / 18; break;
            default: break;
        }
    }
}

}  // namespace

RunDirection detect_run_direction(std::string_view text) {
    return fonts::shapes_right_to_left(text) ? RunDirection::RightToLeft : RunDirection::LeftToRight;
}

RunProperties detect_run_script(std::string_view text) {
    RunProperties run;
    run.script = fonts::make_tag("DFLT");
    // The walk stops at the first character that decides.
    fonts::every_char(text, [&](char32_t c, std::size_t, std::size_t) {
        if (c < 0x41) return true;
        // Latin letters lie in no other script's ranges: most runs are decided at once.
        if (c <= 0x024F) {
            run.script = fonts::make_tag("latn");
            return false;
        }
        for (const ScriptRanges& s : kScriptRanges) {
            if (!in_ranges(c, std::span<const CodePointRange>(s.ranges.data(), s.count))) continue;
            run.script = fonts::make_tag(s.tag);
            return false;
        }
        return true;
    });
    run.arabic = run.script == fonts::make_tag("arab");
    run.devanagari = run.script == fonts::make_tag("dev2");
    return run;
}

std::optional<fonts::ShapedRun> shape_text_run(const ShapingFace& face, std::string_view text_with_markers) {
    const fonts::FeatureMarkerScan markers = fonts::scan_feature_markers(text_with_markers);
    const std::string_view text = markers.text;
    RunProperties run = detect_run_script(text);
    run.kerning = markers.kerning;
    run.ligatures = markers.ligatures;
    run.direction = detect_run_direction(text);
    const bool rtl = run.direction == RunDirection::RightToLeft;

    GlyphRecords records;
    push_text_records(face, text, records);
    reorder_marks(records);
    compose_records(face, records);
    apply_variation_selectors(face, records);
    fonts::ShapedRun out;
    out.units_per_em = face.units_per_em;
    if (records.empty()) return out;

    if (rtl) mirror_records(face, records);
    mark_fractions(records, rtl);
    const std::size_t input_records = records.size();
    SubstitutionBudget budget = substitution_budget(input_records);
    const std::uint64_t applications = budget.applications_left;
    if (face.gsub && layout_table_has_script(*face.gsub, run.script) && !substitute(face, run, records, budget))
        return std::nullopt;
    out.work = {input_records, budget.peak_records, applications - budget.applications_left, budget.exhausted};
    if (run.arabic) move_shadda_before_harakat(records);
    set_advances(face, run, records);
    if (!position(face, run, records)) return std::nullopt;
    resolve_attachment_offsets(records, rtl);
    fallback_space_widths(face, records);
    if (rtl) std::reverse(records.begin(), records.end());

    out.glyphs.reserve(records.size());
    for (const GlyphRecord& r : records)
        out.glyphs.push_back({r.cluster, r.x_advance, r.y_advance, r.x_offset, r.y_offset, r.glyph_id});
    return out;
}

}  // namespace qm::text
