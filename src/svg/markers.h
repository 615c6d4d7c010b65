#pragma once
// Markers: the symbols drawn at the vertices of a shape, placed through the walk like any
// content, after the shape's own nodes.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "svg/compile_context.h"
#include "svg/model.h"

namespace qm::svg {

struct MarkerVertex {
    std::optional<float> incoming;  // radians
    std::optional<float> outgoing;
    float x = 0, y = 0;
};

enum class MarkerPosition : std::uint8_t { Start, Mid, End };

// The vertices of an outline with the directions of the segments that meet there; every
// Close adds a vertex at the subpath start.
[[nodiscard]] std::vector<MarkerVertex> marker_vertices(const std::vector<css::PathSeg>& outline);

// Places the shape's start, mid and end markers (nothing with fewer than two vertices).
void place_svg_markers(SvgCompileContext& ctx, std::vector<SvgNode>& out, const std::vector<css::PathSeg>& outline,
                       const SvgStyle& shape_style, const Matrix& current);

// One marker at (x, y) with the direction `angle` (radians).
void place_svg_marker(SvgCompileContext& ctx, std::vector<SvgNode>& out, std::string_view id, MarkerPosition position,
                      float x, float y, float angle, const SvgStyle& shape_style, const Matrix& current);

}  // namespace qm::svg
