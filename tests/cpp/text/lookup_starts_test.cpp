// The glyphs a lookup can start at, decoded once per face: shaping with them must give what
// walking every lookup's subtables at every glyph gives, and a crafted table whose coverage the
// decoding cannot trust must leave its lookup tried everywhere.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fonts/face_tables.h"
#include "fonts/layout_coverage.h"
#include "text/shaper.h"

namespace qm::text {
namespace {

using fonts::LayoutTableKind;
using fonts::LookupStarts;

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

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

// Runs the check on the face of every font case present on this machine.
template <typename Check>
void for_each_face(Check check) {
    for (const FontCase& font_case : font_cases()) {
        if (!std::filesystem::exists(font_case.path)) continue;
        SCOPED_TRACE(font_case.path);
        const std::vector<std::uint8_t> bytes = read_file(font_case.path);
        const std::optional<fonts::FaceTables> face = fonts::read_face_tables(bytes);
        ASSERT_TRUE(face);
        check(font_case, *face);
    }
}

TEST(LookupStarts, ShapingGivesTheSameGlyphsAsTryingEveryLookupEverywhere) {
    for_each_face([](const FontCase& font_case, const fonts::FaceTables& face) {
        fonts::FaceTables everywhere = face;
        everywhere.gsub_starts = LookupStarts();
        everywhere.gpos_starts = LookupStarts();
        for (const std::string& text : font_case.texts) {
            SCOPED_TRACE(text);
            const auto filtered = shape_text_run(face, text), walked = shape_text_run(everywhere, text);
            ASSERT_EQ(filtered.has_value(), walked.has_value());
            if (!filtered) continue;
            ASSERT_EQ(filtered->glyphs.size(), walked->glyphs.size());
            for (std::size_t i = 0; i < walked->glyphs.size(); ++i) {
                const fonts::ShapedGlyph &a = filtered->glyphs[i], &b = walked->glyphs[i];
                EXPECT_EQ(a.glyph_id, b.glyph_id) << i;
                EXPECT_EQ(a.cluster, b.cluster) << i;
                EXPECT_EQ(a.x_advance, b.x_advance) << i;
                EXPECT_EQ(a.y_advance, b.y_advance) << i;
                EXPECT_EQ(a.x_offset, b.x_offset) << i;
                EXPECT_EQ(a.y_offset, b.y_offset) << i;
            }
        }
    });
}

// Every glyph some subtable's first coverage holds is a start of its lookup, for every lookup of
// the fonts (Extension subtables followed).
TEST(LookupStarts, NeverExcludeAGlyphAFirstCoverageHolds) {
    for_each_face([](const FontCase&, const fonts::FaceTables& face) {
        const std::uint16_t glyphs = face.metrics.num_glyphs;
        for (const bool substitution : {true, false}) {
            const auto& table = substitution ? face.gsub : face.gpos;
            if (!table) continue;
            const LookupStarts& starts = substitution ? face.gsub_starts : face.gpos_starts;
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
