// Our shaper against HarfBuzz, an outside reference shaper, on real fonts from Debian packages.
// Cases agree glyph for glyph except where our model differs on purpose (listed with the case).
#include <gtest/gtest.h>
#include <hb.h>

#include <sstream>
#include <string>
#include <vector>

#include "shaping_fonts.h"
#include "text/shaper.h"

namespace qm::text {
namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kNotoHebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
constexpr const char* kNotoArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
constexpr const char* kNotoDevanagari = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
constexpr const char* kNotoSerif = "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf";
constexpr const char* kFreeSerif = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";
constexpr const char* kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::vector<fonts::ShapedGlyph> harfbuzz_shape(const std::vector<std::uint8_t>& font, const std::string& text) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(font.data()), static_cast<unsigned>(font.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* hb_font = hb_font_create(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hb_font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<fonts::ShapedGlyph> out;
    for (unsigned i = 0; i < count; ++i)
        out.push_back({info[i].cluster, pos[i].x_advance, pos[i].y_advance, pos[i].x_offset, pos[i].y_offset,
                       static_cast<std::uint16_t>(info[i].codepoint)});
    hb_buffer_destroy(buffer);
    hb_font_destroy(hb_font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return out;
}

std::string describe(const std::vector<fonts::ShapedGlyph>& glyphs) {
    std::ostringstream out;
    for (const auto& g : glyphs)
        out << "[" << g.glyph_id << "=" << g.cluster << "+" << g.x_advance << "@" << g.x_offset << "," << g.y_offset << "]";
    return out.str();
}

// Exact: glyphs, clusters, advances and offsets. Clusters: the same clusters in the same order,
// glyphs may differ.
enum class Agreement : std::uint8_t { Exact, Clusters };

std::vector<std::uint32_t> distinct_clusters(const std::vector<fonts::ShapedGlyph>& glyphs) {
    std::vector<std::uint32_t> out;
    for (const auto& g : glyphs)
        if (out.empty() || out.back() != g.cluster) out.push_back(g.cluster);
    return out;
}

struct OracleCase {
    const char* name;
    const char* font;
    std::string text;
    Agreement agreement;
};

class HarfBuzzOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(HarfBuzzOracle, SameGlyphs) {
    const OracleCase& c = GetParam();
    const auto font = test::read_font_file(c.font);
    if (font.empty()) GTEST_SKIP() << "font not installed: " << c.font;
    auto ours = test::shape_font_bytes(font, c.text);
    ASSERT_TRUE(ours.has_value());
    const auto theirs = harfbuzz_shape(font, c.text);
    if (c.agreement == Agreement::Exact) {
        EXPECT_EQ(describe(ours->glyphs), describe(theirs));
        return;
    }
    EXPECT_EQ(distinct_clusters(ours->glyphs), distinct_clusters(theirs)) << describe(ours->glyphs) << " / " << describe(theirs);
}

INSTANTIATE_TEST_SUITE_P(
    RealFonts, HarfBuzzOracle,
    testing::Values(
        OracleCase{"LatinKerning", kDejaVuSans, "AVATAR Wave Typography", Agreement::Exact},
        OracleCase{"LatinLigatures", kFreeSerif, "office fluffy final", Agreement::Exact},
        OracleCase{"LatinCombiningMarks", kDejaVuSans, "e\xCC\x81 a\xCC\xA3\xCC\x81 o\xCC\x88", Agreement::Exact},
        OracleCase{"LatinPrecomposed", kDejaVuSans, "caf\xC3\xA9 na\xC3\xAFve \xC3\x85ngstr\xC3\xB6m", Agreement::Exact},
        // Marks on marks: mark-to-base, then mark-to-mark, above and below.
        OracleCase{"LatinStackedMarks", kNotoSerif, "q\xCC\xA3\xCC\x87 x\xCC\x84\xCC\x81 n\xCC\x83\xCC\xB0", Agreement::Exact},
        OracleCase{"Hebrew", kNotoHebrew, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", Agreement::Exact},
        // Pointed Hebrew: we compose shin + shin dot and vav + holam into the presentation forms
        // the face maps (composition exclusions included); HarfBuzz keeps base and mark glyphs.
        OracleCase{"HebrewPoints", kNotoHebrew, "\xD7\xA9\xD7\x81\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D", Agreement::Clusters},
        OracleCase{"HebrewPointedWords", kNotoHebrew, "\xD7\x91\xD6\xB0\xD6\xBC\xD7\xA8\xD6\xB5\xD7\x90\xD7\xA9\xD6\xB4\xD7\x81\xD7\x99\xD7\xAA\x20\xD7\x91\xD6\xB8\xD6\xBC\xD7\xA8\xD6\xB8\xD7\x90", Agreement::Clusters},
        OracleCase{"Arabic", kNotoArabic, "\xD8\xA8\xD9\x8A\xD8\xAA \xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8", Agreement::Exact},
        OracleCase{"ArabicHarakat", kNotoArabic, "\xD9\x85\xD9\x8F\xD8\xAD\xD9\x8E\xD9\x85\xD9\x8E\xD9\x91\xD8\xAF",
                   Agreement::Exact},
        OracleCase{"DevanagariConjunct", kNotoDevanagari, "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", Agreement::Exact},
        OracleCase{"DevanagariPreBaseMatra", kNotoDevanagari, "\xE0\xA4\x95\xE0\xA4\xBF", Agreement::Exact},
        OracleCase{"DevanagariWord", kNotoDevanagari, "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80", Agreement::Exact},
        OracleCase{"DevanagariReph", kNotoDevanagari, "\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\x95", Agreement::Exact},
        OracleCase{"DevanagariMatraInSecondSyllable", kNotoDevanagari, "\xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE", Agreement::Exact},
        OracleCase{"DevanagariConjunctWithMatra", kNotoDevanagari, "\xE0\xA4\x85\xE0\xA4\xA8\xE0\xA5\x81\xE0\xA4\x9A\xE0\xA5\x8D\xE0\xA4\x9B\xE0\xA5\x87\xE0\xA4\xA6", Agreement::Exact},
        OracleCase{"DevanagariBelowBaseRaAndAnusvara", kNotoDevanagari, "\xE0\xA4\xB6\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA5\x83\xE0\xA4\x82\xE0\xA4\x96\xE0\xA4\xB2\xE0\xA4\xBE", Agreement::Exact},
        OracleCase{"DevanagariRephOverPostMatra", kNotoDevanagari, "\xE0\xA4\x95\xE0\xA4\xBE\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAF\xE0\xA4\xBE\xE0\xA4\xB2\xE0\xA4\xAF", Agreement::Exact},
        OracleCase{"DevanagariRephBeforeAnusvara", kNotoDevanagari, "\xE0\xA4\xA7\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE\xE0\xA5\x8B\xE0\xA4\x82", Agreement::Exact},
        OracleCase{"DevanagariMatraBeforeHalfForms", kNotoDevanagari, "\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA5\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA4\xBF", Agreement::Exact},
        OracleCase{"DevanagariRakarWithMatra", kNotoDevanagari, "\xE0\xA4\xAA\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xAF", Agreement::Exact},
        OracleCase{"DevanagariKssaWithMatra", kNotoDevanagari, "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xAF", Agreement::Exact},
        OracleCase{"DevanagariExplicitVirama", kNotoDevanagari, "\xE0\xA4\xB5\xE0\xA4\xBE\xE0\xA4\x99\xE0\xA5\x8D\xE0\xA4\xAE\xE0\xA4\xAF", Agreement::Exact},
        OracleCase{"DevanagariDependentSignAlone", kNotoDevanagari, "\xE0\xA4\xBF", Agreement::Exact},
        OracleCase{"DevanagariSentence", kNotoDevanagari, "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87\x20\xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE\x2C\x20\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80\x20\xE0\xA4\x85\xE0\xA4\xA8\xE0\xA5\x81\xE0\xA4\x9A\xE0\xA5\x8D\xE0\xA4\x9B\xE0\xA5\x87\xE0\xA4\xA6\xE0\xA5\xA4", Agreement::Exact},
        OracleCase{"ArabicLigature", kNotoArabic, "\xD9\x84\xD8\xA7 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87", Agreement::Exact},
        OracleCase{"Cjk", kMicroHei, "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", Agreement::Exact}),
    [](const testing::TestParamInfo<OracleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm::text
