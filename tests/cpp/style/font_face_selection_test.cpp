#include "style/font_face_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::style {
namespace {

css::FontFaceRule face(std::vector<std::string> sources, std::uint16_t weight_min, std::uint16_t weight_max,
                       css::FontFaceStyle style = css::FontFaceStyle::Normal) {
    css::FontFaceRule rule;
    for (auto& s : sources) rule.sources.emplace_back(std::move(s));
    rule.weight_min = weight_min;
    rule.weight_max = weight_max;
    rule.style = style;
    return rule;
}

std::vector<std::string> family_names(const ComputedStyle& style) {
    std::vector<std::string> out;
    for (const auto& name : style.font_families.value_or_default()) out.push_back(*name);
    return out;
}

ComputedStyle with_families(std::vector<std::string> names, std::uint16_t weight) {
    ComputedStyle style = root_computed_style(canvas::I32F32{std::int64_t{12} << 32});
    SharedStringList list;
    for (auto& n : names) list.emplace_back(std::move(n));
    style.replace_font_families(std::move(list));
    style.font_weight = weight;
    return style;
}

TEST(StyleFontFaceSelection, NearestWeightWins) {
    const css::FontFaceTable table{{"brand", {face({"Brand Regular"}, 400, 400), face({"Brand Bold"}, 700, 700)}}};
    ComputedStyle style = with_families({"'Brand'", "serif"}, 600);
    select_font_faces(table, nullptr, style);
    EXPECT_EQ(family_names(style), (std::vector<std::string>{"Brand Bold", "serif"}));
    EXPECT_EQ(*style.font_name, "Brand Bold");
    EXPECT_EQ(style.font_face_cache->slots.size(), 2u);
    EXPECT_EQ(*style.font_face_selection.key, "brand");
    EXPECT_EQ(style.font_face_selection.count, 1u);
    EXPECT_FALSE(style.font_face_selection.face_weight_matched);
    EXPECT_TRUE(style.font_face_selection.face_style_matched);

    // A child inheriting the selection re-matches with its own weight: the head is replaced.
    ComputedStyle child = style;
    child.font_weight = 400;
    select_font_faces(table, nullptr, child);
    EXPECT_EQ(family_names(child), (std::vector<std::string>{"Brand Regular", "serif"}));
    EXPECT_TRUE(child.font_face_selection.face_weight_matched);

    // A child that declares its own family list starts without the inherited selection.
    child.replace_font_families({SharedString(std::string("Other"))});
    select_font_faces(table, nullptr, child);
    EXPECT_EQ(family_names(child), (std::vector<std::string>{"Other"}));
    EXPECT_FALSE(child.font_face_selection.key);
}

TEST(StyleFontFaceSelection, TiesAndStyles) {
    const css::FontFaceTable table{{"x",
                                    {face({"A"}, 100, 900), face({"B"}, 100, 900),
                                     face({"I"}, 100, 900, css::FontFaceStyle::Italic),
                                     face({"O"}, 100, 900, css::FontFaceStyle::Oblique)}}};
    const struct Case {
        FontStyle::Kind style;
        std::vector<std::string> chosen;
        bool style_matched;
    } cases[] = {
        {FontStyle::Kind::Normal, {"A", "B"}, true},
        {FontStyle::Kind::Italic, {"I"}, true},
        {FontStyle::Kind::Oblique, {"O"}, true},
    };
    for (const Case& c : cases) {
        const auto candidates = match_font_faces(table, nullptr, FontRequest{500, 1000, c.style}, "x");
        ASSERT_TRUE(candidates);
        std::vector<std::string> names;
        for (const auto& candidate : *candidates) names.push_back(*candidate.name);
        EXPECT_EQ(names, c.chosen);
        EXPECT_EQ(candidates->front().style_matched, c.style_matched);
    }
    // Only an oblique face for an italic request: distance 1, and the style does not match.
    const css::FontFaceTable oblique_only{{"x", {face({"O"}, 400, 400, css::FontFaceStyle::Oblique)}}};
    const auto italic = match_font_faces(oblique_only, nullptr, FontRequest{400, 1000, FontStyle::Kind::Italic}, "x");
    ASSERT_TRUE(italic);
    EXPECT_TRUE(italic->front().style_matched);  // italic and oblique agree against normal
    EXPECT_FALSE(match_font_faces(oblique_only, nullptr, FontRequest{}, "y"));
}

TEST(StyleFontFaceSelection, RegistryNamesAndLoadedFaces) {
    fonts::FontRegistry registry;
    registry.faces.emplace_back().face_name = "Registered Face";
    registry.family_map["registered face"] = 0;
    auto loaded_face = std::make_shared<fonts::FontFaceEntry>();
    loaded_face->face_name = "Loaded Face";
    const css::FontFaceHandle loaded = loaded_face;
    css::FontFaceRule from_url = face({"missing"}, 400, 400);
    from_url.source = loaded;
    const css::FontFaceTable table{
        {"a", {face({"unknown", "\"'Registered Face'\""}, 400, 400)}},
        {"b", {from_url}},
        {"c", {face({"nowhere"}, 400, 400)}},
    };
    const auto registered = match_font_faces(table, &registry, FontRequest{}, "a");
    ASSERT_TRUE(registered);
    EXPECT_EQ(*registered->front().name, "Registered Face");
    const auto url_face = match_font_faces(table, &registry, FontRequest{}, "b");
    ASSERT_TRUE(url_face);
    EXPECT_EQ(*url_face->front().name, "Loaded Face");
    EXPECT_EQ(url_face->front().source, loaded);
    EXPECT_FALSE(match_font_faces(table, &registry, FontRequest{}, "c"));

    ComputedStyle style = with_families({"B", "fallback"}, 400);
    select_font_faces(table, &registry, style);
    EXPECT_EQ(family_names(style), (std::vector<std::string>{"Loaded Face", "fallback"}));
    EXPECT_EQ(style.font_face_cache->slots.front(), loaded);
    // Faces the registry does not know leave the lists alone.
    ComputedStyle untouched = with_families({"c"}, 400);
    select_font_faces(table, &registry, untouched);
    EXPECT_EQ(family_names(untouched), std::vector<std::string>{"c"});
}

TEST(StyleFontFaceSelection, EachChosenFaceCarriesItsRulesUnicodeRanges) {
    // Two faces of one family split the code points between them (a composite face).
    css::FontFaceRule latin = face({"Latin Face"}, 400, 400);
    latin.unicode_ranges = std::make_shared<const std::vector<css::UnicodeRange>>(
        std::vector<css::UnicodeRange>{{0x0000, 0x00FF}});
    css::FontFaceRule cyrillic = face({"Cyrillic Face"}, 400, 400);
    cyrillic.unicode_ranges = std::make_shared<const std::vector<css::UnicodeRange>>(
        std::vector<css::UnicodeRange>{{0x0400, 0x04FF}});
    const css::FontFaceTable table{{"brand", {latin, face({"Any Face"}, 400, 400), cyrillic}},
                                   {"bold brand", {face({"Bold Face"}, 400, 400)}}};
    ComputedStyle style = with_families({"Brand", "serif"}, 400);
    select_font_faces(table, nullptr, style);
    ASSERT_EQ(family_names(style), (std::vector<std::string>{"Latin Face", "Any Face", "Cyrillic Face", "serif"}));
    // The inherited serif slot had no ranges and keeps none: past the end, unrestricted.
    EXPECT_EQ(style.font_face_cache->slot_ranges,
              (std::vector<SharedUnicodeRanges>{latin.unicode_ranges, nullptr, cyrillic.unicode_ranges}));

    // A child re-matching the inherited selection replaces the three head entries, ranges with them.
    ComputedStyle child = style;
    child.font_face_selection.key = SharedString(std::string("bold brand"));
    select_font_faces(table, nullptr, child);
    ASSERT_EQ(family_names(child), (std::vector<std::string>{"Bold Face", "serif"}));
    EXPECT_EQ(child.font_face_cache->slot_ranges, (std::vector<SharedUnicodeRanges>{nullptr}));

    // A declared family list drops the ranges with the faces.
    child.replace_font_families({SharedString(std::string("Other"))});
    EXPECT_TRUE(child.font_face_cache->slot_ranges.empty());
}

}  // namespace
}  // namespace qm::style
