#pragma once
// CSS filter records as the display list carries them: the summary of a filter list, its
// operations in source order, drop shadows, and compiled SVG filter programs. Plain data:
// the parsers that fill them live with the CSS values and the HTML effects. Every list is
// owned, so the default copy is a deep copy.

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "canvas/paint_values.h"
#include "canvas/pt.h"

namespace qm::canvas {

struct FilterDropShadowSpec {
    Pt offset_x;
    Pt offset_y;
    Pt blur_radius;
    Color color;
    float opacity = 1.0f;
    bool color_is_current_color = true;
    friend bool operator==(const FilterDropShadowSpec&, const FilterDropShadowSpec&) = default;
};

// Filter region fractions of the filtered box.
struct SvgFilterRegion {
    float x = -0.1f;
    float y = -0.1f;
    float width = 1.2f;
    float height = 1.2f;
    friend bool operator==(const SvgFilterRegion&, const SvgFilterRegion&) = default;
};

// The input of a filter primitive.
struct SvgFilterInput {
    struct SourceGraphic {
        friend bool operator==(const SourceGraphic&, const SourceGraphic&) = default;
    };
    struct SourceAlpha {
        friend bool operator==(const SourceAlpha&, const SourceAlpha&) = default;
    };
    // The output of the preceding primitive.
    struct Previous {
        friend bool operator==(const Previous&, const Previous&) = default;
    };
    // The output of the primitive whose result name equals the text.
    struct Named {
        std::string name;
        friend bool operator==(const Named&, const Named&) = default;
    };
    std::variant<SourceGraphic, SourceAlpha, Previous, Named> value = Previous{};
    friend bool operator==(const SvgFilterInput&, const SvgFilterInput&) = default;
};

struct SvgTransferFunction {
    struct Identity {
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    struct Table {
        std::vector<float> values;
        friend bool operator==(const Table&, const Table&) = default;
    };
    struct Discrete {
        std::vector<float> values;
        friend bool operator==(const Discrete&, const Discrete&) = default;
    };
    struct Linear {
        float slope = 1.0f;
        float intercept = 0.0f;
        friend bool operator==(const Linear&, const Linear&) = default;
    };
    struct Gamma {
        float amplitude = 1.0f;
        float exponent = 1.0f;
        float offset = 0.0f;
        friend bool operator==(const Gamma&, const Gamma&) = default;
    };
    std::variant<Identity, Table, Discrete, Linear, Gamma> value = Identity{};
    friend bool operator==(const SvgTransferFunction&, const SvgTransferFunction&) = default;
};

enum class SvgMorphologyOperator : std::uint8_t { Erode = 0, Dilate = 1 };

struct SvgFilterPrimitive {
    struct GaussianBlur {
        SvgFilterInput input;
        Pt std_deviation_x;
        Pt std_deviation_y;
        friend bool operator==(const GaussianBlur&, const GaussianBlur&) = default;
    };
    struct Offset {
        SvgFilterInput input;
        Pt dx;
        Pt dy;
        friend bool operator==(const Offset&, const Offset&) = default;
    };
    // Four rows (R, G, B, A) of five columns: four channel factors and the offset.
    struct ColorMatrix {
        SvgFilterInput input;
        std::array<float, 20> matrix{};
        friend bool operator==(const ColorMatrix&, const ColorMatrix&) = default;
    };
    // Transfer functions for R, G, B and A, in that order.
    struct ComponentTransfer {
        SvgFilterInput input;
        std::array<SvgTransferFunction, 4> functions;
        friend bool operator==(const ComponentTransfer&, const ComponentTransfer&) = default;
    };
    struct Flood {
        Color color;
        float opacity = 1.0f;
        friend bool operator==(const Flood&, const Flood&) = default;
    };
    struct CompositeIn {
        SvgFilterInput input;
        SvgFilterInput input2;
        friend bool operator==(const CompositeIn&, const CompositeIn&) = default;
    };
    struct Morphology {
        SvgFilterInput input;
        SvgMorphologyOperator op = SvgMorphologyOperator::Erode;
        Pt radius_x;
        Pt radius_y;
        friend bool operator==(const Morphology&, const Morphology&) = default;
    };
    struct DropShadow {
        SvgFilterInput input;
        FilterDropShadowSpec shadow;
        friend bool operator==(const DropShadow&, const DropShadow&) = default;
    };
    struct Merge {
        std::vector<SvgFilterInput> inputs;
        friend bool operator==(const Merge&, const Merge&) = default;
    };
    struct Blend {
        SvgFilterInput input;
        SvgFilterInput input2;
        BlendMode mode = BlendMode::Normal;
        friend bool operator==(const Blend&, const Blend&) = default;
    };
    std::variant<GaussianBlur, Offset, ColorMatrix, ComponentTransfer, Flood, CompositeIn,
                 Morphology, DropShadow, Merge, Blend>
        value = GaussianBlur{};
    friend bool operator==(const SvgFilterPrimitive&, const SvgFilterPrimitive&) = default;
};

struct SvgFilterNode {
    SvgFilterPrimitive primitive;
    // The primitive's "result" name, verbatim.
    std::optional<std::string> result;
    friend bool operator==(const SvgFilterNode&, const SvgFilterNode&) = default;
};

// A compiled SVG filter graph: primitives in document order.
struct SvgFilterProgram {
    std::vector<SvgFilterNode> nodes;
    SvgFilterRegion region;
    bool linear_rgb = true;
    friend bool operator==(const SvgFilterProgram&, const SvgFilterProgram&) = default;
};

// One item of a filter list, in source order.
struct FilterOperation {
    struct Saturate {
        float amount = 1.0f;
        friend bool operator==(const Saturate&, const Saturate&) = default;
    };
    struct Brightness {
        float amount = 1.0f;
        friend bool operator==(const Brightness&, const Brightness&) = default;
    };
    struct Contrast {
        float amount = 1.0f;
        friend bool operator==(const Contrast&, const Contrast&) = default;
    };
    struct Invert {
        float amount = 0.0f;
        friend bool operator==(const Invert&, const Invert&) = default;
    };
    struct Sepia {
        float amount = 0.0f;
        friend bool operator==(const Sepia&, const Sepia&) = default;
    };
    // Radians.
    struct HueRotate {
        float angle = 0.0f;
        friend bool operator==(const HueRotate&, const HueRotate&) = default;
    };
    struct Opacity {
        float amount = 1.0f;
        friend bool operator==(const Opacity&, const Opacity&) = default;
    };
    struct Blur {
        Pt radius;
        friend bool operator==(const Blur&, const Blur&) = default;
    };
    struct DropShadow {
        FilterDropShadowSpec shadow;
        friend bool operator==(const DropShadow&, const DropShadow&) = default;
    };
    struct Svg {
        SvgFilterProgram program;
        friend bool operator==(const Svg&, const Svg&) = default;
    };
    // An unresolved url() reference.
    struct Url {
        std::string reference;
        friend bool operator==(const Url&, const Url&) = default;
    };
    std::variant<Saturate, Brightness, Contrast, Invert, Sepia, HueRotate, Opacity, Blur,
                 DropShadow, Svg, Url>
        value = Saturate{};
    friend bool operator==(const FilterOperation&, const FilterOperation&) = default;
};

// A CSS filter list: the summary factors and the operations in source order.
struct PaintFilterSpec {
    float saturate = 1.0f;
    float brightness = 1.0f;
    float contrast = 1.0f;
    float invert = 0.0f;
    float sepia = 0.0f;
    float hue_rotate = 0.0f;
    float opacity = 1.0f;
    Pt blur_radius;
    std::vector<FilterDropShadowSpec> drop_shadows;
    std::vector<FilterOperation> operations;
    friend bool operator==(const PaintFilterSpec&, const PaintFilterSpec&) = default;
};

// A filter that changes nothing: the seven factors within 1e-6 of their neutral values (NaN is
// near nothing), no blur above 0, no drop shadow and no operation.
bool filter_is_identity(const PaintFilterSpec& filter);

}  // namespace qm::canvas
