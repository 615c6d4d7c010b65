#include "style/dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "css/value_length.h"
#include "setter_test_support.h"
#include "style/custom_maps.h"
#include "style/revert_layer.h"
#include "style/viewport_units.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;

TEST(Dispatcher, NamesAreMatchedExactlyAfterLowerCasing) {
    struct Row {
        std::string_view name;
        std::string_view value;
        bool taken;
    };
    const Row rows[] = {
        {"WIDTH", "1px", true},         {"Width", "1px", true},          {" width", "1px", false},
        {"width ", "1px", false},       {"", "1px", false},              {"a", "1px", false},
        {"ab", "1px", false},           {"widthx", "1px", false},        {"grid-gap", "1px", true},
        {"padding-block-start", "1px", true},                            {"padding-inline-end", "1px", true},
        {"-webkit-box-decoration-break", "clone", true},                 {"word-wrap", "normal", true},
        {"-webkit-box-decoration-breaks", "clone", false},               {"page-break-inside", "avoid", true},
        {"-webkit-mask-mode", "alpha", false},                           {"--", "1px", true},
    };
    for (const auto& row : rows) {
        SpecifiedStyle s = SpecifiedStyle::new_unset();
        EXPECT_EQ(dispatch_property(row.name, row.value, s), row.taken) << "[" << row.name << "]";
        EXPECT_EQ(s.is_all_unset(), !row.taken) << "[" << row.name << "]";
    }
    EXPECT_FALSE(is_known_property("-webkit-hyphenate-characters"));
    EXPECT_TRUE(is_known_property("-webkit-hyphenate-character"));
}

TEST(Dispatcher, CustomPropertiesAreFiledUnderTheLowerCasedName) {
    SpecifiedStyle s = block({{"--X", "Red"}});
    EXPECT_NE(find_custom(s.custom_colors, "--x"), nullptr);
    EXPECT_EQ(*find_custom(s.custom_alphas, "--x"), 1.0f);
    EXPECT_EQ(*find_custom(s.custom_declared, "--x"), "Red");

    s = block({{"--w", "12px"}, {"--w", "blue"}});
    EXPECT_EQ(find_custom(s.custom_lengths, "--w"), nullptr);
    EXPECT_NE(find_custom(s.custom_colors, "--w"), nullptr);

    s = block({{"--calc", "calc(VAR(--a) * 2)"}, {"--blank", "   "}});
    EXPECT_EQ(*find_custom(s.custom_unparsed, "--calc"), "calc(var(--a) * 2)");
    EXPECT_EQ(*find_custom(s.custom_unparsed, "--blank"), "");
    EXPECT_EQ(*find_custom(s.custom_declared, "--blank"), "");
    EXPECT_NE(find_custom(block({{"--t", "255, 128, 0"}}).custom_colors, "--t"), nullptr);
}

// A value with var() that its property cannot take as it stands is held whole, and so is every
// later declaration of the block but custom properties, which substitution reads.
TEST(Dispatcher, HeldDeclarationsAndTheDeclarationsAfterThem) {
    const SpecifiedStyle s = block({{"margin-top", "1px"},
                                    {"BORDER", "var(--w) solid red"},
                                    {"--w", "2px"},
                                    {"border-top-width", "0"},
                                    {"margin-left", "var(--w)"}});
    const HeldDeclarationList expected{{"border", "var(--w) solid red"}, {"border-top-width", "0"},
                                       {"margin-left", "var(--w)"}};
    ASSERT_TRUE(s.held_declarations.has_value());
    EXPECT_EQ(*s.held_declarations, expected);
    EXPECT_EQ(s.border_top_width, CssLength::absolute(Pt{}));  // taken by the block as well
    EXPECT_NE(find_custom(s.custom_lengths, "--w"), nullptr);
    EXPECT_TRUE(s.margin_top.has_value());

    SpecifiedStyle refused = SpecifiedStyle::new_unset();
    EXPECT_FALSE(dispatch_property("display", "blocky", refused));
    EXPECT_FALSE(dispatch_property("colour", "var(--c)", refused));
    EXPECT_TRUE(refused.is_all_unset());
    SpecifiedStyle after_held = block({{"border", "var(--w) solid red"}});
    EXPECT_FALSE(dispatch_property("display", "blocky", after_held));
    EXPECT_EQ(after_held.held_declarations->size(), 1u);
}

// revert files the requests that revert-layer files, marked as the origin's, and leaves the
// block's other requests as they were.
TEST(Dispatcher, RevertFilesOriginRequests) {
    const std::vector<RevertLayerFlag> kFontGroups = {
        kFlagFontFamily,  kFlagFontSize,       kFlagLineHeight,  kFlagFontStyle,           kFlagFontWeight,
        kFlagFontStretch, kFlagFontSizeAdjust, kFlagFontKerning, kFlagFontVariantLigatures, kFlagFontVariantCaps};
    const struct Case {
        const char* name;
        SpecifiedStyle s;
        std::vector<RevertLayerFlag> origin;
        std::vector<RevertLayerFlag> layer;
    } cases[] = {
        {"a longhand", block({{"display", " REVERT "}}), {kFlagDisplay}, {}},
        {"a font longhand", block({{"font-weight", "revert"}}), {kFlagFontWeight}, {}},
        {"a shorthand", block({{"margin", "revert"}}),
         {kFlagMarginTop, kFlagMarginRight, kFlagMarginBottom, kFlagMarginLeft}, {}},
        {"after revert-layer", block({{"color", "revert-layer"}, {"width", "revert"}}), {kFlagWidth}, {kFlagColor}},
        {"revert-layer over revert", block({{"width", "revert"}, {"width", "revert-layer"}}), {}, {kFlagWidth}},
        {"revert over revert-layer", block({{"width", "revert-layer"}, {"width", "revert"}}), {kFlagWidth}, {}},
        {"a later value cancels it", block({{"font-weight", "revert"}, {"font-weight", "bold"}}), {}, {}},
        {"a later shorthand cancels it", block({{"font-size", "revert"}, {"font", "12px serif"}}), {}, {}},
        {"a longhand of the group table", block({{"line-height", "revert"}}), {kFlagLineHeight}, {}},
        {"a shorthand of the group table", block({{"flex", "revert"}}),
         {kFlagFlexGrow, kFlagFlexShrink, kFlagFlexBasis}, {}},
        {"the font shorthand", block({{"font", "revert"}}), kFontGroups, {}},
        {"a later longhand cancels its group", block({{"font", "revert"}, {"font-family", "serif"}}),
         std::vector<RevertLayerFlag>(kFontGroups.begin() + 1, kFontGroups.end()), {}},
        {"revert-layer cancels a group's revert", block({{"line-height", "revert"}, {"line-height", "revert-layer"}}),
         {}, {}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < kRevertLayerFlagCount; ++i) {
            const auto flag = static_cast<RevertLayerFlag>(i);
            const auto listed = [&](const std::vector<RevertLayerFlag>& flags) {
                return std::find(flags.begin(), flags.end(), flag) != flags.end();
            };
            const std::uint8_t expected = listed(c.origin) ? kRevertOrigin : listed(c.layer) ? kRevertLayer : kNoRevert;
            EXPECT_EQ(c.s.revert_layer[i], expected) << c.name << ": " << revert_layer_flag_name(flag);
        }
    }

    SpecifiedStyle refused = block({{"order", "revert"}});
    EXPECT_FALSE(dispatch_property("order", "1.5", refused));
    EXPECT_EQ(refused.revert_layer[kFlagOrder], kRevertOrigin) << "a refused value leaves the request";

    // `all` rolls back every group but the direction, and unsets the rest.
    const SpecifiedStyle all = block({{"direction", "rtl"}, {"all", "revert"}});
    EXPECT_EQ(all.all_keyword, 2);
    EXPECT_EQ(all.direction, 1);
    for (std::size_t i = 0; i < kRevertLayerFlagCount; ++i)
        EXPECT_EQ(all.revert_layer[i], i == kFlagDirection ? kNoRevert : kRevertOrigin)
            << revert_layer_flag_name(static_cast<RevertLayerFlag>(i));

    // Every property takes revert: it files a request and leaves nothing of the property declared,
    // whatever the block gave it before (the border log only orders the border declarations).
    for (std::string_view name : property_names()) {
        if (name == "all") continue;
        SpecifiedStyle s = SpecifiedStyle::new_unset();
        static_cast<void>(dispatch_property(name, "initial", s));
        EXPECT_TRUE(dispatch_property(name, "revert", s)) << name;
        EXPECT_TRUE(has_revert_requests(s.revert_layer, kRevertOrigin)) << name;
        s.revert_layer = {};
        s.border_declarations.reset();
        EXPECT_TRUE(s.is_all_unset()) << name;
    }
}

TEST(ViewportUnits, NumbersWithViewportUnitsBecomePoints) {
    const Pt w = canvas::pt_from_f32(500), h = canvas::pt_from_f32(300);
    struct Row {
        std::string_view in;
        std::optional<std::string_view> out;
    };
    const Row rows[] = {
        {"calc(100vw - 10px)", "calc(500.000000pt - 10px)"},
        {"50vh", "150.000000pt"},
        {"10VMIN 10vmax", "30.000000pt 50.000000pt"},
        {"2.5svw 1e1dvh", "12.500000pt 30.000000pt"},
        {".5lvw", "2.500000pt"},
        {"-10vw", "-10vw"},
        {"a10vw", "a10vw"},
        {"10vwx", "10vwx"},
        {"'10vw' 10vw", "'10vw' 50.000000pt"},
        {"url(img/10vw.png) 10vw", "url(img/10vw.png) 50.000000pt"},
        {"URL( \"a 10vw\" )", "URL( \"a 10vw\" )"},
        {"url(a\\)10vw.png) 1vw", "url(a\\)10vw.png) 5.000000pt"},  // an escaped ")" does not end the url
        {"vhs", "vhs"},
        {"12px", std::nullopt},
    };
    for (const auto& row : rows) {
        auto out = rewrite_viewport_units(row.in, w, h);
        EXPECT_EQ(out, row.out ? std::optional<std::string>(*row.out) : std::nullopt) << row.in;
    }
    EXPECT_EQ(rewrite_viewport_units("10vw", Pt{}, Pt{}), "0.000000pt");

    SpecifiedStyle s = SpecifiedStyle::new_unset();
    ASSERT_TRUE(dispatch_declaration(s, css::Declaration{"Width", "50vw", 0}, canvas::pt_from_f32(612), Pt{}));
    EXPECT_EQ(s.width, css::parse_css_length("306pt"));
    EXPECT_FALSE(dispatch_declaration(s, css::Declaration{"width", "-10vw", 0}, canvas::pt_from_f32(612), Pt{}));
}

}  // namespace
}  // namespace qm::style
