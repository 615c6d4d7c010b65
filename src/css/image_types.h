#pragma once
// Position, image, gradient, background layer and shadow values. Plain values: every string and
// list is owned and copied deeply, except the shared, immutable content of a resolved url image.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/shared_string.h"
#include "canvas/display_list.h"
#include "canvas/image_resource.h"
#include "canvas/paint_values.h"
#include "canvas/pt.h"
#include "css/value_types.h"

namespace qm::css {

using canvas::Color;
using canvas::ShadingStop;

// --- Positions --------------------------------------------------------------------------------

// One axis of a position: an offset from the start edge, the centre, or an offset from the end.
struct PositionComponent {
    enum class Kind : std::uint8_t { Start = 0, Center = 1, End = 2 };
    Kind kind = Kind::Start;
    CssLength offset = CssLength::percent(0.0f);  // unused for Center
    friend bool operator==(const PositionComponent&, const PositionComponent&) = default;
};

struct BackgroundPosition {
    PositionComponent x;
    PositionComponent y;
    friend bool operator==(const BackgroundPosition&, const BackgroundPosition&) = default;
};

struct TransformOrigin {
    CssLength x = CssLength::percent(0.5f);
    CssLength y = CssLength::percent(0.5f);
    CssLength z = CssLength::absolute(Pt{});
    friend bool operator==(const TransformOrigin&, const TransformOrigin&) = default;
};

// --- Images -----------------------------------------------------------------------------------

struct GradientRepeat {
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    struct Fraction {
        float period = 1.0f;
        friend bool operator==(const Fraction&, const Fraction&) = default;
    };
    struct Length {
        Pt period;
        friend bool operator==(const Length&, const Length&) = default;
    };
    std::variant<None, Fraction, Length> value = None{};
    friend bool operator==(const GradientRepeat&, const GradientRepeat&) = default;
};

// length + fraction * (length of the gradient line).
struct GradientStopPosition {
    Pt length;
    float fraction = 0.0f;
    friend bool operator==(const GradientStopPosition&, const GradientStopPosition&) = default;
};

// One axis of a gradient centre.
struct GradientCenter {
    enum class Kind : std::uint8_t { Percent = 0, Length = 1, EndLength = 2 };
    Kind kind = Kind::Percent;
    float percent = 0.5f;  // Percent
    Pt length;             // Length, EndLength
    friend bool operator==(const GradientCenter&, const GradientCenter&) = default;
};

struct RadialSize {
    enum class Kind : std::uint8_t {
        ClosestSide = 0,
        ClosestCorner = 1,
        FarthestSide = 2,
        FarthestCorner = 3,
        Explicit = 4,
    };
    Kind kind = Kind::FarthestCorner;
    Pt first;                     // Explicit
    std::optional<Pt> second;     // Explicit; absent for a circle or a single length
    friend bool operator==(const RadialSize&, const RadialSize&) = default;
};

enum class RadialShape : std::uint8_t { Circle = 0, Ellipse = 1 };

using StopPositions = std::vector<std::optional<GradientStopPosition>>;

// An image value. An absent optional CssImage (no value) differs from `None` ("none" written).
struct CssImage {
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    struct Image {
        // Shared by every style and drawing that carries the value. Once the reference is
        // resolved against the render's assets, the resource id that drawings carry.
        SharedString source;
        // The resolved content: its bytes and pixel size. Null before resolution and for a
        // reference that does not resolve; a data: URI then carries its own bytes.
        std::shared_ptr<const canvas::ImageResource> resource = nullptr;
        friend bool operator==(const Image&, const Image&) = default;
    };
    struct LinearGradient {
        float angle_deg = 180.0f;
        GradientRepeat repeat;
        std::vector<ShadingStop> stops;
        std::optional<StopPositions> stop_positions;
        friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
    };
    struct RadialGradient {
        RadialShape shape = RadialShape::Ellipse;
        RadialSize size;
        GradientCenter center_x;
        GradientCenter center_y;
        GradientRepeat repeat;
        std::vector<ShadingStop> stops;
        std::optional<StopPositions> stop_positions;
        friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
    };
    struct ConicGradient {
        float start_angle_deg = 0.0f;
        GradientCenter center_x;
        GradientCenter center_y;
        GradientRepeat repeat;
        std::vector<ShadingStop> stops;
        friend bool operator==(const ConicGradient&, const ConicGradient&) = default;
    };
    std::variant<None, Image, LinearGradient, RadialGradient, ConicGradient> value = None{};
    friend bool operator==(const CssImage&, const CssImage&) = default;
};

// --- Background and mask layers ---------------------------------------------------------------

struct BackgroundSize {
    enum class Mode : std::uint8_t { Explicit = 0, Cover = 1, Contain = 2 };
    CssLength width;   // Auto unless given
    CssLength height;  // Auto unless given
    Mode mode = Mode::Explicit;
    friend bool operator==(const BackgroundSize&, const BackgroundSize&) = default;
};

enum class RepeatStyle : std::uint8_t { Repeat = 0, NoRepeat = 1, Space = 2, Round = 3 };

struct BackgroundRepeat {
    RepeatStyle x = RepeatStyle::Repeat;
    RepeatStyle y = RepeatStyle::Repeat;
    friend bool operator==(const BackgroundRepeat&, const BackgroundRepeat&) = default;
};

enum class BackgroundBox : std::uint8_t { BorderBox = 0, PaddingBox = 1, ContentBox = 2 };
enum class BorderImageRepeat : std::uint8_t { Stretch = 0, Repeat = 1, Round = 2, Space = 3 };

// --- Shadows ----------------------------------------------------------------------------------

// One box or text shadow. `color_raw` keeps a colour text that could be resolved only later.
struct CssShadow {
    CssLength offset_x = CssLength::absolute(Pt{});
    CssLength offset_y = CssLength::absolute(Pt{});
    CssLength blur = CssLength::absolute(Pt{});
    CssLength spread = CssLength::absolute(Pt{});
    std::optional<std::string> color_raw;
    Color color;
    float alpha = 1.0f;
    bool inset = false;
    friend bool operator==(const CssShadow&, const CssShadow&) = default;
};

}  // namespace qm::css
