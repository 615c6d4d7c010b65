#include "story/svg_elements.h"

#include <chrono>
#include <cmath>
#include <string>

#include "base/keyword_text.h"
#include "css/declarations.h"
#include "css/value_length.h"
#include "pipeline/asset_reference.h"
#include "story/image_box_sizing.h"
#include "story/image_elements.h"
#include "story/styled_container.h"
#include "svg/inline_svg.h"
#include "text/computed_text_style.h"
#include "trace/event_log.h"

namespace qm::story {
namespace {

using canvas::Pt;
using Clock = std::chrono::steady_clock;

const Pt kDefaultWidth = canvas::pt_from_milli(225000);
const Pt kDefaultHeight = canvas::pt_from_milli(112500);
const Pt kOnePoint = canvas::pt_from_milli(1000);
// A style attribute above this is not read for sizes.
constexpr std::size_t kMaxStyleAttribute = 67'108'864;

// Values that leave the size to the container: keywords, percentages, relative units, math.
bool clears_style_size(std::string_view value) {
    static constexpr std::string_view kKeywords[] = {"auto", "stretch", "contain", "min-content", "max-content"};
    static constexpr std::string_view kRelativeUnits[] = {
        "em",  "rem", "ex",  "rex", "cap", "rcap", "ch",  "rch", "ic",  "ric",  "lh",  "rlh",  "vw",  "vh",    "vi",
        "vb",  "vmin", "vmax", "svw", "svh", "lvw", "lvh", "dvw", "dvh", "cqw", "cqh", "cqi", "cqb", "cqmin", "cqmax"};
    static constexpr std::string_view kFunctions[] = {"calc(", "min(", "max(", "clamp(", "fit-content("};
    const std::string lower = ascii_lowercase(value);
    for (std::string_view keyword : kKeywords)
        if (lower == keyword) return true;
    if (lower.ends_with('%')) return true;
    for (std::string_view unit : kRelativeUnits)
        if (lower.ends_with(unit)) return true;
    for (std::string_view function : kFunctions)
        if (lower.starts_with(function) && lower.ends_with(')')) return true;
    return false;
}

// The computed size when it is not auto-like and resolves above 0.
std::optional<Pt> css_size(const css::CssLength& length, Pt base, const style::ComputedStyle& style) {
    if (is_auto_like(length)) return std::nullopt;
    const Pt resolved = css::resolve_length_to_pt(length, base, Pt{style.font_size}, Pt{style.root_font_size});
    if (!(Pt{} < resolved)) return std::nullopt;
    return resolved;
}

Pt at_least_one_point(Pt value) { return value < kOnePoint ? kOnePoint : value; }

Pt scaled_or_zero(Pt value, float ratio, bool divide) {
    const float result = divide ? canvas::pt_to_f32(value) / ratio : canvas::pt_to_f32(value) * ratio;
    return std::isfinite(result) ? canvas::pt_from_f32(result) : Pt{};
}

std::optional<std::string> inline_alternative_text(const html::NodeRef& node) {
    for (std::string_view name : {"aria-label", "title"}) {
        const std::optional<std::string_view> value = node->attribute(name);
        if (!value) continue;
        if (trim_white_space(*value).empty()) return std::nullopt;
        return std::string(*value);
    }
    return std::nullopt;
}

}  // namespace

svg::SvgImageResolver svg_image_resolver(const BuildEnv& env) {
    return [assets = env.inputs().assets](std::string_view href) {
        return pipeline::resolve_svg_image_reference(assets, href);
    };
}

svg::CompiledSvgRef compile_story_svg(const BuildEnv& env, std::string_view text, Pt width, Pt height,
                                      const text::ParagraphStyle* text_style) {
    svg::SvgCompileOptions options;
    options.text_style = text_style;
    options.fonts.registry = env.registry();
    options.resolve_image = svg_image_resolver(env);
    options.known_loss_log = env.event_log();
    options.doc_id = env.inputs().doc_id;
    const Clock::time_point started = Clock::now();
    svg::CompiledSvgRef compiled = svg::compile_svg_shared(text, width, height, options);
    if (trace::EventLog* log = env.event_log()) {
        const std::chrono::duration<double, std::milli> elapsed = Clock::now() - started;
        log->log_span("svg.compile", std::nullopt, elapsed.count());
        log->log_counts("svg.compile", std::nullopt, {trace::CountPair{"bytes", text.size()}});
    }
    return compiled;
}

layout::SvgFlowable::Fields svg_fields_of(const style::ComputedStyle& style, const BuildEnv& env) {
    const layout::ImageSettings image = image_settings_of(style);
    layout::SvgFlowable::Fields fields;
    fields.object_position_x = image.object_position_x;
    fields.object_position_y = image.object_position_y;
    fields.object_fit = image.object_fit;
    fields.visible = image.visible;
    fields.pixelated = image.pixelated;
    fields.lengths = image.lengths;
    fields.always_form = env.inputs().svg_fragments;
    return fields;
}

layout::SvgFlowable::Fields svg_image_fields(const style::ComputedStyle& style, const BuildEnv& env, std::string text,
                                             canvas::Size size, std::optional<canvas::Size> intrinsic) {
    layout::SvgFlowable::Fields fields = svg_fields_of(style, env);
    fields.raster_fallback = env.inputs().raster_fallback && svg::svg_requires_raster_fallback(text);
    fields.compiled = compile_story_svg(env, text, size.width, size.height, nullptr);
    fields.source = std::move(text);
    fields.natural_size = layout::WrapSize{size.width, size.height};
    if (intrinsic && Pt{} < intrinsic->width && Pt{} < intrinsic->height) fields.intrinsic_size = intrinsic;
    fields.recompile_cache = std::make_shared<layout::SvgRecompileSlot>();
    fields.recompile_cache->resolve_image = svg_image_resolver(env);
    return fields;
}

std::optional<Pt> inline_svg_style_size(std::optional<std::string_view> style_attribute, std::string_view property) {
    if (!style_attribute || style_attribute->size() > kMaxStyleAttribute) return std::nullopt;
    const auto declarations = css::parse_declaration_block(*style_attribute);
    if (declarations.is_err()) return std::nullopt;
    std::optional<Pt> slot;
    for (const bool important : {false, true}) {
        for (const css::Declaration& declaration : declarations.value()) {
            if ((declaration.important != 0) != important || !ascii_equal_ignore_case(declaration.name, property))
                continue;
            const std::string_view value = trim_white_space(declaration.value);
            if (value.empty()) continue;
            if (const std::optional<double> number = css::parse_css_number_text(value)) {
                if (*number < 0) continue;
                const float points = static_cast<float>(*number) * 0.75f;
                slot = std::isfinite(points) ? canvas::pt_from_f32(points) : Pt{};
            } else if (clears_style_size(value)) {
                slot.reset();
            }
        }
    }
    return slot;
}

StoryItems wrap_inline_svg_in_container(FlowableBox flowable, const style::ComputedStyle& style, Pt width, Pt height) {
    style::ComputedStyle boxed = style;
    if (is_auto_like(boxed.width)) boxed.width = css::CssLength::absolute(width);
    if (is_auto_like(boxed.height)) boxed.height = css::CssLength::absolute(height);
    StoryItems items;
    items.push_back(StoryItem::block(std::move(flowable)));
    return styled_container_item(std::move(items), boxed, std::nullopt, false);
}

StoryItems build_inline_svg_element(ElementBuild& element, BuildEnv& env) {
    const html::NodeRef& node = element.node;
    const style::ComputedStyle& style = element.style;
    std::string text;
    svg::serialize_inline_svg(node, text);
    const text::ParagraphStyle text_style = text::text_style_from_computed(style);

    const std::optional<std::string_view> style_attribute = node->attribute("style");
    const std::optional<std::string_view> view_box =
        node->has_attribute("viewBox") ? node->attribute("viewBox") : node->attribute("viewbox");
    const std::optional<svg::SvgSize> box = svg::parse_viewbox_size(view_box);
    std::optional<float> ratio;
    if (box) ratio = canvas::pt_to_f32(box->width) / canvas::pt_to_f32(box->height);
    if (ratio && !(std::isfinite(*ratio) && *ratio > 0)) ratio.reset();

    auto given = [&](std::string_view name, Pt percent_base, const css::CssLength& computed) {
        if (auto slot = inline_svg_style_size(style_attribute, name)) return slot;
        if (auto attribute = svg::parse_html_length_attr(node->attribute(name))) return attribute;
        return css_size(computed, percent_base, style);
    };
    const std::optional<Pt> given_width = given("width", kDefaultWidth, style.width);
    const std::optional<Pt> given_height = given("height", kDefaultHeight, style.height);
    Pt width = kDefaultWidth, height = kDefaultHeight;
    if (given_width && given_height) {
        width = *given_width;
        height = *given_height;
    } else if (given_height) {
        height = *given_height;
        width = ratio ? scaled_or_zero(height, *ratio, false) : kDefaultWidth;
    } else if (given_width) {
        width = *given_width;
        height = ratio ? scaled_or_zero(width, *ratio, true) : kDefaultHeight;
    } else if (box) {
        width = box->width;
        height = box->height;
    }
    width = at_least_one_point(width);
    height = at_least_one_point(height);

    layout::SvgFlowable::Fields fields = svg_fields_of(style, env);
    fields.object_fit = style::ObjectFit::Fill;
    fields.object_position_x = fields.object_position_y = css::CssLength::percent(0.5f);
    fields.pixelated = false;
    fields.compiled = compile_story_svg(env, text, width, height, &text_style);
    fields.source = std::move(text);
    fields.natural_size = layout::WrapSize{width, height};
    fields.alt_text = inline_alternative_text(node);
    auto flowable = std::make_unique<layout::SvgFlowable>(layout::SvgFlowable(std::move(fields)).with_role("Figure"));
    return wrap_inline_svg_in_container(std::move(flowable), style, width, height);
}

}  // namespace qm::story
