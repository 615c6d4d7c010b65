#pragma once
// The list markers that are not plain text: a drawn bullet for disc, circle and square, a drawn
// CJK numeral for the first three items of a cjk-decimal list, and an image from
// list-style-image. Each carries the role "Lbl", the break hints of the style it is built from
// and its visibility.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "layout/flowable.h"
#include "layout/list_marker_flowables.h"
#include "story/build_env.h"
#include "style/computed_style.h"

namespace qm::story {

// The bullet of the style's list-style-type and the gap an outside bullet keeps from the body:
// max(0, 3/4 em - bullet size / 2). An unset type is a disc unless the list is ordered; types
// other than disc, circle and square give none.
[[nodiscard]] std::optional<std::pair<std::unique_ptr<layout::ListBulletFlowable>, canvas::Pt>> list_bullet_marker(
    const style::ComputedStyle& style, bool ordered);

// The drawn numeral for cjk-decimal ordinals 1 to 3; null otherwise.
[[nodiscard]] std::unique_ptr<layout::CjkDecimalMarkerFlowable> cjk_decimal_marker(const style::ComputedStyle& style,
                                                                                   std::int32_t ordinal);

// The marker of list-style-image: a raster image at its pixel size, or a gradient or an SVG
// drawing in a square of one em (at least 1 pt). Null without an image.
[[nodiscard]] layout::FlowableBox build_list_marker(const style::ComputedStyle& style, BuildEnv& env);

// The gap between an inside bullet and the body: the body starts 4/3 em after the marker's left
// edge, never before its right edge.
[[nodiscard]] canvas::Pt inside_bullet_gap(const style::ComputedStyle& style, const layout::Flowable& bullet);

}  // namespace qm::story
