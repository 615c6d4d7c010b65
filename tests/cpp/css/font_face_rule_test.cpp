#include "css/font_face_rule.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fonts/registry.h"

namespace qm::css {
namespace {

std::optional<CompiledFontFace> compile(std::string_view block, const FontFaceSourceLoader* loader = nullptr) {
    auto declarations = parse_declaration_block(block);
    EXPECT_TRUE(declarations.is_ok()) << block;
    return compile_font_face(declarations.value(), loader);
}

std::vector<std::string> names(const FontFaceRule& rule) {
    std::vector<std::string> out;
    for (const auto& name : rule.sources) out.push_back(*name);
    return out;
}

TEST(CssFontFaceRule, FamilyAndSources) {
    const struct Case {
        std::string block;
        std::optional<std::string> family;
        std::vector<std::string> sources;
    } cases[] = {
        {"font-family: 'Brand Sans'; src: local('Brand Sans Bold'), url(/fonts/BrandSans-Bold.woff2) format('woff2')",
         "Brand Sans", {"Brand Sans Bold", "BrandSans-Bold"}},
        {"font-family: Brand  Sans; src: local(x)", "Brand Sans", {"x"}},
        {"font-family: 'A', serif; src: local(x)", std::nullopt, {}},
        {"font-family: a; src: url(data:font/woff2;base64,AAAA)", std::nullopt, {}},
        {"font-family: a; src: url('a/b/Font.v2.ttf?x=1#frag')", "a", {"Font.v2"}},
        {"font-family: a; src: url(font)", "a", {"font"}},
        {"font-family: a; src: url(C:\\\\fonts\\\\Win.ttf)", "a", {"Win"}},
        {"font-family: a; src: local(Foo), local(foo)", "a", {"Foo"}},
        {"font-family: a; src: format('woff') local(Bar) local(Baz)", "a", {"Bar"}},
        {"font-family: a; src: local('')", std::nullopt, {}},
        {"src: local(x)", std::nullopt, {}},
        {"font-family: ''; src: local(x)", std::nullopt, {}},
        {"FONT-FAMILY: b; SRC: local(y); font-family: c", "c", {"y"}},
    };
    for (const Case& c : cases) {
        const auto compiled = compile(c.block);
        ASSERT_EQ(compiled.has_value(), c.family.has_value()) << c.block;
        if (!compiled) continue;
        EXPECT_EQ(compiled->family, *c.family) << c.block;
        EXPECT_EQ(names(compiled->rule), c.sources) << c.block;
    }
}

TEST(CssFontFaceRule, RangesStyleAndSizeAdjust) {
    const struct Case {
        std::string descriptors;
        std::uint16_t weight_min, weight_max, stretch_min, stretch_max;
        FontFaceStyle style;
        std::int64_t size_adjust_raw;
    } cases[] = {
        {"font-weight: 700", 700, 700, 1000, 1000, FontFaceStyle::Normal, std::int64_t{1} << 32},
        {"font-weight: 900 100", 100, 900, 1000, 1000, FontFaceStyle::Normal, std::int64_t{1} << 32},
        {"font-weight: bold", 700, 700, 1000, 1000, FontFaceStyle::Normal, std::int64_t{1} << 32},
        {"font-weight: 0", 1, 1, 1000, 1000, FontFaceStyle::Normal, std::int64_t{1} << 32},
        {"font-weight: 2000 x normal", 400, 1000, 1000, 1000, FontFaceStyle::Normal, std::int64_t{1} << 32},
        {"font-weight: 400.5 + 300 -100 +900", 300, 900, 1000, 1000, FontFaceStyle::Normal, std::int64_t{1} << 32},
        {"font-weight: 70000 500", 500, 500, 1000, 1000, FontFaceStyle::Normal, std::int64_t{1} << 32},
        {"font-stretch: 75% 125%", 400, 400, 750, 1250, FontFaceStyle::Normal, std::int64_t{1} << 32},
        {"font-style: oblique 10deg 20deg", 400, 400, 1000, 1000, FontFaceStyle::Oblique, std::int64_t{1} << 32},
        {"font-style: Italic", 400, 400, 1000, 1000, FontFaceStyle::Italic, std::int64_t{1} << 32},
        {"size-adjust: 50%", 400, 400, 1000, 1000, FontFaceStyle::Normal, std::int64_t{1} << 31},
        {"size-adjust: 0.9", 400, 400, 1000, 1000, FontFaceStyle::Normal, std::int64_t{1} << 32},
        {"size-adjust: -10%", 400, 400, 1000, 1000, FontFaceStyle::Normal, std::int64_t{1} << 32},
        {"size-adjust: inf%", 400, 400, 1000, 1000, FontFaceStyle::Normal, std::int64_t{1} << 32},
    };
    for (const Case& c : cases) {
        const auto compiled = compile("font-family: a; src: local(x); " + c.descriptors);
        ASSERT_TRUE(compiled) << c.descriptors;
        const FontFaceRule& r = compiled->rule;
        EXPECT_EQ(r.weight_min, c.weight_min) << c.descriptors;
        EXPECT_EQ(r.weight_max, c.weight_max) << c.descriptors;
        EXPECT_EQ(r.stretch_min, c.stretch_min) << c.descriptors;
        EXPECT_EQ(r.stretch_max, c.stretch_max) << c.descriptors;
        EXPECT_EQ(r.style, c.style) << c.descriptors;
        EXPECT_EQ(r.size_adjust.raw, c.size_adjust_raw) << c.descriptors;
    }
    // 0.9 is not exactly representable: the ratio rounds from its single-precision value.
    EXPECT_EQ(compile("font-family: a; src: local(x); size-adjust: 90%")->rule.size_adjust.raw,
              static_cast<std::int64_t>(std::nearbyint(static_cast<double>(90.0f / 100.0f) * 4294967296.0)));
}

TEST(CssFontFaceRule, UnicodeRanges) {
    EXPECT_EQ(parse_unicode_ranges("U+0000-00FF, U+4??, u+110000, U+00FF-0000"),
              (std::vector<UnicodeRange>{{0x0, 0xFF}, {0x400, 0x4FF}}));
    EXPECT_EQ(parse_unicode_ranges("U+10FFFF, U+100000-FFFFFF, U+1234567, U+??????, U+, x+20"),
              (std::vector<UnicodeRange>{{0x10FFFF, 0x10FFFF}, {0x100000, 0x10FFFF}, {0x0, 0x10FFFF}}));
    EXPECT_FALSE(compile("font-family: a; src: local(x); unicode-range: U+zz")->rule.unicode_ranges);
    ASSERT_TRUE(compile("font-family: a; src: local(x); unicode-range: U+41")->rule.unicode_ranges);
}

TEST(CssFontFaceRule, NameArgument) {
    const struct Case {
        std::string text;
        std::optional<std::string> name;
    } cases[] = {
        {"'Brand Sans'", "Brand Sans"}, {"Brand  Sans", "Brand Sans"}, {"fonts/Inter-Bold.woff2", "fonts/Inter-Bold.woff2"},
        {" \"'x'\" ", "'x'"},            {"''", ""},            {"  ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_font_name_argument(c.text), c.name) << c.text;
}

// Serves faces by URL and remembers what it was asked for.
class MapLoader final : public FontFaceSourceLoader {
public:
    std::map<std::string, FontFaceHandle> faces;
    mutable std::vector<std::string> asked;
    FontFaceHandle load_font_face(std::string_view url) const override {
        asked.emplace_back(url);
        auto it = faces.find(std::string(url));
        return it == faces.end() ? nullptr : it->second;
    }
};

TEST(CssFontFaceRule, UrlSourcesLoadThroughTheLoader) {
    auto embedded_face = std::make_shared<fonts::FontFaceEntry>();
    embedded_face->face_name = "Embedded";
    const FontFaceHandle face = embedded_face;
    MapLoader loader;
    loader.faces["data:font/ttf;base64,AAAA"] = face;
    // A data URI alone gives a rule once it loads.
    const auto embedded = compile("font-family: e; src: url(missing.ttf), url(data:font/ttf;base64,AAAA), url(late.ttf)",
                                  &loader);
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->rule.source, face);
    EXPECT_EQ(names(embedded->rule), (std::vector<std::string>{"missing", "late"}));
    EXPECT_EQ(loader.asked, (std::vector<std::string>{"missing.ttf", "data:font/ttf;base64,AAAA"}));
    // A source that fails to load leaves the rule its local names.
    const auto fallback = compile("font-family: f; src: url(gone.ttf), local(Local Face)", &loader);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->rule.source, nullptr);
    EXPECT_EQ(names(fallback->rule), (std::vector<std::string>{"gone", "Local Face"}));
    EXPECT_FALSE(compile("font-family: g; src: url(data:font/ttf;base64,BBBB)", &loader));
}

}  // namespace
}  // namespace qm::css
