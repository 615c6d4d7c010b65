#include "css/declarations.h"

#include <gtest/gtest.h>

#include "base/decimal_text.h"
#include "css_test_print.h"

#include <cmath>
#include <string>
#include <vector>

namespace qm::css {
namespace {

Declaration decl(std::string name, std::string value, bool important = false) {
    return Declaration{std::move(name), std::move(value), static_cast<std::uint8_t>(important ? 1 : 0)};
}

TEST(CssDeclarations, PackedBlocksUnpackAsWritten) {
    // Lengths of 127, 128 and 16,384 bytes take one, two and three length bytes; values may hold
    // any byte, the length marker's high bit and NUL included.
    const std::vector<std::vector<Declaration>> blocks = {
        {},
        {decl("color", "red")},
        {decl("--empty", "", true), decl("a", std::string("\0\x80\xff;", 4)), decl("a", "b")},
        {decl(std::string(127, 'n'), std::string(128, 'v'), true), decl("w", std::string(16384, 'x'))},
    };
    for (const auto& block : blocks) {
        const PackedDeclarations packed(block);
        EXPECT_EQ(packed.empty(), block.empty());
        EXPECT_EQ(packed.unpack(), block);
    }
}

TEST(CssDeclarations, Blocks) {
    struct Case {
        std::string in;
        std::vector<Declaration> out;
    } cases[] = {
        {"color: red; ; background : blue !important", {decl("color", "red"), decl("background", "blue", true)}},
        {"a: url(x;y)", {decl("a", "url(x;y)")}},
        {"content: 'a;b'", {decl("content", "'a;b'")}},
        {"Color: Red", {decl("Color", "Red")}},
        {"--x: { a: b }", {decl("--x", "{ a: b }")}},
        // A custom property may be empty; no other property can be.
        {"--x:", {decl("--x", "")}},
        {"--y: ;foo:", {decl("--y", "")}},
        {"--z: !important", {decl("--z", "", true)}},
        {"color:", {}},
        {"color: !important", {}},
        {"stray words; : novalue; @page :first { margin: 0 }", {}},
        {"a: b; a: c", {decl("a", "b"), decl("a", "c")}},  // duplicates kept in order
        {"a /* n */ : /* v */ b /* c */", {decl("a", "b")}},
        {"x: red ! IMPORTANT", {decl("x", "red", true)}},
        {"x: a!b", {decl("x", "a!b")}},
        {"x: 'a !important'", {decl("x", "'a !important'")}},
        {"x: f(!important)", {decl("x", "f(!important)")}},
        {"x: a !important !important", {decl("x", "a !important", true)}},
        {"x: a !importantx", {decl("x", "a !importantx")}},
        {"x\\:y: z", {decl("x\\:y", "z")}},  // an escaped colon is part of the name
        // A name is one identifier.
        {"c+:d; e:f", {decl("e", "f")}},
        {"a b: c; -5: d; -: e; 1x: f; \\\nx: g", {}},
        {"-webkit-box: a; --: b; _x: c; \\31 x: d; -\\78: e",
         {decl("-webkit-box", "a"), decl("--", "b"), decl("_x", "c"), decl("\\31 x", "d"), decl("-\\78", "e")}},
        // A "{...}" block skips a nested rule whole; only a custom property's value holds one.
        {"color:red; b{x:y} margin:0", {decl("color", "red"), decl("margin", "0")}},
        {"@media screen{div{;}} a:b", {decl("a", "b")}},
        {"a:hover{c:d}e:f; color: {x} ; g:h", {decl("e", "f"), decl("g", "h")}},
        {"--v: {a;b} x {c}; y: z", {decl("--v", "{a;b} x {c}"), decl("y", "z")}},
        {"b{x:y}", {}},
    };
    for (const auto& c : cases) {
        auto r = parse_declaration_block(c.in);
        ASSERT_TRUE(r.is_ok()) << c.in << " -> " << r.error().message;
        EXPECT_EQ(r.value(), c.out) << c.in;
    }
}

TEST(CssDeclarations, BlockErrors) {
    struct Case {
        std::string in;
        CssSyntaxError error;
    } cases[] = {
        {"x: 'abc", {"unterminated string", 7}},
        {"a{x: 'abc", {"unterminated string", 9}},
    };
    for (const auto& c : cases) {
        auto r = parse_declaration_block(c.in);
        ASSERT_TRUE(r.is_err()) << c.in;
        EXPECT_EQ(r.error(), c.error) << c.in;
    }
    const std::string over(CSS_MAX_INPUT_BYTES + 1, ' ');
    EXPECT_EQ(parse_declaration_block(over).error(), (CssSyntaxError{"input exceeds 67108864 bytes", 67108864}));
}

TEST(CssDeclarations, EndOfTextClosesCommentsAndBlocks) {
    struct Case {
        std::string in;
        std::vector<Declaration> out;
        std::vector<CssSyntaxError> recovered;
    } cases[] = {
        {"a: b; /* open", {decl("a", "b")}, {{"unterminated comment", 16}}},
        {"a: b /* open; c: d", {decl("a", "b")}, {{"unterminated comment", 15}}},
        {"a: b; c{d: e", {decl("a", "b")}, {{"unterminated block", 17}}},
        {"a: b; c{d: e /* x", {decl("a", "b")}, {{"unterminated block", 17}, {"unterminated comment", 23}}},
        {"--x: {y", {decl("--x", "{y")}, {{"unterminated block", 15}}},
        {"--x: {y /* z", {decl("--x", "{y")}, {{"unterminated block", 15}, {"unterminated comment", 18}}},
    };
    for (const auto& c : cases) {
        CssParseLimits limits;
        auto r = parse_declaration_block(c.in, 10, limits);
        ASSERT_TRUE(r.is_ok()) << c.in << " -> " << r.error().message;
        EXPECT_EQ(r.value(), c.out) << c.in;
        EXPECT_EQ(limits.recovered_errors, c.recovered) << c.in;
        // The standalone form keeps the same declarations.
        EXPECT_EQ(parse_declaration_block(c.in).value(), c.out) << c.in;
    }
}

TEST(CssDeclarations, SharedCounterLimit) {
    CssParseLimits limits;
    limits.declarations = kMaxDeclarationsPerParse - 1;
    auto ok = parse_declaration_block("a: 1", 40, limits);
    ASSERT_TRUE(ok.is_ok());
    auto over = parse_declaration_block("b: 2; c: 3", 40, limits);
    ASSERT_TRUE(over.is_err());
    EXPECT_EQ(over.error(), (CssSyntaxError{"declaration limit exceeded", 40}));
    // Ignored texts do not count.
    CssParseLimits fresh;
    fresh.declarations = kMaxDeclarationsPerParse;
    EXPECT_TRUE(parse_declaration_block("; nothing; x:", 0, fresh).is_ok());
}

ValueToken tok(ValueTokenKind kind, std::string text, std::string args = {}) {
    return ValueToken{kind, std::move(text), std::move(args)};
}

TEST(CssDeclarations, ValueTokens) {
    using K = ValueTokenKind;
    struct Case {
        std::string in;
        std::optional<std::vector<ValueToken>> out;
    } cases[] = {
        {"counter(page, decimal) '/' attr(x)",
         std::vector{tok(K::Function, "counter", "page, decimal"), tok(K::String, "/"), tok(K::Function, "attr", "x")}},
        {"-", std::vector{tok(K::Ident, "-")}},
        {"-5", std::vector{tok(K::Number, "-5")}},
        {"+a", std::vector{tok(K::Delim, "+"), tok(K::Ident, "a")}},
        {"12px", std::vector{tok(K::Number, "12"), tok(K::Ident, "px")}},
        {"50%", std::vector{tok(K::Number, "50"), tok(K::Delim, "%")}},
        {"#fff", std::vector{tok(K::Delim, "#"), tok(K::Ident, "fff")}},
        {"'a\\\nb'", std::vector{tok(K::String, "ab")}},
        {"'a\nb'", std::nullopt},
        {"'abc", std::nullopt},
        {"'", std::nullopt},
        {"\\41 b", std::vector{tok(K::Ident, "Ab")}},
        {"\\\n", std::nullopt},  // an identifier that decodes to nothing
        {"f(a, (b), ')')", std::vector{tok(K::Function, "f", "a, (b), ')'")}},
        {"f(a /* ) */)", std::vector{tok(K::Function, "f", "a /* ) */")}},
        {"f(a", std::nullopt},
        {"f(/* a)", std::nullopt},
        {"\xC3\xA9t\xC3\xA9", std::vector{tok(K::Ident, "\xC3\xA9t\xC3\xA9")}},
        {"", std::vector<ValueToken>{}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokenize_css_value(c.in), c.out) << c.in;
}

TEST(CssDeclarations, StringLists) {
    using List = std::vector<std::string>;
    struct Case {
        std::string in;
        bool allow_strings;
        std::optional<List> out;
    } cases[] = {
        {"a 'b c' \\31 x", true, List{"a", "b c", "1x"}},
        {"1x", true, std::nullopt},
        {"a,b", true, std::nullopt},
        {"'a'", false, std::nullopt},
        {"'a''b'c", true, List{"a", "b", "c"}},
        {"''", true, List{""}},
        {"", true, std::nullopt},
        {"   ", true, std::nullopt},
        {"-1a", true, std::nullopt},
        {"--1a", true, List{"--1a"}},
        {"a'b'", true, std::nullopt},
        {"'a\nb'", true, std::nullopt},
        {"'a\\\nb'", true, List{"ab"}},
    };
    for (const auto& c : cases) EXPECT_EQ(css_unescape_string_list(c.in, c.allow_strings), c.out) << c.in;

    EXPECT_EQ(parse_single_css_ident(" serif "), std::optional<std::string>("serif"));
    EXPECT_EQ(parse_single_css_ident("a b"), std::nullopt);
    EXPECT_EQ(parse_single_css_ident("'a'"), std::nullopt);
}

TEST(CssDeclarations, AbsoluteLengths) {
    struct Case {
        std::string in;
        std::optional<float> px;
    } cases[] = {
        {"1in", 96.0f},     {"1 px", 1.0f},    {"0", 0.0f},       {"5", std::nullopt}, {"2em", std::nullopt},
        {"1e40px", std::nullopt}, {"2.54cm", 96.0f}, {"10mm", 37.795277f}, {"4q", 3.7795277f}, {"12pt", 16.0f},
        {"1PC", 16.0f},     {"-3px", -3.0f},   {"+.5px", 0.5f},  {"px", std::nullopt}, {"5%", std::nullopt},
        {"-0", 0.0f},       {"1e38in", std::nullopt}, {"5.px", 5.0f}, {"1e2PX", 100.0f}, {"1e+2 px", 100.0f},
        // Too small for a double: it still converts (to zero), unlike a value too large.
        {"1e-400px", 0.0f}, {"0.0001e-330in", 0.0f}, {"1e400px", std::nullopt}, {"100e-330px", 0.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_css_absolute_length_px(c.in), c.px) << c.in;
}

TEST(CssDeclarations, NumberTextOutOfRange) {
    struct Case {
        std::string in;
        bool underflows;
    } cases[] = {
        {"1e-400", true},  {"1e400", false},   {"0.0001e-320", true}, {"1000e-3", false},
        {"0.5", true},     {"-12.5e-2", true}, {"-12.5e-1", false},   {"1e999999999999999999", false},
        {"1e-999999999999999999", true},
    };
    for (const auto& c : cases) EXPECT_EQ(out_of_range_decimal_underflows(c.in), c.underflows) << c.in;
    EXPECT_EQ(parse_css_number_text("-1e-400"), -0.0);
    EXPECT_TRUE(std::signbit(*parse_css_number_text("-1e-400")));
    EXPECT_EQ(parse_css_number_text("1e400"), std::nullopt);
}

}  // namespace
}  // namespace qm::css
