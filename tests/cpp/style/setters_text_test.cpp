#include "style/setters_text.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "setter_test_support.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;
using K = CssLength::Kind;
using V = CssColorValue;

using testing::len;

TEST(TextKeywordSetters, TablesWithTheirCssWideCodes) {
    using S = SpecifiedStyle;
    expect_keyword_codes({
        {"text-align", "Justify-All", &S::text_align, 7},
        {"text-align", "inherit", &S::text_align, 2},
        {"text-align", "match-parent", &S::text_align, 2},
        {"text-align", "initial", &S::text_align, 0},
        {"text-align-last", "match-parent", &S::text_align_last, 1},
        {"text-align-last", "unset", &S::text_align_last, 7},
        {"text-justify", "distribute", &S::text_justify, 3},
        {"text-transform", "CAPITALIZE", &S::text_transform, 3},
        {"text-decoration-style", "wavy", &S::text_decoration_style, 4},
        {"text-decoration-skip-ink", "unset", &S::text_decoration_skip_ink, 3},
        {"white-space-collapse", "preserve", &S::white_space_collapse, 3},
        {"text-wrap-mode", "unset", &S::text_wrap_mode, 2},
        {"text-wrap-style", "initial", &S::text_wrap_style, 6},
        {"direction", "RTL", &S::direction, 1},
        {"direction", "unset", &S::direction, 2},
        {"unicode-bidi", "isolate-override", &S::unicode_bidi, 4},
        {"unicode-bidi", "unset", &S::unicode_bidi, 7},
        {"writing-mode", "tb", &S::writing_mode, 2},
        {"writing-mode", "tb-rl", &S::writing_mode, 1},
        {"text-orientation", "sideways-right", &S::text_orientation, 2},
        {"word-break", "keep-all", &S::word_break, 3},
        {"overflow-wrap", "anywhere", &S::overflow_wrap, 2},
        {"word-wrap", "break-word", &S::overflow_wrap, 1},
        {"line-break", "strict", &S::line_break, 3},
        {"-webkit-hyphens", "manual", &S::hyphens, 1},
        {"text-overflow", "ellipsis", &S::text_overflow, 1},
        {"text-overflow", "unset", &S::text_overflow, 2},
    });

    SpecifiedStyle s = after("text-justify", "VAR(--J)");
    EXPECT_EQ(s.text_justify, kUnsetKeyword);
    EXPECT_EQ(*s.text_justify_raw, "var(--j)");
    s = after("line-break", "var(--lb)");
    EXPECT_EQ(*s.line_break_raw, "var(--lb)");
    s = block({{"text-transform", "none"}, {"text-transform", "revert-layer"}});
    EXPECT_EQ(s.text_transform, kUnsetKeyword);
    EXPECT_TRUE(s.revert_layer_requested(kFlagTextTransform));

    expect_refusals_leave_block_unchanged({{"text-align", "left", ""},
                                           {"text-transform", "none", "full-width"},
                                           {"direction", "rtl", "auto"},
                                           {"writing-mode", "tb", "rl-tb"},  // taken only when written
                                           {"word-break", "normal", "anywhere"},
                                           {"text-overflow", "clip", "\"...\""}});
    expect_held_for_substitution({{"text-align", "var(--a)"}, {"direction", "var(--d)"},
                                  {"text-decoration-style", "var(--s)"}, {"text-indent", "var(--i) hanging"},
                                  {"tab-size", "var(--t)"}});
}

TEST(TextIndentAndVerticalAlignSetters, Values) {
    SpecifiedStyle a = after("text-indent", "2em hanging each-line");
    SpecifiedStyle b = after("text-indent", "each-line 2em hanging");
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.text_indent, CssLength::em(2));
    EXPECT_TRUE(a.text_indent_hanging);
    EXPECT_TRUE(a.text_indent_each_line);
    EXPECT_EQ(after("text-indent", "inherit").text_indent, CssLength::keyword(K::Inherit));
    EXPECT_TRUE(after("text-indent", "REVERT-LAYER").revert_layer_requested(kFlagTextIndent));

    EXPECT_EQ(after("vertical-align", "initial").vertical_align, VerticalAlignValue{VerticalAlignKeyword::Baseline});
    EXPECT_EQ(after("vertical-align", "middle").vertical_align, VerticalAlignValue{VerticalAlignKeyword::Middle});
    SpecifiedStyle s = after("vertical-align", "inherit");
    EXPECT_FALSE(s.vertical_align.has_value());
    EXPECT_EQ(*s.vertical_align_raw, "inherit");

    expect_refusals_leave_block_unchanged({{"text-indent", "1em", "hanging"},
                                           {"text-indent", "1em", "1em 2em"},
                                           {"text-indent", "1em", "1em hanging hanging"},
                                           {"text-indent", "1em", "inherit 1em"},
                                           {"vertical-align", "top", "3"}});
}

TEST(TextDecorationSetters, ShorthandOffersEveryTokenToTheLonghands) {
    SpecifiedStyle s = after("text-decoration", "underline red wavy 2px");
    EXPECT_EQ(s.text_decoration_line, (TextDecorationLineValue{{1, 0, 0}}));
    EXPECT_EQ(s.text_decoration_color, (V{V::Opaque{{1, 0, 0}}}));
    EXPECT_EQ(s.text_decoration_style, 4);
    EXPECT_EQ(s.text_decoration_thickness, DecorationThickness{len("2px")});

    s = after("text-decoration", "none");
    EXPECT_EQ(s.text_decoration_line, (TextDecorationLineValue{{0, 0, 0}}));
    EXPECT_EQ(s.text_decoration_color, (V{V::CurrentColor{}}));
    EXPECT_EQ(s.text_decoration_thickness, DecorationThickness{InitialKeyword{}});
    EXPECT_EQ(s.text_decoration_style, 6);
    EXPECT_EQ(after("text-decoration", "underline none").text_decoration_line, (TextDecorationLineValue{{0, 0, 0}}));

    s = after("text-decoration", "underline var(--c)");
    EXPECT_EQ(*s.text_decoration_color_raw, "var(--c)");
    EXPECT_EQ(*s.text_decoration_thickness_raw, "var(--c)");
    EXPECT_EQ(s.text_decoration_style, 6);

    s = after("text-decoration", "inherit");
    EXPECT_EQ(s.text_decoration_line.lines[0], 2);
    EXPECT_EQ(s.text_decoration_color, (V{V::CurrentColor{}}));

    s = after("text-decoration", "revert-layer");
    EXPECT_TRUE(s.revert_layer_requested(kFlagTextDecorationLine));
    EXPECT_TRUE(s.revert_layer_requested(kFlagTextDecorationStyle));
    EXPECT_EQ(s.text_decoration_style, kUnsetKeyword);

    EXPECT_EQ(after("text-decoration-line", "blink underline").text_decoration_line,
              (TextDecorationLineValue{{1, 0, 0}}));
    EXPECT_EQ(after("text-decoration-color", "rgba(0,0,0,0.5)").text_decoration_color,
              (V{V::Opaque{{0.5f, 0.5f, 0.5f}}}));
    EXPECT_EQ(after("text-decoration-color", "CurrentColor").text_decoration_color, (V{V::CurrentColor{}}));
    EXPECT_EQ(after("text-decoration-thickness", "medium").text_decoration_thickness,
              DecorationThickness{CssLength::absolute(canvas::pt_from_f32(2.25f))});
    EXPECT_EQ(after("text-decoration-thickness", "10%").text_decoration_thickness,
              DecorationThickness{CssLength::percent(0.1f)});
    EXPECT_EQ(after("text-underline-offset", "-2px").text_underline_offset, UnderlineOffset{len("-2px")});
    EXPECT_EQ(after("text-underline-offset", "auto").text_underline_offset, UnderlineOffset{AutoKeyword{}});
    EXPECT_EQ(after("text-underline-position", "right under").text_underline_position,
              (TextUnderlinePositionValue{2, 1}));

    expect_refusals_leave_block_unchanged({{"text-decoration", "underline", "red"},
                                           {"text-decoration-line", "underline", "blink"},
                                           {"text-decoration-thickness", "1px", "-1px"},
                                           {"text-underline-position", "under", "under from-font"},
                                           {"text-underline-position", "under", "auto under"},
                                           {"text-decoration-color", "red", "reddish"}});
}

TEST(TextEmphasisAndShadowSetters, Values) {
    SpecifiedStyle s = after("text-emphasis", "filled dot red");
    EXPECT_EQ(s.text_emphasis_style, 1);
    EXPECT_EQ(s.text_emphasis_color, (V{V::Opaque{{1, 0, 0}}}));
    s = after("text-emphasis", "none");
    EXPECT_EQ(s.text_emphasis_style, 0);
    EXPECT_EQ(s.text_emphasis_color, (V{V::CurrentColor{}}));
    EXPECT_EQ(after("text-emphasis", "dot red blue").text_emphasis_color, (V{V::Opaque{{1, 0, 0}}}));
    EXPECT_EQ(after("text-emphasis-style", "dot filled").text_emphasis_style, 1);
    EXPECT_EQ(after("text-emphasis-position", "over right").text_emphasis_position, 0);
    EXPECT_EQ(after("text-emphasis-position", "right under").text_emphasis_position, 1);
    EXPECT_EQ(after("text-emphasis-position", "over under").text_emphasis_position, 1);
    EXPECT_EQ(after("text-emphasis-color", "currentcolor").text_emphasis_color, (V{V::CurrentColor{}}));

    EXPECT_EQ(after("text-shadow", "none").text_shadow, Cow<TextShadowValue>(TextShadowValue{std::vector<CssShadow>{}}));
    EXPECT_EQ(std::get<0>(*after("text-shadow", "1px 1px 2px red").text_shadow).size(), 1u);
    SpecifiedStyle v = after("text-shadow", "var(--s)");
    EXPECT_FALSE(v.text_shadow.has_value());
    EXPECT_EQ(*v.text_shadow_raw, "var(--s)");

    expect_refusals_leave_block_unchanged({{"text-emphasis", "dot", "red"},
                                           {"text-emphasis-style", "dot", "filled"},
                                           {"text-emphasis-style", "dot", "open"},
                                           {"text-emphasis-style", "dot", "'x'"},
                                           {"text-emphasis-position", "over", "right"},
                                           {"text-shadow", "none", "1px"},
                                           {"text-shadow", "none", "1px 1px -2px"}});
    expect_held_for_substitution({{"text-emphasis-color", "var(--c)"}});
}

TEST(WhiteSpaceSetters, ShorthandsWriteBothLonghandsOrTheirMarker) {
    struct Row {
        std::string_view name;
        std::string_view value;
        std::uint8_t first;
        std::uint8_t second;
    };
    const Row rows[] = {{"white-space", "pre", 1, 1},          {"white-space", "nowrap", 2, 1},
                        {"white-space", "pre-wrap", 3, 0},     {"white-space", "preserve nowrap", 1, 1},
                        {"white-space", "nowrap preserve", 1, 1}, {"white-space", "break-spaces nowrap", 4, 1},
                        {"white-space", "inherit", 7, 2},      {"white-space", "initial", 8, 3},
                        {"text-wrap", "balance", 0, 1},        {"text-wrap", "nowrap pretty", 1, 3},
                        {"text-wrap", "unset", 2, 5}};
    for (const auto& row : rows) {
        SpecifiedStyle s = after(row.name, row.value);
        const bool ws = row.name == "white-space";
        EXPECT_EQ(ws ? s.white_space_collapse : s.text_wrap_mode, row.first) << row.value;
        EXPECT_EQ(ws ? s.text_wrap_mode : s.text_wrap_style, row.second) << row.value;
    }
    SpecifiedStyle s = after("white-space", "var(--w)");
    EXPECT_EQ(s.white_space_collapse, kUnsetKeyword);
    EXPECT_EQ(*s.white_space_collapse_raw, std::string(kWhiteSpaceShorthandMarker) + "var(--w)");
    EXPECT_EQ(*s.text_wrap_mode_raw, std::string(kWhiteSpaceShorthandMarker) + "var(--w)");
    s = after("text-wrap", "var(--t)");
    EXPECT_EQ(*s.text_wrap_style_raw, std::string(kTextWrapShorthandMarker) + "var(--t)");
    s = after("white-space", "revert-layer");
    EXPECT_TRUE(s.revert_layer_requested(kFlagWhiteSpaceCollapse));
    EXPECT_TRUE(s.revert_layer_requested(kFlagTextWrapMode));
    EXPECT_EQ(after("white-space-collapse", "preserve").text_wrap_mode, kUnsetKeyword);

    EXPECT_EQ(after("tab-size", "4").tab_size, TabSize{TabSizeNumber{4}});
    EXPECT_EQ(after("tab-size", "0").tab_size, TabSize{TabSizeNumber{0}});
    EXPECT_EQ(after("tab-size", "2em").tab_size, TabSize{CssLength::em(2)});
    EXPECT_TRUE(after("tab-size", "REVERT-LAYER").revert_layer_requested(kFlagTabSize));

    expect_refusals_leave_block_unchanged({{"white-space", "pre", "pre nowrap"},
                                           {"white-space", "pre", "normal nowrap"},
                                           {"white-space-collapse", "preserve", "discard"},
                                           {"text-wrap", "wrap", "wrap nowrap"},
                                           {"tab-size", "4", "-1"},
                                           {"tab-size", "4", "10%"},
                                           {"tab-size", "4", "calc(1em + 10%)"},
                                           {"tab-size", "4", "calc(1ex + 10%)"},
                                           {"tab-size", "4", "clamp(1em, 10%, 3em)"},
                                           {"tab-size", "4", "min(1em, 10%)"}});
}

TEST(LineBreakingSetters, HyphenateCharacterAndLineClamp) {
    EXPECT_EQ(*after("hyphenate-character", "\"-\"").hyphenate_character, HyphenateCharacter{std::string("-")});
    EXPECT_EQ(*after("hyphenate-character", "''").hyphenate_character, HyphenateCharacter{std::string()});
    EXPECT_EQ(*after("hyphenate-character", "AUTO").hyphenate_character, HyphenateCharacter{AutoKeyword{}});
    EXPECT_EQ(*after("-webkit-hyphenate-character", "var(--H)").hyphenate_character_raw, "var(--H)");
    EXPECT_EQ(after("line-clamp", "3").line_clamp, (LineClampValue{1, 3}));
    EXPECT_EQ(after("-webkit-line-clamp", "+3").line_clamp, (LineClampValue{1, 3}));
    EXPECT_EQ(after("line-clamp", "revert-layer").line_clamp, (LineClampValue{0, 0}));

    expect_refusals_leave_block_unchanged({{"hyphenate-character", "auto", "'a' 'b'"},
                                           {"hyphenate-character", "auto", "-"},
                                           {"line-clamp", "2", "0"},
                                           {"line-clamp", "2", "-1"},
                                           {"line-clamp", "2", "3 ellipsis"},
                                           {"line-clamp", "2", "inherit"}});
}

}  // namespace
}  // namespace qm::style
