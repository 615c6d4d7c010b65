#pragma once
// Everything painted for one shape, in order: a pattern fill expanded into tiles masked by the
// outline, the shape's own Path node, a pattern stroke's tiles shown through the stroke, then its
// markers. Patterns never reach drawing as a paint: each tile's content is walked like any other
// content.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "svg/compile_context.h"
#include "svg/model.h"
#include "svg/path_nodes.h"

namespace qm::svg {

// Tiles per axis, and tiles per pattern fill, at most.
inline constexpr std::uint32_t kMaxPatternTilesPerAxis = 256;
inline constexpr std::uint32_t kMaxPatternTiles = 16'384;

void paint_svg_shape(SvgCompileContext& ctx, std::vector<SvgNode>& out,
                     const std::vector<css::PathSeg>& outline, const SvgStyle& style, const Matrix& current);

// Exactly 17 bytes equal to "objectBoundingBox" in any ASCII case; no trimming.
[[nodiscard]] bool is_object_bounding_box(std::string_view text);

// The clip that an element's "clip-path" names, its clipPath's shapes under `current`; none when
// it names no clipPath or that gives no geometry. In bounding-box units the clip is laid over the
// box of `object`, the clipped outline; without one (a group) such a clip is not taken.
[[nodiscard]] std::optional<SvgClip> svg_clip_path(SvgCompileContext& ctx, std::size_t element, const Matrix& current,
                                                   const std::vector<css::PathSeg>* object);

}  // namespace qm::svg
