#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../base/file_bytes.h"
#include "fonts/registry.h"
#include "pdf/compiled_text.h"
#include "pdf/preshaped_runs.h"
#include "pdf/shaped_text.h"
#include "text/shaper.h"

namespace qm {
namespace {

// The fonts of the writer's shows, with the engine's shaping hooks, as an engine registers them.
void register_word_show_faces(fonts::FontRegistry& registry, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::vector<std::uint8_t> bytes = test::file_bytes(path);
        if (bytes.empty()) continue;
        fonts::FontFaceEntry entry;
        entry.data = std::make_shared<const fonts::FaceData>(std::move(bytes));
        registry.faces.push_back(std::move(entry));
    }
    registry.shape_text_run = text::shape_text_run;
    registry.shape_line_words = text::shape_line_words;
}

// The writer shows a line through the cache of shaped words: the operators and glyph texts of
// shaping the line whole, the first time and again from the caches. One memo of word shows
// serves every face, size and line, as a writer's does: the same word in another face or with
// other feature switches is another show, and a word with raised marks is shown at the size.
TEST(ShapedWordShows, ALineShownFromItsWordsMatchesTheWholeLine) {
    const std::string fixtures = std::string(QM_FIXTURES_DIR) + "/fonts/shaping/";
    const std::vector<std::string> faces = {
        fixtures + "shaping_test.ttf",
        fixtures + "space_context.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    };
    fonts::FontRegistry registry;
    register_word_show_faces(registry, faces);
    // The same faces shaping every line whole: the glyph text lists to match, entry for entry.
    fonts::FontRegistry whole_lines;
    register_word_show_faces(whole_lines, faces);
    whole_lines.shape_line_words = nullptr;
    const std::string lines[] = {
        "AV fi AVA fi",
        "a\xCC\x81 b\xCC\xA3\xCC\x81 fi\xCC\x81 a\xCC\x81",
        "a a Aa a a",
        "\xF3\xB0\x80\x80" "AV AV fi",
        "ab 12 cd ab",
        "\xD7\x90\xD7\x91 ab ab",
        "The office affords efficient fluffy waffles, 12,345.67 \xE2\x82\xAC",
        "e\xCC\x81t\xC3\xA9 na\xC3\xAFve caf\xC3\xA9 e\xCC\x81t\xC3\xA9",
        "ab b\xCC\xA3\xCC\x81 ab cd",
        "ab \xE2\x80\x8E" "cd ab",
        "AV AV fi",
    };
    pdf::WordShowMemo word_shows;
    for (const canvas::Pt size : {canvas::pt_from_milli(10500), canvas::pt_from_milli(7000)}) {
        for (std::size_t f = 0; f < registry.faces.size(); ++f) {
            const fonts::FontFaceEntry& face = registry.faces[f];
            for (const std::string& line : lines) {
                const auto whole = pdf::shape_text_for_pdf(face, line, size, text::shape_text_run);
                const pdf::EncodedShow listed =
                    pdf::shape_run_show(whole_lines, whole_lines.faces[f], line, size.value, nullptr);
                for (int pass = 0; pass < 2; ++pass) {
                    const pdf::EncodedShow shown = pdf::shape_run_show(registry, face, line, size.value, &word_shows);
                    ASSERT_EQ(whole.has_value(), shown.show != nullptr) << line;
                    if (!whole) continue;
                    EXPECT_EQ(*shown.show, *whole->tj) << line << " (pass " << pass << ")";
                    pdf::GlyphTexts merged;
                    for (const auto& [glyph, glyph_text] : *shown.glyph_texts) pdf::add_glyph_text(merged, glyph, glyph_text);
                    EXPECT_EQ(merged, *whole->glyph_texts) << line << " (pass " << pass << ")";
                    ASSERT_TRUE(listed.glyph_texts) << line;
                    EXPECT_EQ(*shown.glyph_texts, *listed.glyph_texts) << line << " (pass " << pass << ")";
                }
            }
        }
    }
    // The lines that could be were shown from their words, which the cache now holds.
    EXPECT_TRUE(registry.shaped_words.contains(fonts::ShapedWordKey{"fi ", 0}));
    EXPECT_FALSE(registry.shaped_words.contains(fonts::ShapedWordKey{"a ", 1}));
}

}  // namespace
}  // namespace qm
