#include "text/computed_text_style.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fonts/registry.h"
#include "style/post_cascade.h"
#include "text/font_resolution.h"

namespace qm::text {
namespace {

using canvas::I32F32;
using canvas::LinearLength;
using style::ComputedStyle;
using style::LineHeightValue;

I32F32 raw_of_milli(std::int64_t milli) { return canvas::pt_from_milli(milli).value; }
I32F32 factor(double f) { return I32F32{static_cast<std::int64_t>(std::ldexp(f, 32))}; }

ComputedStyle computed_style_at(std::int64_t font_milli, std::int64_t root_milli = 12000) {
    ComputedStyle s = style::root_computed_style(raw_of_milli(root_milli));
    s.font_size = raw_of_milli(font_milli);
    return s;
}

style::SharedStringList families(std::initializer_list<const char*> names) {
    style::SharedStringList out;
    for (const char* n : names) out.emplace_back(std::string(n));
    return out;
}

TEST(ParagraphStyleDefaults, HelveticaTwelvePointOnFourteenPointFour) {
    const ParagraphStyle p;
    EXPECT_EQ(p.font_name, SharedString(std::string("Helvetica")));
    EXPECT_TRUE(p.font_fallbacks.empty());
    EXPECT_EQ(canvas::pt_to_milli(p.font_size), 12000);
    EXPECT_EQ(canvas::pt_to_milli(p.root_font_size), 12000);
    EXPECT_EQ(canvas::pt_to_milli(p.line_height), 14400);
    EXPECT_TRUE(p.line_height_normal);
    EXPECT_EQ(p.font_weight, 400);
    EXPECT_EQ(p.tab_size, style::TabSize{style::TabSizeNumber{8.0f}});
    EXPECT_EQ(p.kerning, 1);
    EXPECT_EQ(p.ligatures, 1);
    EXPECT_EQ(p.font_synthesis_weight, 1);
    EXPECT_FALSE(p.css_derived);
    EXPECT_TRUE(p.visible);
}

TEST(TextStyleFromComputed, LineHeightFromTheUnscaledFontSize) {
    LinearLength two_rem;
    two_rem.rem = factor(2.0);
    LinearLength ten_vh;
    ten_vh.vh = factor(0.1);
    LinearLength em_and_pt;  // calc(1em + 2pt)
    em_and_pt.em = factor(1.0);
    em_and_pt.abs = canvas::pt_from_milli(2000);

    struct Case {
        const char* what;
        std::int64_t font_milli;
        std::int64_t root_milli;
        LineHeightValue value;
        I32F32 expected;
        bool normal;
    };
    const Case cases[] = {
        {"normal", 10000, 12000, {LineHeightValue::Normal{}}, raw_of_milli(12000), true},
        {"inherit", 10000, 12000, {LineHeightValue::Inherit{}}, raw_of_milli(12000), true},
        {"initial", 10000, 12000, {LineHeightValue::Initial{}}, raw_of_milli(12000), true},
        // 10001 * 6 / 5 = 12001.2 milli-points, back on the grid.
        {"normal off the grid", 10001, 12000, {LineHeightValue::Normal{}}, raw_of_milli(12001), true},
        {"number", 10000, 12000, {LineHeightValue::Number{1.5f}}, raw_of_milli(15000), false},
        {"nan number", 10000, 12000, {LineHeightValue::Number{std::numeric_limits<float>::quiet_NaN()}},
         I32F32{}, false},
        {"length", 10000, 12000, {LineHeightValue::Length{canvas::pt_from_milli(18000)}}, raw_of_milli(18000),
         false},
        // A factor is a raw product: 10.001 pt * 1.5 keeps its fraction of a milli-point.
        {"font scale", 10001, 12000, {LineHeightValue::FontScale{factor(1.5)}},
         I32F32{raw_of_milli(10001).raw * 3 >> 1}, false},
        {"calc rem uses the root size", 10000, 16000, {two_rem}, raw_of_milli(32000), false},
        {"calc viewport terms are zero", 10000, 12000, {ten_vh}, I32F32{}, false},
        {"calc em uses the font size", 10000, 16000, {em_and_pt}, raw_of_milli(12000), false},
    };
    for (const Case& c : cases) {
        ComputedStyle s = computed_style_at(c.font_milli, c.root_milli);
        s.line_height = c.value;
        s.font_scale = factor(2.0);  // scaling must not reach the line height
        const ParagraphStyle p = text_style_from_computed(s);
        EXPECT_EQ(p.line_height.value, c.expected) << c.what;
        EXPECT_EQ(p.line_height_normal, c.normal) << c.what;
    }
}

TEST(TextStyleFromComputed, FontSizeTakesBothScaleFactors) {
    struct Case {
        std::int64_t font_milli;
        double scale;
        double adjust;
        I32F32 expected;
    };
    const Case cases[] = {
        {10000, 1.0, 1.0, raw_of_milli(10000)},
        {10000, 1.5, 0.5, raw_of_milli(7500)},
        // Raw products, not rounded to milli-points: 10.001 * 0.5 = 5.0005 pt.
        {10001, 1.0, 0.5, I32F32{raw_of_milli(10001).raw >> 1}},
    };
    for (const Case& c : cases) {
        ComputedStyle s = computed_style_at(c.font_milli);
        s.font_scale = factor(c.scale);
        s.font_size_adjust_factor = factor(c.adjust);
        EXPECT_EQ(text_style_from_computed(s).font_size.value, c.expected) << c.font_milli;
    }

    ComputedStyle huge = computed_style_at(10000);
    huge.font_size = I32F32{std::numeric_limits<std::int64_t>::max() / 2};
    huge.font_scale = factor(4.0);
    EXPECT_EQ(text_style_from_computed(huge).font_size.value.raw, std::numeric_limits<std::int64_t>::max());
}

TEST(TextStyleFromComputed, FamiliesBecomeFontNameAndFallbacks) {
    struct Case {
        style::SharedStringList list;
        const char* computed;  // the cascade's font name, when it chose a later family
        const char* name;
        std::vector<std::string> fallbacks;
    };
    const Case cases[] = {
        {{}, nullptr, "Helvetica", {}},
        {families({"A"}), nullptr, "A", {}},
        {families({"A", "B", "C"}), nullptr, "A", {"B", "C"}},
        {families({"A", "B", "C"}), "C", "C", {"A", "B"}},
        {families({"A", "B", "C"}), "B", "B", {"A", "C"}},
    };
    for (const Case& c : cases) {
        ComputedStyle s = computed_style_at(12000);
        s.font_families.set(c.list);
        if (c.computed != nullptr) s.font_name = c.list[static_cast<std::size_t>(*c.computed - 'A')];
        const ParagraphStyle p = text_style_from_computed(s);
        EXPECT_EQ(p.font_name, SharedString(std::string(c.name)));
        std::vector<std::string> got;
        for (const SharedString& f : p.font_fallbacks) got.push_back(*f);
        EXPECT_EQ(got, c.fallbacks) << c.name;
        // The names are the record's own strings, shared rather than copied.
        if (!c.list.empty()) {
            EXPECT_TRUE(p.font_name.shares_storage_with(c.list[static_cast<std::size_t>(*c.name - 'A')]));
        }
    }
}

TEST(TextStyleFromComputed, FaceSlotsFollowTheirFamilies) {
    const auto ranges = [](std::uint32_t first) {
        return std::make_shared<const std::vector<css::UnicodeRange>>(std::vector<css::UnicodeRange>{{first, first}});
    };
    const style::SharedUnicodeRanges a = ranges(0x41), c = ranges(0x43);
    ComputedStyle s = computed_style_at(12000);
    s.font_families.set(families({"A", "B", "C"}));
    s.font_face_cache.set(style::FontFaceCache{std::vector<style::FontFaceHandle>(3), nullptr, {a, nullptr, c}});
    s.font_name = (*s.font_families)[2];
    const ParagraphStyle p = text_style_from_computed(s);
    EXPECT_EQ(p.resolved_face_ranges, (std::vector<style::SharedUnicodeRanges>{c, a, nullptr}));
    EXPECT_EQ(p.resolved_faces.size(), 3u);
}

// A family list whose first families are not registered draws in the first one that is, with
// the others kept as fallbacks (resolved to standard-14 faces, as unregistered fallbacks are).
TEST(TextStyleFromComputed, ThePrimaryFontIsTheFamilyTheCascadeChose) {
    constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "missing font " << kDejaVuSans;
    fonts::FontRegistry registry;
    fonts::register_font_file(registry, kDejaVuSans, fonts::FontSourceKind::ConfiguredFontFile);
    ComputedStyle s = computed_style_at(12000);
    s.replace_font_families(families({"Liberation Sans", "Arial", "DejaVu Sans", "Helvetica"}));
    style::select_available_font_family(s, &registry);
    const ParagraphStyle p = text_style_from_computed(s);
    const ResolvedFonts fonts = resolve_text_style_fonts(registry, p);
    EXPECT_EQ(*fonts.primary, "DejaVu Sans");
    std::vector<std::string> fallbacks;
    for (std::size_t k = 1; k < fonts.families->size(); ++k) fallbacks.push_back(*(*fonts.families)[k].name);
    EXPECT_EQ(fallbacks, (std::vector<std::string>{"Helvetica", "Helvetica", "Helvetica"}));
    EXPECT_EQ(*primary_font_name(&registry, p), "DejaVu Sans");
}

TEST(TextStyleFromComputed, VisibleOnlyForVisible) {
    struct Case {
        style::Visibility visibility;
        bool visible;
    };
    const Case cases[] = {{style::Visibility::Visible, true},
                          {style::Visibility::Hidden, false},
                          {style::Visibility::Collapse, false}};
    for (const Case& c : cases) {
        ComputedStyle s = computed_style_at(12000);
        s.visibility = c.visibility;
        EXPECT_EQ(text_style_from_computed(s).visible, c.visible);
    }
}

TEST(TextStyleFromComputed, TextPropertiesAreCopiedAndTheStyleIsMarkedDerived) {
    ComputedStyle s = computed_style_at(12000, 16000);
    s.font_style = style::FontStyle{style::FontStyle::Kind::Oblique, 1000};
    s.font_weight = 700;
    s.color = canvas::Color{0.25f, 0.5f, 0.75f};
    s.text_decoration = {true, false, true};
    s.text_decoration_color = canvas::Color{1.0f, 0.0f, 0.0f};
    s.text_decoration_style = style::TextDecorationStyle::Wavy;
    s.text_underline_offset = CssLength::em(0.2f);
    s.letter_spacing = raw_of_milli(1500);
    s.tab_size = CssLength::absolute(canvas::pt_from_milli(20000));
    s.text_indent_hanging = true;
    s.text_align = style::TextAlign::Justify;
    s.direction = style::Direction::Rtl;
    s.unicode_bidi = 5;
    s.hyphens = style::Hyphens::Auto;
    s.hyphenate_character.set(std::string("="));
    s.writing_mode = style::WritingMode::VerticalRl;
    s.text_overflow = style::TextOverflow::Ellipsis;
    style::CssShadow shadow;
    shadow.alpha = 0.5f;
    s.text_shadow.set(style::ShadowList{shadow});
    s.font_kerning = 0;
    s.font_synthesis = 0;
    s.text_emphasis_color = canvas::Color{0.0f, 1.0f, 0.0f};
    s.font_face_selection.face_weight_matched = true;

    const ParagraphStyle p = text_style_from_computed(s);
    EXPECT_EQ(p.font_style, s.font_style);
    EXPECT_EQ(p.font_weight, 700);
    EXPECT_EQ(p.color, s.color);
    EXPECT_TRUE(p.underline);
    EXPECT_FALSE(p.overline);
    EXPECT_TRUE(p.line_through);
    EXPECT_EQ(p.text_decoration_color, s.text_decoration_color);
    EXPECT_EQ(p.text_decoration_style, style::TextDecorationStyle::Wavy);
    EXPECT_EQ(p.text_underline_offset, s.text_underline_offset);
    EXPECT_EQ(canvas::pt_to_milli(p.letter_spacing), 1500);
    EXPECT_EQ(p.tab_size, s.tab_size);
    EXPECT_TRUE(p.text_indent_hanging);
    EXPECT_EQ(p.text_align, style::TextAlign::Justify);
    EXPECT_EQ(p.direction, style::Direction::Rtl);
    EXPECT_EQ(p.bidi_mode, 5);
    EXPECT_EQ(p.hyphens, style::Hyphens::Auto);
    EXPECT_EQ(p.hyphenate_character, std::optional<std::string>("="));
    EXPECT_EQ(p.writing_mode, style::WritingMode::VerticalRl);
    EXPECT_EQ(p.text_overflow, style::TextOverflow::Ellipsis);
    EXPECT_EQ(p.text_shadows, std::vector<style::CssShadow>{shadow});
    EXPECT_EQ(p.kerning, 0);
    EXPECT_EQ(p.font_synthesis_weight, 0);
    EXPECT_EQ(p.text_emphasis_color, s.text_emphasis_color);
    EXPECT_TRUE(p.face_weight_matched);
    EXPECT_EQ(canvas::pt_to_milli(p.root_font_size), 16000);
    EXPECT_TRUE(p.css_derived);

    // Without a hyphenate character the text style holds none.
    EXPECT_EQ(text_style_from_computed(computed_style_at(12000)).hyphenate_character, std::nullopt);
}

TEST(TextStyleFromComputed, ResolvedFacesFollowTheFamilies) {
    ComputedStyle s = computed_style_at(12000);
    s.replace_font_families(families({"A", "B"}));
    auto face = std::make_shared<fonts::FontFaceEntry>();
    face->face_name = "B-Regular";
    s.font_face_cache.mut().slots[1] = face;
    const ParagraphStyle p = text_style_from_computed(s);
    ASSERT_EQ(p.resolved_faces.size(), 2u);
    EXPECT_EQ(p.resolved_faces[0], nullptr);
    EXPECT_EQ(p.resolved_faces[1], face);
    EXPECT_TRUE(p.resolved_face_ranges.empty());

    // The unicode-range of each slot's @font-face rule travels with it.
    const auto cyrillic = std::make_shared<const std::vector<css::UnicodeRange>>(
        std::vector<css::UnicodeRange>{{0x0400, 0x04FF}});
    s.font_face_cache.mut().slot_ranges = {nullptr, cyrillic};
    EXPECT_EQ(text_style_from_computed(s).resolved_face_ranges,
              (std::vector<style::SharedUnicodeRanges>{nullptr, cyrillic}));
}

}  // namespace
}  // namespace qm::text
