#include "story/styled_container.h"

#include <algorithm>
#include <cmath>

#include "css/value_length.h"
#include "layout/container_flowable.h"
#include "layout/multi_column_flowable.h"
#include "layout/nested_groups.h"
#include "raster/page_images.h"
#include "raster/svg_rasters.h"
#include "story/inline_runs.h"
#include "story/shared_style_parts.h"
#include "story/style_queries.h"

namespace qm::story {
namespace {

using css::CssLength;
using layout::ContainerFlowable;
using layout::kOpaqueThreshold;
using style::ComputedStyle;
using Kind = css::CssLength::Kind;

constexpr float kZeroFactor = 1.1920929e-7f;
// 15 CSS pixels of scrollbar gutter.
const canvas::Pt kGutter = canvas::pt_from_milli(11250);

bool is_auto(const CssLength& length) { return length.is(Kind::Auto); }

bool sizes_are_auto(const ComputedStyle& s) {
    return is_auto(s.width) && is_auto(s.height) && is_auto(s.min_width) && is_auto(s.max_width) &&
           is_auto(s.min_height) && is_auto(s.max_height);
}

bool is_relative_factor(const CssLength& length) {
    switch (length.kind()) {
        case Kind::Percent: return std::fabs(length.factor()) > kZeroFactor;
        case Kind::Calc: return std::fabs(length.calc_value().percent) > kZeroFactor;
        case Kind::FontRelative: return std::fabs(length.font_relative_value().base.percent) > kZeroFactor;
        case Kind::Math: return css::math_has_percentage(length.math_value());
        default: return false;
    }
}

std::array<CssLength, 3> origin_lengths(const css::TransformOrigin& origin) { return {origin.x, origin.y, origin.z}; }

// Top, right, bottom, left gutters from the scrollbar-gutter code (0 auto, 1 stable, 2 both edges).
std::array<CssLength, 4> scrollbar_gutters(const ComputedStyle& s) {
    std::array<CssLength, 4> out = layout::zero_lengths<4>();
    const CssLength gutter = CssLength::absolute(kGutter);
    const bool both = s.scrollbar_gutter == 2;
    if (s.scrollbar_gutter == 0) return out;
    if (s.writing_mode == style::WritingMode::HorizontalTb) {
        const bool rtl = s.direction == style::Direction::Rtl;
        if (both || !rtl) out[1] = gutter;
        if (both || rtl) out[3] = gutter;
    } else {
        out[2] = gutter;
        if (both) out[0] = gutter;
    }
    return out;
}

// SVG border images and mask borders are painted from a raster of the drawing alone: it reads
// no fonts or images of the render.
const std::shared_ptr<const svg::SvgRasterizer>& border_svg_rasterizer() {
    static const auto rasterizer = std::make_shared<const svg::SvgRasterizer>(
        [](std::string_view text, canvas::Pt width, canvas::Pt height) {
            return raster::rasterize_svg_data_uri(text, width, height, {});
        });
    return rasterizer;
}

// Spaced and rounded image layers are painted as one raster of their tiles, drawn from the
// layer's own resolved image.
const std::shared_ptr<const paint::LayerRasterizer>& tile_layer_rasterizer() {
    static const auto rasterizer = std::make_shared<const paint::LayerRasterizer>(
        [](const canvas::Document& page, const std::shared_ptr<const canvas::ImageResource>& image)
            -> std::optional<std::vector<std::uint8_t>> {
            const raster::PageImageOptions options{72, true, false};
            auto pngs = raster::render_commands_to_png(page, options, nullptr,
                                                       [image](std::string_view) { return image; });
            if (pngs.is_err() || pngs.value().empty()) return std::nullopt;
            return std::move(pngs.value().front());
        });
    return rasterizer;
}

// Whether some layer spaces or rounds its tiles.
bool spreads_tiles(const std::vector<css::BackgroundRepeat>& repeats) {
    auto spread = [](css::RepeatStyle r) { return r == css::RepeatStyle::Space || r == css::RepeatStyle::Round; };
    return std::any_of(repeats.begin(), repeats.end(),
                       [&](const css::BackgroundRepeat& r) { return spread(r.x) || spread(r.y); });
}

std::uint32_t packed_border_styles(const ComputedStyle& s) {
    std::uint32_t packed = 0;
    for (std::size_t side = 0; side < 4; ++side) {
        auto code = static_cast<std::uint32_t>(s.border_style[side]);
        if (code >= 8) code = 0;
        packed |= code << (8 * side);
    }
    return packed;
}

// The fields an empty container keeps to carry a forced break (and those every container has).
void set_positioning_fields(layout::ContainerRecord& c, const ComputedStyle& s) {
    c.positioned = s.position != style::Position::Static || !s.transform.value_or_default().empty();
    // A positioned or transformed box is the containing block of its absolutely positioned
    // descendants (CSS 2.1 section 10.1, CSS Transforms 1 section 2): they are placed in it, not
    // against the page.
    c.contains_positioned = c.positioned;
    c.flush_deferred_layer = creates_stacking_context(s);
    if (!s.transform.value_or_default().empty() || s.perspective) {
        c.box_transform = layout::BoxTransform{s.transform.value_or_default(), origin_lengths(s.transform_origin),
                                               static_cast<std::uint8_t>(s.transform_box == 1 ? 1 : 0), s.perspective,
                                               origin_lengths(s.perspective_origin)};
    }
    c.paints_decoration = s.visibility == style::Visibility::Visible;
    c.column_span_all = s.column_span == 1;
    c.fragmented_flow_off = s.box_decoration_break == 1;
    c.own_break_hints = break_hints_of(s);
}

void set_box_fields(layout::ContainerRecord& c, const ComputedStyle& s) {
    // The boxes that establish a block formatting context (CSS 2.1 §9.4.1) hold their floats.
    const bool floated = s.float_side == style::FloatSide::Left || s.float_side == style::FloatSide::Right;
    const bool out_of_flow = s.position == style::Position::Absolute || s.position == style::Position::Fixed;
    c.establishes_formatting_context = s.display == DisplayKind::FlowRoot || s.display == DisplayKind::InlineBlock ||
                                       s.overflow == style::Overflow::Hidden || floated || out_of_flow;
    c.margin = s.margin;
    c.border_widths = s.border_width;
    c.border_colors = border_colors(s);
    if (s.border_radius != layout::zero_lengths<8>()) c.border_radii = s.border_radius;
    c.border_styles = packed_border_styles(s);
    for (std::size_t i = 0; i < 4; ++i) c.border_alphas[i] = std::clamp(s.border_side_alpha[i], 0.0f, 1.0f);
    c.background_color = s.background_color_source ? s.background_color_source : s.background;
    c.background_alpha = s.background_alpha;
    if (s.mask_backdrop_root) {
        c.mask = layout::ContainerMask{s.mask_border,
                                       s.mask_images.value_or_default(),
                                       s.mask_positions.value_or_default(),
                                       s.mask_sizes.value_or_default(),
                                       s.mask_repeats.value_or_default(),
                                       s.mask_origins.value_or_default(),
                                       s.mask_clips.value_or_default(),
                                       s.mask_modes.value_or_default(),
                                       s.mask_composites.value_or_default()};
    }
    // An outline in a colour that paints nothing is not drawn.
    if (s.outline_visible && !style::paints_nothing(s.outline_color, s.outline_color_transparent, s)) {
        layout::ContainerPaintExtras& extras = c.paint_extras.mut();
        extras.outline_style = static_cast<std::uint8_t>(s.outline_style);
        extras.outline_width = s.outline_width;
        extras.outline_offset = s.outline_offset;
        extras.outline_color = s.outline_color ? *s.outline_color : s.color;
        extras.has_outline = true;
    }
    c.padding = s.padding;
    // Inline-level boxes and tables of automatic width shrink to fit (CSS 2.1 §10.3.9, §17.5.2.2,
    // CSS Flexbox §9.9.1).
    const bool shrinks_to_fit = s.display == DisplayKind::InlineBlock || s.display == DisplayKind::InlineFlex ||
                                s.display == DisplayKind::InlineGrid || is_table(s.display);
    const bool width_unset = s.width.is(Kind::Auto) || s.width.is(Kind::Inherit) || s.width.is(Kind::Initial);
    c.width = shrinks_to_fit && width_unset ? CssLength::keyword(Kind::FitContent) : s.width;
    c.height = s.height;
    c.min_width = s.min_width;
    c.max_width = s.max_width;
    c.min_height = s.min_height;
    c.max_height = s.max_height;
    c.box_sizing_border_box = s.box_sizing == style::BoxSizing::BorderBox;
    c.rtl_containing_block = s.parent_direction == style::Direction::Rtl;
    if (s.aspect_ratio && std::isfinite(*s.aspect_ratio) && *s.aspect_ratio > 0) c.aspect_ratio = s.aspect_ratio;
}

void set_effect_fields(ContainerFlowable& c, const ComputedStyle& s) {
    if (s.background_paint.has_value()) c.set_background_image(*s.background_paint);
    c.set_background_layers(s.background_layers.value_or_default(), s.background_positions.value_or_default(),
                            s.background_sizes.value_or_default(), s.background_repeats.value_or_default(),
                            s.background_attachments.value_or_default(), s.background_origins.value_or_default(),
                            s.background_clips.value_or_default(), s.background_blend_modes.value_or_default());
    c.set_box_shadows(s.box_shadow.value_or_default());
    if (s.paint_filter.has_value()) c.set_filter(*s.paint_filter);
    if (s.backdrop_filter.has_value()) c.set_backdrop_filter(*s.backdrop_filter);
    layout::ContainerRecord& r = c.record_mut();
    if (s.clip_path) r.paint_extras.mut().clip_path = css::ClipPathValue{css::ClipPathValue::Kind::Shape, s.clip_path, s.clip_path_box};
    if (s.clip && s.clip->kind == style::ClipValue::Kind::Rect) r.clip_inset = s.clip->rect;
    r.will_change_group = s.will_change_backdrop_root;
    r.has_mask = s.mask_backdrop_root;
    if (s.border_image.source) r.border_image = s.border_image;
    if (s.border_image.source || s.mask_border.source) r.paint_extras.mut().rasterize_svg = border_svg_rasterizer();
    if (spreads_tiles(r.background_layers.value_or_default().repeats) ||
        spreads_tiles(s.mask_repeats.value_or_default()))
        r.paint_extras.mut().rasterize_layer = tile_layer_rasterizer();
    r.isolate = s.isolation;
    r.blend_mode = s.mix_blend_mode;
    r.opacity = std::fmax(s.opacity, 0.0f);
    r.overflow_x = static_cast<style::Overflow>(s.overflow_x);
    r.overflow_y = static_cast<style::Overflow>(s.overflow_y);
    if (s.display == DisplayKind::InlineBlock &&
        (r.overflow_x != style::Overflow::Visible || r.overflow_y != style::Overflow::Visible))
        r.line_baseline = layout::LineBaseline::MarginBottom;
    if (s.display == DisplayKind::InlineTable) r.line_baseline = layout::LineBaseline::First;
    r.overflow_clip_margin = s.overflow_clip_margin;
    if (s.scrollbar_gutter != 0) r.scrollbar_gutter = scrollbar_gutters(s);
}

void set_text_fields(layout::ContainerRecord& c, const ComputedStyle& s) {
    c.line_height = canvas::pt_max(run_text_style(s).line_height, canvas::Pt{});
    if (s.line_clamp && *s.line_clamp != 0)
        c.line_clamp = static_cast<std::int32_t>(std::min<std::uint32_t>(*s.line_clamp, 2147483647u));
}

FlowableBox boxed(ContainerFlowable container) {
    share_style_parts(container);
    return std::make_unique<ContainerFlowable>(std::move(container));
}

// Out of flow and not positioned: a float (asked without laying it out).
bool is_float(const FlowableBox& child) { return child->is_out_of_flow() && !child->is_positioned(); }

// One column box of a run. The columns stand the run's children in order and cut between them;
// a float takes no room there, so a run holding floats flows as one anonymous block whose lines
// go around them, cut where the columns end. The columns are a formatting context: that block
// holds its floats, so floats below the last line, or with no lines at all, still take room.
FlowableBox column_box(const ComputedStyle& s, std::vector<FlowableBox> run, bool rules_flag) {
    if (std::any_of(run.begin(), run.end(), is_float)) {
        auto flow = std::make_unique<ContainerFlowable>(std::move(run), canvas::Pt{s.font_size},
                                                        canvas::Pt{s.root_font_size});
        flow->record_mut().establishes_formatting_context = true;
        run.clear();
        run.push_back(std::move(flow));
    }
    return layout::MultiColumnFlowable::from_style(s, std::move(run), rules_flag);
}

// The children in column boxes: each run between children that span all columns becomes one
// box; the spanning children stand between them. Without a spanning child one box holds all
// children, even none.
std::vector<FlowableBox> group_into_columns(const ComputedStyle& s, std::vector<FlowableBox> children, bool rules_flag) {
    std::vector<FlowableBox> out;
    std::vector<FlowableBox> run;
    bool spanning = false;
    for (FlowableBox& child : children) {
        if (!child->spans_all_columns()) {
            run.push_back(std::move(child));
            continue;
        }
        spanning = true;
        if (!run.empty()) out.push_back(column_box(s, std::move(run), rules_flag));
        run.clear();
        out.push_back(std::move(child));
    }
    if (!run.empty() || !spanning) out.push_back(column_box(s, std::move(run), rules_flag));
    return out;
}

}  // namespace

bool lays_out_in_columns(const ComputedStyle& s) {
    const bool columns = s.column_count > 1 || !is_auto(s.column_width);
    return columns &&
           (s.display == DisplayKind::Block || s.display == DisplayKind::FlowRoot || s.display == DisplayKind::InlineBlock);
}

bool is_plain_box(const ComputedStyle& s) {
    return sizes_are_auto(s) && all_zero(s.margin) && all_zero(s.padding) && !s.background &&
           !s.background_paint.has_value() && !s.clip_path && !s.clip && s.box_shadow.value_or_default().empty() &&
           !s.paint_filter.has_value() && !s.backdrop_filter.has_value() && !s.will_change_backdrop_root &&
           !s.mask_backdrop_root && s.mix_blend_mode == canvas::BlendMode::Normal && !s.isolation &&
           !(s.opacity < kOpaqueThreshold) && all_zero(s.border_radius) && !s.outline_visible &&
           all_zero(s.border_width);
}

std::array<canvas::Color, 4> border_colors(const ComputedStyle& s) {
    const std::optional<canvas::Color> sides[4] = {s.border_top_color, s.border_right_color, s.border_bottom_color,
                                                   s.border_left_color};
    std::array<canvas::Color, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = sides[i] ? *sides[i] : s.border_color ? *s.border_color : s.color;
    return out;
}

bool creates_stacking_context(const ComputedStyle& s) {
    const bool positioned = s.position != style::Position::Static;
    return s.position == style::Position::Sticky || s.position == style::Position::Fixed ||
           (positioned && s.z_index.kind != 0) || s.opacity < kOpaqueThreshold || s.backdrop_filter.has_value() ||
           !s.transform.value_or_default().empty() || s.perspective.has_value() || s.isolation ||
           s.mix_blend_mode != canvas::BlendMode::Normal || s.will_change_backdrop_root || s.mask_backdrop_root ||
           s.clip_path != nullptr;
}

std::optional<ContainerFlowable> styled_container(const ComputedStyle& style, StoryItems items,
                                                 std::optional<std::string_view> role, bool no_replaced_scan) {
    if (items.empty() && is_plain_box(style) && !style.mask_border.source) {
        const bool forced_break = style.break_before != style::BreakValue::Auto ||
                                  style.break_after != style::BreakValue::Auto;
        if (!forced_break) return std::nullopt;
        ContainerFlowable carrier({}, canvas::Pt{style.font_size}, canvas::Pt{style.root_font_size});
        set_positioning_fields(carrier.record_mut(), style);
        if (role) carrier.with_role(*role);
        return carrier;
    }
    InlineRunOptions runs = InlineRunOptions::of(style);
    runs.no_wrap = style.white_space == style::WhiteSpace::Pre || style.white_space == style::WhiteSpace::NoWrap ||
                   style.text_wrap_mode == style::TextWrapMode::NoWrap;
    std::vector<FlowableBox> children = wrap_inline_runs(std::move(items), runs);

    if (style.writing_mode == style::WritingMode::HorizontalTb && is_relative_factor(style.padding[3]))
        for (FlowableBox& child : children) child = child->pixel_snapped_copy_a();
    if (lays_out_in_columns(style)) children = group_into_columns(style, std::move(children), no_replaced_scan);

    ContainerFlowable container(std::move(children), canvas::Pt{style.font_size}, canvas::Pt{style.root_font_size});
    apply_element_box_style(container, style);
    if (role) container.with_role(*role);
    return container;
}

std::optional<FlowableBox> build_styled_container(const ComputedStyle& style, StoryItems items,
                                                  std::optional<std::string_view> role, bool no_replaced_scan) {
    std::optional<ContainerFlowable> container = styled_container(style, std::move(items), role, no_replaced_scan);
    if (!container) return std::nullopt;
    return boxed(std::move(*container));
}

void apply_element_box_style(ContainerFlowable& container, const ComputedStyle& style) {
    set_positioning_fields(container.record_mut(), style);
    set_box_fields(container.record_mut(), style);
    set_effect_fields(container, style);
    set_text_fields(container.record_mut(), style);
    container.record_mut().lang = style.part_lang;
}

StoryItems styled_container_item(StoryItems items, const ComputedStyle& style, std::optional<std::string_view> role,
                                 bool no_replaced_scan) {
    std::optional<ContainerFlowable> container = styled_container(style, std::move(items), role, no_replaced_scan);
    if (!container) return {};
    return container_item(std::move(*container), style);
}

StoryItems container_item(ContainerFlowable container, const ComputedStyle& style) {
    StoryItems out;
    StoryItem item;
    item.box = element_item_box(style, boxed(std::move(container)), 0);
    out.push_back(std::move(item));
    return out;
}

FlowableBox anonymous_container(StoryItems items, const ComputedStyle& style) {
    ContainerFlowable container(wrap_inline_runs(std::move(items)), canvas::Pt{style.font_size},
                                canvas::Pt{style.root_font_size});
    container.record_mut().paints_decoration = style.visibility == style::Visibility::Visible;
    container.record_mut().contains_positioned = true;
    return boxed(std::move(container));
}

std::optional<FlowableBox> single_flowable(StoryItems items, const ComputedStyle& style) {
    if (items.empty()) return std::nullopt;
    if (items.size() == 1) return std::move(items.front().box.flowable);
    return anonymous_container(std::move(items), style);
}

}  // namespace qm::story
