#include "style/setters_background.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "css/gradient_functions.h"
#include "css/image_set.h"
#include "css/value_angle.h"
#include "css/value_box.h"
#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_filter.h"
#include "css/value_image.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_position.h"
#include "css/value_split.h"

namespace qm::style {
namespace {

using K = CssLength::Kind;

// --- Layer values shared by the background and mask shorthands --------------------------------

constexpr std::uint8_t kBorderBox = 0;
constexpr std::uint8_t kPaddingBox = 1;

// One image token of a layer: none, url(), image-set() or a gradient.
std::optional<CssImage> layer_image(std::string_view token) {
    if (DeclaredValue(token).is("none")) return CssImage{CssImage::None{}};
    if (auto v = css::parse_css_url_or_none(token)) return v;
    if (auto v = css::parse_image_set(token)) return v;
    if (auto v = css::parse_linear_gradient(token)) return v;
    if (auto v = css::parse_radial_gradient(token)) return v;
    return css::parse_conic_gradient(token);
}

bool is_repeat_keyword(const DeclaredValue& token) {
    return token.is_any_of({"space", "round", "repeat", "repeat-x", "repeat-y", "no-repeat", "repeat-block",
                            "repeat-inline"});
}

// The words of one layer that fill no slot of their own.
struct LayerWords {
    std::vector<std::uint8_t> boxes;
    std::vector<std::string> repeat;
    std::vector<std::string> position;
    std::vector<std::string> size;
};

struct LayerGeometry {
    BackgroundPosition position;
    BackgroundSize size;
    BackgroundRepeat repeat;
    std::uint8_t origin;
    std::uint8_t clip;
};

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out.push_back(' ');
        out += w;
    }
    return out;
}

// Position, size and repeat from their words (the defaults when absent or unreadable), origin and
// clip from the box keywords (`no_box_origin` when there is none).
LayerGeometry layer_geometry(const LayerWords& words, std::uint8_t no_box_origin) {
    LayerGeometry g{};
    if (!words.position.empty()) {
        if (auto p = css::parse_background_position(joined(words.position))) g.position = *p;
    }
    if (!words.size.empty()) {
        if (auto z = css::parse_bg_size_layer(joined(words.size))) g.size = *z;
    }
    if (!words.repeat.empty()) {
        const BackgroundRepeat r = css::parse_bg_repeat_layer(joined(words.repeat));
        if (static_cast<std::uint8_t>(r.x) != kNoCode) g.repeat = r;
    }
    g.origin = words.boxes.empty() ? no_box_origin : words.boxes[0];
    g.clip = words.boxes.empty() ? kBorderBox : words.boxes[words.boxes.size() > 1 ? 1 : 0];
    return g;
}

// The position side and the size side of a layer; nothing when it holds more than one slash.
std::optional<std::array<std::vector<std::string>, 2>> layer_sides(std::string_view layer) {
    const auto parts = css::split_top_level_on(layer, U'/');
    if (parts.size() > 2) return std::nullopt;
    std::array<std::vector<std::string>, 2> sides;
    for (std::size_t i = 0; i < parts.size(); ++i) sides[i] = css::split_top_level_whitespace(parts[i]);
    return sides;
}

// The words a token of either side falls to when no rule takes it.
void keep_word(LayerWords& words, std::size_t side, const std::string& token) {
    (side == 0 ? words.position : words.size).push_back(token);
}

// --- Backgrounds ----------------------------------------------------------------------------

BackgroundColorValue background_colour(const CssColor& c) {
    if (!(c.a > 0)) return BackgroundColorValue{1, {}, 1.0f};
    return BackgroundColorValue{0, Color{c.r, c.g, c.b}, std::fmin(c.a, 1.0f)};
}

void write_background_colour(SpecifiedStyle& s, BackgroundColorValue colour) {
    s.background_color = colour;
    s.background_color_raw.reset();
    clear_flag(s, kFlagBackgroundColor);
}

void reset_background(SpecifiedStyle& s, std::uint8_t keyword) {
    s.background_keyword = keyword;
    s.background_color = BackgroundColorValue{};
    s.background_color_raw.reset();
    s.background_first_image.reset();
    s.background_image.reset();
    s.background_size.reset();
    s.background_position.reset();
    s.background_position_x.reset();
    s.background_position_y.reset();
    s.background_repeat.reset();
    s.background_attachment.reset();
    s.background_blend_mode.reset();
    s.background_origin.reset();
    s.background_clip.reset();
    clear_flag(s, kFlagBackgroundColor);
}

void write_images(SpecifiedStyle& s, ImageList images) {
    s.background_first_image.set(images.front());
    s.background_image.set(std::move(images));
}

// A value whose colour the cascade must finish keeps the whole value as the group's raw text,
// its strings and addresses as written; a background colour read beside the images stays.
void keep_background_raw(SpecifiedStyle& s, const DeclaredValue& value) {
    s.background_color_raw.set(css::lowered_outside_held_text(value.text()));
    clear_flag(s, kFlagBackgroundColor);
}

void parse_background_layers(const DeclaredValue& value, SpecifiedStyle& s) {
    const auto layers = css::split_top_level_commas(value.text());
    ImageList images;
    BackgroundPositionList positions;
    BackgroundSizeList sizes;
    BackgroundRepeatList repeats;
    ByteList attachments, origins, clips;
    for (const auto& layer : layers) {
        auto sides = layer_sides(layer);
        if (!sides) continue;
        LayerWords words;
        std::uint8_t attachment = 0;
        for (std::size_t side = 0; side < 2; ++side) {
            for (const auto& token : (*sides)[side]) {
                const DeclaredValue word(token);
                if (auto image = layer_image(token)) {
                    images.push_back(std::move(*image));
                } else if (word.is("currentcolor")) {
                    write_background_colour(s, BackgroundColorValue{4, {}, 1.0f});
                } else if (auto colour = css::parse_css_color(token)) {
                    write_background_colour(s, background_colour(*colour));
                } else if (const std::uint8_t box = css::parse_box_keyword(token); box != kNoCode) {
                    words.boxes.push_back(box);
                } else if (is_repeat_keyword(word)) {
                    words.repeat.push_back(word.lowered());
                } else if (const std::uint8_t a = css::parse_attachment_keyword(token); a != kNoCode) {
                    attachment = a;
                } else {
                    keep_word(words, side, token);
                }
            }
        }
        const LayerGeometry g = layer_geometry(words, kPaddingBox);
        positions.push_back(g.position);
        sizes.push_back(g.size);
        repeats.push_back(g.repeat);
        attachments.push_back(attachment);
        origins.push_back(g.origin);
        clips.push_back(g.clip);
    }
    if (!images.empty()) write_images(s, std::move(images));
    if (!layers.empty()) {
        s.background_position.set(std::move(positions));
        s.background_size.set(std::move(sizes));
        s.background_repeat.set(std::move(repeats));
        s.background_attachment.set(std::move(attachments));
        s.background_origin.set(std::move(origins));
        s.background_clip.set(std::move(clips));
    }
    if (css::color_needs_cascade(value.text())) keep_background_raw(s, value);
}

// The comma items that read, in order; false (nothing written) when none does.
template <typename T, typename Reader>
bool set_list(Cow<std::vector<T>>& field, std::string_view value, Reader read) {
    std::vector<T> items;
    for (const auto& item : css::split_top_level_commas(value)) {
        if (auto v = read(item)) items.push_back(std::move(*v));
    }
    if (items.empty()) return false;
    field.set(std::move(items));
    return true;
}

template <typename T>
bool set_parsed_list(Cow<std::vector<T>>& field, std::vector<T> items) {
    if (items.empty()) return false;
    field.set(std::move(items));
    return true;
}

std::optional<std::uint8_t> attachment_item(std::string_view item) {
    const std::uint8_t a = css::parse_attachment_keyword(item);
    if (a == kNoCode) return std::nullopt;
    return a;
}

// --- Masks ----------------------------------------------------------------------------------

struct MaskLayers {
    ImageList images;
    BackgroundSizeList sizes;
    BackgroundPositionList positions;
    BackgroundRepeatList repeats;
    ByteList origins, clips, modes, composites;
    bool has_image = false;

    void add(CssImage image, const LayerGeometry& g, std::uint8_t mode, std::uint8_t composite) {
        has_image = has_image || !std::holds_alternative<CssImage::None>(image.value);
        images.push_back(std::move(image));
        sizes.push_back(g.size);
        positions.push_back(g.position);
        repeats.push_back(g.repeat);
        origins.push_back(g.origin);
        clips.push_back(g.clip);
        modes.push_back(mode);
        composites.push_back(composite);
    }
};

MaskLayers initial_mask_layer() {
    MaskLayers layers;
    layers.add(CssImage{CssImage::None{}}, layer_geometry(LayerWords{}, kBorderBox), 0, 0);
    return layers;
}

// The mask shorthand: nothing when a layer holds more than one slash or there is no layer.
std::optional<MaskLayers> parse_mask_layers(const DeclaredValue& value) {
    if (value.is_any_of({"none", "unset", "initial"})) return initial_mask_layer();
    const auto layers = css::split_top_level_commas(value.text());
    if (layers.empty()) return std::nullopt;
    MaskLayers out;
    for (const auto& layer : layers) {
        auto sides = layer_sides(layer);
        if (!sides) return std::nullopt;
        LayerWords words;
        CssImage image{CssImage::None{}};
        std::uint8_t mode = 0;
        std::uint8_t composite = 0;
        for (std::size_t side = 0; side < 2; ++side) {
            for (const auto& token : (*sides)[side]) {
                const DeclaredValue word(token);
                if (auto i = layer_image(token)) {
                    image = std::move(*i);
                } else if (const std::uint8_t box = css::parse_box_keyword(token); box != kNoCode) {
                    words.boxes.push_back(box);
                } else if (const std::uint8_t m = css::parse_mask_mode(token); m != kNoCode) {
                    mode = m;
                } else if (const std::uint8_t c = css::parse_mask_composite(token, false); c != kNoCode) {
                    composite = c;
                } else if (is_repeat_keyword(word)) {
                    words.repeat.push_back(word.lowered());
                } else {
                    keep_word(words, side, token);
                }
            }
        }
        out.add(std::move(image), layer_geometry(words, kBorderBox), mode, composite);
    }
    return out;
}

void write_mask_layers(SpecifiedStyle& s, MaskLayers layers) {
    s.mask_image.set(std::move(layers.images));
    s.mask_size.set(std::move(layers.sizes));
    s.mask_position.set(std::move(layers.positions));
    s.mask_repeat.set(std::move(layers.repeats));
    s.mask_origin.set(std::move(layers.origins));
    s.mask_clip.set(std::move(layers.clips));
    s.mask_mode.set(std::move(layers.modes));
    s.mask_composite.set(std::move(layers.composites));
    s.mask_has_image = layers.has_image ? 1 : 0;
    clear_flag(s, kFlagMask);
}

// --- Image borders --------------------------------------------------------------------------

// One to four values expanded over top, right, bottom, left; nothing for none or more.
template <typename T>
std::optional<std::array<T, 4>> one_to_four(const std::vector<T>& v) {
    if (v.empty() || v.size() > 4) return std::nullopt;
    return css::expand_four(v);
}

std::optional<float> non_negative_number(std::string_view word) {
    auto n = css::parse_plain_f32(word);
    if (!n || !std::isfinite(*n) || *n < 0) return std::nullopt;
    return *n + 0.0f;
}

std::optional<CssLength> non_negative_length(std::string_view word) {
    auto l = css::parse_css_length(word);
    if (!l || !css::is_non_negative_length(*l)) return std::nullopt;
    return l;
}

using WidthValue = BorderImageValue::WidthValue;
using NumberOrLength = BorderImageValue::NumberOrLength;

std::optional<std::array<WidthValue, 4>> parse_border_image_width(std::string_view text) {
    std::vector<WidthValue> values;
    for (const auto& word : css::split_top_level_ascii_whitespace(text)) {
        if (DeclaredValue(word).is("auto")) values.emplace_back(AutoKeyword{});
        else if (auto n = non_negative_number(word)) values.emplace_back(*n);
        else if (auto l = non_negative_length(word)) values.emplace_back(*l);
        else return std::nullopt;
    }
    return one_to_four(values);
}

// Outsets take no percentages (CSS Backgrounds 3, section 6.5).
std::optional<std::array<NumberOrLength, 4>> parse_border_image_outset(std::string_view text) {
    std::vector<NumberOrLength> values;
    for (const auto& word : css::split_top_level_ascii_whitespace(text)) {
        if (auto n = non_negative_number(word)) values.emplace_back(*n);
        else if (auto l = non_negative_length(word); l && !l->is(CssLength::Kind::Percent)) values.emplace_back(*l);
        else return std::nullopt;
    }
    return one_to_four(values);
}

std::optional<std::array<BorderImageRepeat, 2>> parse_border_image_repeat(std::string_view text) {
    std::vector<BorderImageRepeat> values;
    for (const auto& word : css::split_top_level_ascii_whitespace(text)) {
        const std::uint8_t code = css::parse_border_image_repeat_keyword(word);
        if (code == kNoCode) return std::nullopt;
        values.push_back(static_cast<BorderImageRepeat>(code));
    }
    if (values.empty() || values.size() > 2) return std::nullopt;
    return std::array<BorderImageRepeat, 2>{values.front(), values.back()};
}

struct Slice {
    std::array<BorderImageValue::Slice, 4> sides;
    std::uint8_t fill;
};

std::optional<Slice> parse_slice(std::string_view text) {
    auto parsed = css::parse_image_slice(text);
    if (!parsed) return std::nullopt;
    Slice out{};
    for (std::size_t i = 0; i < 4; ++i) {
        out.sides[i] = BorderImageValue::Slice{static_cast<std::uint8_t>(parsed->sides[i].percent ? 1 : 0),
                                               parsed->sides[i].value};
    }
    out.fill = parsed->fill ? 1 : 0;
    return out;
}

// The source: none, or one image.
std::optional<std::optional<CssImage>> parse_source(std::string_view text) {
    if (DeclaredValue(text).is("none")) return std::optional<CssImage>{};
    auto image = css::parse_image_or_none(text);
    if (!image || std::holds_alternative<CssImage::None>(image->value)) return std::nullopt;
    return std::optional<CssImage>{std::move(*image)};
}

std::optional<BorderImageValue> parse_border_image_shorthand(std::string_view text) {
    BorderImageValue out;
    out.shorthand = 1;
    std::array<std::vector<std::string>, 3> groups;  // slice, width, outset
    std::vector<std::string> repeat;
    std::size_t group = 0;
    for (const auto& word : css::split_top_level_ascii_whitespace(text)) {
        if (word == "/") {
            if (++group > 2) return std::nullopt;
        } else if (auto source = !out.source ? parse_source(word) : std::nullopt) {
            out.source = std::move(*source);
        } else if (css::parse_border_image_repeat_keyword(word) != kNoCode) {
            repeat.push_back(word);
        } else {
            groups[group].push_back(word);
        }
    }
    if (!groups[0].empty()) {
        auto slice = parse_slice(joined(groups[0]));
        if (!slice) return std::nullopt;
        out.slice = slice->sides;
        out.fill = slice->fill;
    }
    if (!groups[1].empty()) {
        auto width = parse_border_image_width(joined(groups[1]));
        if (!width) return std::nullopt;
        out.width = *width;
    }
    if (!groups[2].empty()) {
        auto outset = parse_border_image_outset(joined(groups[2]));
        if (!outset) return std::nullopt;
        out.outset = *outset;
    }
    if (!repeat.empty()) {
        auto r = parse_border_image_repeat(joined(repeat));
        if (!r) return std::nullopt;
        out.repeat = *r;
    }
    return out;
}

}  // namespace

bool set_background(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    const std::uint8_t keyword = css::parse_inherit_initial_unset(value.text());
    if (keyword != kNoCode) {
        reset_background(s, keyword);
        return true;
    }
    reset_background(s, 1);
    if (value.is("currentcolor")) {
        write_background_colour(s, BackgroundColorValue{4, {}, 1.0f});
    } else if (auto colour = css::parse_css_color(value.text())) {
        write_background_colour(s, background_colour(*colour));
    } else {
        parse_background_layers(value, s);
    }
    return true;
}

bool set_background_color(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.background_color = BackgroundColorValue{};
        s.background_color_raw.reset();
        s.set_revert_layer(kFlagBackgroundColor, true);
        return true;
    }
    if (value.is("inherit")) {
        write_background_colour(s, BackgroundColorValue{2, {}, 1.0f});
    } else if (value.is_any_of({"initial", "unset"})) {
        write_background_colour(s, BackgroundColorValue{3, {}, 1.0f});
    } else if (value.is("currentcolor")) {
        write_background_colour(s, BackgroundColorValue{4, {}, 1.0f});
    } else if (auto colour = css::parse_css_color(value.text())) {
        write_background_colour(s, background_colour(*colour));
    } else if (css::color_has_var_or_mix(value.text())) {
        s.background_color = BackgroundColorValue{};
        keep_background_raw(s, value);
    } else {
        return false;
    }
    return true;
}

bool set_background_image(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    auto images = css::parse_image_value(value.text());
    if (!images.empty()) {
        write_images(s, std::move(images));
        return true;
    }
    if (!css::color_needs_cascade(value.text())) return false;
    keep_background_raw(s, value);
    return true;
}

bool set_background_attachment(std::string_view, std::string_view value, SpecifiedStyle& s) {
    return set_list(s.background_attachment, value, attachment_item);
}

bool set_background_blend_mode(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_any_of({"unset", "revert", "initial", "revert-layer"})) {
        s.background_blend_mode.set(ByteList{static_cast<std::uint8_t>(canvas::BlendMode::Normal)});
        return true;
    }
    std::vector<std::uint8_t> modes;
    for (const auto& item : css::split_top_level_on(value.text(), U',')) {
        const std::uint8_t mode = css::parse_blend_mode(item);
        if (mode != kNoCode) modes.push_back(mode);
    }
    return set_parsed_list(s.background_blend_mode, std::move(modes));
}

bool set_background_clip(std::string_view, std::string_view value, SpecifiedStyle& s) {
    return set_parsed_list(s.background_clip, css::parse_background_clip(value));
}

bool set_background_origin(std::string_view, std::string_view value, SpecifiedStyle& s) {
    return set_parsed_list(s.background_origin, css::parse_background_origin(value));
}

bool set_background_position(std::string_view, std::string_view value, SpecifiedStyle& s) {
    if (!set_parsed_list(s.background_position, css::parse_position_list(value))) return false;
    s.background_position_x.reset();
    s.background_position_y.reset();
    return true;
}

bool set_background_position_axis(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    const bool horizontal = name == "background-position-x";
    return set_list(horizontal ? s.background_position_x : s.background_position_y, value,
                    [horizontal](std::string_view item) -> std::optional<PositionComponent> {
                        const std::string completed =
                            horizontal ? std::string(item) + " top" : "left " + std::string(item);
                        auto position = css::parse_background_position(completed);
                        if (!position) return std::nullopt;
                        return horizontal ? position->x : position->y;
                    });
}

bool set_background_repeat(std::string_view, std::string_view value, SpecifiedStyle& s) {
    return set_parsed_list(s.background_repeat, css::parse_background_repeat(value));
}

bool set_background_size(std::string_view, std::string_view value, SpecifiedStyle& s) {
    return set_parsed_list(s.background_size, css::parse_background_size(value));
}

bool set_mask(std::string_view, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    if (value.is_revert_layer()) {
        s.mask_has_image = kUnsetTriState;
        s.set_revert_layer(kFlagMask, true);
        return true;
    }
    auto layers = parse_mask_layers(value);
    if (!layers) return false;
    write_mask_layers(s, std::move(*layers));
    return true;
}

bool set_mask_layer_property(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    const bool prefixed = name.starts_with("-webkit-");
    const std::string_view property = name.substr(prefixed ? 13 : 5);  // after "[-webkit-]mask-"
    if (property == "image") {
        auto images = css::parse_image_value(value);
        if (images.empty()) return false;
        const bool any = std::any_of(images.begin(), images.end(), [](const CssImage& i) {
            return !std::holds_alternative<CssImage::None>(i.value);
        });
        s.mask_image.set(std::move(images));
        s.mask_has_image = any ? 1 : 0;
        clear_flag(s, kFlagMask);
        return true;
    }
    if (property == "clip") return set_parsed_list(s.mask_clip, css::parse_background_clip(value));
    if (property == "origin") return set_parsed_list(s.mask_origin, css::parse_background_origin(value));
    if (property == "position") return set_parsed_list(s.mask_position, css::parse_position_list(value));
    if (property == "repeat") return set_parsed_list(s.mask_repeat, css::parse_background_repeat(value));
    if (property == "size") return set_parsed_list(s.mask_size, css::parse_background_size(value));
    auto code_of = [](std::uint8_t code) { return code == kNoCode ? std::nullopt : std::optional<std::uint8_t>(code); };
    if (property == "mode") {
        return set_list(s.mask_mode, value, [&](std::string_view item) { return code_of(css::parse_mask_mode(item)); });
    }
    QM_VERIFY(property == "composite");
    return set_list(s.mask_composite, value,
                    [&](std::string_view item) { return code_of(css::parse_mask_composite(item, prefixed)); });
}

bool set_image_border_property(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    const bool mask = name.starts_with("mask-border");
    Cow<BorderImageValue>& field = mask ? s.mask_border : s.border_image;
    const std::string_view member = name.substr(mask ? 11 : 12);  // after "mask-border" / "border-image"
    if (member.empty()) {
        auto whole = parse_border_image_shorthand(value);
        if (!whole) return false;
        field.set(std::move(*whole));
        return true;
    }
    if (member == "-slice") {
        auto slice = parse_slice(value);
        if (!slice) return false;
        field.mut().slice = slice->sides;
        field.mut().fill = slice->fill;
        return true;
    }
    if (member == "-source") {
        auto source = parse_source(value);
        if (!source) return false;
        field.mut().source = std::move(*source);
        return true;
    }
    if (member == "-width") {
        auto width = parse_border_image_width(value);
        if (!width) return false;
        field.mut().width = *width;
        return true;
    }
    if (member == "-outset") {
        auto outset = parse_border_image_outset(value);
        if (!outset) return false;
        field.mut().outset = *outset;
        return true;
    }
    QM_VERIFY(member == "-repeat");
    auto repeat = parse_border_image_repeat(value);
    if (!repeat) return false;
    field.mut().repeat = *repeat;
    return true;
}

}  // namespace qm::style
