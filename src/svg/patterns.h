#pragma once
// Everything painted for one shape, in order: a pattern fill expanded into tiles masked by the
// outline, the shape's own Path node (with its clip-path), then its markers. Patterns never
// reach drawing as a paint: each tile's content is walked like any other content.

#include <cstddef>
#include <string_view>
#include <vector>

#include "svg/compile_context.h"
#include "svg/model.h"

namespace qm::svg {

// Tiles per axis, and tiles per pattern fill, at most.
inline constexpr std::uint32_t kMaxPatternTilesPerAxis = 256;
inline constexpr std::uint32_t kMaxPatternTiles = 16'384;

void paint_svg_shape(SvgCompileContext& ctx, std::size_t element, std::vector<SvgNode>& out,
                     const std::vector<css::PathSeg>& outline, const SvgStyle& style, const Matrix& current);

// Exactly 17 bytes equal to "objectBoundingBox" in any ASCII case; no trimming.
[[nodiscard]] bool is_object_bounding_box(std::string_view text);

}  // namespace qm::svg
