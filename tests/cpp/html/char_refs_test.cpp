#include "html/char_refs.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::html {
namespace {

struct DecodeCase {
    const char* input;
    const char* text;       // decoded in text
    const char* attribute;  // decoded in an attribute value
};

TEST(CharRefs, DecodesNamedAndNumericReferences) {
    const DecodeCase cases[] = {
        {"&amp;", "&", "&"},
        {"&AMP;", "&", "&"},
        {"&amp", "&", "&"},
        {"&AMP", "&", "&"},
        {"&Amp;", "&Amp;", "&Amp;"},
        {"&ampx", "&x", "&ampx"},
        {"&notit;", "\xC2\xAC" "it;", "&notit;"},
        {"&amp=x", "&=x", "&amp=x"},
        {"&amp;x", "&x", "&x"},
        {"&notin;", "\xE2\x88\x89", "\xE2\x88\x89"},
        {"&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8", "\xE2\x89\x82\xCC\xB8"},
        {"&fjlig;", "fj", "fj"},
        {"&lt&gt", "<>", "<>"},
        {"&#65;", "A", "A"},
        {"&#x41;", "A", "A"},
        {"&#X41", "A", "A"},
        {"&#065", "A", "A"},
        {"&#65x", "Ax", "Ax"},
        {"&#x;", "&#x;", "&#x;"},
        {"&#;", "&#;", "&#;"},
        {"&#", "&#", "&#"},
        {"&#xg", "&#xg", "&#xg"},
        {"&#99999999999;", "&#99999999999;", "&#99999999999;"},
        {"&#4294967295;", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"&#0000000000065;", "A", "A"},
        {"&#0;", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"&#xD800;", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"&#x110000;", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"&#128;", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"&#x9F;", "\xC5\xB8", "\xC5\xB8"},
        {"&#129;", "\xC2\x81", "\xC2\x81"},
        {"&#1;", "\x01", "\x01"},
        {"&#x1F600;", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"&", "&", "&"},
        {"& x", "& x", "& x"},
        {"&;", "&;", "&;"},
        {"a&", "a&", "a&"},
        {"&&amp;", "&&", "&&"},
        {"&zzzz;", "&zzzz;", "&zzzz;"},
        {"", "", ""},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(decode_character_references(c.input, false), c.text) << c.input;
        EXPECT_EQ(decode_character_references(c.input, true), c.attribute) << c.input;
    }
}

TEST(CharRefs, LongRunsMatchTheLongestPrefixName) {
    // A run longer than any name still finds the legacy prefix, then the rest stays text.
    std::string run = "&notaveryveryveryveryveryverylongname;";
    EXPECT_EQ(decode_character_references(run, false), "\xC2\xAC" "averyveryveryveryveryverylongname;");
    EXPECT_EQ(decode_character_references("&CounterClockwiseContourIntegral;", false), "\xE2\x88\xB3");
}

TEST(CharRefs, NormalisesLineBreaksAndNul) {
    struct Case {
        const char* input;
        std::size_t size;
        const char* expected;
    } cases[] = {
        {"a\r\nb", 4, "a\nb"},
        {"a\rb", 3, "a\nb"},
        {"\r\r", 2, "\n\n"},
        {"\r\n\r\n", 4, "\n\n"},
        {"x\0y", 3, "x\xEF\xBF\xBDy"},
        {"&amp;\r\n&amp;", 12, "&\n&"},
        {"&#13;\n", 6, "\r\n"},
    };
    for (const auto& c : cases) {
        std::string_view input(c.input, c.size);
        EXPECT_EQ(decode_character_references(input, false), c.expected);
    }
    EXPECT_EQ(normalize_html_text(std::string_view("a\r\n\r\0", 5)), "a\n\n\xEF\xBF\xBD");
    EXPECT_EQ(normalize_html_text("&amp;"), "&amp;");
}

// Text is plain when decoding and normalising leave it as it is: no '&', CR or NUL anywhere,
// also past the first bytes of a long value and beside bytes that differ from them by one bit.
TEST(CharRefs, PlainTextHoldsNoReferenceCarriageReturnOrNul) {
    const std::string long_run(100, 'x');
    struct Case {
        std::string text;
        bool plain;
    } cases[] = {
        {"", true},
        {"plain words", true},
        {"\xA6\x8D\x80\x27\x0C\x01", true},
        {long_run, true},
        {"&", false},
        {"\r", false},
        {std::string(1, '\0'), false},
        {long_run + "&", false},
        {long_run + "\r" + long_run, false},
        {long_run + std::string(1, '\0'), false},
        {"&" + long_run, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_plain_html_text(c.text), c.plain) << c.text.size();
}

TEST(CharRefs, TableIsSortedAndComplete) {
    const NamedCharacterReference* table = named_character_references();
    std::size_t with_semicolon = 0, two_points = 0;
    for (std::size_t i = 0; i < kNamedCharacterReferenceCount; ++i) {
        std::string_view name = table[i].name;
        if (i > 0) {
            EXPECT_LT(std::string_view(table[i - 1].name), name);
        }
        EXPECT_LE(name.size(), kLongestReferenceName);
        if (name.back() == ';') ++with_semicolon;
        if (table[i].second != 0) ++two_points;
        // Decoding writes these with the strict UTF-8 encoder: scalar values only.
        for (std::uint32_t cp : {table[i].first, table[i].second}) {
            EXPECT_LE(cp, 0x10FFFFu) << name;
            EXPECT_FALSE(cp >= 0xD800 && cp <= 0xDFFF) << name;
        }
    }
    EXPECT_EQ(with_semicolon, 2125u);
    EXPECT_EQ(two_points, 93u);
    EXPECT_EQ(find_named_character_reference("amp"), find_named_character_reference("amp"));
    EXPECT_EQ(find_named_character_reference("amP"), nullptr);
}

TEST(CharRefs, NumericReplacementTable) {
    std::size_t mapped = 0;
    for (std::uint32_t v = 0x80; v <= 0x9F; ++v)
        if (numeric_reference_replacement(v)) ++mapped;
    EXPECT_EQ(mapped, 27u);
    for (std::uint32_t unmapped : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du})
        EXPECT_FALSE(numeric_reference_replacement(unmapped).has_value());
    EXPECT_EQ(numeric_reference_replacement(0x82), 0x201Au);
    EXPECT_FALSE(numeric_reference_replacement(0x7F).has_value());
}

}  // namespace
}  // namespace qm::html
