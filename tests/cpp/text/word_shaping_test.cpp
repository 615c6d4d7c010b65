#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/face_tables.h"
#include "fonts/shaped_words.h"
#include "text/opentype_common_tables.h"
#include "text/shaper.h"
#include "shaping_fonts.h"

namespace qm::text {
namespace {

using test::read_fixture;
using test::read_font_file;

std::string describe_word_run(const std::optional<fonts::ShapedRun>& run) {
    if (!run) return "no run";
    std::ostringstream out;
    for (const fonts::ShapedGlyph& g : run->glyphs)
        out << g.glyph_id << "@" << g.cluster << " " << g.x_advance << "," << g.y_advance << " " << g.x_offset << ","
            << g.y_offset << "; ";
    return out.str();
}

// The line's run as a writer puts it together: its words laid end to end, else shaped whole.
std::optional<fonts::ShapedRun> shape_line_from_words(const fonts::FaceTables& face, std::string_view text,
                                                      const fonts::ShapeWordFn& shape_word) {
    if (auto words = shape_line_words(face, text, shape_word)) return fonts::join_line_words(*words, face.units_per_em);
    return shape_text_run(face, text);
}

enum class WordPath { Words, OneWord, Whole, Either };

struct WordShapingCase {
    const char* font;  // a fixture under fonts/shaping, or an installed font's path
    std::string text;
    WordPath path;
};

std::vector<std::uint8_t> word_case_font(const std::string& font) {
    return font.front() == '/' ? read_font_file(font) : read_fixture("fonts/shaping/" + font);
}

constexpr const char* kWordsDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kWordsDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* kWordsLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A line shaped as its words must give the glyphs, clusters and positions of shaping it whole,
// and take the word path only where that is exact.
TEST(WordShaping, ALineShapedAsItsWordsEqualsTheLineShapedWhole) {
    const WordShapingCase cases[] = {
        {"shaping_test.ttf", "AV fi AVA", WordPath::Words},
        {"shaping_test.ttf", "a\xCC\x81 b\xCC\xA3\xCC\x81 fi\xCC\x81 V\xCC\x81", WordPath::Words},
        {"shaping_test.ttf", "1\xE2\x81\x84" "2 ab cd", WordPath::Words},
        {"shaping_test.ttf", "az e ae ce", WordPath::Words},
        {"shaping_test.ttf", "ab 12 cd", WordPath::Words},
        {"shaping_test.ttf", "12 ab cd", WordPath::Words},
        {"shaping_test.ttf", "  ab  cd   ", WordPath::Words},
        {"shaping_test.ttf", "\xF3\xB0\x80\x80" "AV AV fi", WordPath::Words},
        {"shaping_test.ttf", "\xF3\xB0\x80\x81" "fi fi", WordPath::Words},
        // A line without a space is a word of the cache, whatever the face's lookups.
        {"shaping_test.ttf", "fi\xCC\x81" "AV", WordPath::OneWord},
        {"space_context.ttf", "fiAV", WordPath::OneWord},
        // A mark after a space belongs to the space: the line is one word.
        {"shaping_test.ttf", "a \xCC\x81" "b", WordPath::OneWord},
        {"shaping_test.ttf", "ab 12", WordPath::OneWord},
        // Right-to-left anywhere in the line, or a right-to-left word after an embedding.
        {"shaping_test.ttf", "\xD7\x90\xD7\x91 ab", WordPath::Whole},
        {"shaping_test.ttf", "ab \xD7\x90\xD7\x91", WordPath::Whole},
        {"shaping_test.ttf", "\xE2\x80\xAA" "ab \xD7\x90", WordPath::Whole},
        {"shaping_test.ttf", "\xD8\xA8\xD9\x8A\xD8\xAA \xD8\xA8\xD9\x8A\xD8\xAA", WordPath::Whole},
        // Another script in a later word.
        {"latin_only_gsub.ttf", "fi AV \xD0\xB1", WordPath::Whole},
        // Lookups that reach across the space: a context and a kerning pair.
        {"space_context.ttf", "a a Aa", WordPath::Whole},
        {"space_context.ttf", "fi AV", WordPath::Whole},
        // Each word alone runs out of substitution work, and the line runs out at another point.
        {"self_expanding_gsub.ttf", "x x x x x x x x", WordPath::Either},
        {kWordsDejaVuSans, "The office affords efficient fluffy waffles", WordPath::Words},
        {kWordsDejaVuSans, "Invoice 2024-001, 12,345.67 \xE2\x82\xAC \xE2\x80\x94 A.V. T\xC3\xA4t", WordPath::Either},
        {kWordsDejaVuSans, "e\xCC\x81t\xC3\xA9 na\xC3\xAFve a\xCC\x88 \xC4\xB3s", WordPath::Either},
        {kWordsDejaVuSans, "abc \xD0\xB0\xD0\xB1\xD0\xB2 \xCE\xB1\xCE\xB2", WordPath::Whole},
        {kWordsDejaVuSerif, "Waffles of fine flour, fjord AVATAR ffi", WordPath::Words},
        {kWordsLiberationSans, "AVAT Yo. To fi office LT", WordPath::Either},
    };
    for (const WordShapingCase& c : cases) {
        const std::vector<std::uint8_t> bytes = word_case_font(c.font);
        if (bytes.empty()) continue;  // an installed font that is missing
        const std::optional<fonts::FaceTables> face = fonts::read_face_tables(bytes);
        ASSERT_TRUE(face) << c.font;
        int words_shaped = 0;
        const fonts::ShapeWordFn shape_word = [&](std::string_view word) {
            ++words_shaped;
            return std::make_shared<const std::optional<fonts::ShapedRun>>(shape_text_run(*face, word));
        };
        const std::optional<fonts::ShapedRun> whole = shape_text_run(*face, c.text);
        const std::optional<fonts::ShapedRun> line = shape_line_from_words(*face, c.text, shape_word);
        EXPECT_EQ(describe_word_run(line), describe_word_run(whole)) << c.font << ": " << c.text;
        ASSERT_TRUE(line) << c.text;
        EXPECT_EQ(line->units_per_em, whole->units_per_em) << c.text;
        switch (c.path) {
        case WordPath::Words: EXPECT_GE(words_shaped, 2) << c.font << ": " << c.text; break;
        case WordPath::OneWord: EXPECT_EQ(words_shaped, 1) << c.font << ": " << c.text; break;
        case WordPath::Whole: EXPECT_EQ(words_shaped, 0) << c.font << ": " << c.text; break;
        case WordPath::Either: break;
        }
    }
}

// Only the lookups of the script's features count: DejaVu Sans has ligatures of a space and an
// Arabic mark, but not among its Latin features.
TEST(WordShaping, ASpaceInAContextOrAPairOfTheScriptKeepsLinesWhole) {
    const struct {
        const char* font;
        const char* script;
        bool isolated;
    } cases[] = {
        {"shaping_test.ttf", "latn", true},
        {"latin_only_gsub.ttf", "latn", true},
        {"space_context.ttf", "latn", false},
        {kWordsDejaVuSans, "latn", true},
        {kWordsDejaVuSans, "arab", false},
    };
    const FeatureTags substitution = feature_tags({"ccmp", "locl", "rlig", "calt", "liga", "clig"});
    const FeatureTags positioning = feature_tags({"kern", "mark", "mkmk"});
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = word_case_font(c.font);
        if (bytes.empty()) continue;
        const std::optional<fonts::FaceTables> face = fonts::read_face_tables(bytes);
        ASSERT_TRUE(face) << c.font;
        EXPECT_EQ(face->space_isolated(fonts::make_tag(c.script), {substitution, positioning}), c.isolated)
            << c.font << " " << c.script;
    }
}

// A word that fails to shape sends the line to the whole-line shaper rather than into the run.
TEST(WordShaping, AWordThatCannotBeShapedShapesTheLineWhole) {
    const std::vector<std::uint8_t> bytes = read_fixture("fonts/shaping/shaping_test.ttf");
    const std::optional<fonts::FaceTables> face = fonts::read_face_tables(bytes);
    ASSERT_TRUE(face);
    const fonts::ShapeWordFn failing = [](std::string_view) {
        return std::make_shared<const std::optional<fonts::ShapedRun>>();
    };
    EXPECT_EQ(describe_word_run(shape_line_from_words(*face, "AV fi", failing)),
              describe_word_run(shape_text_run(*face, "AV fi")));
}

}  // namespace
}  // namespace qm::text
