#include "story/style_fixups.h"

#include <algorithm>

#include "base/keyword_text.h"
#include "story/dom_text.h"
#include "story/grid_placement.h"
#include "story/style_queries.h"

namespace qm::story {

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
