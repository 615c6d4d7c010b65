// One value text through the clip-path, filter, blend-mode and transform parsers and the
// transform setters. A value or none, never a crash; every number a parsed value keeps for
// painting is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "css/value_filter.h"
#include "css/value_shape.h"
#include "css/value_transform.h"

namespace {

using namespace qm::css;

void require(bool condition) {
    if (!condition) std::abort();
}

void require_finite(float v) { require(std::isfinite(v)); }

void check(const TransformList& list) {
    for (const TransformFunction& f : list) {
        std::visit(
            [](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, TransformFunction::Scale>) {
                    require_finite(v.sx), require_finite(v.sy);
                } else if constexpr (std::is_same_v<T, TransformFunction::Rotate>) {
                    require_finite(v.angle);
                } else if constexpr (std::is_same_v<T, TransformFunction::Skew>) {
                    require_finite(v.ax), require_finite(v.ay);
                } else if constexpr (std::is_same_v<T, TransformFunction::Matrix>) {
                    require_finite(v.a), require_finite(v.b), require_finite(v.c), require_finite(v.d);
                } else if constexpr (std::is_same_v<T, TransformFunction::Scale3d>) {
                    require_finite(v.sx), require_finite(v.sy), require_finite(v.sz);
                } else if constexpr (std::is_same_v<T, TransformFunction::Rotate3d>) {
                    require_finite(v.x), require_finite(v.y), require_finite(v.z), require_finite(v.angle);
                } else if constexpr (std::is_same_v<T, TransformFunction::Matrix3d>) {
                    for (float m : v.m) require_finite(m);
                }
            },
            f.value);
    }
}

void check(const PaintFilterSpec& f) {
    for (float v : {f.saturate, f.brightness, f.contrast, f.invert, f.sepia, f.hue_rotate, f.opacity})
        require_finite(v);
}

void check(const ClipPathValue& v) {
    require((v.kind == ClipPathValue::Kind::Shape) == (v.shape != nullptr));
    if (!v.shape) return;
    if (const auto* s = std::get_if<BasicShape::Shape>(&v.shape->value)) {
        require(!s->commands.empty());
        for (const ShapeCommand& c : s->commands)
            if (const auto* arc = std::get_if<ShapeCommand::Arc>(&c.value)) require_finite(arc->rotation);
    }
    if (const auto* p = std::get_if<BasicShape::Polygon>(&v.shape->value)) require(p->points.size() >= 3);
    if (const auto* p = std::get_if<BasicShape::Path>(&v.shape->value)) require(!p->segments.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const I32F32 font{std::int64_t{12} << 32};

    if (auto v = parse_basic_shape(text)) check(*v);
    (void)parse_rect_shape_function(text);
    if (auto f = parse_filter_list(text, font, font)) check(*f);
    (void)parse_blend_mode(text);
    for (auto parse : {parse_transform_list, parse_translate_property, parse_rotate_property, parse_scale_property})
        if (auto list = parse(text)) check(*list);
    return 0;
}
