#include "story/svg_elements.h"

#include <chrono>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "base/keyword_text.h"
#include "base/panic.h"
#include "css/declarations.h"
#include "css/value_length.h"
#include "css/value_var.h"
#include "raster/svg_rasters.h"
#include "story/image_alternatives.h"
#include "story/image_box_sizing.h"
#include "story/image_elements.h"
#include "story/styled_container.h"
#include "style/compiled_rules.h"
#include "style/deferred_block.h"
#include "style/svg_content_properties.h"
#include "svg/inline_svg.h"
#include "text/computed_text_style.h"
#include "trace/event_log.h"

namespace qm::story {
namespace {

using canvas::Pt;
using Clock = std::chrono::steady_clock;

const Pt kDefaultWidth = canvas::pt_from_milli(225000);
const Pt kDefaultHeight = canvas::pt_from_milli(112500);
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

Pt scaled_or_zero(Pt value, float ratio, bool divide) {
    const float result = divide ? canvas::pt_to_f32(value) / ratio : canvas::pt_to_f32(value) * ratio;
    return std::isfinite(result) ? canvas::pt_from_f32(result) : Pt{};
}

// One size of an inline svg as the story sees it: the length it is drawn at, and for a
// percentage the length itself, which the container resolves against its containing block.
struct SvgDimension {
    std::optional<Pt> estimate;
    std::optional<css::CssLength> relative;
};

// A width or height attribute: CSS pixels, an absolute length or a percentage.
SvgDimension attribute_dimension(std::optional<std::string_view> attribute, Pt percent_base) {
    if (const std::optional<Pt> pixels = svg::parse_html_length_attr(attribute)) return {pixels, std::nullopt};
    if (!attribute) return {};
    const std::optional<css::CssLength> length = css::parse_css_length(trim_white_space(*attribute));
    if (!length) return {};
    if (length->is(css::CssLength::Kind::Absolute)) return {length->absolute_value(), std::nullopt};
    if (length->is(css::CssLength::Kind::Percent) && length->factor() >= 0.0f)
        return {css::resolve_length_to_pt(*length, percent_base, Pt{}, Pt{}), length};
    return {};
}

// The style attribute's bare number, else a fixed attribute, else the computed size, else a
// percentage attribute; a percentage is estimated against the default box until layout
// resolves it against the containing block.
SvgDimension given_dimension(std::string_view name, const html::NodeRef& node, const css::CssLength& computed,
                             Pt percent_base, const style::ComputedStyle& style) {
    if (std::optional<Pt> slot = inline_svg_style_size(node->attribute("style"), name)) return {slot, std::nullopt};
    const SvgDimension attribute = attribute_dimension(node->attribute(name), percent_base);
    if (attribute.estimate && !attribute.relative) return attribute;
    if (is_auto_like(computed)) return attribute;
    SvgDimension from_css{css_size(computed, percent_base, style), std::nullopt};
    if (css::length_has_percentage(computed)) from_css.relative = computed;
    return from_css;
}

// What a drawing recompiled at its laid-out size compiles with: the render's images, raster
// renderer and faces, and the text style of the element that holds it (none for an image).
std::shared_ptr<layout::SvgRecompileSlot> recompile_slot(const BuildEnv& env, const text::ParagraphStyle* text_style) {
    auto slot = std::make_shared<layout::SvgRecompileSlot>();
    slot->resolve_image = svg_image_resolver(env);
    slot->rasterize = svg_rasterizer(env);
    slot->fonts = env.fonts();
    if (text_style != nullptr) slot->text_style = std::make_shared<const text::ParagraphStyle>(*text_style);
    return slot;
}

// The properties that the document's style sheets give the elements of an inline svg: those of
// SVG content, the colour currentColor takes and the fonts of its text. The svg element's own
// opacity and display belong to its box.
bool is_inline_svg_property(std::string_view name, bool svg_element) {
    if (style::is_svg_content_property(name) || name == "color" || name == "font-family" || name == "font-size" ||
        name == "font-weight" || name == "font-style")
        return true;
    return !svg_element && (name == "opacity" || name == "display");
}

// The declarations of SVG content properties among the element's rules, as one block in cascade
// order: the normal ones, then the important ones, marked so. var() references take the custom
// properties of the svg element; one that cannot be replaced drops its declaration.
std::string document_svg_declarations(const BuildEnv& env, const css::ElementInfo& info,
                                      std::span<const css::ElementInfo> ancestors, bool svg_element,
                                      const css::CustomPropertyView& custom) {
    std::string block;
    bool important = false;
    for (const style::CompiledStyleRule* rule : style::matched_element_rules(env.cascade(), info, ancestors)) {
        if (rule == nullptr) {
            important = true;  // the important rules follow
            continue;
        }
        // A rule's normal and important blocks hold all of its declarations.
        for (const css::Declaration& declaration : rule->style->declarations().unpack()) {
            const std::string name = ascii_lowercase(declaration.name);
            if ((declaration.important != 0) != important || !is_inline_svg_property(name, svg_element)) continue;
            const std::optional<std::string> value = css::substitute_var_text(custom, declaration.value, 0);
            if (!value && css::var_reference_name(declaration.value)) continue;
            block += name;
            block += ": ";
            block += value ? *value : declaration.value;
            block += important ? " !important; " : "; ";
        }
    }
    return block;
}

// What the document's style sheets give the svg element and its descendants (CSS rules rank
// above presentation attributes, SVG 2 §6.4). The ancestor list ends with the svg element's
// own record; elements past the nesting limit take none.
svg::DocumentSvgStyles document_svg_styles(const ElementBuild& element, BuildEnv& env) {
    svg::DocumentSvgStyles styles;
    const css::CustomPropertyView custom = css::custom_property_view(element.style);
    std::vector<css::ElementInfo>& chain = env.ancestors();
    const auto add = [&](const html::Node* node, const css::ElementInfo& info,
                         std::span<const css::ElementInfo> ancestors, bool svg_element) {
        std::string block = document_svg_declarations(env, info, ancestors, svg_element, custom);
        if (!block.empty()) styles.emplace(node, std::move(block));
    };
    QM_VERIFY(!chain.empty());
    add(element.node.get(), element.info, std::span<const css::ElementInfo>(chain).first(chain.size() - 1), true);
    // An explicit stack: the subtree may be nested deeper than the call stack allows.
    struct Frame {
        std::vector<html::NodeRef> children;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{html::Node::children(element.node)});
    while (!stack.empty()) {
        if (stack.back().next == stack.back().children.size()) {
            stack.pop_back();
            if (!stack.empty()) chain.pop_back();  // the record of the element just left
            continue;
        }
        const html::NodeRef child = stack.back().children[stack.back().next++];
        if (!child->is_element() || chain.size() >= kMaxElementNesting) continue;
        css::ElementInfo info = env.element_info(child);
        add(child.get(), info, chain, false);
        chain.push_back(std::move(info));
        stack.push_back(Frame{html::Node::children(child)});
    }
    return styles;
}

}  // namespace

svg::SvgImageResolver svg_image_resolver(const BuildEnv& env) {
    return [table = env.inputs().assets](std::string_view href) -> std::optional<std::string> {
        std::optional<SharedString> source = table->drawing_image(href);
        if (!source) return std::nullopt;
        return std::string(source->view());
    };
}

svg::SvgRasterizer svg_rasterizer(const BuildEnv& env) {
    return [fonts = env.fonts(), resolve = svg_image_resolver(env), table = env.inputs().assets](
               std::string_view text, Pt width, Pt height) {
        const raster::SvgRasterSources sources{
            fonts.get(), resolve, [table](std::string_view id) { return table->resource(id); }};
        return raster::rasterize_svg_data_uri(text, width, height, sources);
    };
}

svg::CompiledSvgRef compile_story_svg(const BuildEnv& env, std::string_view text, Pt width, Pt height,
                                      const text::ParagraphStyle* text_style, bool raster_fallback) {
    svg::SvgCompileOptions options;
    options.text_style = text_style;
    options.fonts.registry = env.registry();
    options.resolve_image = svg_image_resolver(env);
    options.known_loss_log = env.event_log();
    options.doc_id = env.inputs().doc_id;
    const Clock::time_point started = Clock::now();
    svg::CompiledSvgRef compiled =
        svg::compile_svg_shared(text, width, height, options, raster_fallback, svg_rasterizer(env));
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
    fields.lang = image.lang;
    fields.pixelated = image.pixelated;
    fields.lengths = image.lengths;
    fields.always_form = env.inputs().svg_fragments;
    return fields;
}

layout::SvgFlowable::Fields svg_image_fields(const style::ComputedStyle& style, const BuildEnv& env, std::string text,
                                             canvas::Size size, std::optional<canvas::Size> intrinsic) {
    layout::SvgFlowable::Fields fields = svg_fields_of(style, env);
    fields.raster_fallback = env.inputs().raster_fallback && svg::svg_requires_raster_fallback(text);
    fields.compiled = compile_story_svg(env, text, size.width, size.height, nullptr, fields.raster_fallback);
    fields.source = std::move(text);
    fields.natural_size = layout::WrapSize{size.width, size.height};
    if (intrinsic && Pt{} < intrinsic->width && Pt{} < intrinsic->height) fields.intrinsic_size = intrinsic;
    fields.recompile_cache = recompile_slot(env, nullptr);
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

StoryItems wrap_inline_svg_in_container(FlowableBox flowable, const style::ComputedStyle& style, std::optional<Pt> width,
                                        std::optional<Pt> height) {
    style::ComputedStyle boxed = style;
    if (width && is_auto_like(boxed.width)) boxed.width = css::CssLength::absolute(*width);
    if (height && is_auto_like(boxed.height)) boxed.height = css::CssLength::absolute(*height);
    clip_replaced_content_to_corners(boxed);
    StoryItems items;
    items.push_back(StoryItem::block(std::move(flowable)));
    return styled_container_item(std::move(items), boxed, std::nullopt, false);
}

StoryItems build_inline_svg_element(ElementBuild& element, BuildEnv& env) {
    const html::NodeRef& node = element.node;
    const style::ComputedStyle& style = element.style;
    std::string text;
    const svg::DocumentSvgStyles document_styles = document_svg_styles(element, env);
    // What the svg element inherits from the HTML around it, which its parent's style carries.
    const std::string inherited = style::inherited_svg_declaration_block(
        element.parent->svg_paint_declarations.value_or_default(), css::custom_property_view(style));
    svg::serialize_inline_svg(node, text, &document_styles, inherited, true);
    const text::ParagraphStyle text_style = text::text_style_from_computed(style);

    const std::optional<std::string_view> view_box =
        node->has_attribute("viewBox") ? node->attribute("viewBox") : node->attribute("viewbox");
    const std::optional<svg::SvgSize> box = svg::parse_viewbox_size(view_box);
    std::optional<float> ratio;
    if (box) ratio = canvas::pt_to_f32(box->width) / canvas::pt_to_f32(box->height);
    if (ratio && !(std::isfinite(*ratio) && *ratio > 0)) ratio.reset();

    const SvgDimension given_width = given_dimension("width", node, style.width, kDefaultWidth, style);
    const SvgDimension given_height = given_dimension("height", node, style.height, kDefaultHeight, style);
    Pt width = kDefaultWidth, height = kDefaultHeight;
    if (given_width.estimate && given_height.estimate) {
        width = *given_width.estimate;
        height = *given_height.estimate;
    } else if (given_height.estimate) {
        height = *given_height.estimate;
        width = ratio ? scaled_or_zero(height, *ratio, false) : kDefaultWidth;
    } else if (given_width.estimate) {
        width = *given_width.estimate;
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
    fields.alt_text = inline_svg_alternative_text(node);
    const std::string_view role = image_structure_role(node);
    const bool relative = given_width.relative || given_height.relative;
    if (!relative) {
        auto flowable =
            std::make_unique<layout::SvgFlowable>(layout::SvgFlowable(std::move(fields)).with_role(role));
        return wrap_inline_svg_in_container(std::move(flowable), style, width, height);
    }
    // A percentage size is the containing block's, known only at layout: the container keeps it
    // and the drawing fills the container, recompiled at the size it is drawn at so that its
    // own viewBox fitting applies.
    fields.stretch = true;
    fields.recompile_cache = recompile_slot(env, &text_style);
    style::ComputedStyle sized = style;
    if (given_width.relative) sized.width = *given_width.relative;
    if (given_height.relative) sized.height = *given_height.relative;
    std::optional<Pt> fixed_height = height;
    if (given_height.relative) {
        fixed_height.reset();
    } else if (given_width.relative && !given_height.estimate && ratio) {
        // Without a height the viewBox's proportions give it from the resolved width.
        sized.aspect_ratio = ratio;
        fixed_height.reset();
    }
    auto flowable = std::make_unique<layout::SvgFlowable>(layout::SvgFlowable(std::move(fields)).with_role(role));
    const std::optional<Pt> fixed_width = given_width.relative ? std::nullopt : std::optional(width);
    return wrap_inline_svg_in_container(std::move(flowable), sized, fixed_width, fixed_height);
}

}  // namespace qm::story
