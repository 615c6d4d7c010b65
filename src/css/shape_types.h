#pragma once
// Clip-path values (CSS Masking §5, CSS Shapes §3): the basic shapes with their reference box,
// the segments of path() and the drawing commands of shape(). Lengths stay unresolved until the
// clip is built against its reference box, except path() coordinates, which are fixed CSS
// pixels converted to points at once.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "canvas/pt.h"
#include "css/value_types.h"

namespace qm::css {

enum class GeometryBox : std::uint8_t {
    MarginBox = 0,
    BorderBox = 1,
    HalfBorderBox = 2,
    PaddingBox = 3,
    ContentBox = 4,
};

enum class FillRule : std::uint8_t { Nonzero = 0, Evenodd = 1 };

// A circle or ellipse radius: a length or a keyword measured against the reference box.
struct ShapeRadius {
    enum class Keyword : std::uint8_t {
        ClosestSide = 0,
        FarthestSide = 1,
        ClosestCorner = 2,
        FarthestCorner = 3,
    };
    std::variant<CssLength, Keyword> value = Keyword::ClosestSide;
    friend bool operator==(const ShapeRadius&, const ShapeRadius&) = default;
};

// The corner radii after "round", each list in the order top-left, top-right, bottom-right,
// bottom-left.
struct RoundRadii {
    std::array<CssLength, 4> horizontal;
    std::array<CssLength, 4> vertical;
    friend bool operator==(const RoundRadii&, const RoundRadii&) = default;
};

// One segment of a path() value in points. MoveTo and LineTo keep their point in x, y;
// CurveTo uses all six (two control points, then the end point).
struct PathSegment {
    enum class Kind : std::uint8_t { MoveTo = 0, LineTo = 1, CurveTo = 2, ClosePath = 3 };
    Kind kind = Kind::MoveTo;
    Pt x1, y1, x2, y2, x, y;
    friend bool operator==(const PathSegment&, const PathSegment&) = default;
};

// The point a shape() control point is measured from.
enum class ControlPointAnchor : std::uint8_t { Start = 0, End = 1, Origin = 2 };

struct ControlPoint {
    CssLength x;
    CssLength y;
    ControlPointAnchor anchor = ControlPointAnchor::Start;
    friend bool operator==(const ControlPoint&, const ControlPoint&) = default;
};

// One command of shape(). `by` is true for coordinates relative to the current point ("by"),
// false for absolute ones ("to").
struct ShapeCommand {
    struct Move {
        CssLength x, y;
        bool by = false;
        friend bool operator==(const Move&, const Move&) = default;
    };
    struct Line {
        CssLength x, y;
        bool by = false;
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct HLine {
        CssLength x;
        bool by = false;
        friend bool operator==(const HLine&, const HLine&) = default;
    };
    struct VLine {
        CssLength y;
        bool by = false;
        friend bool operator==(const VLine&, const VLine&) = default;
    };
    struct Curve {
        CssLength x, y;  // end point
        ControlPoint control1;
        std::optional<ControlPoint> control2;
        bool by = false;
        friend bool operator==(const Curve&, const Curve&) = default;
    };
    struct Smooth {
        CssLength x, y;  // end point
        std::optional<ControlPoint> control;
        bool by = false;
        friend bool operator==(const Smooth&, const Smooth&) = default;
    };
    struct Arc {
        CssLength x, y;  // end point
        CssLength radius_x, radius_y;
        float rotation = 0.0f;  // degrees
        bool by = false;
        bool large = false;
        bool cw = false;
        friend bool operator==(const Arc&, const Arc&) = default;
    };
    struct Close {
        friend bool operator==(const Close&, const Close&) = default;
    };
    std::variant<Move, Line, HLine, VLine, Curve, Smooth, Arc, Close> value = Close{};
    friend bool operator==(const ShapeCommand&, const ShapeCommand&) = default;
};

struct ShapePoint {
    CssLength x;
    CssLength y;
    friend bool operator==(const ShapePoint&, const ShapePoint&) = default;
};

// A basic shape as written. rect() and xywh() are kept as such, not turned into insets.
struct BasicShape {
    struct Inset {
        CssLength top, right, bottom, left;
        std::optional<RoundRadii> round;
        friend bool operator==(const Inset&, const Inset&) = default;
    };
    struct Circle {
        CssLength center_x = CssLength::percent(0.5f);
        CssLength center_y = CssLength::percent(0.5f);
        ShapeRadius radius;
        friend bool operator==(const Circle&, const Circle&) = default;
    };
    struct Ellipse {
        CssLength center_x = CssLength::percent(0.5f);
        CssLength center_y = CssLength::percent(0.5f);
        ShapeRadius radius_x;
        ShapeRadius radius_y;
        friend bool operator==(const Ellipse&, const Ellipse&) = default;
    };
    struct Xywh {
        CssLength x, y, width, height;
        std::optional<RoundRadii> round;
        friend bool operator==(const Xywh&, const Xywh&) = default;
    };
    // Each edge may be the auto length.
    struct Rect {
        CssLength top, right, bottom, left;
        std::optional<RoundRadii> round;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    struct Polygon {
        std::vector<ShapePoint> points;  // at least three
        FillRule fill_rule = FillRule::Nonzero;
        bool fill_rule_explicit = false;
        friend bool operator==(const Polygon&, const Polygon&) = default;
    };
    struct Path {
        std::string source;  // the path data as written, escapes resolved
        std::vector<PathSegment> segments;
        FillRule fill_rule = FillRule::Nonzero;
        bool fill_rule_explicit = false;
        friend bool operator==(const Path&, const Path&) = default;
    };
    struct Shape {
        CssLength start_x, start_y;
        std::vector<ShapeCommand> commands;  // at least one
        FillRule fill_rule = FillRule::Nonzero;
        bool fill_rule_explicit = false;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    // A reference to a clip path element, without quotes.
    struct Url {
        std::string url;
        friend bool operator==(const Url&, const Url&) = default;
    };
    // A geometry box keyword alone: the box itself is the clip.
    struct BoxOnly {
        friend bool operator==(const BoxOnly&, const BoxOnly&) = default;
    };
    std::variant<Inset, Circle, Ellipse, Xywh, Rect, Polygon, Path, Shape, Url, BoxOnly> value = BoxOnly{};
    friend bool operator==(const BasicShape&, const BasicShape&) = default;
};

// Shapes are built once and shared by every record and box that carries them.
using SharedBasicShape = std::shared_ptr<const BasicShape>;

// The declared value of clip-path: a shape with its reference box, none, inherit, or initial
// (also for unset).
struct ClipPathValue {
    enum class Kind : std::uint8_t { Shape = 0, None = 1, Inherit = 2, Initial = 3 };
    Kind kind = Kind::None;
    SharedBasicShape shape;  // present exactly for Shape
    GeometryBox box = GeometryBox::BorderBox;
    // Shapes compare by value.
    friend bool operator==(const ClipPathValue& a, const ClipPathValue& b) {
        if (a.kind != b.kind || a.box != b.box) return false;
        if (a.shape == b.shape) return true;
        return a.shape && b.shape && *a.shape == *b.shape;
    }
};

// The inset() rectangle of a clip path: four insets and four corner radius pairs.
struct InsetShape {
    std::array<CssLength, 4> insets{};  // top, right, bottom, left
    std::optional<std::array<CssLength, 8>> radii;
    friend bool operator==(const InsetShape&, const InsetShape&) = default;
};

}  // namespace qm::css
