#include <algorithm>
#include <optional>

#include "fonts/font_text.h"
#include "text/line_metrics.h"
#include "text/text_measure.h"
#include "text/word_breaking.h"
#include "text_fixtures.h"

namespace qm::text {
namespace {

using namespace test;
using canvas::Pt;
using Lines = std::vector<std::string>;

// 10 pt without a registry: 6 pt per character, so a width of 6n pt holds n characters.
struct BreakCase {
    const char* name;
    const char* text;
    std::int64_t width;
    Lines expected;
    bool preserve = false;
    bool no_wrap = false;
    style::WordBreak word_break = style::WordBreak::Normal;
    style::Hyphens hyphens = style::Hyphens::Manual;
    bool break_spaces = false;
};

class LineBreaking : public ::testing::TestWithParam<BreakCase> {};

Paragraph paragraph_of(const BreakCase& c) {
    Paragraph p = paragraph_at(c.text);
    p.preserve_spaces = c.preserve;
    p.no_wrap = c.no_wrap;
    p.break_spaces = c.break_spaces;
    p.style.mut().word_break = c.word_break;
    p.style.mut().hyphens = c.hyphens;
    return p;
}

TEST_P(LineBreaking, BreaksAsExpected) {
    const BreakCase& c = GetParam();
    EXPECT_EQ(paragraph_of(c).line_texts(pt(c.width)), c.expected);
}

// A cut before any line goes on from where that line starts in the text: broken again at the
// same width, the continuation gives back the lines below the cut.
TEST_P(LineBreaking, ContinuationFromEachLineBreaksTheRestTheSameWay) {
    const BreakCase& c = GetParam();
    const Paragraph p = paragraph_of(c);
    const SharedLines lines = p.layout_lines(pt(c.width));
    for (std::size_t k = 1; k < lines->size(); ++k) {
        const Paragraph rest = p.continuation_from((*lines)[k].source_start, (*lines)[k].break_kind);
        EXPECT_TRUE(rest.is_continuation);
        // The rest reads the tail of the same text: a split copies none of what is still to come.
        EXPECT_EQ(rest.text.data(), p.text.data() + std::min<std::size_t>((*lines)[k].source_start, p.text.size()));
        EXPECT_EQ(rest.line_texts(pt(c.width)), Lines(c.expected.begin() + static_cast<std::ptrdiff_t>(k), c.expected.end()))
            << "from line " << k;
    }
}

const BreakCase kBreakCases[] = {
    {"empty", "", 60000, {""}},
    {"collapsed_spaces", "aa   bb", 60000, {"aa bb"}},
    {"wraps_between_words", "aaa bbb ccc", 42000, {"aaa bbb", "ccc"}},
    {"exact_fit_stays", "aaa bbb", 42000, {"aaa bbb"}},
    {"line_feeds", "a\n\nb", 60000, {"a", "", "b"}},
    {"spaces_only_piece", "a\n   \nb", 60000, {"a", "b"}},
    {"overflowing_word_alone", "a abcdefghij b", 30000, {"a", "abcdefghij", "b"}},
    {"hyphen_run_on_line", "aa bb-cc-dd", 48000, {"aa bb-", "cc-dd"}},
    {"longest_hyphen_run", "aa bb-cc-dd", 60000, {"aa bb-cc-", "dd"}},
    {"hyphen_split_empty_line", "abc-defg-hi", 30000, {"abc-", "defg-", "hi"}},
    {"soft_hyphens", "hy\xC2\xADphen\xC2\xAD" "ation", 36000, {"hy-", "phen-", "ation"}},
    {"soft_hyphens_off", "hy\xC2\xADphen\xC2\xAD" "ation", 36000, {"hy\xC2\xADphen\xC2\xAD" "ation"}, false, false,
     style::WordBreak::Normal, style::Hyphens::None},
    {"cjk_by_characters", "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97", 12000,
     {"\xE6\xBC\xA2\xE5\xAD\x97", "\xE6\xBC\xA2\xE5\xAD\x97"}},
    {"cjk_keep_all", "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97", 12000,
     {"\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97"}, false, false, style::WordBreak::KeepAll},
    // A word of ideographs, kana or Hangul after a space fills the line's remaining room.
    {"hangul_word_fills_the_line", "\xEA\xB0\x80 \xEB\x82\x98\xEB\x8B\xA4\xEB\x9D\xBC\xEB\xA7\x88\xEB\xB0\x94",
     30000, {"\xEA\xB0\x80 \xEB\x82\x98\xEB\x8B\xA4\xEB\x9D\xBC", "\xEB\xA7\x88\xEB\xB0\x94"}},
    {"hangul_keep_all_moves_the_word",
     "\xEA\xB0\x80 \xEB\x82\x98\xEB\x8B\xA4\xEB\x9D\xBC\xEB\xA7\x88\xEB\xB0\x94", 30000,
     {"\xEA\xB0\x80", "\xEB\x82\x98\xEB\x8B\xA4\xEB\x9D\xBC\xEB\xA7\x88\xEB\xB0\x94"}, false, false,
     style::WordBreak::KeepAll},
    {"filling_keeps_closing_punctuation_off_the_start",
     "\xEA\xB0\x80 \xEB\x82\x98\xEB\x8B\xA4\xEB\x9D\xBC\xE3\x80\x82\xEB\xA7\x88", 30000,
     {"\xEA\xB0\x80 \xEB\x82\x98\xEB\x8B\xA4", "\xEB\x9D\xBC\xE3\x80\x82\xEB\xA7\x88"}},
    {"break_all_latin", "abcdefgh", 18000, {"abc", "def", "gh"}, false, false, style::WordBreak::BreakAll},
    // Under break-all a word after a space fills the line; break-word only cuts a word alone.
    {"break_all_fills_the_line", "ab cdefgh", 30000, {"ab cd", "efgh"}, false, false, style::WordBreak::BreakAll},
    {"break_all_fills_kept_spaces", "ab cdefgh", 30000, {"ab cd", "efgh"}, true, false, style::WordBreak::BreakAll},
    {"break_word_moves_the_word", "ab cdefgh", 30000, {"ab", "cdefg", "h"}, false, false, style::WordBreak::BreakWord},
    {"break_word_kept_spaces_moves_the_word", "ab cdefgh", 30000, {"ab ", "cdefg", "h"}, true, false,
     style::WordBreak::BreakWord},
    // No-break spaces glue their neighbours and keep their own width.
    {"no_break_space_joins_words", "aa\xC2\xA0" "bb cc", 36000, {"aa\xC2\xA0" "bb", "cc"}},
    {"no_break_spaces_kept", "a\xC2\xA0\xC2\xA0" "b", 60000, {"a\xC2\xA0\xC2\xA0" "b"}},
    {"no_wrap_only_line_feeds", "aaa bbb ccc\nd", 12000, {"aaa bbb ccc", "d"}, false, true},
    {"preserved_spaces_kept", "a  b", 60000, {"a  b"}, true},
    {"preserved_spaces_only_line", "a\n   \nb", 60000, {"a", "   ", "b"}, true},
    {"preserved_hanging_space", "aaa bbb", 18000, {"aaa ", "bbb"}, true},
    {"preserved_break_opportunity", "aa bbb", 24000, {"aa ", "bbb"}, true},
    {"break_spaces_wrap", "aaa  b", 18000, {"aaa ", " b"}, true, false, style::WordBreak::Normal,
     style::Hyphens::Manual, true},
};

INSTANTIATE_TEST_SUITE_P(Modes, LineBreaking, ::testing::ValuesIn(kBreakCases),
                         [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

TEST(LayoutLines, LineRecordsOfPiecesAndWraps) {
    const Paragraph p = paragraph_at("aaa bbb\n\nccc");
    const SharedLines lines = p.layout_lines(pt(30000));
    ASSERT_EQ(texts_of(*lines), (Lines{"aaa", "bbb", "", "ccc"}));
    const std::uint8_t afb[] = {0, 0, 1, 1};
    const std::uint8_t kinds[] = {0, 1, 2, 2};
    for (std::size_t i = 0; i < lines->size(); ++i) {
        EXPECT_EQ((*lines)[i].after_forced_break, afb[i]) << i;
        EXPECT_EQ((*lines)[i].break_kind, kinds[i]) << i;
    }
    EXPECT_EQ(milli((*lines)[0].width), 18000);
    EXPECT_EQ(milli((*lines)[2].width), 0);
}

TEST(LayoutLines, TextLaidOutAgainAtItsOwnExtentBreaksTheSameWay) {
    // Words measured one by one and rounded each can add up to more than the line measured
    // whole; a box that shrinks to the text's extent must not push its last word down.
    QM_REQUIRE_FONT(kDejaVuSans);
    const std::string texts[] = {"Items lent: 391,650, of which 71 per cent were printed books.",
                                 "Visits to all branches: 214,300 (2024: 198,100), a year of longer opening hours."};
    for (const std::string& text : texts) {
        for (std::int64_t size = 9000; size <= 12000; size += 250) {
            SCOPED_TRACE(text + " at " + std::to_string(size));
            ParagraphStyle s = style_at(size);
            s.font_name = SharedString(std::string("DejaVu Sans"));
            const Paragraph p = Paragraph::from_text(text, s).with_font_registry(real_fonts());
            for (const Pt width : {canvas::kPtUnbounded, pt(200000)}) {
                const SharedLines lines = p.layout_lines(width);
                Pt extent{};
                for (const ParagraphLine& line : *lines) extent = canvas::pt_max(extent, line.extent);
                EXPECT_EQ(texts_of(*p.layout_lines(extent)), texts_of(*lines));
            }
        }
    }
}

TEST(LayoutLines, WidthsBelowOnePointShareOneEntryAndHitsShareTheLines) {
    const Paragraph p = paragraph_at("a b");
    const SharedLines one = p.layout_lines(pt(1000));
    EXPECT_EQ(p.layout_lines(pt(500)), one);
    EXPECT_EQ(p.layout_lines(pt(0)), one);
    EXPECT_EQ(p.layout_lines(pt(-10000)), one);
    const Paragraph copy = p;
    EXPECT_EQ(copy.layout_lines(pt(1000)), one);
    const Paragraph derived = p.derive_with_text(p.text, p.style, false);
    EXPECT_NE(derived.layout_lines(pt(1000)), one);
    EXPECT_EQ(*derived.layout_lines(pt(1000)), *one);
}

TEST(LayoutLines, AFifthWidthEvictsTheOldest) {
    const Paragraph p = paragraph_at("a b c");
    const SharedLines first = p.layout_lines(pt(10000));
    for (std::int64_t w : {20000, 30000, 40000}) (void)p.layout_lines(pt(w));
    EXPECT_EQ(p.layout_lines(pt(10000)), first);
    (void)p.layout_lines(pt(50000));  // the fifth: 10 pt leaves
    EXPECT_NE(p.layout_lines(pt(10000)), first);
}

TEST(LayoutLines, IndentsFirstHangingAndEachLine) {
    struct Case {
        bool hanging, each_line;
        std::int64_t offsets[4];
    };
    // Lines: "aa", "bb" (soft wrap), "cc" (after a line feed), "dd" (soft wrap).
    const Case cases[] = {
        {false, false, {6000, 0, 0, 0}},
        {true, false, {0, 6000, 6000, 6000}},
        {false, true, {6000, 0, 6000, 0}},
        {true, true, {0, 6000, 0, 6000}},
    };
    for (const Case& c : cases) {
        Paragraph p = paragraph_at("aa bb\ncc dd");
        p.style.mut().text_indent = CssLength::absolute(pt(6000));
        p.style.mut().text_indent_hanging = c.hanging;
        p.style.mut().text_indent_each_line = c.each_line;
        const SharedLines lines = p.layout_lines(pt(24000));
        ASSERT_EQ(texts_of(*lines), (Lines{"aa", "bb", "cc", "dd"}));
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(milli((*lines)[i].offset), c.offsets[i]) << c.hanging << c.each_line << i;
            EXPECT_EQ(milli((*lines)[i].extent), c.offsets[i] + 12000);
        }
    }
}

TEST(LayoutLines, SplitContinuationsAreNotReindentedAfterWraps) {
    // A split's rest: pieces joined by line feeds, carrying the wraps' break kinds.
    Paragraph rest = paragraph_at("bb\ncc\ndd");
    rest.is_continuation = true;
    rest.piece_break_kinds = std::vector<std::uint8_t>{1, 2, 1};
    rest.style.mut().text_indent = CssLength::absolute(pt(6000));
    rest.style.mut().text_indent_each_line = true;
    const SharedLines lines = rest.layout_lines(pt(60000));
    EXPECT_EQ(milli((*lines)[0].offset), 0);
    EXPECT_EQ(milli((*lines)[1].offset), 6000);
    EXPECT_EQ(milli((*lines)[2].offset), 0);
    EXPECT_EQ((*lines)[1].break_kind, 2);
}

TEST(LayoutLines, AContinuationIsBrokenAgainAtTheWidthItIsGiven) {
    Paragraph p = paragraph_at("aa bb cc dd\nee ff");
    p.style.mut().text_indent = CssLength::absolute(pt(6000));
    const SharedLines narrow = p.layout_lines(pt(30000));
    ASSERT_EQ(texts_of(*narrow), (Lines{"aa", "bb cc", "dd", "ee ff"}));
    // From line 1 at twice the width: the wrapped lines join, the line feed stays a forced
    // break, and the continuation's first line takes no indent.
    const Paragraph rest = p.continuation_from((*narrow)[1].source_start, (*narrow)[1].break_kind);
    const SharedLines wide = rest.layout_lines(pt(60000));
    EXPECT_EQ(texts_of(*wide), (Lines{"bb cc dd", "ee ff"}));
    EXPECT_EQ(milli((*wide)[0].offset), 0);
    EXPECT_EQ((*wide)[0].break_kind, static_cast<std::uint8_t>(LineBreakKind::SoftWrap));
    EXPECT_EQ((*wide)[1].break_kind, static_cast<std::uint8_t>(LineBreakKind::Forced));
}

TEST(LayoutLines, LineClampKeepsMaxLinesWithAFittingEllipsis) {
    Paragraph p = paragraph_at("aaa bbb ccc ddd eee");
    p.style.mut().max_lines = 2;
    const SharedLines lines = p.layout_lines(pt(18000));
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[1].text, "bb\xE2\x80\xA6");
    EXPECT_EQ(milli((*lines)[1].width), 18000);
}

TEST(LayoutLines, FirstLineStyleContinuesFromWhereItsLineEnds) {
    // CJK without spaces: the rest continues inside the text, nothing is dropped.
    Paragraph p = paragraph_at("\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2");
    auto first = std::make_shared<FirstLineStyle>();
    first->style = style_at(20000);  // 12 pt per character
    p.first_line_style = first;
    const SharedLines lines = p.layout_lines(pt(24000));
    EXPECT_EQ(texts_of(*lines),
              (Lines{"\xE6\xBC\xA2\xE5\xAD\x97", "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2"}));
    EXPECT_EQ(milli((*lines)[0].width), 24000);
    EXPECT_EQ(milli((*lines)[1].width), 18000);

    // Line feeds and preserved spaces after the first line are kept.
    Paragraph pre = paragraph_at("aa  bb\ncc");
    pre.preserve_spaces = true;
    pre.first_line_style = first;
    EXPECT_EQ(pre.line_texts(pt(36000)), (Lines{"aa  ", "bb", "cc"}));

    // The clamp counts the first line with the rest.
    Paragraph clamped = paragraph_at("aa bb cc dd");
    clamped.first_line_style = first;
    clamped.style.mut().max_lines = 2;
    EXPECT_EQ(clamped.layout_lines(pt(30000))->size(), 2u);
}

// The first line's text-transform is set on line 0 only, which is broken in its transformed
// width; the next line goes on in the source text from the character where line 0 ended.
TEST(LayoutLines, FirstLineTextTransformSetsOnlyLineZeroAndReBreaks) {
    struct Case {
        const char* name;
        const char* text;
        TextTransformCode code;
        std::int64_t width;  // 6 pt per character
        Lines expected;
        bool preserve = false;
        bool no_wrap = false;
        style::WordBreak word_break = style::WordBreak::Normal;
    };
    const Case cases[] = {
        // Untransformed, "straße ist" (10 characters) fits 60 pt; STRASSE IST needs 11.
        {"none", "stra\xC3\x9F" "e ist lang", TextTransformCode::None, 60000, {"stra\xC3\x9F" "e ist", "lang"}},
        {"upper re-breaks", "stra\xC3\x9F" "e ist lang", TextTransformCode::Upper, 60000, {"STRASSE", "ist lang"}},
        {"capitalize", "hello world again", TextTransformCode::Capitalize, 66000, {"Hello World", "again"}},
        // The full lower-case mapping over the whole text: the sigma ending a word is final.
        {"lower", "\u039f\u0394\u039f\u03a3 \u039a\u0391\u0399 \u0391\u039b\u039b\u0391", TextTransformCode::Lower,
         48000, {"\u03bf\u03b4\u03bf\u03c2 \u03ba\u03b1\u03b9", "\u0391\u039b\u039b\u0391"}},
        // Lowering İ gives two characters; the rest still starts at the right source character.
        {"lower grows", "\u0130\u0130 AB CD", TextTransformCode::Lower, 54000, {"i\u0307i\u0307 ab", "CD"}},
        // Cut by characters: SSS would split the second ß, so line 0 keeps SS and the rest
        // starts with that ß as written.
        {"character break inside a mapping", "\xC3\x9F\xC3\x9F\xC3\x9F\xC3\x9F", TextTransformCode::Upper, 20000,
         {"SS", "\xC3\x9F\xC3\x9F\xC3\x9F"}, false, false, style::WordBreak::BreakAll},
        {"character break between mappings", "\xC3\x9F\xC3\x9F\xC3\x9F", TextTransformCode::Upper, 24000,
         {"SSSS", "\xC3\x9F"}, false, false, style::WordBreak::BreakAll},
        // A hyphen split on line 0 hands the untransformed rest on.
        {"hyphen run", "ab cd-ef", TextTransformCode::Upper, 36000, {"AB CD-", "ef"}},
        // Preserved spaces: the text after the last space leaves line 0 untransformed.
        {"preserved", "ab cd ef", TextTransformCode::Upper, 24000, {"AB ", "cd ", "ef"}, true},
        {"no wrap", "abc\ndef", TextTransformCode::Upper, 6000, {"ABC", "def"}, false, true},
    };
    for (const Case& c : cases) {
        Paragraph p = paragraph_at(c.text);
        p.preserve_spaces = c.preserve;
        p.no_wrap = c.no_wrap;
        p.style.mut().word_break = c.word_break;
        auto first = std::make_shared<FirstLineStyle>();
        first->style = p.style;
        first->text_transform = c.code;
        p.first_line_style = first;
        const SharedLines lines = p.layout_lines(pt(c.width));
        EXPECT_EQ(texts_of(*lines), c.expected) << c.name;
        for (const ParagraphLine& line : *lines)
            EXPECT_EQ(milli(line.width), 6000 * static_cast<std::int64_t>(fonts::utf8_char_count(line.text))) << c.name;
    }

    // Without a first-line style in force (vertical writing) nothing is transformed.
    Paragraph vertical = paragraph_at("ab cd");
    auto upper = std::make_shared<FirstLineStyle>();
    upper->style = vertical.style;
    upper->text_transform = TextTransformCode::Upper;
    vertical.first_line_style = upper;
    vertical.style.mut().writing_mode = style::WritingMode::VerticalRl;
    EXPECT_EQ(vertical.line_texts(pt(12000)), (Lines{"ab", "cd"}));
}

TEST(FitTextWithEllipsis, EdgesOfTheAvailableWidth) {
    const Paragraph p = paragraph_at("");
    EXPECT_EQ(fit_text_with_ellipsis(p, "abcd", pt(24000)), "abcd");
    EXPECT_EQ(fit_text_with_ellipsis(p, "abcd", pt(0)), "");
    EXPECT_EQ(fit_text_with_ellipsis(p, "", pt(1000)), "");
    EXPECT_EQ(fit_text_with_ellipsis(p, "abcd", pt(9000)), "\xE2\x80\xA6");   // between "…" and "a…"
    EXPECT_EQ(fit_text_with_ellipsis(p, "abcd", pt(6000)), "\xE2\x80\xA6");   // "…" not below avail
    EXPECT_EQ(fit_text_with_ellipsis(p, "abcd", pt(18000)), "ab\xE2\x80\xA6");
}

TEST(WordBreakingHelpers, HyphenSplitsAndCharacterBreaks) {
    Paragraph p = paragraph_at("");
    EXPECT_EQ(hyphenate_at_soft_hyphens(p, "hy\xC2\xADphen", pt(60000)), (std::optional<Lines>(Lines{"hyphen"})));
    EXPECT_FALSE(hyphenate_at_soft_hyphens(p, "hyphen", pt(60000)).has_value());
    EXPECT_FALSE(hyphenate_at_soft_hyphens(p, "hyphen\xC2\xAD" "ation", pt(12000)).has_value());
    p.style.mut().hyphenate_character = std::string("=");
    EXPECT_EQ(hyphenate_at_soft_hyphens(p, "ab\xC2\xAD" "cd", pt(18000)), (std::optional<Lines>(Lines{"ab=", "cd"})));

    EXPECT_FALSE(split_word_after_hyphens(p, "abc", pt(6000)).has_value());
    EXPECT_FALSE(split_word_after_hyphens(p, "ab-cd", pt(60000)).has_value());  // one line only
    EXPECT_EQ(split_word_after_hyphens(p, "ab-cd", pt(18000)), (std::optional<Lines>(Lines{"ab-", "cd"})));

    EXPECT_TRUE(word_allows_character_breaks("\xE6\xBC\xA2\xE5\xAD\x97", style::WordBreak::Normal, false));
    EXPECT_FALSE(word_allows_character_breaks("\xE6\xBC\xA2\xE5\xAD\x97", style::WordBreak::KeepAll, false));
    EXPECT_TRUE(word_allows_character_breaks("\xE6\xBC\xA2", style::WordBreak::KeepAll, true));
    EXPECT_FALSE(word_allows_character_breaks("latin", style::WordBreak::Normal, false));

    EXPECT_EQ(break_word_by_characters(p, "a", pt(1000), true), (Lines{"a"}));
    EXPECT_EQ(break_word_by_characters(p, "abc", pt(1000), true), (Lines{"a", "b", "c"}));
    // "漢。字": the closing full stop may not start the second line.
    EXPECT_EQ(break_word_by_characters(p, "\xE6\xBC\xA2\xE3\x80\x82\xE5\xAD\x97", pt(6000), false),
              (Lines{"\xE6\xBC\xA2", "\xE3\x80\x82", "\xE5\xAD\x97"}));
    EXPECT_EQ(break_word_by_characters(p, "\xE6\xBC\xA2\xE6\xBC\xA2\xE3\x80\x82\xE5\xAD\x97", pt(12000), false),
              (Lines{"\xE6\xBC\xA2", "\xE6\xBC\xA2\xE3\x80\x82", "\xE5\xAD\x97"}));
    // "漢「字": the opening bracket may not end the first line.
    EXPECT_EQ(break_word_by_characters(p, "\xE6\xBC\xA2\xE3\x80\x8C\xE5\xAD\x97", pt(12000), false),
              (Lines{"\xE6\xBC\xA2", "\xE3\x80\x8C\xE5\xAD\x97"}));
}

// Letters beside ideographs hold together as a word; "between any characters" (break-all,
// overflow-wrap) cuts them too. Each character is 6 pt wide.
TEST(WordBreakingHelpers, LettersBesideCjkHoldTogetherUnlessAnyBreakIsAllowed) {
    const Paragraph p = paragraph_at("");
    const struct {
        const char* word;
        int avail;
        bool anywhere;
        Lines lines;
    } cases[] = {
        {"\xE6\xBC\xA2" "abc" "\xE5\xAD\x97", 12000, false, {"\xE6\xBC\xA2", "abc", "\xE5\xAD\x97"}},
        {"\xE6\xBC\xA2" "abc" "\xE5\xAD\x97", 24000, false, {"\xE6\xBC\xA2" "abc", "\xE5\xAD\x97"}},
        {"\xE6\xBC\xA2" "abc" "\xE5\xAD\x97", 12000, true, {"\xE6\xBC\xA2" "a", "bc", "\xE5\xAD\x97"}},
        {"abc" "\xE5\xAD\x97", 6000, false, {"abc", "\xE5\xAD\x97"}},
        {"\xE5\xAD\x97" "abcdef", 24000, false, {"\xE5\xAD\x97", "abcdef"}},
        {"\xED\x95\x9C" "ab" "\xED\x95\x9C", 12000, false, {"\xED\x95\x9C", "ab", "\xED\x95\x9C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(break_word_by_characters(p, c.word, pt(c.avail), c.anywhere), c.lines);
    }
}

}  // namespace
}  // namespace qm::text

namespace qm::text {
namespace {

using namespace test;

TEST(LinesAfter, TheFirstLineTakesTheFirstWidth) {
    const Paragraph p = paragraph_at("one two three four five");
    // 30 pt hold five characters, 60 pt ten.
    const std::optional<ParagraphLines> lines = p.layout_lines_after(pt(30000), pt(60000));
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(texts_of(*lines), (std::vector<std::string>{"one", "two three", "four five"}));
    // A first word that does not break between its characters must fit whole: it is never cut
    // by hyphens or as an emergency there. One that does fills the first width.
    EXPECT_FALSE(p.layout_lines_after(pt(12000), pt(60000)).has_value());
    Paragraph cuttable = paragraph_at("abcdefgh ij");
    cuttable.style.mut().overflow_wrap = style::OverflowWrap::Anywhere;
    EXPECT_FALSE(cuttable.layout_lines_after(pt(30000), pt(60000)).has_value());
    cuttable.style.mut().word_break = style::WordBreak::BreakAll;
    const std::optional<ParagraphLines> cut = cuttable.layout_lines_after(pt(30000), pt(60000));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(texts_of(*cut), (std::vector<std::string>{"abcde", "fgh ij"}));
}

// Kept spaces wrap after a first width too: spaces past its end hang there, and the text before
// the first break opportunity must fit it whole. 30 pt hold five characters, 60 pt ten.
struct KeptLinesAfterCase {
    const char* name;
    const char* text;
    std::int64_t first_width;
    std::optional<Lines> expected;
    bool break_spaces = false;
    bool no_wrap = false;
};

class KeptSpacesLinesAfter : public ::testing::TestWithParam<KeptLinesAfterCase> {};

TEST_P(KeptSpacesLinesAfter, BreaksAfterTheFirstWidth) {
    const KeptLinesAfterCase& c = GetParam();
    Paragraph p = paragraph_at(c.text);
    p.preserve_spaces = true;
    p.break_spaces = c.break_spaces;
    p.no_wrap = c.no_wrap;
    const std::optional<ParagraphLines> lines = p.layout_lines_after(pt(c.first_width), pt(60000));
    ASSERT_EQ(lines.has_value(), c.expected.has_value());
    if (lines) EXPECT_EQ(texts_of(*lines), *c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptSpacesLinesAfter, ::testing::ValuesIn(std::vector<KeptLinesAfterCase>{
    {"breaks_at_a_kept_space", "one two three", 30000, Lines{"one ", "two three"}},
    {"spaces_past_the_end_hang", "one   two", 30000, Lines{"one   ", "two"}},
    {"break_spaces_wrap_past_the_end", "one   two", 30000, Lines{"one  ", " two"}, true},
    {"line_feed_still_breaks", "ab\ncd ef", 30000, Lines{"ab", "cd ef"}},
    {"first_word_too_wide", "onetwo three", 30000, std::nullopt},
    {"no_wrap_gives_none", "one two three", 30000, std::nullopt, false, true},
}), [](const auto& info) { return std::string(info.param.name); });

TEST(LinePieces, OneParagraphPerLineCachedByTheWidths) {
    const Paragraph p = paragraph_at("one two three four five");
    const SharedLinePieces pieces = p.line_pieces(pt(30000), pt(60000));
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(pieces->size(), 3u);
    EXPECT_EQ((*pieces)[0].text, "one");
    EXPECT_FALSE((*pieces)[0].is_continuation);
    EXPECT_EQ((*pieces)[2].text, "four five");
    EXPECT_TRUE((*pieces)[2].is_continuation);
    EXPECT_EQ((*pieces)[2].piece_break_kinds, (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(p.line_pieces(pt(30000), pt(60000)), pieces);
    EXPECT_NE(p.line_pieces(std::nullopt, pt(60000)), pieces);
    // One line, or no fit for the first word: no pieces.
    EXPECT_EQ(p.line_pieces(std::nullopt, pt(500000)), nullptr);
    EXPECT_EQ(p.line_pieces(pt(6000), pt(60000)), nullptr);
}

// Whether each line ends between two words, as the lines of the paragraph and as its pieces
// tell it: at a collapsed space or a line feed yes, inside a word (after a hyphen, or where any
// character may break) no, and the last line only when the text was cut there from a longer one.
TEST(LinePieces, EachLineKnowsWhetherItEndsBetweenWords) {
    struct Case {
        const char* text;
        style::WordBreak word_break;
        bool cut_at_word_break;
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"one two three", style::WordBreak::Normal, false, {true, true, false}},
        {"one two three", style::WordBreak::Normal, true, {true, true, true}},
        {"ab\ncd", style::WordBreak::Normal, false, {true, false}},
        {"well-known", style::WordBreak::Normal, false, {false, false}},
        {"abcdefghij", style::WordBreak::BreakAll, false, {false, false}},
    };
    for (const Case& c : cases) {
        Paragraph p = paragraph_at(c.text);
        p.style.mut().word_break = c.word_break;
        p.word_break_after = c.cut_at_word_break;
        const SharedLines lines = p.layout_lines(pt(30000));
        const SharedLinePieces pieces = p.line_pieces(std::nullopt, pt(30000));
        ASSERT_EQ(lines->size(), c.expected.size()) << c.text;
        ASSERT_NE(pieces, nullptr) << c.text;
        std::vector<bool> between_lines, of_pieces;
        for (std::size_t i = 0; i < lines->size(); ++i) {
            between_lines.push_back(i + 1 < lines->size() ? starts_after_word_break(p.text, lines->front(), (*lines)[i + 1])
                                                          : p.word_break_after);
            of_pieces.push_back((*pieces)[i].word_break_after);
        }
        EXPECT_EQ(between_lines, c.expected) << c.text;
        EXPECT_EQ(of_pieces, c.expected) << c.text;
        // A split's rest ends where the whole text ends.
        EXPECT_EQ(p.continuation_from((*lines)[1].source_start, (*lines)[1].break_kind).word_break_after,
                  c.cut_at_word_break) << c.text;
    }
}

// Kept spaces that end a wrapped line hang: its piece leaves them out. Spaces before a line
// feed, and spaces that wrap like any character, stay in it.
TEST(LinePieces, KeptSpacesEndingAWrappedLineStayOutOfItsPiece) {
    struct Case {
        const char* text;
        bool break_spaces;
        Lines expected;
    };
    for (const Case& c : std::vector<Case>{{"one   two", false, {"one", "two"}},
                                           {"one   two", true, {"one  ", " two"}},
                                           {"ab  \ncd ef", false, {"ab  ", "cd ef"}}}) {
        Paragraph p = paragraph_at(c.text);
        p.preserve_spaces = true;
        p.break_spaces = c.break_spaces;
        const SharedLinePieces pieces = p.line_pieces(pt(30000), pt(60000));
        ASSERT_NE(pieces, nullptr) << c.text;
        Lines texts;
        for (const Paragraph& piece : *pieces) texts.emplace_back(piece.text);
        EXPECT_EQ(texts, c.expected) << c.text;
    }
}

}  // namespace
}  // namespace qm::text
