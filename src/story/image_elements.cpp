#include "story/image_elements.h"

#include <cmath>

#include "base/keyword_text.h"
#include "layout/length_kinds.h"
#include "story/element_builders.h"
#include "story/image_alternatives.h"
#include "story/image_box_sizing.h"
#include "story/style_queries.h"
#include "story/styled_container.h"
#include "story/svg_elements.h"
#include "svg/inline_svg.h"

namespace qm::story {
namespace {

using css::CssLength;
using Kind = css::CssLength::Kind;

CssLength from_end(const CssLength& offset) {
    css::CalcLength sum;
    sum.percent = 1.0f;
    switch (offset.kind()) {
        case Kind::Absolute: sum.abs = canvas::pt_neg(offset.absolute_value()); break;
        case Kind::Percent: return CssLength::percent(1.0f - offset.factor());
        case Kind::Em: sum.em = -offset.factor(); break;
        case Kind::Rem: sum.rem = -offset.factor(); break;
        case Kind::Calc: {
            const css::CalcLength& c = offset.calc_value();
            sum = css::CalcLength{canvas::pt_neg(c.abs), 1.0f - c.percent, -c.em, -c.rem};
            break;
        }
        default: break;
    }
    return CssLength::calc(sum);
}

CssLength component_length(const css::PositionComponent& component) {
    switch (component.kind) {
        case css::PositionComponent::Kind::Start: return component.offset;
        case css::PositionComponent::Kind::Center: return CssLength::percent(0.5f);
        case css::PositionComponent::Kind::End: return from_end(component.offset);
    }
    return component.offset;
}

// The container of a wrapped image: the element's style with the box's lengths and ratio.
StoryItems boxed_image_item(StoryItems items, const style::ComputedStyle& style, const ImageBoxSize& box) {
    style::ComputedStyle boxed = style;
    boxed.width = box.effective_width;
    boxed.height = box.effective_height;
    boxed.aspect_ratio = box.ratio;
    clip_replaced_content_to_corners(boxed);
    std::optional<layout::ContainerFlowable> container = styled_container(boxed, std::move(items), std::nullopt, false);
    if (!container) return {};
    container->record_mut().width_follows_ratio = box.width_follows_ratio;
    return container_item(std::move(*container), boxed);
}

}  // namespace

std::pair<CssLength, CssLength> object_position_lengths(const css::BackgroundPosition& position) {
    return {component_length(position.x), component_length(position.y)};
}

layout::ImageSettings image_settings_of(const style::ComputedStyle& style) {
    layout::ImageSettings settings;
    std::tie(settings.object_position_x, settings.object_position_y) = object_position_lengths(style.object_position);
    settings.object_fit = style.object_fit;
    settings.visible = style.visibility == style::Visibility::Visible;
    settings.pixelated = style.image_rendering == 1;
    settings.lengths = {canvas::Pt{style.font_size}, canvas::Pt{style.root_font_size}};
    settings.lang = style.part_lang;
    return settings;
}

std::optional<std::pair<canvas::Pt, canvas::Pt>> raster_image_size(const assets::ResolvedAsset& asset) {
    const std::shared_ptr<const canvas::ImageResource>& image = asset.image;
    if (!image || !image->pixels) return std::nullopt;
    return std::pair{canvas::pt_from_f32(static_cast<float>(image->pixels->first) * 0.75f),
                     canvas::pt_from_f32(static_cast<float>(image->pixels->second) * 0.75f)};
}

void clip_replaced_content_to_corners(style::ComputedStyle& style) {
    const auto visible = static_cast<std::uint8_t>(style::Overflow::Visible);
    if (all_zero(style.border_radius) || style.overflow_x != visible || style.overflow_y != visible) return;
    style.overflow_x = style.overflow_y = static_cast<std::uint8_t>(style::Overflow::Clip);
}

bool image_style_is_plain(const CssLength& width, const style::ComputedStyle& s, const CssLength& height) {
    const auto auto_only = [](const CssLength& l) { return l.is(Kind::Auto); };
    return width.is(Kind::Absolute) && height.is(Kind::Absolute) && auto_only(s.max_width) && auto_only(s.min_width) &&
           auto_only(s.min_height) && auto_only(s.max_height) && all_zero(s.margin) && all_zero(s.padding) &&
           all_zero(s.border_width) && !s.border_image.source && all_zero(s.border_radius) && !s.background &&
           !s.background_color_source && !s.background_paint.has_value() &&
           s.background_layers.value_or_default().empty() && !s.clip_path && !s.clip &&
           !s.first_box_shadow.has_value() && s.box_shadow.value_or_default().empty() && !s.outline_visible &&
           s.transform.value_or_default().empty() && !s.isolation && std::fabs(s.opacity - 1.0f) <= 1e-6f;
}

namespace {

// An img whose source is SVG: the drawing compiled at the box's final size, recompiled when
// it is drawn at another one.
StoryItems build_svg_image(ElementBuild& element, BuildEnv& env, std::string text, const ImageBoxSize& box,
                           const std::optional<std::pair<canvas::Pt, canvas::Pt>>& intrinsic) {
    const style::ComputedStyle& style = element.style;
    std::optional<canvas::Size> own;
    if (intrinsic) own = canvas::Size{intrinsic->first, intrinsic->second};
    layout::SvgFlowable::Fields fields = svg_image_fields(style, env, std::move(text),
                                                          canvas::Size{box.final_width, box.final_height}, own);
    fields.alt_text = image_alternative_text(element.node);
    const std::string_view role = image_structure_role(element.node);
    StoryItems items;
    if (image_style_is_plain(box.effective_width, style, box.effective_height) && !style.paint_filter.has_value()) {
        fields.blend_mode = style.mix_blend_mode;
        fields.break_hints = break_hints_of(style);
        auto flowable = std::make_unique<layout::SvgFlowable>(layout::SvgFlowable(std::move(fields)).with_role(std::string(role)));
        StoryItem item;
        item.box = element_item_box(style, std::move(flowable), 0);
        items.push_back(std::move(item));
        return items;
    }
    fields.stretch = true;
    items.push_back(StoryItem::block(
        std::make_unique<layout::SvgFlowable>(layout::SvgFlowable(std::move(fields)).with_role(std::string(role)))));
    return boxed_image_item(std::move(items), style, box);
}

}  // namespace

StoryItems build_image_element(ElementBuild& element, BuildEnv& env) {
    const html::NodeRef& node = element.node;
    const style::ComputedStyle& style = element.style;
    const std::optional<std::string_view> src = node->attribute("src");
    const std::string_view reference = src ? *src : std::string_view("image");
    const assets::ResolvedAsset& asset = env.assets().resolve(reference);
    std::optional<std::pair<canvas::Pt, canvas::Pt>> intrinsic = raster_image_size(asset);
    std::optional<std::string> svg_text;
    if (!intrinsic) {
        svg_text = asset.svg_text;
        if (svg_text)
            if (const std::optional<svg::SvgSize> size = svg::svg_intrinsic_size(*svg_text))
                intrinsic = std::pair{size->width, size->height};
    }
    const ImageBoxSize box = size_image_box(style, node->attribute("width"), node->attribute("height"), intrinsic);
    if (svg_text) return build_svg_image(element, env, std::move(*svg_text), box, intrinsic);

    layout::ImageSettings settings = image_settings_of(style);
    settings.source = asset.resource_id;
    settings.natural_size = canvas::Size{box.final_width, box.final_height};
    if (intrinsic && canvas::Pt{} < intrinsic->first && canvas::Pt{} < intrinsic->second)
        settings.intrinsic_size = canvas::Size{intrinsic->first, intrinsic->second};
    settings.stretch = true;
    settings.compressible =
        layout::depends_on_percentage(box.effective_width) || layout::depends_on_percentage(style.max_width);
    settings.alt_text = image_alternative_text(node);
    const std::string_view role = image_structure_role(node);

    StoryItems items;
    if (image_style_is_plain(box.effective_width, style, box.effective_height)) {
        settings.stretch = false;
        settings.blend_mode = style.mix_blend_mode;
        settings.break_hints = break_hints_of(style);
        layout::ImageFlowable image = layout::ImageFlowable(std::move(settings)).with_role(std::string(role));
        if (style.paint_filter.has_value()) image = std::move(image).with_filter(*style.paint_filter);
        StoryItem item;
        item.box = element_item_box(style, std::make_unique<layout::ImageFlowable>(std::move(image)), 0);
        items.push_back(std::move(item));
        return items;
    }
    items.push_back(StoryItem::block(
        std::make_unique<layout::ImageFlowable>(layout::ImageFlowable(std::move(settings)).with_role(std::string(role)))));
    return boxed_image_item(std::move(items), style, box);
}

}  // namespace qm::story
