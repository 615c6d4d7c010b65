// One value text through the value parsers: calc(), lengths and their resolution, colours
// (every syntax, relative colours, color-mix()), var() resolution against a few custom
// properties, fonts, positions, backgrounds, grid tracks, shadows, borders, list styles and
// keywords. A result or no value, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "css/gradient_functions.h"
#include "css/value_border.h"
#include "css/value_box.h"
#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_display.h"
#include "css/value_font.h"
#include "css/value_gradient.h"
#include "css/value_grid.h"
#include "css/value_grid_template.h"
#include "css/value_image.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_list_style.h"
#include "css/value_position.h"
#include "css/value_shadow.h"
#include "css/value_text.h"
#include "css/value_var.h"

namespace {

using namespace qm::css;

struct Props {
    CustomPropertyMap<CssLength> lengths;
    CustomPropertyMap<qm::canvas::Color> colors;
    CustomPropertyMap<float> alphas;
    CustomPropertyMap<std::string> unparsed;
    CustomPropertyMap<std::string> declared;
};

const Props& sample_props() {
    static const Props props = [] {
        Props p;
        p.lengths["--w"] = CssLength::absolute(qm::canvas::pt_from_f32(9));
        p.colors["--c"] = qm::canvas::Color{0, 0, 1};
        p.alphas["--c"] = 0.5f;
        p.unparsed["--a"] = "var(--b)";
        p.unparsed["--b"] = "calc(var(--a) + 1px)";
        p.unparsed["--x"] = "--y";
        p.unparsed["--y"] = "rgb(var(--x) 0 0)";
        p.declared["--n"] = "3";
        return p;
    }();
    return props;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const Pt base = qm::canvas::pt_from_f32(100), font = qm::canvas::pt_from_f32(12);

    (void)parse_whole_calc_value(text, true);
    if (auto l = parse_css_length(text)) (void)resolve_length_to_pt(*l, base, font, font);
    (void)parse_calc_length_sum(text);
    (void)parse_css_color(text);
    (void)parse_border_color_value(text);
    (void)parse_font_size(text);
    (void)parse_line_height(text);
    (void)parse_font_shorthand(text);
    (void)parse_background_position(text);
    (void)parse_transform_origin(text);
    (void)parse_background_size(text);
    (void)parse_image_value(text);
    (void)parse_display(text);
    (void)parse_opacity_value(text);
    (void)parse_grid_track_list_or_none(text);
    (void)parse_grid_auto_flow_side(text);
    (void)parse_grid_template_shorthand(text);
    (void)parse_text_shadow_list(text);
    (void)parse_border_side_shorthand(text);
    (void)parse_box_shorthand_values(text);
    (void)parse_image_slice(text);
    (void)parse_list_style_type(text);
    (void)parse_white_space_value(text);
    (void)parse_hyphenate_character(text);
    (void)parse_conic_stop_fraction(text);
    (void)parse_length_color_stop(text);

    const Props& p = sample_props();
    CustomPropertyView view{&p.lengths, &p.colors, &p.alphas, &p.unparsed, &p.declared, {1, 0, 0}};
    (void)resolve_color_value(view, text, 0);
    (void)substitute_var_text(view, text, 0);
    (void)resolve_number_var(view, text, 0);
    VarResolution names;
    (void)resolve_length_var(view, text, 0, names);
    return 0;
}
