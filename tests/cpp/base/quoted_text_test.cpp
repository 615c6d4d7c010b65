#include "base/quoted_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qm {
namespace {

struct QuotedCase {
    const char* label;
    std::string input;
    std::string expected;
};

TEST(QuotedText, EscapesAsDocumented) {
    const QuotedCase cases[] = {
        {"empty", "", R"("")"},
        {"plain", "Letter", R"("Letter")"},
        {"space stays", "a b", R"("a b")"},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"single quote stays", "it's", R"("it's")"},
        {"short escapes", "\t\r\n", R"("\t\r\n")"},
        {"nul", std::string("a\0b", 3), R"("a\0b")"},
        {"other control", "\x01\x1f", R"("\u{1}\u{1f}")"},
        {"delete", "\x7f", R"("\u{7f}")"},
        {"c1 control", "\xC2\x85", R"("\u{85}")"},
        {"no-break space (Zs)", "\xC2\xA0", R"("\u{a0}")"},
        {"ideographic space (Zs)", "\xE3\x80\x80", R"("\u{3000}")"},
        {"soft hyphen (Cf)", "\xC2\xAD", R"("\u{ad}")"},
        {"zero width space (Cf)", "\xE2\x80\x8B", R"("\u{200b}")"},
        {"byte order mark (Cf)", "\xEF\xBB\xBF", R"("\u{feff}")"},
        {"tag character (Cf)", "\xF3\xA0\x80\x81", R"("\u{e0001}")"},
        {"line separator (Zl)", "\xE2\x80\xA8", R"("\u{2028}")"},
        {"paragraph separator (Zp)", "\xE2\x80\xA9", R"("\u{2029}")"},
        {"private use (Co)", "\xEE\x80\x80", R"("\u{e000}")"},
        {"unassigned (Cn)", "\xCD\xB8", R"("\u{378}")"},
        {"last code point (Cn)", "\xF4\x8F\xBF\xBF", R"("\u{10ffff}")"},
        {"letters outside ASCII stay", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\""},
        {"combining mark stays", "e\xCC\x81", "\"e\xCC\x81\""},
        {"leading combining mark (Mn)", "\xCC\x81x\xCC\x81", "\"\\u{301}x\xCC\x81\""},
        {"leading enclosing mark (Me)", "\xE2\x83\x9D", R"("\u{20dd}")"},
        {"leading spacing mark with Grapheme_Extend", "\xE0\xA6\xBE", R"("\u{9be}")"},
        {"leading emoji modifier", "\xF0\x9F\x8F\xBB", R"("\u{1f3fb}")"},
        {"leading spacing mark without it stays", "\xE0\xA6\xBF", "\"\xE0\xA6\xBF\""},
        {"invalid byte", "a\xFF", "\"a\xEF\xBF\xBD\""},
        {"truncated sequence", "\xE4\xB8", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"encoded surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted_text(c.input), c.expected) << c.label;
    }
}

TEST(QuotedText, PrintableBoundaries) {
    struct Row {
        char32_t code_point;
        bool printable;
    };
    const Row rows[] = {
        {0x1F, false},   {0x20, true},    {0x7E, true},     {0x7F, false},   {0x9F, false},
        {0xA0, false},   {0xA1, true},    {0xAC, true},     {0xAD, false},   {0xAE, true},
        {0x377, true},   {0x378, false},  {0x1FFF, false},  {0x2000, false}, {0x200A, false},
        {0x2010, true},  {0x202F, false}, {0xD7FF, false},  {0xD800, false}, {0xDFFF, false},
        {0xE000, false}, {0xF8FF, false}, {0xF900, true},   {0xFFFD, true},  {0xFFFE, false},
        {0x1F600, true}, {0xE0001, false}, {0x10FFFF, false}, {0x110000, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(is_printable_code_point(row.code_point), row.printable) << std::hex << static_cast<std::uint32_t>(row.code_point);
    }
}

}  // namespace
}  // namespace qm
