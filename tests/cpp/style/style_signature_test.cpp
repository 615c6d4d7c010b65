#include "style/style_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/value_length.h"
#include "css/value_shape.h"

namespace qm::style {
namespace {

ComputedStyle initial() { return root_computed_style(canvas::pt_from_milli(12000).value); }

// Where the JSON value starting at `from` ends: the next comma or closing brace outside strings.
std::size_t value_end(const std::string& json, std::size_t from) {
    bool in_string = false;
    for (std::size_t i = from; i < json.size(); ++i) {
        if (json[i] == '\\') {
            ++i;
        } else if (json[i] == '"') {
            in_string = !in_string;
        } else if (!in_string && (json[i] == ',' || json[i] == '}')) {
            return i;
        }
    }
    return json.size();
}

std::vector<std::string> keys_of(const std::string& json) {
    std::vector<std::string> keys;
    for (std::size_t pos = 1; pos < json.size();) {
        const std::size_t open = json.find('"', pos);
        const std::size_t close = json.find("\":", open + 1);
        keys.push_back(json.substr(open + 1, close - open - 1));
        pos = value_end(json, close + 2) + 1;
    }
    return keys;
}

std::string value_of(const std::string& json, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    const std::size_t start = json.find(marker);
    if (start == std::string::npos) return "<absent>";
    const std::size_t value_start = start + marker.size();
    return json.substr(value_start, value_end(json, value_start) - value_start);
}

TEST(StyleSignature, InitialStyle) {
    const std::string json = write_style_signature(initial());
    const std::vector<std::string> keys = keys_of(json);
    ASSERT_EQ(keys.size(), 119u);  // no background paint
    EXPECT_EQ(keys.front(), "display");
    EXPECT_EQ(keys[49], "background_paint_count");
    EXPECT_EQ(keys.back(), "widows");
    bool in_string = false, space_outside = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] == '\\') ++i;
        else if (json[i] == '"') in_string = !in_string;
        else if (json[i] == ' ' && !in_string) space_outside = true;
    }
    EXPECT_FALSE(space_outside);
    const struct Case {
        std::string key, value;
    } cases[] = {
        {"display", "\"Inline\""},
        {"font_name", "\"Helvetica\""},
        {"font_size", "12.000"},
        {"line_height", "14.400"},
        {"font_style", "\"Normal\""},
        {"tab_size", "\"8.000\""},
        {"transform", "\"none\""},
        {"transform_origin", "\"50.000% 50.000%\""},
        {"text_decoration", "\"none\""},
        {"text_underline_position", "\"auto\""},
        {"text_underline_offset", "\"auto\""},
        {"object_position", "\"center center\""},
        {"hyphenate_character", "\"auto\""},
        {"background", "null"},
        {"clip_path", "null"},
        {"outline_color", "\"#000000\""},
        {"outline_width", "\"1.500pt\""},
        {"border_style", "\"None None None None\""},
        {"border_radius", "\"0.000pt 0.000pt 0.000pt 0.000pt\""},
        {"grid_columns", "null"},
        {"width", "\"auto\""},
        {"orphans", "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(value_of(json, c.key), c.value) << c.key;
}

TEST(StyleSignature, DeclaredValues) {
    ComputedStyle s = initial();
    s.background_paint.set(CssImage{CssImage::Image{SharedString("a.png")}});
    s.background_layers.set({CssImage{CssImage::Image{SharedString("a.png")}}});
    s.font_name = SharedString(std::string("Brand \"Quoted\""));
    s.letter_spacing = canvas::Pt::from_raw(-1).value;
    s.text_decoration = TextDecorationLines{true, false, true};
    s.font_style = FontStyle{FontStyle::Kind::Oblique, 1400};
    s.clip_path = std::make_shared<const css::BasicShape>(*css::parse_basic_shape("circle(50%)")->shape);
    s.clip_path_box = GeometryBox::PaddingBox;
    s.border_radius = zero_radii();
    s.border_radius[4] = CssLength::absolute(canvas::pt_from_milli(2000));
    CssShadow translucent;
    translucent.color = Color{1, 0, 0};
    translucent.alpha = 0.5f;
    CssShadow opaque;
    s.text_shadow.set({translucent, opaque});
    s.vertical_align = CssLength::percent(0.5f);
    s.outline_color = Color{0, 0, 1};
    s.mix_blend_mode = canvas::BlendMode::PlusDarker;
    const std::string json = write_style_signature(s);
    EXPECT_EQ(keys_of(json).size(), 120u);
    const struct Case {
        std::string key, value;
    } cases[] = {
        {"background_paint", "\"Image { source: \\\"a.png\\\" }\""},
        {"background_paint_count", "1"},
        {"font_name", "\"Brand \\\"Quoted\\\"\""},
        {"letter_spacing", "-0.000"},
        {"text_decoration", "\"underline line-through\""},
        {"font_style", "\"Oblique(14.00deg)\""},
        {"clip_path", "\"padding-box circle(50.000% at 50.000% 50.000%)\""},
        {"border_radius", "\"0.000pt 0.000pt 0.000pt 0.000pt / 2.000pt 0.000pt 0.000pt 0.000pt\""},
        {"text_shadow",
         "\"0.000pt 0.000pt 0.000pt rgba(255, 0, 0, 0.500), 0.000pt 0.000pt 0.000pt #000000\""},
        {"vertical_align", "\"Length(Percent(0.5))\""},
        {"outline_color", "\"#0000ff\""},
        {"mix_blend_mode", "\"PlusDarker\""},
    };
    for (const Case& c : cases) EXPECT_EQ(value_of(json, c.key), c.value) << c.key;
    s.clip_path_box = GeometryBox::BorderBox;
    EXPECT_EQ(value_of(write_style_signature(s), "clip_path"), "\"circle(50.000% at 50.000% 50.000%)\"");
}

}  // namespace
}  // namespace qm::style
