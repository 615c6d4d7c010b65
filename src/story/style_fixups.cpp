#include "story/style_fixups.h"

#include <algorithm>
#include <span>

#include "base/base64.h"
#include "base/keyword_text.h"
#include "css/value_path.h"
#include "html/dom_query.h"
#include "layout/grid/grid_placement.h"
#include "story/dom_text.h"
#include "svg/html_svg_references.h"
#include "svg/inline_svg.h"
#include "story/style_queries.h"

namespace qm::story {
namespace {

// The id of a url(#id) reference, trimmed; none for anything else or a bare "#".
std::optional<std::string_view> fragment_id(std::string_view reference) {
    const std::string_view trimmed = trim_white_space(reference);
    if (trimmed.size() < 2 || trimmed.front() != '#') return std::nullopt;
    return trimmed.substr(1);
}

// The element the reference names, when its local name is `kind` in any ASCII case.
std::optional<html::NodeRef> referenced_element(const html::NodeRef& root, std::string_view reference,
                                                std::string_view kind) {
    const std::optional<std::string_view> id = fragment_id(reference);
    if (!id) return std::nullopt;
    std::optional<html::NodeRef> found = html::find_element_by_id(root, *id);
    if (!found || !ascii_equal_ignore_case((*found)->local_name(), kind)) return std::nullopt;
    return found;
}

std::optional<std::string_view> attribute_any_case(const html::NodeRef& element, std::string_view name) {
    for (const auto& [key, value] : element->attributes())
        if (ascii_equal_ignore_case(key, name)) return std::string_view(value);
    return std::nullopt;
}

std::vector<html::NodeRef> element_children(const html::NodeRef& node) {
    std::vector<html::NodeRef> out;
    for (html::NodeRef& child : html::Node::children(node))
        if (child->is_element()) out.push_back(std::move(child));
    return out;
}

std::optional<std::string_view> layer_reference(const css::CssImage& layer) {
    const auto* image = std::get_if<css::CssImage::Image>(&layer.value);
    if (image == nullptr || !fragment_id(image->source.view())) return std::nullopt;
    return image->source.view();
}

void apply_mask_references(const html::NodeRef& root, style::ComputedStyle& style) {
    const style::ImageList& layers = style.mask_images.value_or_default();
    if (std::none_of(layers.begin(), layers.end(), [](const css::CssImage& l) { return layer_reference(l).has_value(); }))
        return;
    style::ImageList images = layers;
    style::ByteList modes = style.mask_modes.value_or_default();
    if (modes.size() < images.size()) modes.resize(images.size(), 0);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::optional<std::string_view> reference = layer_reference(images[i]);
        if (!reference) continue;
        const std::optional<html::NodeRef> mask = referenced_element(root, *reference, "mask");
        if (!mask) continue;
        const std::string type = ascii_lowercase((*mask)->attribute("mask-type").value_or("luminance"));
        images[i] = css::CssImage{css::CssImage::Image{SharedString(mask_element_data_uri(*mask))}};
        if (modes[i] == 0) modes[i] = type == "alpha" ? 1 : 2;
    }
    style.mask_images.set(std::move(images));
    style.mask_modes.set(std::move(modes));
}

void apply_clip_path_reference(const html::NodeRef& root, style::ComputedStyle& style) {
    if (!style.clip_path) return;
    const auto* url = std::get_if<css::BasicShape::Url>(&style.clip_path->value);
    if (url == nullptr) return;
    const std::optional<html::NodeRef> clip = referenced_element(root, url->url, "clippath");
    if (!clip) return;
    const std::optional<std::string_view> units = attribute_any_case(*clip, "clipPathUnits");
    const bool bounding_box = units && ascii_equal_ignore_case(trim_white_space(*units), "objectBoundingBox");
    const std::vector<html::NodeRef> children = element_children(*clip);
    std::optional<css::BasicShape> shape = build_clip_path_from_svg_paths(
        svg::clip_shape_from_attributes(children, bounding_box), children, bounding_box, clip_path_uses_evenodd(*clip));
    if (shape) style.clip_path = std::make_shared<const css::BasicShape>(std::move(*shape));
}

bool has_url_operation(const canvas::PaintFilterSpec& chain) {
    return std::any_of(chain.operations.begin(), chain.operations.end(), [](const canvas::FilterOperation& op) {
        return std::holds_alternative<canvas::FilterOperation::Url>(op.value);
    });
}

// A chain with url() references gets the programs they name, or no filter when one fails.
template <typename Filter>
void apply_filter_references(const html::NodeRef& root, Filter& filter) {
    if (!filter.has_value() || !has_url_operation(*filter)) return;
    if (std::optional<canvas::PaintFilterSpec> resolved = svg::apply_css_filter_effect(root, *filter))
        filter.set(std::move(*resolved));
    else
        filter.reset();
}

}  // namespace

std::optional<css::BasicShape> build_clip_path_from_svg_paths(std::optional<css::BasicShape> from_attributes,
                                                              const std::vector<html::NodeRef>& children,
                                                              bool bounding_box_units, bool evenodd) {
    if (from_attributes) return from_attributes;
    if (bounding_box_units) return std::nullopt;
    css::BasicShape::Path path;
    bool first = true;
    for (const html::NodeRef& child : children) {
        if (!child->is_element() || !ascii_equal_ignore_case(child->local_name(), "path")) continue;
        const std::optional<std::string> data = dom_get_attribute(child, "d");
        if (!data) return std::nullopt;
        if (!first) path.source += ' ';
        first = false;
        path.source += *data;
        const std::vector<css::PathSegment> segments = css::path_data_to_points(*data);
        path.segments.insert(path.segments.end(), segments.begin(), segments.end());
    }
    if (path.segments.empty()) return std::nullopt;
    path.fill_rule = evenodd ? css::FillRule::Evenodd : css::FillRule::Nonzero;
    path.fill_rule_explicit = true;
    return css::BasicShape{std::move(path)};
}

std::string mask_element_data_uri(const html::NodeRef& mask) {
    const std::string_view x = mask->attribute("x").value_or("0");
    const std::string_view y = mask->attribute("y").value_or("0");
    const std::string_view width = mask->attribute("width").value_or("100");
    const std::string_view height = mask->attribute("height").value_or("100");
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    svg::append_escaped_attribute(text, width);
    text += "\" height=\"";
    svg::append_escaped_attribute(text, height);
    text += "\" viewBox=\"";
    for (std::string_view part : {x, y, width}) {
        svg::append_escaped_attribute(text, part);
        text += ' ';
    }
    svg::append_escaped_attribute(text, height);
    text += "\">";
    for (const html::NodeRef& child : mask->child_handles()) svg::serialize_inline_svg(child, text);
    text += "</svg>";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return "data:image/svg+xml;base64," + base64_encode(std::span(bytes, text.size()), kBase64Standard, true);
}

void apply_style_fixups(const html::NodeRef& node, style::ComputedStyle& style) {
    const bool references = !style.mask_images.value_or_default().empty() || style.clip_path ||
                            style.paint_filter.has_value() || style.backdrop_filter.has_value();
    if (!references) return;
    const html::NodeRef root = html::document_root_of(node);
    apply_mask_references(root, style);
    apply_clip_path_reference(root, style);
    apply_filter_references(root, style.paint_filter);
    apply_filter_references(root, style.backdrop_filter);
}

bool has_evenodd_clip_rule(const html::NodeRef& node) {
    if (auto rule = dom_get_attribute(node, "clip-rule"))
        if (ascii_equal_ignore_case(trim_white_space(*rule), "evenodd")) return true;
    const std::optional<std::string> style = dom_get_attribute(node, "style");
    if (!style) return false;
    const std::string lower = ascii_lowercase(*style);
    std::string_view rest = lower;
    while (true) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view piece = rest.substr(0, semicolon);
        const std::size_t colon = piece.find(':');
        if (colon != std::string_view::npos && trim_white_space(piece.substr(0, colon)) == "clip-rule" &&
            trim_white_space(piece.substr(colon + 1)) == "evenodd")
            return true;
        if (semicolon == std::string_view::npos) return false;
        rest.remove_prefix(semicolon + 1);
    }
}

bool clip_path_uses_evenodd(const html::NodeRef& clip_path) {
    if (has_evenodd_clip_rule(clip_path)) return true;
    const std::vector<html::NodeRef> children = html::Node::children(clip_path);
    return std::any_of(children.begin(), children.end(), [](const html::NodeRef& c) { return has_evenodd_clip_rule(c); });
}

css::LineNameLists merge_subgrid_line_names(const css::LineNameLists& parent, std::uint32_t start_line,
                                            std::uint32_t span, const css::LineNameLists& own) {
    span = std::min(span, kMaxSubgridSpan);
    const std::size_t lines = static_cast<std::size_t>(span) + 1;
    css::LineNameLists out(lines);
    for (std::size_t k = 0; k < lines; ++k) {
        const std::size_t parent_line = static_cast<std::size_t>(start_line) + k;
        if (parent_line < parent.size()) out[k] = parent[parent_line];
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
        std::vector<std::string>& target = out[std::min<std::size_t>(i, span)];
        for (const std::string& name : own[i])
            if (std::find(target.begin(), target.end(), name) == target.end()) target.push_back(name);
    }
    return out;
}

namespace {

using layout::build_named_grid_lines;
using layout::GridAxis;
using layout::GridPlacement;
using layout::kMaxGridLines;
using layout::NamedGridLines;
using layout::resolve_grid_placement;

struct SubgridAxis {
    GridAxis axis;
    bool style::ComputedStyle::*subgrid;
    style::Cow<style::TrackList> style::ComputedStyle::*tracks;
    std::optional<std::uint32_t> style::ComputedStyle::*count;
    style::Cow<css::LineNameLists> style::ComputedStyle::*names;
    style::GridLine style::ComputedStyle::*start;
    style::GridLine style::ComputedStyle::*end;
    css::CssLength style::ComputedStyle::*gap;
};

using S = style::ComputedStyle;
constexpr SubgridAxis kSubgridAxes[] = {
    {GridAxis::Columns, &S::grid_template_columns_subgrid, &S::grid_template_columns, &S::grid_columns,
     &S::grid_column_line_names, &S::grid_column_start_line, &S::grid_column_end_line, &S::gap},
    {GridAxis::Rows, &S::grid_template_rows_subgrid, &S::grid_template_rows, &S::grid_rows, &S::grid_row_line_names,
     &S::grid_row_start_line, &S::grid_row_end_line, &S::row_gap},
};

}  // namespace

void apply_subgrid_tracks(style::ComputedStyle& style, const style::ComputedStyle& parent) {
    if (!is_grid(parent.display)) return;
    for (const SubgridAxis& a : kSubgridAxes) {
        if (!(style.*a.subgrid)) continue;
        const style::TrackList& parent_tracks = (parent.*a.tracks).value_or_default();
        const css::LineNameLists& parent_names = (parent.*a.names).value_or_default();
        const NamedGridLines lines =
            build_named_grid_lines(parent_names, parent.grid_template_areas.value_or_default(), a.axis);
        const auto n = static_cast<std::uint32_t>(std::clamp<std::size_t>(parent_tracks.size(), 1, kMaxGridLines));
        const std::optional<GridPlacement> placed = resolve_grid_placement(style.*a.start, style.*a.end, n, lines);
        const std::uint32_t start = placed ? placed->start : 0;
        const std::uint32_t span = std::min(placed ? placed->span : n, n);
        style::TrackList tracks(span);
        for (std::uint32_t j = 0; j < span; ++j)
            if (std::size_t{start} + j < parent_tracks.size()) tracks[j] = parent_tracks[start + j];
        (style.*a.names).set(merge_subgrid_line_names(parent_names, start, span, (style.*a.names).value_or_default()));
        (style.*a.tracks).set(std::move(tracks));
        style.*a.count = span;
        style.*a.gap = parent.*a.gap;
    }
}

}  // namespace qm::story
