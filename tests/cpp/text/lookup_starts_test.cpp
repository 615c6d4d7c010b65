// What a face's layout tables are decoded into once (the glyphs a lookup can start at, the
// lookups of each script's features, lookup headers with resolved subtables, GDEF classes per
// glyph): shaping with them must give what reading the tables in place at every glyph gives, and
// a crafted table the decoding cannot trust must be read in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fonts/face_tables.h"
#include "fonts/layout_coverage.h"
#include "fonts/layout_index.h"
#include "text/char_records.h"
#include "text/gsub.h"
#include "text/opentype_common_tables.h"
#include "text/shaper.h"
#include "../base/file_bytes.h"

namespace qm::text {
namespace {

using fonts::LayoutTableKind;
using fonts::LookupStarts;

std::vector<std::uint8_t> read_file(const std::string& path) { return qm::test::file_bytes(path); }

struct FontCase {
    std::string path;  // absolute, or under the fixtures
    std::vector<std::string> texts;
};

std::vector<FontCase> font_cases() {
    const std::string fixtures = std::string(QM_FIXTURES_DIR) + "/fonts/shaping/";
    const std::vector<std::string> latin = {"office affluent fi ffl", "AVATAR Wa To Ty P. V, LT",
                                            "a\u0301 e\u0323\u0301 n\u0303 \u00e9t\u00e9", "1/2 3/4 (x) [y]"};
    const std::string noto = "/usr/share/fonts/truetype/noto/";
    return {
        {fixtures + "shaping_test.ttf", {"fi AV a\u0301b\u0323 1/2", "\u0628\u064a\u062a \u0628\u064e\u0628", "\u05d0 xyz"}},
        {fixtures + "latin_only_gsub.ttf", latin},
        {fixtures + "self_expanding_gsub.ttf", latin},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", latin},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf", latin},
        {"/usr/share/fonts/truetype/freefont/FreeSerif.ttf", latin},
        {noto + "NotoSerif-Regular.ttf", latin},
        {noto + "NotoSansArabic-Regular.ttf",
         {"\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0644\u0651\u064e\u0647\u0650", "\u0644\u0627 \u0644\u0623"}},
        {noto + "NotoSansDevanagari-Regular.ttf",
         {"\u0939\u093f\u0928\u094d\u0926\u0940", "\u0915\u094d\u0937\u0924\u094d\u0930\u093f\u092f", "\u0930\u094d\u0915 \u0926\u094d\u0930"}},
        {noto + "NotoSansHebrew-Regular.ttf", {"\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd"}},
        {noto + "NotoSansThai-Regular.ttf", {"\u0e19\u0e49\u0e33 \u0e01\u0e33 \u0e1b\u0e48\u0e32"}},
    };
}

// Runs the check on the face of every case present on this machine.
template <typename Check>
void for_each_face_in(const std::vector<FontCase>& cases, Check check) {
    for (const FontCase& font_case : cases) {
        if (!std::filesystem::exists(font_case.path)) continue;
        SCOPED_TRACE(font_case.path);
        const std::vector<std::uint8_t> bytes = read_file(font_case.path);
        const std::optional<fonts::FaceTables> face = fonts::read_face_tables(bytes);
        ASSERT_TRUE(face);
        check(font_case, *face);
    }
}

template <typename Check>
void for_each_face(Check check) {
    for_each_face_in(font_cases(), check);
}

void expect_same_shaping(const fonts::FaceTables& face, const fonts::FaceTables& reference,
                         const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const auto shaped = shape_text_run(face, text), expected = shape_text_run(reference, text);
        ASSERT_EQ(shaped.has_value(), expected.has_value());
        if (!shaped) continue;
        ASSERT_EQ(shaped->glyphs.size(), expected->glyphs.size());
        for (std::size_t i = 0; i < expected->glyphs.size(); ++i) {
            const fonts::ShapedGlyph &a = shaped->glyphs[i], &b = expected->glyphs[i];
            EXPECT_EQ(a.glyph_id, b.glyph_id) << i;
            EXPECT_EQ(a.cluster, b.cluster) << i;
            EXPECT_EQ(a.x_advance, b.x_advance) << i;
            EXPECT_EQ(a.y_advance, b.y_advance) << i;
            EXPECT_EQ(a.x_offset, b.x_offset) << i;
            EXPECT_EQ(a.y_offset, b.y_offset) << i;
        }
    }
}

// The face with nothing decoded: every lookup tried everywhere, feature lists, lookup subtables
// and GDEF classes read in place.
fonts::FaceTables read_in_place(const fonts::FaceTables& face) {
    fonts::FaceTables walked = face;
    if (face.gsub) walked.gsub_index = fonts::LayoutTableIndex(*face.gsub, LayoutTableKind::Substitution, 0);
    if (face.gpos) walked.gpos_index = fonts::LayoutTableIndex(*face.gpos, LayoutTableKind::Positioning, 0);
    walked.gsub_index.starts = LookupStarts();
    walked.gpos_index.starts = LookupStarts();
    walked.gdef = fonts::GdefTable(face.gdef.bytes, 0);
    return walked;
}

TEST(LookupStarts, ShapingGivesTheSameGlyphsAsTryingEveryLookupEverywhere) {
    for_each_face([](const FontCase& font_case, const fonts::FaceTables& face) {
        fonts::FaceTables everywhere = face;
        everywhere.gsub_index.starts = LookupStarts();
        everywhere.gpos_index.starts = LookupStarts();
        expect_same_shaping(face, everywhere, font_case.texts);
    });
}

// Runs that can start none, some or all of the lookups of their features: a lookup passed over
// for the whole run must leave what trying it at every glyph leaves.
TEST(LookupStarts, RunsPassedOverByLookupsShapeAsTryingEveryLookupEverywhere) {
    const std::string fixtures = std::string(QM_FIXTURES_DIR) + "/fonts/shaping/";
    const std::vector<FontCase> cases = {
        {fixtures + "shaping_test.ttf",
         {"xyz", "zyx yxz", "fi", "xfiz", "AV", "xAVy", "a\u0301", "xa\u0301b\u0323z", "fi AV a\u0301 1/2", "1/2"}},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         {"qwrtzmnbv", "kxzwq", "office", "ffl", "jiji", "i\u0301j\u0308", "To AV Wa", "gvwlhyfi", "a\u0301\u0323x",
          "1234567", "20261218"}},
    };
    for_each_face_in(cases, [](const FontCase& font_case, const fonts::FaceTables& face) {
        fonts::FaceTables everywhere = face;
        everywhere.gsub_index.starts = LookupStarts();
        everywhere.gpos_index.starts = LookupStarts();
        expect_same_shaping(face, everywhere, font_case.texts);
    });
}

struct BudgetState {
    std::uint64_t applications_left = 0;
    bool exhausted = false;
    std::vector<std::uint16_t> glyphs;
    bool operator==(const BudgetState&) const = default;
};

// The substitution features of a Latin run applied with `left` applications (and, with
// `every_other`, only at every other record), and what is left of the budget after them.
BudgetState substitute_with_budget(const fonts::FaceTables& face, std::string_view text, std::uint64_t left,
                                   bool every_other) {
    GlyphRecords records;
    push_text_records(face, text, records);
    SubstitutionBudget budget = substitution_budget(records.size());
    budget.applications_left = left;
    GsubContext ctx{TableReader(*face.gsub), face.gdef, face.gsub_index, &budget};
    const FeatureTags features = feature_tags({"ccmp", "locl", "rlig", "calt", "liga", "clig"});
    const bool applied =
        every_other ? apply_gsub_features_where(ctx, fonts::make_tag("latn"), features, records,
                                                [](const GlyphRecord& r) { return r.cluster % 2 == 0; })
                    : apply_gsub_features(ctx, fonts::make_tag("latn"), features, records);
    EXPECT_TRUE(applied);
    BudgetState state{budget.applications_left, budget.exhausted, {}};
    for (const GlyphRecord& r : records) state.glyphs.push_back(r.glyph_id);
    return state;
}

// Passing over a lookup spends one application per position it would have been tried at, so the
// budget runs out at the same try as when every lookup is tried everywhere, for every budget
// from none to more than the run needs.
TEST(SubstitutionBudget, PassedOverLookupsRunOutAtTheSameTry) {
    const std::string fixtures = std::string(QM_FIXTURES_DIR) + "/fonts/shaping/";
    const std::vector<FontCase> cases = {
        {fixtures + "shaping_test.ttf", {"xyz", "xfiz", "fi fi", "a\u0301b"}},
        {fixtures + "self_expanding_gsub.ttf", {"x", "xx x"}},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", {"qwrtzmnbv", "office", "jiji", "i\u0301 fi"}},
    };
    for_each_face_in(cases, [](const FontCase& font_case, const fonts::FaceTables& face) {
        ASSERT_TRUE(face.gsub);
        fonts::FaceTables everywhere = face;
        everywhere.gsub_index.starts = LookupStarts();
        for (const std::string& text : font_case.texts) {
            for (const bool every_other : {false, true}) {
                SCOPED_TRACE(text + (every_other ? " at every other record" : ""));
                constexpr std::uint64_t kPlenty = 1 << 20;
                const BudgetState full = substitute_with_budget(everywhere, text, kPlenty, every_other);
                EXPECT_EQ(substitute_with_budget(face, text, kPlenty, every_other), full);
                // A font that grows its run stops at the record bound with applications left.
                const std::uint64_t needed = kPlenty - full.applications_left;
                ASSERT_GT(needed, 0u);
                std::vector<std::uint64_t> budgets = {needed - 1, needed, needed + 1};
                for (std::uint64_t left = 0; left <= std::min<std::uint64_t>(needed + 1, 300); ++left)
                    budgets.push_back(left);
                for (const std::uint64_t left : budgets) {
                    EXPECT_EQ(substitute_with_budget(face, text, left, every_other),
                              substitute_with_budget(everywhere, text, left, every_other))
                        << left << " of " << needed;
                }
            }
        }
    });
}

TEST(DecodedLayoutTables, ShapingGivesTheSameGlyphsAsReadingTheTablesInPlace) {
    for_each_face([](const FontCase& font_case, const fonts::FaceTables& face) {
        expect_same_shaping(face, read_in_place(face), font_case.texts);
    });
}

// Feature lookups for every script and feature set the shaper asks for, and some no font has.
TEST(DecodedLayoutTables, FeatureLookupsAnswerAsTheListWalk) {
    const std::vector<std::string> scripts = {"latn", "arab", "dev2", "deva", "hebr", "thai", "cyrl", "DFLT", "zzzz"};
    const std::vector<FeatureTags> feature_sets = {
        {},
        feature_tags({"liga"}),
        feature_tags({"ccmp", "locl", "rlig", "rclt", "calt", "liga", "clig"}),
        feature_tags({"kern", "dist", "abvm", "blwm", "mark", "mkmk", "curs"}),
        feature_tags({"init"}),
        feature_tags({"nukt", "akhn", "rphf", "blwf", "half", "pres", "abvs", "blws", "psts", "haln"}),
        feature_tags({"xxxx"}),
    };
    for_each_face([&](const FontCase&, const fonts::FaceTables& face) {
        for (const auto& table : {face.gsub, face.gpos}) {
            if (!table) continue;
            const fonts::FeatureLookups decoded(*table);
            // The second pass reads the answers the first one kept.
            for (int pass = 0; pass < 2; ++pass) {
                for (const std::string& script : scripts) {
                    for (const FeatureTags& features : feature_sets) {
                        const auto expected = fonts::collect_feature_lookups(*table, fonts::make_tag(script), features);
                        const auto got = decoded.collect(*table, fonts::make_tag(script), features);
                        ASSERT_EQ(got != nullptr, expected.has_value()) << script;
                        if (!got) continue;
                        ASSERT_EQ(got->size(), expected->size()) << script;
                        for (std::size_t i = 0; i < got->size(); ++i) {
                            EXPECT_EQ((*got)[i].index, (*expected)[i].index) << script << " " << i;
                            EXPECT_EQ((*got)[i].offset, (*expected)[i].offset) << script << " " << i;
                        }
                    }
                }
            }
        }
    });
}

// A single feature answers with the list the decoding made, several with an answer kept up to
// the limit; past it the answers are still right, only not kept.
TEST(DecodedLayoutTables, FeatureLookupsKeepAnswersUpToTheirLimit) {
    const FontCase font_case{std::string(QM_FIXTURES_DIR) + "/fonts/shaping/shaping_test.ttf", {}};
    for_each_face_in({font_case}, [](const FontCase&, const fonts::FaceTables& face) {
        ASSERT_TRUE(face.gsub.has_value());
        const fonts::FeatureLookups decoded(*face.gsub);
        const fonts::Tag latin = fonts::make_tag("latn");
        std::vector<FeatureTags> feature_sets = {feature_tags({"liga"}), feature_tags({"ccmp", "liga"})};
        for (std::size_t i = 0; feature_sets.size() < fonts::kMaxKeptFeatureAnswers + 40; ++i) {
            const std::string tag = "x" + std::to_string(100 + i);
            feature_sets.push_back(feature_tags({"liga", tag}));
        }
        std::vector<std::shared_ptr<const std::vector<fonts::CollectedLookup>>> first;
        for (const FeatureTags& features : feature_sets) first.push_back(decoded.collect(*face.gsub, latin, features));
        EXPECT_EQ(decoded.kept_answer_count(), fonts::kMaxKeptFeatureAnswers);
        for (std::size_t i = 0; i < feature_sets.size(); ++i) {
            const auto expected = fonts::collect_feature_lookups(*face.gsub, latin, feature_sets[i]);
            const auto again = decoded.collect(*face.gsub, latin, feature_sets[i]);
            ASSERT_TRUE(expected.has_value() && again && first[i]) << i;
            ASSERT_EQ(again->size(), expected->size()) << i;
            for (std::size_t k = 0; k < again->size(); ++k) EXPECT_EQ((*again)[k].index, (*expected)[k].index) << i;
            if (i < fonts::kMaxKeptFeatureAnswers && !expected->empty()) EXPECT_EQ(again.get(), first[i].get()) << i;
        }
        EXPECT_EQ(decoded.kept_answer_count(), fonts::kMaxKeptFeatureAnswers);
    });
}

enum class Damaged : std::uint8_t { Gsub, Gpos, Gdef };

// The face with one of its layout tables replaced, decoded again.
fonts::FaceTables with_table(const fonts::FaceTables& face, Damaged which, fonts::Bytes table) {
    fonts::FaceTables out = face;
    switch (which) {
        case Damaged::Gsub:
            out.gsub = table;
            out.gsub_index = fonts::LayoutTableIndex(table, LayoutTableKind::Substitution);
            break;
        case Damaged::Gpos:
            out.gpos = table;
            out.gpos_index = fonts::LayoutTableIndex(table, LayoutTableKind::Positioning,
                                                     fonts::kMaxDecodedLayoutEntries, face.metrics.num_glyphs);
            break;
        case Damaged::Gdef:
            out.gdef = fonts::GdefTable(table, face.metrics.num_glyphs);
            break;
    }
    return out;
}

// Layout tables cut short at many lengths and with bytes overwritten near their lists: whatever
// the decoding makes of them, shaping answers as reading them in place does, and never crashes.
TEST(DecodedLayoutTables, DamagedTablesShapeAsReadInPlace) {
    const std::string fixtures = std::string(QM_FIXTURES_DIR) + "/fonts/shaping/";
    const std::string noto = "/usr/share/fonts/truetype/noto/";
    const std::vector<FontCase> cases = {
        {fixtures + "shaping_test.ttf", {"fi AV a\u0301b\u0323 1/2", "\u0628\u064a\u062a \u0628\u064e\u0628"}},
        {noto + "NotoSansArabic-Regular.ttf", {"\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0644\u0651\u064e\u0647\u0650"}},
        {noto + "NotoSansDevanagari-Regular.ttf", {"\u0915\u094d\u0937\u0924\u094d\u0930\u093f\u092f \u0930\u094d\u0915"}},
    };
    for (const FontCase& font_case : cases) {
        if (!std::filesystem::exists(font_case.path)) continue;
        SCOPED_TRACE(font_case.path);
        const std::vector<std::uint8_t> font = read_file(font_case.path);
        const std::optional<fonts::FaceTables> face = fonts::read_face_tables(font);
        ASSERT_TRUE(face);
        const std::pair<Damaged, fonts::Bytes> tables[] = {{Damaged::Gsub, face->gsub.value_or(fonts::Bytes{})},
                                                           {Damaged::Gpos, face->gpos.value_or(fonts::Bytes{})},
                                                           {Damaged::Gdef, face->gdef.bytes}};
        for (const auto& [which, table] : tables) {
            if (table.empty()) continue;
            for (std::uint32_t seed = 0; seed < 48; ++seed) {
                SCOPED_TRACE(seed);
                std::vector<std::uint8_t> bytes(table.begin(), table.end());
                std::uint32_t state = seed * 2654435761u + 1;
                auto next = [&] { return state = state * 1664525u + 1013904223u; };
                if (seed % 2 == 0) {
                    for (int i = 0; i < 4; ++i)
                        bytes[next() % std::min<std::size_t>(bytes.size(), 512)] = static_cast<std::uint8_t>(next() >> 24);
                } else {
                    bytes.resize(next() % bytes.size());
                }
                const fonts::FaceTables damaged = with_table(*face, which, bytes);
                expect_same_shaping(damaged, read_in_place(damaged), font_case.texts);
            }
        }
    }
}

struct ClassDefCase {
    const char* name;
    std::vector<std::uint16_t> class_def;  // big-endian words, after one word of padding
};

// Class per glyph against the range walk, for glyphs below, at and past the decoded count.
TEST(DecodedLayoutTables, GlyphClassesAnswerAsTheRangeWalk) {
    const std::vector<ClassDefCase> cases = {
        {"format 1", {1, 3, 4, 1, 2, 3, 4}},
        {"format 1 values cut short", {1, 3, 6, 1, 2}},
        {"format 1 past the glyph count", {1, 18, 5, 1, 2, 3, 2, 1}},
        {"format 2 sorted", {2, 3, 0, 2, 1, 5, 9, 3, 12, 12, 2}},
        {"format 2 past the glyph count", {2, 2, 3, 4, 1, 15, 40, 2}},
        {"format 2 out of order", {2, 3, 10, 12, 3, 0, 4, 1, 5, 6, 2}},
        {"format 2 overlapping", {2, 3, 0, 10, 1, 2, 3, 2, 4, 5, 3}},
        {"format 2 start after end", {2, 2, 6, 2, 1, 8, 9, 2}},
        {"format 2 records cut short", {2, 4, 0, 3, 1, 5}},
        {"format 2 empty", {2, 0}},
        {"unknown format", {3, 1, 2, 3}},
        {"table cut before its count", {2}},
    };
    for (const ClassDefCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = {0, 0};
        for (std::uint16_t w : c.class_def) {
            bytes.push_back(static_cast<std::uint8_t>(w >> 8));
            bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        }
        const fonts::TableReader t(bytes);
        const fonts::GlyphClasses classes(bytes, 2, 16);
        for (std::uint32_t g = 0; g < 48; ++g) {
            const auto glyph = static_cast<std::uint16_t>(g);
            EXPECT_EQ(classes.of(glyph), fonts::class_of_glyph(t, 2, glyph).glyph_class) << g;
        }
        EXPECT_EQ(classes.of(65535), fonts::class_of_glyph(t, 2, 65535).glyph_class);
    }
    EXPECT_EQ(fonts::GlyphClasses({}, 0, 16).of(3), 0) << "no ClassDef";
}

// The decoded ClassDefs of pair adjustments give every glyph, past the glyph count too, the class
// that reading them in place gives.
TEST(DecodedLayoutTables, PairClassesAnswerAsTheRangeWalk) {
    std::size_t class_defs = 0;
    for_each_face([&](const FontCase&, const fonts::FaceTables& face) {
        if (!face.gpos) return;
        const fonts::TableReader t(*face.gpos);
        const fonts::LayoutLookups& lookups = face.gpos_index.lookups;
        for (std::uint16_t index = 0; lookups.listed(index); ++index) {
            const fonts::LayoutLookups::Lookup* lookup = lookups.lookup(index);
            if (!lookup) continue;
            for (std::size_t i = 0; i < lookup->header.subtable_count; ++i) {
                const fonts::LayoutSubtable sub = lookups.subtable(t, *lookup, i);
                if (!sub.usable || sub.type != 2 || t.u16(sub.offset) != std::uint16_t{2}) continue;
                for (const std::size_t field : {8, 10}) {
                    const std::size_t class_def = sub.offset + *t.u16(sub.offset + field);
                    ++class_defs;
                    for (std::uint32_t g = 0; g < face.metrics.num_glyphs + 16u && g <= 65535; ++g) {
                        const auto glyph = static_cast<std::uint16_t>(g);
                        ASSERT_EQ(lookups.glyph_class(t, class_def, glyph), fonts::class_of_glyph(t, class_def, glyph).glyph_class)
                            << "lookup " << index << " glyph " << g;
                    }
                }
            }
        }
    });
    if (std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
        EXPECT_GT(class_defs, 0u);
    }
}

// Every glyph some subtable's first coverage holds is a start of its lookup, for every lookup of
// the fonts (Extension subtables followed).
TEST(LookupStarts, NeverExcludeAGlyphAFirstCoverageHolds) {
    for_each_face([](const FontCase&, const fonts::FaceTables& face) {
        const std::uint16_t glyphs = face.metrics.num_glyphs;
        for (const bool substitution : {true, false}) {
            const auto& table = substitution ? face.gsub : face.gpos;
            if (!table) continue;
            const LookupStarts& starts = substitution ? face.gsub_index.starts : face.gpos_index.starts;
            const fonts::TableReader t(*table);
            const std::size_t list = *t.u16(8);
            const std::uint16_t lookups = *t.u16(list);
            for (std::uint16_t index = 0; index < lookups; ++index) {
                const std::size_t lookup = list + *t.u16(list + 2 + 2 * std::size_t{index});
                const std::uint16_t type = *t.u16(lookup), count = *t.u16(lookup + 4);
                for (std::size_t i = 0; i < count; ++i) {
                    auto sub = fonts::resolve_extension(t, type, lookup + *t.u16(lookup + 6 + 2 * i), 0,
                                                        substitution ? 7 : 9);
                    ASSERT_TRUE(sub);
                    const std::size_t coverage = sub->offset + *t.u16(sub->offset + 2);
                    for (std::uint32_t g = 0; g < glyphs; ++g) {
                        const auto glyph = static_cast<std::uint16_t>(g);
                        if (fonts::coverage_index(t, coverage, glyph)) {
                            ASSERT_TRUE(starts.may_start(index, glyph)) << "lookup " << index << " glyph " << g;
                        }
                    }
                }
            }
        }
    });
}

// A layout table holding one lookup: header, LookupList at 10, the Lookup at 14, its one
// subtable at 22 (big-endian words).
std::vector<std::uint8_t> one_lookup_table(std::uint16_t type, const std::vector<std::uint16_t>& subtable) {
    std::vector<std::uint16_t> words = {1, 0, 0, 0, 10, /*list*/ 1, 4, /*lookup*/ type, 0, 1, 8};
    words.insert(words.end(), subtable.begin(), subtable.end());
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    return bytes;
}

struct CraftedCase {
    const char* name;
    LayoutTableKind kind;
    std::uint16_t lookup_type;
    std::vector<std::uint16_t> subtable;
    std::vector<std::uint16_t> starts;      // glyphs the lookup may start at
    std::vector<std::uint16_t> not_starts;  // glyphs it is passed over at
};

TEST(LookupStarts, CraftedTables) {
    // Single substitution format 1 (format, coverage offset 6, delta) then its coverage.
    const std::vector<CraftedCase> cases = {
        {"coverage glyph list", LayoutTableKind::Substitution, 1, {1, 6, 0, 1, 3, 5, 9, 300}, {5, 9, 300}, {0, 4, 6, 299, 301, 65535}},
        {"coverage ranges", LayoutTableKind::Substitution, 1, {1, 6, 0, 2, 2, 3, 4, 0, 10, 12, 2}, {3, 4, 10, 11, 12}, {2, 5, 9, 13}},
        {"glyph past the last range", LayoutTableKind::Substitution, 1, {1, 6, 0, 2, 1, 70, 70, 0}, {70}, {71, 64, 127, 128}},
        {"empty coverage", LayoutTableKind::Substitution, 1, {1, 6, 0, 1, 0}, {}, {0, 1, 65535}},
        {"unknown coverage format covers nothing", LayoutTableKind::Substitution, 1, {1, 6, 0, 3, 1, 5}, {}, {5}},
        {"unsorted glyph list", LayoutTableKind::Substitution, 1, {1, 6, 0, 1, 2, 9, 5}, {0, 5, 6, 9}, {}},
        {"overlapping ranges", LayoutTableKind::Substitution, 1, {1, 6, 0, 2, 2, 3, 8, 0, 5, 9, 6}, {0, 5, 20}, {}},
        {"header cut short", LayoutTableKind::Substitution, 1, {1}, {0, 7}, {}},
        {"extension to a single substitution", LayoutTableKind::Substitution, 7, {1, 1, 0, 8, 1, 6, 0, 1, 1, 42}, {42}, {41, 43}},
        {"context format 3 starts anywhere", LayoutTableKind::Substitution, 5, {3, 1, 0, 10}, {0, 3}, {}},
        {"chained context format 1", LayoutTableKind::Substitution, 6, {1, 6, 0, 1, 1, 7}, {7}, {6, 8}},
        {"pair positioning", LayoutTableKind::Positioning, 2, {1, 10, 4, 0, 0, 1, 2, 20, 21}, {20, 21}, {19, 22}},
        {"cursive attachment starts anywhere", LayoutTableKind::Positioning, 3, {1, 6, 0, 1, 1, 5}, {0, 5, 6}, {}},
        {"mark to base header cut short", LayoutTableKind::Positioning, 4, {1, 12, 0, 0}, {0, 9}, {}},
    };
    for (const CraftedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = one_lookup_table(c.lookup_type, c.subtable);
        const LookupStarts starts(bytes, c.kind);
        for (std::uint16_t g : c.starts) EXPECT_TRUE(starts.may_start(0, g)) << g;
        for (std::uint16_t g : c.not_starts) EXPECT_FALSE(starts.may_start(0, g)) << g;
        EXPECT_TRUE(starts.may_start(1, 0)) << "a lookup index past the list";
    }
}

}  // namespace
}  // namespace qm::text
