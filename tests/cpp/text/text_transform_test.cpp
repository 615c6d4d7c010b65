#include "text/text_transform.h"

#include <gtest/gtest.h>

namespace qm::text {
namespace {

// A slice keeps the context of the whole text: the sigma of the first word is final because of
// what follows it, not because the slice ends there.
TEST(TransformedText, SlicesCarryTheWholeTextsCaseContext) {
    const std::string source = "\u039f\u03a3\u0391 \u0130x";  // ΟΣΑ İx
    const TransformedText lower(source, TextTransformCode::Lower);
    EXPECT_EQ(lower.text(), transform_text(source, TextTransformCode::Lower));
    EXPECT_EQ(lower.text(), "\u03bf\u03c3\u03b1 i\u0307x");
    EXPECT_EQ(lower.slice(0, 4), "\u03bf\u03c3");  // ΟΣ: not final, Α follows
    EXPECT_EQ(lower.slice(7, 9), "i\u0307");
    // Inside the two characters İ maps to, the boundary is İ's start.
    const std::size_t dot = lower.target_of(7) + 1;
    EXPECT_EQ(lower.source_boundary_at_or_before(dot), 7u);
    EXPECT_EQ(lower.next_source_boundary(7), 9u);
}

TEST(TransformText, CodesOutsideTheTransformsCopyTheText) {
    const std::string source = "Stra\u00dfe \xff";
    EXPECT_EQ(transform_text(source, TextTransformCode::None), source);
    EXPECT_EQ(transform_text(source, static_cast<TextTransformCode>(9)), source);
    EXPECT_EQ(TransformedText(source, TextTransformCode::None).text(), source);
}

// Capitalize upper-cases the first letter or digit of each word: punctuation that opens a word
// is passed over, and what follows the first letter is left as it is.
TEST(TransformText, CapitalizeTakesEachWordsFirstLetter) {
    const struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"hello world", "Hello World"},
        {"(x.y) [abc] \"quoted\"", "(X.y) [Abc] \"Quoted\""},
        {"\u00bfqu\u00e9? \u00abguil\u00bb", "\u00bfQu\u00e9? \u00abGuil\u00bb"},
        {"3rd o'neil half-way", "3rd O'neil Half-way"},
        {"  ...  ", "  ...  "},
    };
    for (const Case& c : cases) EXPECT_EQ(transform_text(c.source, TextTransformCode::Capitalize), c.expected) << c.source;
}

// A text that goes on with a word begun before it leaves that word's letters as they are.
TEST(TransformText, CapitalizeGoesOnWithAWordBegunBefore) {
    const struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"bc de", "bc De"},
        {" bc", " Bc"},
        {"(bc", "(bc"},
        {"\u00e9t\u00e9 x", "\u00e9t\u00e9 X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transform_text(c.source, TextTransformCode::Capitalize, true), c.expected) << c.source;
}

// A word stays open past punctuation after its letters, and closes at white space; a text of
// neither hands on what came before it.
TEST(TransformText, EndsInsideWord) {
    const struct Case {
        const char* text;
        bool inside_word;
        bool expected;
    } cases[] = {
        {"ab", false, true},        {"ab ", true, false},          {"a(", false, true},
        {"((", true, true},         {"((", false, false},          {"", true, true},
        {"\u00e9", false, true},    {"a\u3000", true, false},      {"7,", false, true},
        {"x\u00a0\u00ab", true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ends_inside_word(c.text, c.inside_word), c.expected) << c.text;
}

// The case rules of a language where they differ from the default ones.
TEST(TransformText, LanguageRules) {
    const struct Case {
        const char* source;
        TextTransformCode code;
        CaseLanguage language;
        const char* expected;
    } cases[] = {
        {"istanbul \u0131l\u0131k", TextTransformCode::Upper, CaseLanguage::Turkic, "\u0130STANBUL ILIK"},
        {"istanbul", TextTransformCode::Upper, CaseLanguage::Default, "ISTANBUL"},
        {"I\u015eIK \u0130ZM\u0130R", TextTransformCode::Lower, CaseLanguage::Turkic, "\u0131\u015f\u0131k izmir"},
        // I with a combining dot above is the dotted i.
        {"I\u0307", TextTransformCode::Lower, CaseLanguage::Turkic, "i"},
        {"\u0130", TextTransformCode::Lower, CaseLanguage::Default, "i\u0307"},
        {"irmak ilk", TextTransformCode::Capitalize, CaseLanguage::Turkic, "\u0130rmak \u0130lk"},
        // Greek capitals drop the tonos; a vowel pair read apart keeps apart with a dialytika.
        {"\u039c\u03ac\u03b9\u03bf\u03c2", TextTransformCode::Upper, CaseLanguage::Greek,
         "\u039c\u0391\u03aa\u039f\u03a3"},
        {"\u03ac\u03bb\u03c6\u03b1", TextTransformCode::Upper, CaseLanguage::Greek, "\u0391\u039b\u03a6\u0391"},
        {"\u03ac\u03bb\u03c6\u03b1", TextTransformCode::Upper, CaseLanguage::Default, "\u0386\u039b\u03a6\u0391"},
        // An accent on the second vowel of the pair adds nothing; a dialytika stays.
        {"\u03bd\u03b5\u03c1\u03b1\u03ca\u03b4\u03b1", TextTransformCode::Upper, CaseLanguage::Greek,
         "\u039d\u0395\u03a1\u0391\u03aa\u0394\u0391"},
        {"\u03b5\u03af\u03bd\u03b1\u03b9", TextTransformCode::Upper, CaseLanguage::Greek, "\u0395\u0399\u039d\u0391\u0399"},
        // Breathings, accents of the extended block and decomposed accents go too.
        {"\u1f00\u03b8\u03ae\u03bd\u03b1", TextTransformCode::Upper, CaseLanguage::Greek, "\u0391\u0398\u0397\u039d\u0391"},
        {"\u03b1\u0301\u03b9", TextTransformCode::Upper, CaseLanguage::Greek, "\u0391\u03aa"},
        {"\u1fb3", TextTransformCode::Upper, CaseLanguage::Greek, "\u0391\u0399"},
        // Latin in a Greek text upper-cases as usual.
        {"caf\u00e9", TextTransformCode::Upper, CaseLanguage::Greek, "CAF\u00c9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transform_text(c.source, c.code, false, c.language), c.expected) << c.source;
    // The first line's copy keeps the rules.
    EXPECT_EQ(TransformedText("istanbul", TextTransformCode::Upper, CaseLanguage::Turkic).text(), "\u0130STANBUL");
}

}  // namespace
}  // namespace qm::text
