// Devanagari words in Noto Sans Devanagari, glyph by glyph. Each expected sequence is what the
// face's own GSUB gives (read with fontTools) for the syllables reordered as the OpenType
// Devanagari model says: a pre-base matra in front of its syllable's consonants, half forms
// included, and a reph after its base and matras.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/face_tables.h"
#include "fonts/sfnt.h"
#include "shaping_fonts.h"
#include "text/shaper.h"

namespace qm::text {
namespace {

constexpr const char* kDevanagariFace = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";

std::uint16_t be16(fonts::Bytes bytes, std::size_t at) {
    return at + 2 <= bytes.size() ? static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]) : 0;
}

// The glyph names of a 'post' table of version 2.0: the face's own names, "#n" for the standard
// Macintosh names (none of the glyphs compared here uses one).
std::vector<std::string> post_glyph_names(const std::vector<std::uint8_t>& font) {
    const auto dir = fonts::parse_sfnt_face_tables(font, 0);
    if (!dir) return {};
    const auto post = fonts::find_sfnt_table(*dir, fonts::make_tag("post"));
    if (!post || post->size() < 34 || be16(*post, 0) != 2) return {};
    const std::uint16_t count = be16(*post, 32);
    std::vector<std::string> own;
    for (std::size_t at = 34 + 2 * std::size_t{count}; at < post->size();) {
        const std::size_t length = (*post)[at];
        if (at + 1 + length > post->size()) break;
        own.emplace_back(reinterpret_cast<const char*>(post->data() + at + 1), length);
        at += 1 + length;
    }
    std::vector<std::string> names;
    for (std::uint16_t g = 0; g < count; ++g) {
        const std::uint16_t index = be16(*post, 34 + 2 * std::size_t{g});
        names.push_back(index < 258 ? "#" + std::to_string(index) : index - 258u < own.size() ? own[index - 258] : "?");
    }
    return names;
}

struct WordCase {
    const char* name;
    const char* text;
    std::vector<std::string> glyphs;
};

class DevanagariShaping : public ::testing::TestWithParam<WordCase> {};

TEST_P(DevanagariShaping, GlyphsOfTheFace) {
    const WordCase& c = GetParam();
    const std::vector<std::uint8_t> font = test::read_font_file(kDevanagariFace);
    if (font.empty()) GTEST_SKIP() << "font not installed: " << kDevanagariFace;
    const std::vector<std::string> names = post_glyph_names(font);
    ASSERT_FALSE(names.empty());
    const auto face = fonts::read_face_tables(font);
    ASSERT_TRUE(face);
    const auto run = shape_text_run(*face, c.text);
    ASSERT_TRUE(run);
    std::vector<std::string> shaped;
    for (const fonts::ShapedGlyph& g : run->glyphs) shaped.push_back(g.glyph_id < names.size() ? names[g.glyph_id] : "?");
    EXPECT_EQ(shaped, c.glyphs);
    // One cluster per syllable, none starting past the text.
    for (const fonts::ShapedGlyph& g : run->glyphs) EXPECT_LT(g.cluster, std::string_view(c.text).size());
}

INSTANTIATE_TEST_SUITE_P(
    NotoSansDevanagari, DevanagariShaping,
    ::testing::Values(
        // RA after a virama joins the consonant before it; the i-matra goes before the conjunct.
        WordCase{"KssaTaRaI", "\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F",
                 {"kassadeva", "ivowelsign03deva", "taradeva", "yadeva"}},
        WordCase{"TaRaI", "\u0924\u094D\u0930\u093F", {"ivowelsign03deva", "taradeva"}},
        WordCase{"PaRaI", "\u092A\u094D\u0930\u093F\u092F", {"ivowelsign03deva", "paradeva", "yadeva"}},
        WordCase{"ShaRaII", "\u0936\u094D\u0930\u0940\u092E\u093E\u0928",
                 {"sharadeva", "iivowelsigndeva", "madeva", "aavowelsigndeva", "nadeva"}},
        // The matra goes before half forms too, in the variant that spans the cluster.
        WordCase{"HalfSaTha", "\u0938\u094D\u0925\u093F\u0924\u093F",
                 {"ivowelsign00deva", "sathadeva", "ivowelsign03deva", "tadeva"}},
        WordCase{"HalfSaTaRa", "\u0938\u094D\u0924\u094D\u0930\u093F",
                 {"ivowelsign10deva", "saprehalfdeva", "taradeva"}},
        WordCase{"HalfKa", "\u0936\u0915\u094D\u0924\u093F",
                 {"shadeva", "ivowelsign00deva", "kaprehalfdeva", "tadeva"}},
        // Reph after its base, and joined with a matra that has a reph form.
        WordCase{"Reph", "\u0935\u0930\u094D\u0937", {"vadeva", "ssadeva", "rephdeva"}},
        WordCase{"RephWithI", "\u0930\u094D\u0915\u093F", {"ivowelsignreph03deva", "kadeva", "dummymarkdeva"}},
        WordCase{"RephOverOAndAnusvara", "\u0927\u0930\u094D\u092E\u094B\u0902",
                 {"dhadeva", "madeva", "ovowelsignrephanusvaradeva"}},
        // Nukta forms, composed or decomposed.
        WordCase{"PhaNukta", "\u092B\u093C\u093F\u0932\u094D\u092E",
                 {"ivowelsign03deva", "fadeva", "laprehalfdeva", "madeva"}},
        WordCase{"DdaNukta", "\u0921\u093C", {"dddhadeva"}}),
    [](const ::testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::text
