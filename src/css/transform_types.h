#pragma once
// Transform and shape values: transform lists, geometry boxes and the inset() rectangle of a
// clip path.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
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
    struct Matrix {
        float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
        Pt e, f;
        friend bool operator==(const Matrix&, const Matrix&) = default;
    };
    struct Translate3d {
        CssLength x;
        CssLength y;
        Pt z;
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
    struct Perspective {
        Pt distance;
        friend bool operator==(const Perspective&, const Perspective&) = default;
    };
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

enum class GeometryBox : std::uint8_t {
    MarginBox = 0,
    BorderBox = 1,
    HalfBorderBox = 2,
    PaddingBox = 3,
    ContentBox = 4,
};

// A basic shape is built by the shape value parsers; the records only carry it, shared.
struct BasicShape;
using SharedBasicShape = std::shared_ptr<const BasicShape>;

// The inset() rectangle of a clip path: four insets and four corner radius pairs.
struct InsetShape {
    std::array<CssLength, 4> insets{};  // top, right, bottom, left
    std::optional<std::array<CssLength, 8>> radii;
    friend bool operator==(const InsetShape&, const InsetShape&) = default;
};

}  // namespace qm::css
