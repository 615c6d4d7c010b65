#pragma once
// Transform values (CSS Transforms Levels 1 and 2): the functions of a transform list, in the
// order written, and the transform-style keyword. Lengths stay unresolved until painting.

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "canvas/pt.h"
#include "css/value_types.h"

namespace qm::css {

struct TransformFunction {
    struct Translate {
        CssLength x;
        CssLength y;
        friend bool operator==(const Translate&, const Translate&) = default;
    };
    struct Scale {
        float sx = 1.0f;
        float sy = 1.0f;
        friend bool operator==(const Scale&, const Scale&) = default;
    };
    // Angles in radians.
    struct Rotate {
        float angle = 0.0f;
        friend bool operator==(const Rotate&, const Rotate&) = default;
    };
    struct Skew {
        float ax = 0.0f;
        float ay = 0.0f;
        friend bool operator==(const Skew&, const Skew&) = default;
    };
    // e and f in points.
    struct Matrix {
        float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
        Pt e, f;
        friend bool operator==(const Matrix&, const Matrix&) = default;
    };
    // z never depends on a percentage base.
    struct Translate3d {
        CssLength x;
        CssLength y;
        CssLength z;
        friend bool operator==(const Translate3d&, const Translate3d&) = default;
    };
    struct Scale3d {
        float sx = 1.0f, sy = 1.0f, sz = 1.0f;
        friend bool operator==(const Scale3d&, const Scale3d&) = default;
    };
    struct Rotate3d {
        float x = 0.0f, y = 0.0f, z = 1.0f, angle = 0.0f;
        friend bool operator==(const Rotate3d&, const Rotate3d&) = default;
    };
    // The distance never depends on a percentage base.
    struct Perspective {
        CssLength distance;
        friend bool operator==(const Perspective&, const Perspective&) = default;
    };
    // Column-major as written; the translation entries m[12..14] are still CSS pixels.
    struct Matrix3d {
        std::array<float, 16> m{};
        friend bool operator==(const Matrix3d&, const Matrix3d&) = default;
    };
    std::variant<Translate, Scale, Rotate, Skew, Matrix, Translate3d, Scale3d, Rotate3d,
                 Perspective, Matrix3d>
        value = Scale{};
    friend bool operator==(const TransformFunction&, const TransformFunction&) = default;
};
using TransformList = std::vector<TransformFunction>;

// transform-style: a keyword byte of the specified record.
enum class TransformStyle : std::uint8_t { Flat = 0, Preserve3d = 1, Inherit = 2, Initial = 3 };

}  // namespace qm::css
