#include "svg/document.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "css/declarations.h"
#include "css/rule_list_parser.h"
#include "text/paragraph_style.h"
#include "trace/event_log.h"
#include "trace/json_line.h"
#include "svg/cascade.h"
#include "svg/href_chain.h"
#include "svg/values.h"
#include "svg/walk.h"
#include "svg/words.h"

namespace qm::svg {

namespace {

// "n%" as a fraction, else a length; nothing when unreadable.
std::optional<GradientCoord> read_gradient_coord(std::optional<std::string_view> attribute) {
    if (!attribute) return std::nullopt;
    const std::string_view value = trim_white_space(*attribute);
    if (value.ends_with('%')) {
        const auto number = parse_svg_float(trim_white_space(value.substr(0, value.size() - 1)));
        if (!number) return std::nullopt;
        return GradientCoord{*number / 100.0f, true};
    }
    const auto number = parse_svg_unit_number(value);
    if (!number) return std::nullopt;
    return GradientCoord{*number, false};
}

std::optional<float> read_stop_offset(std::string_view text) {
    const std::string_view value = trim_white_space(text);
    std::optional<float> offset;
    if (value.ends_with('%')) {
        offset = parse_svg_float(trim_white_space(value.substr(0, value.size() - 1)));
        if (offset) *offset /= 100.0f;
    } else {
        offset = parse_svg_float(value);
    }
    if (offset && !std::isnan(*offset)) *offset = std::clamp(*offset, 0.0f, 1.0f);
    return offset;
}

// The color property of an element with its alpha, for a stop-color of currentColor: the
// root style's, cascaded down from the root to the element. Each element's is worked out once a
// document.
class ElementColors {
public:
    ElementColors(std::size_t root, const SvgStyle& root_style)
        : root_(root), root_color_{root_style.color, root_style.color_alpha} {}

    SvgColorWithAlpha of(SvgCompileContext& ctx, std::size_t element) {
        std::vector<std::size_t> path;
        SvgColorWithAlpha color = root_color_;
        for (std::optional<std::size_t> at = element; at; at = ctx.doc.elements[*at].parent) {
            if (const auto found = known_.find(*at); found != known_.end()) {
                color = found->second;
                break;
            }
            path.push_back(*at);
            if (*at == root_) break;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            SvgStyle style;
            style.color = color.color;
            style.color_alpha = color.alpha;
            cascade_svg_style(ctx, *it, style);
            color = SvgColorWithAlpha{style.color, style.color_alpha};
            known_.emplace(*it, color);
        }
        return color;
    }

private:
    std::size_t root_;
    SvgColorWithAlpha root_color_;
    std::unordered_map<std::size_t, SvgColorWithAlpha> known_;
};

// The stop's colour and opacity, each by rising precedence: the attribute, the declarations of
// the HTML document's style sheets and of the matching rules (normal, then important), then the
// style attribute (normal, then important); the last readable one wins. The colour's alpha and
// stop-opacity multiply (SVG 2 §14.2.1.3).
std::optional<canvas::ShadingStop> read_stop(SvgCompileContext& ctx, std::size_t stop, float offset,
                                             ElementColors& colors) {
    std::optional<SvgColorWithAlpha> color;
    float opacity = 1.0f;
    auto consider = [&](std::string_view name, std::string_view value) {
        if (ascii_equal_ignore_case(name, "stop-color")) {
            if (ascii_equal_ignore_case(trim_white_space(value), "currentcolor"))
                color = colors.of(ctx, stop);
            else if (const auto parsed = parse_svg_stop_color(value))
                color = parsed;
        } else if (ascii_equal_ignore_case(name, "stop-opacity")) {
            if (const auto parsed = parse_svg_opacity(value)) opacity = *parsed;
        }
    };
    for (std::string_view name : {"stop-color", "stop-opacity"})
        if (const auto attribute = xml_attribute(ctx.doc, stop, name)) consider(name, *attribute);
    auto consider_declarations = [&](const std::vector<css::Declaration>& declarations, bool important) {
        for (const auto& declaration : declarations)
            if ((declaration.important != 0) == important) consider(declaration.name, declaration.value);
    };
    auto declarations_of = [&](std::string_view attribute) -> std::optional<std::vector<css::Declaration>> {
        const auto text = xml_attribute(ctx.doc, stop, attribute);
        if (!text || text->size() > kMaxSvgStyleText) return std::nullopt;
        auto declarations = css::parse_declaration_block(*text);
        if (declarations.is_err()) return std::nullopt;
        return std::move(declarations).value();
    };
    const auto document = declarations_of(kDocumentStyleAttribute);
    std::optional<std::vector<const SvgStyleRule*>> matched;
    if (!ctx.rules.empty()) {
        std::uint64_t steps = 0;
        matched = ctx.rules.matching(ctx.doc, stop, ctx.work_left, steps);
        if (!ctx.spend(steps)) matched.reset();
    }
    for (bool important : {false, true}) {
        if (document) consider_declarations(*document, important);
        if (matched)
            for (const SvgStyleRule* rule : *matched) consider_declarations(rule->declarations, important);
    }
    if (const auto style = declarations_of("style"))
        for (bool important : {false, true}) consider_declarations(*style, important);
    if (!color) return std::nullopt;
    return canvas::ShadingStop{offset, color->color, std::clamp(color->alpha, 0.0f, 1.0f) * opacity};
}

// A gradient takes what it leaves out, attributes and stops, from the gradients it names.
void read_gradient(SvgCompileContext& ctx, std::size_t element, std::string id, ElementColors& colors) {
    const XmlDocument& doc = ctx.doc;
    const HrefChain chain(ctx, element, {"linearGradient", "radialGradient"});
    SvgGradient gradient;
    gradient.kind = xml_local_name(doc, element) == "linearGradient" ? SvgGradient::Kind::Linear : SvgGradient::Kind::Radial;
    gradient.user_space = chain.attribute("gradientUnits") == std::optional<std::string_view>("userSpaceOnUse");
    if (const auto transform = chain.attribute("gradientTransform")) gradient.transform = parse_svg_transform(*transform);
    if (const auto spread = chain.attribute("spreadMethod")) {
        const std::string_view method = trim_white_space(*spread);
        if (method == "reflect") gradient.spread = SvgGradient::Spread::Reflect;
        else if (method == "repeat") gradient.spread = SvgGradient::Spread::Repeat;
    }
    for (std::size_t child : doc.elements[chain.content("stop")].children) {
        if (xml_local_name(doc, child) != "stop") continue;
        const auto offset_text = xml_attribute(doc, child, "offset");
        if (!offset_text) continue;
        const auto offset = read_stop_offset(*offset_text);
        if (!offset) continue;
        // A stop written before one it should follow stands where that one does.
        const float floor = gradient.stops.empty() ? 0.0f : gradient.stops.back().offset;
        if (auto read = read_stop(ctx, child, std::max(floor, *offset), colors)) gradient.stops.push_back(*read);
    }
    auto set = [&](std::string_view name, GradientCoord& coord) {
        if (const auto read = read_gradient_coord(chain.attribute(name))) coord = *read;
    };
    if (gradient.kind == SvgGradient::Kind::Linear) {
        set("x1", gradient.x1);
        set("y1", gradient.y1);
        set("x2", gradient.x2);
        set("y2", gradient.y2);
    } else {
        set("cx", gradient.cx);
        set("cy", gradient.cy);
        set("r", gradient.r);
        for (auto [name, focus] : {std::pair{"fx", &gradient.fx}, std::pair{"fy", &gradient.fy}})
            if (const auto read = read_gradient_coord(chain.attribute(name))) *focus = *read;
    }
    ctx.gradients.insert_or_assign(std::move(id), std::move(gradient));
}

void collect_tables(SvgCompileContext& ctx, ElementColors& colors) {
    const XmlDocument& doc = ctx.doc;
    std::vector<SvgStyleRule> rules;
    std::uint32_t order = 0;
    for (std::size_t i = 0; i < doc.elements.size(); ++i) {
        if (!ascii_equal_ignore_case(xml_local_name(doc, i), "style")) continue;
        const std::string text = xml_text_content(doc, i);
        const std::string_view trimmed = trim_white_space(text);
        if (trimmed.empty() || trimmed.size() > kMaxSvgStyleText) continue;
        const auto parsed = css::parse_css_rules(trimmed);
        if (parsed.is_ok()) compile_svg_style_rules(parsed.value(), rules, order);
    }
    ctx.rules = SvgRuleSet(std::move(rules));

    for (std::size_t i = 0; i < doc.elements.size(); ++i)
        if (const auto id = xml_attribute(doc, i, "id")) ctx.ids.try_emplace(std::string(*id), i);

    for (std::size_t i = 0; i < doc.elements.size(); ++i) {
        const std::string_view name = xml_local_name(doc, i);
        if (name != "linearGradient" && name != "radialGradient") continue;
        if (const auto id = xml_attribute(doc, i, "id")) read_gradient(ctx, i, std::string(*id), colors);
    }
}

// The root's user space in the box it is drawn in: its viewBox, else its own width and height,
// else one CSS pixel a user unit; and the size of that space percentages refer to.
struct RootSpace {
    Matrix transform;
    SvgViewport viewport;
};

RootSpace root_space(const XmlDocument& doc, std::size_t root, float width, float height) {
    if (const auto view_box_text = xml_attribute_either(doc, root, "viewBox", "viewbox"))
        if (const auto view_box = parse_svg_viewbox(*view_box_text))
            return {resolve_preserve_aspect_ratio(view_box, width, height,
                                                  xml_attribute_either(doc, root, "preserveAspectRatio",
                                                                       "preserveaspectratio")),
                    {view_box->width, view_box->height}};
    const auto own_width = xml_attribute(doc, root, "width");
    const auto own_height = xml_attribute(doc, root, "height");
    if (own_width && own_height) {
        const auto w = parse_svg_unit_number(*own_width);
        const auto h = parse_svg_unit_number(*own_height);
        if (w && h && *w > 0 && *h > 0) return {Matrix::scale(width / *w, height / *h), {*w, *h}};
    }
    // A user unit is one CSS pixel, 0.75 pt.
    return {Matrix::scale(0.75f, 0.75f), {width / 0.75f, height / 0.75f}};
}

SvgStyle root_style(const SvgCompileOptions& options) {
    SvgStyle style;
    const text::ParagraphStyle* text_style = options.text_style;
    if (text_style == nullptr) return style;
    const std::string primary = text_style->font_name ? *text_style->font_name : std::string("Helvetica");
    style.font_family = primary;
    for (const auto& fallback : text_style->font_fallbacks)
        if (fallback) style.font_family += ", " + *fallback;
    style.font_weight = text_style->font_weight;
    style.font_style = text_style->font_style;
    style.font_synthesis_weight = text_style->font_synthesis_weight == 1 && !text_style->no_synthetic_bold;
    style.font_face_satisfies_weight = text_style->face_weight_matched;
    style.font_face_satisfies_style = text_style->face_style_matched;
    style.resolved_font_name = resolve_svg_face(primary, style.font_weight, style.font_style, options.fonts);
    // currentColor is the color of the element that holds the drawing; the fill stays black.
    style.color = text_style->color;
    return style;
}

void report_truncation(const SvgCompileOptions& options) {
    if (options.known_loss_log == nullptr) return;
    options.known_loss_log->write_line(trace::JsonLine("jit.known_loss")
                                           .number_if_present("doc_id", options.doc_id)
                                           .text("code", "SVG_WORK_BUDGET_EXHAUSTED")
                                           .number("limit", options.limits.max_work)
                                           .finish());
    options.known_loss_log->add_count("jit.known_loss.svg_work_budget_exhausted", 1);
}

}  // namespace

Matrix resolve_preserve_aspect_ratio(std::optional<ViewBox> view_box, float width, float height,
                                     std::optional<std::string_view> preserve_aspect_ratio) {
    if (!view_box) return Matrix::identity();
    const ViewBox& vb = *view_box;
    const float sx = vb.width > 0 ? width / vb.width : 1.0f;
    const float sy = vb.height > 0 ? height / vb.height : 1.0f;
    const auto words = split_ascii_words(trim_white_space(preserve_aspect_ratio.value_or("xMidYMid meet")));
    std::size_t next = 0;
    auto next_word = [&]() -> std::optional<std::string_view> {
        while (next < words.size() && words[next] == "defer") ++next;
        if (next == words.size()) return std::nullopt;
        return words[next++];
    };
    const auto align = next_word();
    if (align && ascii_equal_ignore_case(*align, "none"))
        return {sx, 0, 0, sy, -vb.min_x * sx, -vb.min_y * sy};
    const std::string_view alignment = align.value_or("xMidYMid");
    float ax = 0.5f, ay = 0.5f;
    if (alignment.size() > 3) {
        if (alignment.starts_with("xMin")) ax = 0.0f;
        else if (alignment.starts_with("xMax")) ax = 1.0f;
        if (alignment.ends_with("YMin")) ay = 0.0f;
        else if (alignment.ends_with("YMax")) ay = 1.0f;
    }
    const auto mode = next_word();
    float s = mode && ascii_equal_ignore_case(*mode, "slice") ? std::max(sx, sy) : std::min(sx, sy);
    if (std::isnan(s)) s = sx;
    return {s, 0, 0, s, (width - vb.width * s) * ax - vb.min_x * s, (height - vb.height * s) * ay - vb.min_y * s};
}

std::vector<SvgNode> parse_svg_document(std::string_view text, canvas::Pt width, canvas::Pt height,
                                       const SvgCompileOptions& options) {
    std::vector<SvgNode> nodes;
    const auto parsed = parse_xml_document(text);
    if (parsed.is_err()) return nodes;
    const XmlDocument& doc = parsed.value();
    std::optional<std::size_t> root;
    for (std::size_t i = 0; i < doc.elements.size() && !root; ++i)
        if (ascii_equal_ignore_case(xml_local_name(doc, i), "svg")) root = i;
    if (!root) return nodes;

    // One visit to every element is granted on top of the budget, so only repeated visits spend it.
    SvgLimits limits = options.limits;
    limits.max_work = saturating_add<std::uint64_t>(limits.max_work, svg_single_pass_work(text.size()));
    SvgCompileContext ctx(doc, options.fonts, options.resolve_image, limits);
    SvgStyle style = root_style(options);
    ElementColors colors(*root, style);
    collect_tables(ctx, colors);
    const RootSpace space = root_space(doc, *root, canvas::pt_to_f32(width), canvas::pt_to_f32(height));
    ctx.viewport = space.viewport;
    walk_svg_element(ctx, *root, nodes, space.transform, std::move(style), false);
    if (ctx.exhausted) report_truncation(options);
    return nodes;
}

}  // namespace qm::svg
