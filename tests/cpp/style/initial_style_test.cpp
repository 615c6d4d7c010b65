#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "style/computed_style.h"
#include "style/custom_maps.h"
#include "style_test_util.h"

namespace qm::style {
namespace {

using canvas::Pt;

using testing::points;
CssLength abs_pt(std::int64_t milli) {
    return CssLength::absolute(canvas::pt_from_milli(milli));
}
CssLength auto_length() { return CssLength{}; }

TEST(InitialStyle, FontSizesFollowTheDefaultFontSize) {
    struct Case {
        std::int64_t default_milli;
        std::int64_t root_line_height_milli;
    };
    const Case cases[] = {
        {12000, 14400},
        {10000, 12000},
        {11000, 13200},
        {9500, 11400},
        {1, 1},  // 1.2 milli-points rounds back to the grid
    };
    for (const Case& c : cases) {
        const I32F32 size = canvas::pt_from_milli(c.default_milli).value;
        const ComputedStyle style = root_computed_style(size);
        EXPECT_EQ(style.font_size, size);
        EXPECT_EQ(style.root_font_size, size);
        EXPECT_EQ(canvas::pt_to_milli(Pt{style.root_line_height}), c.root_line_height_milli)
            << c.default_milli;
        EXPECT_EQ(style.line_height, LineHeightValue{LineHeightValue::Normal{}});
    }
}

TEST(InitialStyle, InitialValuesOfTheRootStyle) {
    const ComputedStyle s = root_computed_style(points(12));
    struct Case {
        const char* field;
        std::function<bool(const ComputedStyle&)> holds;
    };
    const Case cases[] = {
        {"font_name", [](const ComputedStyle& c) { return *c.font_name == "Helvetica"; }},
        {"font_families",
         [](const ComputedStyle& c) {
             return c.font_families->size() == 1 && *c.font_families->front() == "Helvetica";
         }},
        {"font_weight", [](const ComputedStyle& c) { return c.font_weight == 400; }},
        {"font_stretch", [](const ComputedStyle& c) { return c.font_stretch == 1000; }},
        {"color", [](const ComputedStyle& c) { return c.color == Color{0.0f, 0.0f, 0.0f}; }},
        {"opacity", [](const ComputedStyle& c) { return c.opacity == 1.0f; }},
        {"display", [](const ComputedStyle& c) { return c.display == DisplayKind::Inline; }},
        {"margin", [](const ComputedStyle& c) { return c.margin == zero_sides(); }},
        {"padding", [](const ComputedStyle& c) { return c.padding == zero_sides(); }},
        // medium (3px), which a border style other than none or hidden shows.
        {"border_width",
         [](const ComputedStyle& c) { return c.border_width == LengthSides{abs_pt(2250), abs_pt(2250), abs_pt(2250), abs_pt(2250)}; }},
        {"text_indent", [](const ComputedStyle& c) { return c.text_indent == abs_pt(0); }},
        {"border_spacing",
         [](const ComputedStyle& c) { return c.border_spacing[0] == abs_pt(0) && c.border_spacing[1] == abs_pt(0); }},
        {"border_radius",
         [](const ComputedStyle& c) {
             for (const CssLength& r : c.border_radius) {
                 if (!(r == abs_pt(0))) return false;
             }
             return true;
         }},
        {"outline_offset", [](const ComputedStyle& c) { return c.outline_offset == abs_pt(0); }},
        {"gap", [](const ComputedStyle& c) { return c.gap == abs_pt(0); }},
        {"row_gap", [](const ComputedStyle& c) { return c.row_gap == abs_pt(0); }},
        {"width", [](const ComputedStyle& c) { return c.width == auto_length(); }},
        {"height", [](const ComputedStyle& c) { return c.height == auto_length(); }},
        {"min_width", [](const ComputedStyle& c) { return c.min_width == auto_length(); }},
        {"min_height", [](const ComputedStyle& c) { return c.min_height == auto_length(); }},
        {"max_width", [](const ComputedStyle& c) { return c.max_width == auto_length(); }},
        {"max_height", [](const ComputedStyle& c) { return c.max_height == auto_length(); }},
        {"insets",
         [](const ComputedStyle& c) {
             return c.inset_top == auto_length() && c.inset_right == auto_length() &&
                    c.inset_bottom == auto_length() && c.inset_left == auto_length();
         }},
        {"flex_basis", [](const ComputedStyle& c) { return c.flex_basis == auto_length(); }},
        {"flex_grow", [](const ComputedStyle& c) { return c.flex_grow == 0.0f; }},
        {"flex_shrink", [](const ComputedStyle& c) { return c.flex_shrink == 1.0f; }},
        {"order", [](const ComputedStyle& c) { return c.order == 0; }},
        {"transform_origin",
         [](const ComputedStyle& c) {
             return c.transform_origin.x == CssLength::percent(0.5f) &&
                    c.transform_origin.y == CssLength::percent(0.5f);
         }},
        {"tab_size",
         [](const ComputedStyle& c) { return c.tab_size == TabSize{TabSizeNumber{8.0f}}; }},
        {"orphans", [](const ComputedStyle& c) { return c.orphans == 2; }},
        {"widows", [](const ComputedStyle& c) { return c.widows == 2; }},
        {"border_style",
         [](const ComputedStyle& c) {
             for (BorderStyle b : c.border_style) {
                 if (b != BorderStyle::None) return false;
             }
             return true;
         }},
        {"outline_width", [](const ComputedStyle& c) { return c.outline_width == abs_pt(1500); }},
        {"background", [](const ComputedStyle& c) { return !c.background.has_value(); }},
        {"background_paint", [](const ComputedStyle& c) { return !c.background_paint.has_value(); }},
        {"clip_path", [](const ComputedStyle& c) { return c.clip_path == nullptr && !c.clip_path_inset.has_value(); }},
        {"paint_filter", [](const ComputedStyle& c) { return !c.paint_filter.has_value(); }},
        {"backdrop_filter", [](const ComputedStyle& c) { return !c.backdrop_filter.has_value(); }},
        {"list_style_image",
         [](const ComputedStyle& c) {
             return !c.list_style_image.has_value() && !c.list_style_image_value.has_value();
         }},
        {"list_style_marker", [](const ComputedStyle& c) { return !c.list_style_marker.has_value(); }},
        {"hyphenate_character",
         [](const ComputedStyle& c) { return !c.hyphenate_character.has_value(); }},
        {"quotes",
         [](const ComputedStyle& c) {
             return *c.quotes == initial_quotes();
         }},
        {"font_size_adjust",
         [](const ComputedStyle& c) {
             return !c.font_size_adjust.has_value() && c.font_size_adjust_factor == kUnitFactor;
         }},
        {"custom maps",
         [](const ComputedStyle& c) {
             return custom_map_is_empty(c.custom_lengths) && custom_map_is_empty(c.custom_colors) &&
                    custom_map_is_empty(c.custom_alphas) && custom_map_is_empty(c.custom_unparsed) &&
                    custom_map_is_empty(c.custom_declared) &&
                    custom_map_is_empty(c.custom_font_families);
         }},
        // Values that the zero state would get wrong.
        {"border_collapse",
         [](const ComputedStyle& c) { return c.border_collapse == BorderCollapse::Separate; }},
        {"column_width", [](const ComputedStyle& c) { return c.column_width == auto_length(); }},
        {"column_count",
         [](const ComputedStyle& c) { return c.column_count == 1 && c.column_count_auto; }},
        {"border_side_alpha", [](const ComputedStyle& c) { return c.border_side_alpha == kOpaqueSides; }},
        {"background_alpha", [](const ComputedStyle& c) { return c.background_alpha == 1.0f; }},
        {"hyphens", [](const ComputedStyle& c) { return c.hyphens == Hyphens::Manual; }},
        {"font_kerning and ligatures",
         [](const ComputedStyle& c) {
             return c.font_kerning == 1 && c.font_variant_ligatures == 1 && c.font_variant_caps == 0;
         }},
        {"decoration colours follow color",
         [](const ComputedStyle& c) {
             return c.text_decoration_color_is_current && c.text_emphasis_color_is_current;
         }},
        {"vertical_align",
         [](const ComputedStyle& c) {
             return c.vertical_align == VerticalAlignValue{VerticalAlignKeyword::Baseline} &&
                    c.parent_vertical_align == VerticalAlignValue{VerticalAlignKeyword::Baseline};
         }},
        {"z_index", [](const ComputedStyle& c) { return c.z_index == kAutoZIndex; }},
        {"page", [](const ComputedStyle& c) { return c.page.mode == 0; }},
        {"mix_blend_mode",
         [](const ComputedStyle& c) { return c.mix_blend_mode == canvas::BlendMode::Normal; }},
        {"text_align", [](const ComputedStyle& c) { return c.text_align == TextAlign::Start; }},
        {"list_style_type",
         [](const ComputedStyle& c) { return c.list_style_type == ListStyleKind::Auto; }},
        {"break hints",
         [](const ComputedStyle& c) {
             return c.break_before == BreakValue::Auto && c.break_after == BreakValue::Auto &&
                    c.break_inside == BreakInsideValue::Auto;
         }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.holds(s)) << c.field;
}

TEST(InitialStyle, InitialQuotesAreDoubleThenSingleCurlyPairs) {
    const std::vector<QuotePair> quotes = initial_quotes();
    ASSERT_EQ(quotes.size(), 2u);
    EXPECT_EQ(quotes[0].open, "\u201c");
    EXPECT_EQ(quotes[0].close, "\u201d");
    EXPECT_EQ(quotes[1].open, "\u2018");
    EXPECT_EQ(quotes[1].close, "\u2019");
}

// Every record starts with the same shared family list and quotes; writing one record's copy
// must never reach the shared initial storage.
TEST(InitialStyle, WritingOneRootStyleLeavesLaterOnesIntact) {
    ComputedStyle first = root_computed_style(points(12));
    ComputedStyle second = root_computed_style(points(12));
    EXPECT_TRUE(first.font_families.shares_storage_with(second.font_families));

    first.font_families.mut().push_back(SharedString("Courier"));
    first.quotes.mut().clear();
    insert_custom(first.custom_declared, "--x", std::string("1"));

    const ComputedStyle third = root_computed_style(points(12));
    EXPECT_EQ(third.font_families->size(), 1u);
    EXPECT_EQ(second.font_families->size(), 1u);
    EXPECT_EQ(third.quotes->size(), 2u);
    EXPECT_TRUE(custom_map_is_empty(third.custom_declared));
    EXPECT_EQ(second, third);
}

// Every style record copies the initial lists, on every thread that styles documents at once:
// records made on one thread share one holder count, which no other thread writes.
TEST(InitialStyle, InitialListsAreSharedWithinAThreadOnly) {
    const ComputedStyle here;
    const ComputedStyle again;
    ComputedStyle elsewhere;
    std::thread([&elsewhere] { elsewhere = ComputedStyle{}; }).join();
    const auto check = [&](const auto field, const char* name) {
        EXPECT_TRUE((here.*field).shares_storage_with(again.*field)) << name;
        EXPECT_FALSE((here.*field).shares_storage_with(elsewhere.*field)) << name;
        EXPECT_TRUE(here.*field == elsewhere.*field) << name;
    };
    check(&ComputedStyle::font_families, "font_families");
    check(&ComputedStyle::font_face_cache, "font_face_cache");
    check(&ComputedStyle::quotes, "quotes");
}

TEST(ComputedStyle, SharedStringsCompareByText) {
    ComputedStyle a = root_computed_style(points(12));
    ComputedStyle b = root_computed_style(points(12));
    b.font_name = SharedString("Helvetica");  // equal text, separate storage
    EXPECT_FALSE(a.font_name.shares_storage_with(b.font_name));
    EXPECT_EQ(a, b);

    b.running_element_name = SharedString("header");
    EXPECT_FALSE(a == b);
    a.running_element_name = SharedString("header");
    EXPECT_EQ(a, b);
}

TEST(ComputedStyle, ChildCopySharesTheParentsMapsUntilItDeclaresItsOwn) {
    ComputedStyle parent = root_computed_style(points(12));
    insert_custom(parent.custom_lengths, "--gap", CssLength::absolute(canvas::pt_from_milli(4000)));
    insert_custom(parent.custom_declared, "--gap", std::string("4pt"));
    parent.text_shadow = ShadowList{CssShadow{}};

    ComputedStyle child = parent;
    EXPECT_EQ(child, parent);
    EXPECT_TRUE(child.custom_lengths.shares_storage_with(parent.custom_lengths));
    EXPECT_TRUE(child.text_shadow.shares_storage_with(parent.text_shadow));

    child.remove_custom_property("--gap");
    insert_custom(child.custom_declared, "--gap", std::string("var(--y)"));
    insert_custom(child.custom_unparsed, "--gap", std::string("var(--y)"));
    child.text_shadow.mut().clear();

    EXPECT_EQ(*find_custom(parent.custom_declared, "--gap"), "4pt");
    EXPECT_NE(find_custom(parent.custom_lengths, "--gap"), nullptr);
    EXPECT_EQ(find_custom(parent.custom_unparsed, "--gap"), nullptr);
    EXPECT_EQ(parent.text_shadow->size(), 1u);
    EXPECT_EQ(find_custom(child.custom_lengths, "--gap"), nullptr);
    EXPECT_TRUE(child.text_shadow->empty());
}

}  // namespace
}  // namespace qm::style
