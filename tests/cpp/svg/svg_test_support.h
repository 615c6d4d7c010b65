#pragma once
// Small helpers of the SVG tests: compile text at a size and reach into the nodes.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "canvas/pt.h"
#include "svg/document.h"
#include "svg/model.h"

namespace qm::svg::testing {

inline std::vector<SvgNode> compile_nodes(std::string_view text, float width = 100, float height = 100,
                                          const SvgCompileOptions& options = {}) {
    return parse_svg_document(text, canvas::pt_from_f32(width), canvas::pt_from_f32(height), options);
}

template <typename T>
const T& as(const SvgNode& node) {
    const T* payload = std::get_if<T>(&node.value);
    if (payload == nullptr) ADD_FAILURE() << "node of another kind: " << canonical_text(node);
    static const T empty{};
    return payload != nullptr ? *payload : empty;
}

// Every node of the kind, depth first through groups.
template <typename T>
void collect(const std::vector<SvgNode>& nodes, std::vector<const T*>& out) {
    for (const SvgNode& node : nodes) {
        if (const T* payload = std::get_if<T>(&node.value)) out.push_back(payload);
        if (const auto* group = std::get_if<CompiledGroup>(&node.value)) collect(group->items, out);
    }
}

template <typename T>
std::vector<const T*> all_of(const std::vector<SvgNode>& nodes) {
    std::vector<const T*> out;
    collect(nodes, out);
    return out;
}

inline css::PathSeg snapped(const css::PathSeg& seg) {
    css::PathSeg out = seg;
    for (float* v : {&out.x1, &out.y1, &out.x2, &out.y2, &out.x, &out.y}) *v = canvas::pt_to_f32(canvas::pt_from_f32(*v));
    return out;
}

}  // namespace qm::svg::testing
