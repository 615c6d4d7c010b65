#pragma once
// The element walk: elements of a parsed SVG document become drawing nodes. Transforms are
// multiplied out into one current matrix, styles cascade into one SvgStyle per element,
// references (use, symbol, patterns, markers) are followed once per reference-stack entry, and
// only what paints becomes a node. A filter, a mask or a data-qm-id gathers an element's nodes
// into one Group, and so does an opacity below 1 on a container or on a shape whose layers
// overlap; past kMaxTranslucentNesting such groups inside one another, an element's opacity
// goes into its paint instead, so that the forms nested in one another stay few. Elements the
// walk does not know draw nothing, their children included.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "svg/compile_context.h"
#include "svg/model.h"
#include "svg/path_nodes.h"

namespace qm::svg {

inline constexpr std::uint32_t kMaxTranslucentNesting = 16;

// Moves the nodes appended since `first` into the group, which takes their place; nothing when
// there are none.
void gather_svg_nodes_since(std::vector<SvgNode>& out, std::size_t first, CompiledGroup group);
// Moves the nodes appended since `first` into a group cut to the clip.
void clip_svg_nodes_since(std::vector<SvgNode>& out, std::size_t first, const SvgClip& clip);

// Appends the nodes of one element (and its subtree) to `out`. `honour_id` is false only for
// the root element, whose data-qm-id is not reported.
void walk_svg_element(SvgCompileContext& ctx, std::size_t element, std::vector<SvgNode>& out, const Matrix& current,
                      const SvgStyle& parent_style, bool honour_id);

}  // namespace qm::svg
