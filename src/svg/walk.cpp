#include "svg/walk.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "base/keyword_text.h"
#include "svg/cascade.h"
#include "svg/document.h"
#include "svg/filters.h"
#include "svg/patterns.h"
#include "svg/scalars.h"
#include "svg/shapes.h"
#include "svg/svg_text.h"
#include "svg/values.h"

namespace qm::svg {

namespace {

struct Reference {
    std::size_t element;
    std::string id;
};

// The element named by a url() attribute when it has the given local name in any ASCII case.
std::optional<Reference> referenced_element(const SvgCompileContext& ctx, std::size_t element,
                                            std::string_view attribute, std::string_view kind) {
    const auto value = xml_attribute(ctx.doc, element, attribute);
    if (!value) return std::nullopt;
    auto id = parse_svg_url_reference(*value);
    if (!id) return std::nullopt;
    const auto target = ctx.element_by_id(*id);
    if (!target || !ascii_equal_ignore_case(xml_local_name(ctx.doc, *target), kind)) return std::nullopt;
    return Reference{*target, std::move(*id)};
}

// Where the element's opacity goes: handed back for a group while groups may still nest, else
// into its paint.
float* group_opacity_slot(const SvgCompileContext& ctx, float& opacity) {
    return ctx.translucent_groups < kMaxTranslucentNesting ? &opacity : nullptr;
}

// A translucent group counted as open while its content is walked.
class TranslucentScope {
public:
    TranslucentScope(SvgCompileContext& ctx, bool open) : ctx_(ctx), open_(open) { ctx_.translucent_groups += open_; }
    ~TranslucentScope() { ctx_.translucent_groups -= open_; }
    TranslucentScope(const TranslucentScope&) = delete;
    TranslucentScope& operator=(const TranslucentScope&) = delete;

private:
    SvgCompileContext& ctx_;
    std::uint32_t open_;
};

// Lengths in em and ex read while an element is walked take its font size.
class FontSizeScope {
public:
    FontSizeScope(SvgCompileContext& ctx, float font_size)
        : ctx_(ctx), outer_(std::exchange(ctx.viewport.font_size, font_size)) {}
    ~FontSizeScope() { ctx_.viewport.font_size = outer_; }
    FontSizeScope(const FontSizeScope&) = delete;
    FontSizeScope& operator=(const FontSizeScope&) = delete;

private:
    SvgCompileContext& ctx_;
    float outer_;
};

// Whether a shape paints layers that overlap one another, a fill under a stroke or markers over
// the shape, so that an opacity must composite them as one.
bool paints_overlapping_layers(const SvgStyle& style) {
    const bool fills = style.fill.color || style.fill.gradient_id;
    const bool strokes = (style.stroke.color || style.stroke.gradient_id) && style.stroke_width > 0;
    return (fills && strokes) || style.marker_start || style.marker_mid || style.marker_end;
}

bool is_data_uri(std::string_view href) {
    return href.size() >= 5 && ascii_equal_ignore_case(href.substr(0, 5), "data:");
}

void compile_image(SvgCompileContext& ctx, std::size_t element, std::vector<SvgNode>& out, const Matrix& m,
                   const SvgStyle& style) {
    if (!style.visible) return;
    const XmlDocument& doc = ctx.doc;
    auto href = xml_attribute(doc, element, "href");
    if (!href) href = xml_attribute(doc, element, "xlink:href");
    if (!href || href->empty()) return;
    // Untrusted drawings must not make the writer read local files: what the caller's
    // resolver does not accept is dropped here.
    std::optional<std::string> source;
    if (ctx.resolve_image) source = ctx.resolve_image(*href);
    else if (is_data_uri(*href)) source = std::string(*href);
    if (!source) return;
    const float x = length_or_zero(doc, element, "x", ctx.viewport);
    const float y = length_or_zero(doc, element, "y", ctx.viewport);
    const float width = length_or_zero(doc, element, "width", ctx.viewport);
    const float height = length_or_zero(doc, element, "height", ctx.viewport);
    if (!(width > 0) || !(height > 0)) return;
    CompiledImage image;
    image.source = SharedString(std::move(*source));
    image.opacity = std::clamp(style.fill_opacity, 0.0f, 1.0f);
    if (std::fabs(m.b) > 0.0001f || std::fabs(m.c) > 0.0001f) {
        image.transform = m;
        image.x = snap_f32_to_milli_points(x);
        image.y = snap_f32_to_milli_points(y);
        image.width = snap_f32_to_milli_points(width);
        image.height = snap_f32_to_milli_points(height);
    } else {
        const auto p0 = apply(m, x, y);
        const auto p1 = apply(m, x + width, y + height);
        image.x = snap_f32_to_milli_points(std::min(p0.x, p1.x));
        image.y = snap_f32_to_milli_points(std::min(p0.y, p1.y));
        image.width = snap_f32_to_milli_points(std::fabs(p1.x - p0.x));
        image.height = snap_f32_to_milli_points(std::fabs(p1.y - p0.y));
        if (image.width == 0 || image.height == 0) return;
    }
    out.push_back(SvgNode{std::move(image)});
}

// Cuts what an element that opens a viewport drew since `first` to the viewport at (x, y) of
// that width and height, mapped by `current`, unless its overflow is visible.
void clip_to_viewport(const XmlDocument& doc, std::size_t element, std::vector<SvgNode>& out, std::size_t first,
                      float x, float y, float width, float height, const Matrix& current) {
    const auto overflow = xml_attribute(doc, element, "overflow");
    const bool visible = overflow && (ascii_equal_ignore_case(trim_white_space(*overflow), "visible") ||
                                      ascii_equal_ignore_case(trim_white_space(*overflow), "auto"));
    if (visible) return;
    clip_svg_nodes_since(out, first, SvgClip{map_path_segs(rect_outline(x, y, width, height), current), false});
}

void instantiate_svg_symbol(SvgCompileContext& ctx, std::size_t use, std::vector<SvgNode>& out,
                            std::size_t symbol, const Matrix& matrix, const SvgStyle& use_style) {
    const XmlDocument& doc = ctx.doc;
    std::optional<ViewBox> view_box;
    if (const auto text = xml_attribute_either(doc, symbol, "viewBox", "viewbox")) view_box = parse_svg_viewbox(*text);
    // The use element's size, else the symbol's, else the view box's.
    auto extent = [&](std::string_view name, float from_view_box) {
        for (std::size_t owner : {use, symbol})
            if (const auto value = xml_attribute(doc, owner, name))
                if (const auto length = parse_svg_unit_number(*value)) return *length;
        return from_view_box;
    };
    const float width = extent("width", view_box ? view_box->width : 0.0f);
    const float height = extent("height", view_box ? view_box->height : 0.0f);
    if (!(width > 0) || !(height > 0)) return;
    SvgStyle style = use_style;
    CompiledGroup group;
    if (!cascade_svg_style(ctx, symbol, style, group_opacity_slot(ctx, group.opacity))) return;
    Matrix content = matrix * resolve_preserve_aspect_ratio(
                                  view_box, width, height,
                                  xml_attribute_either(doc, symbol, "preserveAspectRatio", "preserveaspectratio"));
    if (const auto transform = xml_attribute(doc, symbol, "transform")) content = content * parse_svg_transform(*transform);
    const std::size_t first = out.size();
    {
        const TranslucentScope translucent(ctx, group.opacity < 1.0f);
        for (std::size_t child : doc.elements[symbol].children) walk_svg_element(ctx, child, out, content, style, true);
    }
    clip_to_viewport(doc, symbol, out, first, 0, 0, width, height, matrix);
    if (group.opacity < 1.0f) gather_svg_nodes_since(out, first, std::move(group));
}

void compile_use(SvgCompileContext& ctx, std::size_t use, std::vector<SvgNode>& out, const Matrix& current,
                 const SvgStyle& style) {
    const auto id = svg_href_fragment(ctx.doc, use);
    if (!id || ctx.on_reference_stack(*id)) return;
    const auto target = ctx.element_by_id(*id);
    if (!target) return;
    SvgReferenceScope reference(ctx, *id);
    const Matrix matrix =
        current * Matrix::translate(length_or_zero(ctx.doc, use, "x", ctx.viewport),
                                    length_or_zero(ctx.doc, use, "y", ctx.viewport));
    if (ascii_equal_ignore_case(xml_local_name(ctx.doc, *target), "symbol"))
        instantiate_svg_symbol(ctx, use, out, *target, matrix, style);
    else
        walk_svg_element(ctx, *target, out, matrix, style, true);
}

// Whether an svg element stands inside another, so that it opens a viewport of its own.
bool inside_svg(const XmlDocument& doc, std::size_t element) {
    for (auto parent = doc.elements[element].parent; parent; parent = doc.elements[*parent].parent)
        if (ascii_equal_ignore_case(xml_local_name(doc, *parent), "svg")) return true;
    return false;
}

// A drawing is made for no reader in particular: a switch offers it what it has in English,
// as it would to a reader who asks for English.
constexpr std::string_view kReaderLanguage = "en";

// Whether a systemLanguage list names the reader's language, alone or with a subtag ("en-GB").
bool names_reader_language(std::string_view languages) {
    while (!languages.empty()) {
        const std::size_t comma = languages.find(',');
        const std::string_view tag = trim_white_space(languages.substr(0, comma));
        if (tag.size() >= kReaderLanguage.size() &&
            ascii_equal_ignore_case(tag.substr(0, kReaderLanguage.size()), kReaderLanguage) &&
            (tag.size() == kReaderLanguage.size() || tag[kReaderLanguage.size()] == '-'))
            return true;
        if (comma == std::string_view::npos) break;
        languages.remove_prefix(comma + 1);
    }
    return false;
}

// The child a switch draws: the first that needs no extension, asks for no other language and
// is not foreign content, which drawings never render (so the text written as their fallback
// is drawn instead).
std::optional<std::size_t> switch_choice(const XmlDocument& doc, std::size_t element) {
    for (std::size_t child : doc.elements[element].children) {
        if (xml_local_name(doc, child) == "foreignObject") continue;
        const auto extensions = xml_attribute(doc, child, "requiredExtensions");
        if (extensions && !trim_white_space(*extensions).empty()) continue;
        const auto languages = xml_attribute(doc, child, "systemLanguage");
        if (languages && !names_reader_language(*languages)) continue;
        return child;
    }
    return std::nullopt;
}

// A length of a nested svg's viewport: 100% of the enclosing viewport when absent.
float viewport_length(const SvgCompileContext& ctx, std::size_t element, std::string_view name, float whole) {
    return xml_attribute(ctx.doc, element, name) ? length_or_zero(ctx.doc, element, name, ctx.viewport) : whole;
}

// An svg element inside the drawing: a new viewport at (x, y) of its width and height, its
// viewBox fitted in by preserveAspectRatio, and what it draws cut to the viewport unless its
// overflow is visible.
void compile_nested_svg(SvgCompileContext& ctx, std::size_t element, std::vector<SvgNode>& out, const Matrix& current,
                        const SvgStyle& style) {
    const XmlDocument& doc = ctx.doc;
    const float x = length_or_zero(doc, element, "x", ctx.viewport);
    const float y = length_or_zero(doc, element, "y", ctx.viewport);
    const float width = viewport_length(ctx, element, "width", ctx.viewport.width);
    const float height = viewport_length(ctx, element, "height", ctx.viewport.height);
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return;
    std::optional<ViewBox> view_box;
    if (const auto text = xml_attribute_either(doc, element, "viewBox", "viewbox")) view_box = parse_svg_viewbox(*text);
    const Matrix content =
        current * Matrix::translate(x, y) *
        resolve_preserve_aspect_ratio(view_box, width, height,
                                      xml_attribute_either(doc, element, "preserveAspectRatio", "preserveaspectratio"));
    const SvgViewport outer = ctx.viewport;
    ctx.viewport.width = view_box ? view_box->width : width;
    ctx.viewport.height = view_box ? view_box->height : height;
    const std::size_t first = out.size();
    for (std::size_t child : doc.elements[element].children) walk_svg_element(ctx, child, out, content, style, true);
    ctx.viewport = outer;
    clip_to_viewport(doc, element, out, first, x, y, width, height, current);
}

// What an element drew, for the effects its caller lays over its nodes.
struct DrawnElement {
    // The opacity the nodes are composited at as one group: that of a container, or of a shape
    // whose layers overlap; any other element's opacity is in its paint.
    float opacity = 1.0f;
    // A shape's outline in its user space, the box that bounding-box clips are laid over.
    std::optional<Outline> shape;
};

DrawnElement dispatch_svg_element(SvgCompileContext& ctx, std::size_t element, std::vector<SvgNode>& out,
                                  Matrix current, const SvgStyle& parent_style) {
    const XmlDocument& doc = ctx.doc;
    SvgStyle style = parent_style;
    float opacity = 1.0f;
    if (!cascade_svg_style(ctx, element, style, group_opacity_slot(ctx, opacity))) return {};
    if (const auto transform = xml_attribute(doc, element, "transform")) current = current * parse_svg_transform(*transform);
    const FontSizeScope font_size(ctx, style.font_size);
    const std::string_view name = xml_local_name(doc, element);
    // The root is found by its name in any case, so an "SVG" root draws like "svg". A link draws
    // its content as a group (the PDF gets no link).
    const bool is_svg = ascii_equal_ignore_case(name, "svg");
    const bool is_group = name == "g" || name == "a" || is_svg;
    const bool container = is_group || name == "use" || name == "switch";
    const bool layered = !container && name != "text" && name != "image" && paints_overlapping_layers(style);
    const bool grouped = opacity < 1.0f && (container || layered);
    if (!grouped) {
        style.fill_opacity *= opacity;
        style.stroke_opacity *= opacity;
    }
    const TranslucentScope translucent(ctx, grouped);
    if (is_svg && inside_svg(doc, element)) {
        compile_nested_svg(ctx, element, out, current, style);
    } else if (is_group) {
        for (std::size_t child : doc.elements[element].children) walk_svg_element(ctx, child, out, current, style, true);
    } else if (name == "switch") {
        if (const auto chosen = switch_choice(doc, element)) walk_svg_element(ctx, *chosen, out, current, style, true);
    } else if (name == "use") {
        compile_use(ctx, element, out, current, style);
    } else if (name == "text") {
        compile_svg_text_element(ctx, element, out, current, style);
    } else if (name == "image") {
        compile_image(ctx, element, out, current, style);
    } else if (auto outline = svg_shape_outline(doc, element, ctx.viewport)) {
        paint_svg_shape(ctx, out, *outline, style, current);
        return {grouped ? opacity : 1.0f, std::move(outline)};
    }
    return {grouped ? opacity : 1.0f, std::nullopt};
}

}  // namespace

void gather_svg_nodes_since(std::vector<SvgNode>& out, std::size_t first, CompiledGroup group) {
    if (first == out.size()) return;
    const auto from = out.begin() + static_cast<std::ptrdiff_t>(first);
    group.items.assign(std::make_move_iterator(from), std::make_move_iterator(out.end()));
    out.erase(from, out.end());
    out.push_back(SvgNode{std::move(group)});
}

void clip_svg_nodes_since(std::vector<SvgNode>& out, std::size_t first, const SvgClip& clip) {
    // A lone path without a clip of its own takes the clip itself, sparing a group.
    if (out.size() == first + 1)
        if (auto* path = std::get_if<CompiledPath>(&out.back().value); path && !path->clip) {
            path->clip = clip;
            return;
        }
    gather_svg_nodes_since(out, first, CompiledGroup{{}, {}, CompiledMask{clip.first, clip.second, true}, {}, 1.0f});
}

void walk_svg_element(SvgCompileContext& ctx, std::size_t element, std::vector<SvgNode>& out, const Matrix& current,
                      const SvgStyle& parent_style, bool honour_id) {
    SvgDepthScope scope(ctx);
    if (!scope.entered()) return;
    const XmlDocument& doc = ctx.doc;
    Matrix effect = current;
    if (const auto transform = xml_attribute(doc, element, "transform")) effect = effect * parse_svg_transform(*transform);

    std::optional<canvas::PaintFilterSpec> filter;
    if (const auto filter_ref = referenced_element(ctx, element, "filter", "filter")) {
        filter.emplace();
        parse_svg_filter_primitives(ctx, filter_ref->element, length_scale(effect), *filter);
    }
    std::optional<CompiledMask> mask;
    if (const auto mask_ref = referenced_element(ctx, element, "mask", "mask")) {
        if (!ctx.on_reference_stack(mask_ref->id)) {
            std::vector<css::PathSeg> bright, dark;
            {
                SvgReferenceScope reference(ctx, mask_ref->id);
                build_svg_mask_geometry(ctx, mask_ref->element, effect, SvgStyle{}, bright, dark);
            }
            const bool paints = !bright.empty();
            bright.insert(bright.end(), dark.begin(), dark.end());
            mask = CompiledMask{std::move(bright), true, paints};
        }
    }
    std::optional<std::string> source_id;
    if (honour_id)
        if (const auto id = xml_attribute(doc, element, "data-qm-id")) {
            const std::string_view trimmed = trim_white_space(*id);
            if (!trimmed.empty()) source_id = std::string(trimmed);
        }

    const std::size_t first = out.size();
    const DrawnElement drawn = dispatch_svg_element(ctx, element, out, current, parent_style);
    if (first == out.size()) return;
    // Effects stack as filter, clip, mask, then opacity: the filter's result is what is clipped,
    // and one clip cuts all a shape paints, its pattern tiles and markers included.
    if (const auto clip = svg_clip_path(ctx, element, effect, drawn.shape ? &*drawn.shape : nullptr)) {
        if (filter) gather_svg_nodes_since(out, first, CompiledGroup{{}, std::exchange(filter, std::nullopt), {}, {}, 1.0f});
        clip_svg_nodes_since(out, first, *clip);
    }
    if (!filter && !mask && !source_id && !(drawn.opacity < 1.0f)) return;
    gather_svg_nodes_since(out, first,
                           CompiledGroup{{}, std::move(filter), std::move(mask), std::move(source_id), drawn.opacity});
}

}  // namespace qm::svg
