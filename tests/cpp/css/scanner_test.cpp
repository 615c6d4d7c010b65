#include "css/scanner.h"

#include <gtest/gtest.h>

#include "css_test_print.h"

#include <string>
#include <vector>

namespace qm::css {
namespace {

TEST(CssScanner, CleanTextDropsCommentsAndSeparatesWords) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"a/**/b", "a b"},
        {"a /**/b", "a b"},
        {"a/**/ b", "a b"},
        {"/* x */ a /* y */", "a"},
        {"a/**//**/b", "a b"},
        {"/**/", ""},
        {"'a/*b*/c'", "'a/*b*/c'"},
        {"'it\\'s' x", "'it\\'s' x"},
        {"\xC2\xA0 a \xE3\x80\x80", "a"},  // no-break space and ideographic space trim
        {"a\v", "a"},                       // vertical tab is trimmed though it is no CSS whitespace
        {"Color:\\41", "Color:\\41"},
    };
    for (const auto& c : cases) {
        auto r = clean_css_text(c.in, 0);
        ASSERT_TRUE(r.is_ok()) << c.in;
        EXPECT_EQ(r.value(), c.out) << c.in;
    }
}

TEST(CssScanner, CleanTextErrors) {
    struct Case {
        std::string in;
        std::size_t base;
        CssSyntaxError error;
    } cases[] = {
        {"a /*/", 10, {"unterminated comment", 12}},
        {"x 'abc", 5, {"unterminated string", 11}},
        // A quotation mark after a backslash outside a string still opens a string.
        {".a\\\"", 0, {"unterminated string", 4}},
    };
    for (const auto& c : cases) {
        auto r = clean_css_text(c.in, c.base);
        ASSERT_TRUE(r.is_err()) << c.in;
        EXPECT_EQ(r.error(), c.error) << c.in;
    }
}

TEST(CssScanner, NumberLengths) {
    struct Case {
        std::string in;
        std::optional<std::size_t> len;
    } cases[] = {
        {"1e3", 3},  {"1e", 1},     {"1e-", 1},  {"1e+", 1}, {".5", 2},  {"+.5", 3}, {"5.", 2},
        {".", {}},   {"-", {}},     {"+", {}},   {"1em", 1}, {"-12.5e+2px", 8},     {"50%", 2},
        {"e5", {}},  {"-.e1", {}},  {"007", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(scan_css_number(c.in), c.len) << c.in;
}

TEST(CssScanner, IdentifierStarts) {
    struct Case {
        std::string in;
        std::size_t pos;
        bool starts;
    } cases[] = {
        {"-a", 0, true},   {"--x", 0, true}, {"-\\41", 0, true}, {"-", 0, true},   {"a-", 1, true},
        {"-5", 0, false},  {"5", 0, false},  {"_", 0, true},     {"\\", 0, true},  {"\xC3\xA9", 0, true},
        {"", 0, false},    {"-.", 0, false}, {"-\xC3\xA9", 0, true}, {"#a", 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(starts_css_identifier(c.in, c.pos), c.starts) << c.in;
}

TEST(CssScanner, EscapeSkippingAndDecoding) {
    struct Case {
        std::string in;
        std::size_t skip_to;
        std::optional<char32_t> cp;
        std::size_t decode_to;
    } cases[] = {
        {"\\41 B", 4, U'A', 4},             // the space belongs to the escape
        {"\\41\r\nB", 5, U'A', 5},          // CR LF counts as one whitespace
        {"\\41\vB", 3, U'A', 3},            // vertical tab is not taken
        {"\\110000", 7, U'\xFFFD', 7},      // above U+10FFFF
        {"\\0", 2, U'\xFFFD', 2},
        {"\\D800 ", 6, U'\xFFFD', 6},       // surrogate
        {"\\10FFFFa", 7, U'\x10FFFF', 7},  // at most six digits
        {"\\", 1, U'\xFFFD', 1},            // backslash at the end
        {"\\\n", 2, std::nullopt, 2},       // escaped newline stands for nothing
        {"\\\r\nx", 2, std::nullopt, 3},    // skipping takes the CR only, decoding the pair
        {"\\}", 2, U'}', 2},
        {"\\\xC3\xA9x", 3, U'\xE9', 3},     // a multi-byte character is stepped over whole
        {"\\4", 2, U'\x4', 2},
        {"\\\xED\xA0\x80x", 4, U'\xFFFD', 4},  // an encoded surrogate is stepped over, not decoded
        {"\\\xC0\xA0", 3, U'\xFFFD', 3},       // so is an overlong form
    };
    for (const auto& c : cases) {
        EXPECT_EQ(skip_css_escape(c.in, 0), c.skip_to) << c.in;
        const DecodedEscape d = decode_css_escape(c.in, 0);
        EXPECT_EQ(d.code_point, c.cp) << c.in;
        EXPECT_EQ(d.next, c.decode_to) << c.in;
    }
}

TEST(CssScanner, PreludeEndSkipsNestedAndQuotedTerminators) {
    struct Case {
        std::string in;
        std::optional<std::size_t> pos;
        char terminator;
    } cases[] = {
        {"a[title=';'] {", 13, '{'},
        {"url(x;y) {", 9, '{'},
        {"a \\{ b;", 6, ';'},
        {"a /* { */ b {", 12, '{'},
        {"a } b ;", 6, ';'},  // a close brace is ordinary here
        {"no terminator", std::nullopt, 0},
        {"a ) ; ", 4, ';'},   // a stray close parenthesis is ignored
    };
    for (const auto& c : cases) {
        auto r = find_css_prelude_end(c.in, 0, 0);
        ASSERT_TRUE(r.is_ok()) << c.in;
        if (!c.pos) {
            EXPECT_FALSE(r.value().has_value()) << c.in;
            continue;
        }
        ASSERT_TRUE(r.value().has_value()) << c.in;
        EXPECT_EQ(r.value()->pos, *c.pos) << c.in;
        EXPECT_EQ(r.value()->terminator, c.terminator) << c.in;
    }
    EXPECT_EQ(find_css_prelude_end("a 'b", 0, 100).error(), (CssSyntaxError{"unterminated string", 104}));
    EXPECT_EQ(find_css_prelude_end("a /* b", 0, 100).error(), (CssSyntaxError{"unterminated comment", 102}));
}

TEST(CssScanner, BlockEnd) {
    struct Case {
        std::string in;
        std::string content;
        std::size_t next;
    } cases[] = {
        {"{a}", "a", 3},
        {"{ '}' }x", " '}' ", 7},
        {"{ /* } */ }", " /* } */ ", 11},
        {"{ \\} }", " \\} ", 6},
        {"{ { } }", " { } ", 7},
        {"{ ( } )", " ( ", 5},  // parentheses are not counted
    };
    for (const auto& c : cases) {
        auto r = find_css_block_end(c.in, 0, 0);
        ASSERT_TRUE(r.is_ok()) << c.in;
        EXPECT_EQ(r.value().content, c.content) << c.in;
        EXPECT_EQ(r.value().next, c.next) << c.in;
    }
    EXPECT_EQ(find_css_block_end("x { { }", 2, 7).error(), (CssSyntaxError{"unterminated block", 9}));
    EXPECT_EQ(find_css_block_end("{ /* ", 0, 7).error(), (CssSyntaxError{"unterminated comment", 9}));
}

TEST(CssScanner, TopLevelSplit) {
    struct Case {
        std::string in;
        char sep;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a, (b, c), 'd,e'", ',', {"a", "(b, c)", "'d,e'"}},
        {"a,,b", ',', {"a", "", "b"}},
        {"", ',', {""}},
        {"[x,y], {p,q}, a\\,b", ',', {"[x,y]", "{p,q}", "a\\,b"}},
        {"a /* , */ b, c", ',', {"a  b", "c"}},
        {"16 / 9", '/', {"16", "9"}},
    };
    for (const auto& c : cases) {
        auto r = split_css_top_level(c.in, c.sep);
        ASSERT_TRUE(r.is_ok()) << c.in;
        EXPECT_EQ(r.value(), c.pieces) << c.in;
    }
    EXPECT_EQ(split_css_top_level("a, 'b", ',').error(), (CssSyntaxError{"unterminated string", 5}));
    EXPECT_EQ(split_css_top_level("a, /*", ',').error(), (CssSyntaxError{"unterminated comment", 3}));
    const std::string huge(CSS_MAX_INPUT_BYTES + 1, 'a');
    EXPECT_EQ(split_css_top_level(huge, ',').error(), (CssSyntaxError{"input exceeds 67108864 bytes", 67108864}));
}

TEST(CssScanner, TopLevelByteSkipsNestingStringsEscapesAndComments) {
    using K = TopLevelByte::Kind;
    struct Case {
        std::string in;
        std::size_t from;
        char stop;
        K kind;
        std::size_t pos;
    } cases[] = {
        {"a(b;c)[;]{;};d", 0, ';', K::Found, 12},
        {"'a;b' \\; \"c;\";", 0, ';', K::Found, 13},  // quoted and escaped stops do not count
        {"a/*;*/;", 0, ';', K::Found, 6},
        {"a;b;c", 2, ';', K::Found, 3},
        {"a/b/*c*/", 0, '/', K::Found, 1},                // a "/" opening a comment is no stop
        {"a) ; b", 0, ';', K::Found, 3},                   // a stray close leaves the depth at zero
        {"(a;b", 0, ';', K::End, 4},
        {"a /* b", 0, ';', K::OpenComment, 2},
        {"a 'b;", 0, ';', K::OpenString, 5},
    };
    for (const auto& c : cases) {
        const TopLevelByte r = find_top_level_byte(c.in, c.from, ByteSet(std::string_view(&c.stop, 1)));
        EXPECT_EQ(r.kind, c.kind) << c.in;
        EXPECT_EQ(r.pos, c.pos) << c.in;
    }
}

// Every stop a scan reports, in order, with how the scan ended.
std::string scan_all(std::string_view text, std::string_view stops, Nesting nesting) {
    ComponentScanner scanner(text, 0, ByteSet(stops), nesting);
    std::string out;
    TopLevelByte found = scanner.next();
    for (; found.kind == TopLevelByte::Kind::Found; found = scanner.next()) out += std::to_string(found.pos) + " ";
    out += found.kind == TopLevelByte::Kind::End ? (scanner.at_top() ? "end" : "end-open") : "unterminated";
    return out;
}

TEST(CssScanner, ComponentScannerReportsTopLevelStops) {
    const Nesting all;
    const Nesting parens_only{true, false, false};
    struct Case {
        std::string in;
        std::string_view stops;
        Nesting nesting;
        std::string want;
    } cases[] = {
        {"a,b(c,d),e", ",", all, "1 8 end"},
        {"f(x) g(y)", "(", all, "1 6 end"},                 // an opener is reported, then nests
        {"(a)b)c", ")", all, "4 end"},                      // only a closer with no opener stops
        {"a [b c] d", " ", all, "1 7 end"},
        {"a [b c] d", " ", parens_only, "1 4 7 end"},      // brackets that do not nest are plain
        {"'x,y',\"p,q\",z", ",", all, "5 11 end"},
        {"a\\,b,c", ",", all, "4 end"},                     // an escaped stop is part of a name
        {"a/*,*/,b", ",", all, "6 end"},
        {"(a,b", ",", all, "end-open"},
        {"a,'b", ",", all, "1 unterminated"},
        {"a,/*b", ",", all, "1 unterminated"},
        {"x\xC2\xA0y z", std::string_view("\xC2 ", 2), all, "1 4 end"},  // a non-ASCII lead byte
    };
    for (const auto& c : cases) EXPECT_EQ(scan_all(c.in, c.stops, c.nesting), c.want) << c.in;
}

TEST(CssScanner, MatchingCloses) {
    EXPECT_EQ(find_paren_close("f(a(b)')'c)d", 1), 10u);
    EXPECT_EQ(find_paren_close("f(a(b)", 1), std::nullopt);
    EXPECT_EQ(find_paren_close("f(a/*)*/)", 1), 8u);
    const TopLevelByte brace = find_block_close("{a{b}'}'}", 0);
    EXPECT_EQ(brace.kind, TopLevelByte::Kind::Found);
    EXPECT_EQ(brace.pos, 8u);
}

TEST(CssScanner, UnicodeTrimming) {
    EXPECT_EQ(trim_white_space("\xE2\x80\xA8 x\xC2\x85"), "x");  // U+2028 and U+0085
    EXPECT_EQ(trim_white_space("\xE2\x80\x8B"), "\xE2\x80\x8B");  // zero-width space is no White_Space
    EXPECT_EQ(trim_white_space("\xC2"), "\xC2");                  // a truncated sequence is kept
    EXPECT_EQ(trim_unicode_start("\xC0\xA0x"), "\xC0\xA0x");      // an overlong space is no space
    EXPECT_EQ(trim_unicode_start("\xE3\x80\x80 x"), "x");          // U+3000
}

}  // namespace
}  // namespace qm::css
