#include "page_analysis/text_block_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qm::page_analysis {
namespace {

RenderTextBlock block(std::string text, float x0, float width, float font_size = 10.0f) {
    RenderTextBlock b;
    b.text = std::move(text);
    b.x0 = x0, b.x1 = x0 + width;
    b.y0 = 100.0f, b.y1 = 100.0f + font_size;
    b.font_size = font_size;
    return b;
}

RenderTextBlock at_centre(float x0, float centre, float font_size, std::string text = "cell") {
    RenderTextBlock b = block(std::move(text), x0, 20.0f, font_size);
    b.y0 = centre - font_size / 2.0f, b.y1 = centre + font_size / 2.0f;
    return b;
}

// The page area of a 600 pt page with 36 pt margins.
constexpr TextArea kArea{36.0f, 564.0f};

TEST(TypographyAssessment, RiskFlags) {
    struct Case {
        const char* name;
        RenderTextBlock block;
        bool fallback, fragmentation, wrap, lockup, char_width;
    };
    RenderTextBlock fallback = block("Plain words", 0, 50);
    fallback.fallback_reason = "glyph_fallback";
    RenderTextBlock label = block("SALE NOW", 0, 40);
    label.requested_font_name = "Brand Sans";
    // The requested family's bold face drawn under its face name is no fallback.
    RenderTextBlock variant = block("Bold words", 40, 50);
    variant.requested_font_name = "DejaVu Serif";
    variant.font_name = "DejaVuSerif-Bold";
    variant.fallback_reason = "variant_resolution";
    RenderTextBlock same = block("Same words", 40, 50);
    same.requested_font_name = same.font_name = "DejaVu Serif";
    const Case cases[] = {
        // Four one-letter words, or two two-letter words (fewer than 4 tokens).
        {"letter-spaced", block("a b c d", 0, 30), false, true, false, false, false},
        {"paired letters", block("ab cd", 0, 20), false, false, false, false, false},
        // Figures standing alone are no split letters.
        {"page numbers", block("Page 1 of 4", 0, 45), false, false, false, false, false},
        // Eight tokens with a six-letter word over 72 % of the 600 pt page that run out of the
        // page area, to the left or the right; a line that fills its column is no drift.
        {"wide wrap", block("wrapped one two three four five six seven", 0, 432, 20), false, false, true, false, false},
        {"past the right", block("wrapped one two three four five six seven", 140, 432, 20), false, false, true, false,
         false},
        {"filling the column", block("wrapped one two three four five six seven", 36, 528, 20), false, false, false,
         false, false},
        {"within a point", block("wrapped one two three four five six seven", 35, 530, 20), false, false, false, false,
         false},
        {"narrower wrap", block("wrapped one two three four five six seven", 0, 431, 20), false, false, false, false,
         false},
        {"short words", block("wrap one two three four five six seven", 0, 500, 20), false, false, false, false, false},
        {"plain", block("Plain words", 0, 50), false, false, false, false, false},
        {"fallback", fallback, true, false, false, false, false},
        {"shouting label", label, true, false, false, true, false},
        {"own variant", variant, false, false, false, false, false},
        {"as requested", same, false, false, false, false, false},
        // 10 letters in 10 pt: 0.1 em per letter is too narrow, 1.0 em too wide.
        {"squeezed", block("abcdefghij", 0, 10), false, false, false, false, true},
        {"stretched", block("abcdefghij", 0, 100), false, false, false, false, true},
        {"two letters only", block("ab", 0, 100), false, false, false, false, false},
        // Figures and spaces take width too: a word and a number in a cell is not stretched.
        {"label and number", block("Sed 13", 40, 33), false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const TypographyAssessment a = assess_typography(c.block, 600.0f, kArea);
        EXPECT_EQ(a.fallback_sensitive, c.fallback) << c.name;
        EXPECT_EQ(a.token_fragmentation, c.fragmentation) << c.name;
        EXPECT_EQ(a.wrap_drift_risk, c.wrap) << c.name;
        EXPECT_EQ(a.short_label_lockup_risk, c.lockup) << c.name;
        EXPECT_EQ(a.suspicious_char_width, c.char_width) << c.name;
        EXPECT_EQ(a.flagged(), c.fallback || c.fragmentation || c.wrap || c.char_width) << c.name;
    }
}

TEST(TypographyAssessment, RatiosAndDegenerateBlocks) {
    const TypographyAssessment a = assess_typography(block("AB cd", 0, 20), 600.0f, kArea);
    EXPECT_FLOAT_EQ(a.avg_char_width, 4.0f);  // per character, the space included
    EXPECT_FLOAT_EQ(a.char_width_ratio, 0.4f);
    EXPECT_FLOAT_EQ(a.uppercase_ratio, 0.5f);
    EXPECT_FLOAT_EQ(a.whitespace_ratio, 0.2f);
    EXPECT_FLOAT_EQ(assess_typography(block("12 4", 0, 8), 600.0f, kArea).avg_char_width, 2.0f);
    // Empty text, zero size, a reversed box and a page narrower than a point give zero ratios.
    const TypographyAssessment empty = assess_typography(block("", 10, -5, 0.0f), 0.5f, kArea);
    EXPECT_EQ(empty.avg_char_width, 0.0f);
    EXPECT_EQ(empty.char_width_ratio, 0.0f);
    EXPECT_FALSE(empty.flagged());
    // On a page narrower than 1 pt the width share is taken against 1 pt: 0.8 of it is drift,
    // 0.6 is not (against the 0.5 pt page it would be).
    const char* const line = "wrapped one two three four five six seven";
    EXPECT_TRUE(assess_typography(block(line, -2, 0.8f), 0.5f, TextArea{0.2f, 0.4f}).wrap_drift_risk);
    EXPECT_FALSE(assess_typography(block(line, -2, 0.6f), 0.5f, TextArea{0.2f, 0.4f}).wrap_drift_risk);
}

TEST(TableTextBlocks, TableLikeBlocks) {
    std::vector<RenderTextBlock> blocks(5);
    blocks[0].top_role = "TD";
    blocks[1].tag_path = {"Document", "Table"};  // exact and case-sensitive: not table-like
    blocks[2].tag_path = {"TABLE", "P"};
    blocks[3].top_role = "td";
    blocks[4].tag_path = {"Table", "TR", "Span"};
    std::vector<const RenderTextBlock*> found;
    std::size_t position = 0;
    while (const RenderTextBlock* b = next_table_text_block(blocks, position)) found.push_back(b);
    EXPECT_EQ(found, (std::vector<const RenderTextBlock*>{&blocks[0], &blocks[2], &blocks[4]}));
}

TEST(TableTextBlocks, RowsGroupByCentreWithinTheFontTolerance) {
    struct Case {
        float font_size, second_centre;
        std::size_t rows;
    };
    // The tolerance is max(0.8 x font size, 6 pt).
    const Case cases[] = {{7.5f, 106.0f, 1}, {5.0f, 106.0f, 1}, {5.0f, 106.5f, 2}, {10.0f, 108.0f, 1}, {10.0f, 108.5f, 2}};
    for (const Case& c : cases) {
        const std::vector<RenderTextBlock> blocks = {at_centre(0, 100.0f, c.font_size),
                                                     at_centre(50, c.second_centre, c.font_size)};
        EXPECT_EQ(group_table_rows({&blocks[0], &blocks[1]}).size(), c.rows)
            << c.font_size << " " << c.second_centre;
    }
}

TEST(TableTextBlocks, RowsSortCellsAndMeasureThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<RenderTextBlock> blocks = {
        at_centre(300, 200, 10, "lower"), at_centre(200, 100, 10, "c d e f"), at_centre(100, 104, 10, "b"),
        at_centre(0, 98, 10, "a"),
    };
    blocks[2].x1 = nan;
    const std::vector<TableRow> rows = group_table_rows({&blocks[0], &blocks[1], &blocks[2], &blocks[3]});
    ASSERT_EQ(rows.size(), 2u);
    const TableRow& top = rows[0];
    ASSERT_EQ(top.cells.size(), 3u);
    EXPECT_EQ(top.cells[0].block->text, "a");
    EXPECT_EQ(top.cells[1].block->text, "b");
    EXPECT_EQ(top.cells[2].block->text, "c d e f");
    EXPECT_TRUE(top.cells[2].fragmentation_risk);
    EXPECT_EQ(top.fragmented_cell_count, 1u);
    EXPECT_EQ(top.char_count, 9u);
    EXPECT_EQ(top.token_count, 6u);
    EXPECT_FALSE(top.dense_row_risk);
    EXPECT_EQ(top.x0, 0.0f);
    EXPECT_EQ(top.x1, 220.0f);  // the NaN edge gives way
    EXPECT_EQ(top.y0, 93.0f);
    EXPECT_EQ(top.y1, 109.0f);
    EXPECT_EQ(rows[1].cells[0].block->text, "lower");
}

TEST(TableTextBlocks, DenseRows) {
    struct Case {
        std::vector<std::string> cells;
        bool dense;
    };
    const Case cases[] = {
        {{"a", "b", "c", "d", "e"}, false},
        {{"a", "b", "c", "d", "e", "f"}, true},  // six cells, however short
        {{std::string(79, 'x')}, false},
        {{std::string(80, 'x')}, true},
        {{"a b c d e f g h i", "j k l m n o p q"}, false},  // 17 tokens
        {{"a b c d e f g h i", "j k l m n o p q r"}, true},
    };
    for (const Case& c : cases) {
        std::vector<RenderTextBlock> blocks;
        for (std::size_t i = 0; i < c.cells.size(); ++i) blocks.push_back(at_centre(i * 10.0f, 100, 10, c.cells[i]));
        std::vector<const RenderTextBlock*> pointers;
        for (const RenderTextBlock& b : blocks) pointers.push_back(&b);
        const std::vector<TableRow> rows = group_table_rows(pointers);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].dense_row_risk, c.dense) << c.cells.size() << " " << rows[0].char_count;
    }
}

}  // namespace
}  // namespace qm::page_analysis
