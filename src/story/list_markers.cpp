#include "story/list_markers.h"

#include <variant>

#include "base/keyword_text.h"
#include "layout/background_paint_flowable.h"
#include "layout/image_flowable.h"
#include "layout/structure_roles.h"
#include "story/image_elements.h"
#include "story/shared_style_parts.h"
#include "story/style_queries.h"
#include "story/svg_elements.h"
#include "text/computed_text_style.h"

namespace qm::story {
namespace {

using canvas::Pt;
using style::ComputedStyle;

const Pt kMinimumBulletSize = canvas::pt_from_milli(500);
const Pt kMinimumStrokeWidth = canvas::pt_from_milli(250);

Pt em_of(const ComputedStyle& style) { return Pt{style.font_size}; }

Pt line_height_of(const ComputedStyle& style) { return text::text_style_from_computed(style).line_height; }

text::SharedString label_role() { return layout::shared_role("Lbl"); }

bool is_gradient(const ComputedStyle& style) {
    if (!style.list_style_image_value.has_value()) return false;
    const auto& value = style.list_style_image_value->value;
    return !std::holds_alternative<css::CssImage::None>(value) && !std::holds_alternative<css::CssImage::Image>(value);
}

}  // namespace

std::optional<std::pair<std::unique_ptr<layout::ListBulletFlowable>, Pt>> list_bullet_marker(const ComputedStyle& style,
                                                                                             bool ordered) {
    layout::ListBulletKind kind = layout::ListBulletKind::Disc;
    switch (style.list_style_type) {
        case css::ListStyleKind::Auto:
            if (ordered) return std::nullopt;
            break;
        case css::ListStyleKind::Disc: break;
        case css::ListStyleKind::Circle: kind = layout::ListBulletKind::Circle; break;
        case css::ListStyleKind::Square: kind = layout::ListBulletKind::Square; break;
        default: return std::nullopt;
    }
    const Pt em = em_of(style);
    const Pt raw = kind == layout::ListBulletKind::Circle ? canvas::pt_mul_div(em, 4, 11) : canvas::pt_mul_div(em, 7, 22);
    layout::ListBullet bullet;
    bullet.break_hints = break_hints_of(style);
    bullet.size = canvas::pt_max(raw, kMinimumBulletSize);
    bullet.height = canvas::pt_max(line_height_of(style), bullet.size);
    bullet.stroke_width = canvas::pt_max(canvas::pt_mul_div(em, 1, 22), kMinimumStrokeWidth);
    bullet.offset_y = canvas::pt_mul_div(em, 1, 22);
    bullet.color = style.color;
    bullet.role = label_role();
    bullet.lang = style.part_lang;
    bullet.visible = style.visibility == style::Visibility::Visible ? 1 : 0;
    bullet.transparent = style.color_transparent;
    bullet.kind = static_cast<std::uint8_t>(kind);
    const Pt gap = canvas::pt_max(Pt{}, canvas::pt_sub(canvas::pt_mul_div(em, 3, 4), canvas::pt_half_milli(raw)));
    auto flowable = std::make_unique<layout::ListBulletFlowable>(std::move(bullet));
    share_style_parts(*flowable);
    return std::pair{std::move(flowable), gap};
}

std::unique_ptr<layout::CjkDecimalMarkerFlowable> cjk_decimal_marker(const ComputedStyle& style, std::int32_t ordinal) {
    if (style.list_style_type != css::ListStyleKind::CjkDecimal || ordinal < 1 || ordinal > 3) return nullptr;
    layout::CjkDecimalMarker marker;
    marker.break_hints = break_hints_of(style);
    marker.ordinal = static_cast<std::uint32_t>(ordinal);
    marker.font_size = em_of(style);
    marker.height = canvas::pt_max(marker.font_size, line_height_of(style));
    marker.color = style.color;
    marker.role = label_role();
    marker.lang = style.part_lang;
    marker.visible = style.visibility == style::Visibility::Visible;
    marker.transparent = style.color_transparent;
    return std::make_unique<layout::CjkDecimalMarkerFlowable>(std::move(marker));
}

layout::FlowableBox build_list_marker(const ComputedStyle& style, BuildEnv& env) {
    const std::string_view source = trim_white_space(style.list_style_image.value_or_default());
    if (source.empty()) return nullptr;
    const assets::ResolvedAsset& asset = env.assets().resolve(source);
    const std::optional<std::pair<Pt, Pt>> pixels = raster_image_size(asset);
    const Pt side = canvas::pt_max(em_of(style), canvas::pt_from_milli(1000));
    const canvas::Size size = pixels ? canvas::Size{pixels->first, pixels->second} : canvas::Size{side, side};
    if (is_gradient(style)) {
        layout::BackgroundPaintSettings settings;
        settings.break_hints = break_hints_of(style);
        settings.image = *style.list_style_image_value;
        settings.size = size;
        settings.role = layout::shared_role("Lbl").storage();
        settings.lang = style.part_lang;
        settings.visible = style.visibility == style::Visibility::Visible;
        settings.blend_mode = style.mix_blend_mode;
        return std::make_unique<layout::BackgroundPaintFlowable>(std::move(settings));
    }
    std::optional<std::string> svg_text;
    if (!pixels) svg_text = asset.svg_text;
    if (svg_text) {
        layout::SvgFlowable::Fields fields = svg_image_fields(style, env, std::move(*svg_text), size, std::nullopt);
        fields.blend_mode = style.mix_blend_mode;
        fields.break_hints = break_hints_of(style);
        return std::make_unique<layout::SvgFlowable>(layout::SvgFlowable(std::move(fields)).with_role("Lbl"));
    }
    layout::ImageSettings settings = image_settings_of(style);
    settings.source = asset.resource_id;
    settings.natural_size = size;
    if (pixels && Pt{} < size.width && Pt{} < size.height) settings.intrinsic_size = size;
    settings.blend_mode = style.mix_blend_mode;
    settings.break_hints = break_hints_of(style);
    layout::ImageFlowable image(std::move(settings));
    if (style.paint_filter.has_value()) image = std::move(image).with_filter(*style.paint_filter);
    return std::make_unique<layout::ImageFlowable>(std::move(image).with_role("Lbl"));
}

Pt inside_bullet_gap(const ComputedStyle& style, const layout::Flowable& bullet) {
    const Pt start = canvas::pt_mul_div(em_of(style), 4, 3);
    return canvas::pt_max(Pt{}, canvas::pt_sub(start, bullet.natural_width().value_or(Pt{})));
}

}  // namespace qm::story
