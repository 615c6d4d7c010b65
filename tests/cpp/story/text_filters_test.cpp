#include "story/text_filters.h"

#include <gtest/gtest.h>

namespace qm::story {
namespace {

TEST(StoryWhiteSpace, ModesTable) {
    struct Case {
        std::string_view text;
        WhiteSpace mode;
        bool trim;
        std::string_view expected;
    } cases[] = {
        {"", WhiteSpace::Normal, true, ""},
        {"", WhiteSpace::Pre, false, ""},
        {"  a \t\n b  ", WhiteSpace::Normal, true, "a b"},
        {"  a \t\n b  ", WhiteSpace::Normal, false, " a b "},
        // No-break spaces are not collapsible white space.
        {"a\u00a0\u00a0b", WhiteSpace::Normal, false, "a\u00a0\u00a0b"},
        {"a  \u2028b", WhiteSpace::Normal, false, "a\nb"},
        {"a\u2028  b", WhiteSpace::NoWrap, false, "a\n b"},
        {"a\u2028\u2028b", WhiteSpace::Normal, false, "a\n\nb"},
        {"a \n\n b", WhiteSpace::PreLine, false, "a\n b"},
        {"\na", WhiteSpace::PreLine, false, "\na"},
        {"\na\n", WhiteSpace::PreLine, true, "a"},
        {"a\r\nb", WhiteSpace::PreLine, false, "a\nb"},
        {"a\rb", WhiteSpace::PreLine, false, "a b"},
        {"a\r\nb\rc", WhiteSpace::Pre, true, "a\nb\nc"},
        {" a\t  b ", WhiteSpace::PreWrap, true, " a\t  b "},
        {"a\u2028b", WhiteSpace::BreakSpaces, false, "a\nb"},
        {"a\t\nb", WhiteSpace::PreserveSpaces, false, "a  b"},
        {"a\r\nb\u2028c", WhiteSpace::PreserveSpaces, false, "a b\nc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(process_white_space(c.text, c.mode, c.trim), c.expected)
            << "mode " << int(c.mode) << " text [" << c.text << "]";
}

TEST(StoryWhiteSpace, KeepSpacesGroup) {
    EXPECT_TRUE(white_space_keeps_spaces(WhiteSpace::Pre));
    EXPECT_TRUE(white_space_keeps_spaces(WhiteSpace::PreWrap));
    EXPECT_TRUE(white_space_keeps_spaces(WhiteSpace::BreakSpaces));
    EXPECT_TRUE(white_space_keeps_spaces(WhiteSpace::PreserveSpaces));
    EXPECT_FALSE(white_space_keeps_spaces(WhiteSpace::Normal));
    EXPECT_FALSE(white_space_keeps_spaces(WhiteSpace::NoWrap));
    EXPECT_FALSE(white_space_keeps_spaces(WhiteSpace::PreLine));
}

}  // namespace
}  // namespace qm::story

namespace qm::story {
namespace {

TEST(StoryTextTransform, CaseMappings) {
    struct Case {
        std::string_view text;
        TextTransform transform;
        std::string_view expected;
    } cases[] = {
        {"", TextTransform::Uppercase, ""},
        {"mIXed", TextTransform::None, "mIXed"},
        {"hello world", TextTransform::Capitalize, "Hello World"},
        {"rock-and-roll", TextTransform::Capitalize, "Rock-and-roll"},
        {"(hello", TextTransform::Capitalize, "(Hello"},  // the first letter, past opening punctuation
        {"\u00dfa b", TextTransform::Capitalize, "SSa B"},
        {"mIXed", TextTransform::Capitalize, "MIXed"},
        {"a\u00a0b\u3000c", TextTransform::Capitalize, "A\u00a0B\u3000C"},
        {"stra\u00dfe", TextTransform::Uppercase, "STRASSE"},
        {"\ufb03x", TextTransform::Uppercase, "FFIX"},
        {"\u039f\u0394\u039f\u03a3", TextTransform::Lowercase, "\u03bf\u03b4\u03bf\u03c2"},
        {"\u039f\u0394\u039f\u03a3 A", TextTransform::Lowercase, "\u03bf\u03b4\u03bf\u03c2 a"},
        {"\u03a3", TextTransform::Lowercase, "\u03c3"},
        {"\u039f\u03a3\u039f", TextTransform::Lowercase, "\u03bf\u03c3\u03bf"},
        {"\u039f\u03a3'.", TextTransform::Lowercase, "\u03bf\u03c2'."},
        {"\u0130", TextTransform::Lowercase, "i\u0307"},
    };
    for (const Case& c : cases) {
        style::ComputedStyle style;
        style.text_transform = c.transform;
        EXPECT_EQ(apply_text_transform(c.text, style), c.expected) << c.text << " " << int(c.transform);
    }
}

}  // namespace
}  // namespace qm::story
