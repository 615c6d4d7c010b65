#pragma once
// What the compile of one SVG document carries from element to element: the document, its
// gradient, id and rule tables, the fonts and image resolution of the caller, the reference
// stack (ids of use targets, patterns and markers being expanded) and the bounds on hostile
// input: a nesting depth and one work budget for the whole compile. Past the budget every
// further step returns at once and the nodes built so far are kept.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/display_list.h"
#include "svg/matrix.h"
#include "svg/style_rules.h"
#include "svg/svg_fonts.h"
#include "svg/xml.h"

namespace qm::svg {

struct SvgLimits {
    // Nested entries (child elements, use and symbol expansion, pattern tiles, marker content,
    // tspan, filter and clip children) beyond this depth draw nothing.
    std::uint32_t max_depth = 256;
    // One unit per element entry in any walk and per path segment written into a node, clip or
    // mask, and the style work of every element visit (svg_style_work). A document's compile
    // adds the price of one visit to every element.
    std::uint64_t max_work = 4'000'000;
};

// Decides what an <image href> becomes: the resource id to record, or nothing to drop the
// image. Without one only data: URIs are kept.
using SvgImageResolver = std::function<std::optional<std::string>(std::string_view href)>;

struct GradientCoord {
    float value = 0;
    bool fraction = true;  // a percentage (already divided by 100) or a default
    friend bool operator==(const GradientCoord&, const GradientCoord&) = default;
};

struct SvgGradient {
    enum class Kind : std::uint8_t { Linear, Radial };
    Kind kind = Kind::Linear;
    std::optional<Matrix> transform;
    std::vector<canvas::ShadingStop> stops;
    GradientCoord x1{0, true}, y1{0, true}, x2{1, true}, y2{0, true};  // linear
    GradientCoord cx{0.5f, true}, cy{0.5f, true}, r{0.5f, true};        // radial
    std::optional<GradientCoord> fx, fy;                                // the focus; the centre when absent
    bool user_space = false;
    // How the gradient goes on past its ends: its last colours, mirrored periods, or periods.
    enum class Spread : std::uint8_t { Pad, Reflect, Repeat };
    Spread spread = Spread::Pad;
};

// What relative lengths in the drawing refer to, in user units: the size percentages take, and
// the font size of the element being read for em and ex.
struct SvgViewport {
    float width = 0;
    float height = 0;
    float font_size = 16.0f;
};

struct SvgCompileContext {
    SvgCompileContext(const XmlDocument& document, const SvgFonts& fonts, const SvgImageResolver& resolve_image,
                      SvgLimits limits)
        : doc(document), fonts(fonts), resolve_image(resolve_image), limits(limits), work_left(limits.max_work) {}

    const XmlDocument& doc;
    std::unordered_map<std::string, SvgGradient> gradients;  // a later id replaces an earlier one
    std::unordered_map<std::string, std::size_t> ids;        // the first element with an id wins
    SvgRuleSet rules;
    const SvgFonts& fonts;
    const SvgImageResolver& resolve_image;
    std::vector<std::string> reference_stack;
    SvgLimits limits;
    SvgViewport viewport;
    std::uint32_t depth = 0;
    // The translucent groups open around the element being walked (svg/walk.h).
    std::uint32_t translucent_groups = 0;
    std::uint64_t work_left;
    bool exhausted = false;

    // Takes `units` from the budget; false (and nothing taken) once it cannot.
    bool spend(std::uint64_t units);
    [[nodiscard]] bool on_reference_stack(std::string_view id) const;
    [[nodiscard]] std::optional<std::size_t> element_by_id(std::string_view id) const;
};

// One nesting level for the life of the scope, when the depth allows it and the budget has a
// unit for the entry.
class SvgDepthScope {
public:
    explicit SvgDepthScope(SvgCompileContext& ctx);
    ~SvgDepthScope();
    SvgDepthScope(const SvgDepthScope&) = delete;
    SvgDepthScope& operator=(const SvgDepthScope&) = delete;
    [[nodiscard]] bool entered() const { return entered_; }

private:
    SvgCompileContext& ctx_;
    bool entered_;
};

// An id on the reference stack for the life of the scope.
class SvgReferenceScope {
public:
    SvgReferenceScope(SvgCompileContext& ctx, std::string id) : ctx_(ctx) { ctx_.reference_stack.push_back(std::move(id)); }
    ~SvgReferenceScope() { ctx_.reference_stack.pop_back(); }
    SvgReferenceScope(const SvgReferenceScope&) = delete;
    SvgReferenceScope& operator=(const SvgReferenceScope&) = delete;

private:
    SvgCompileContext& ctx_;
};

// The float on the milli-point grid (through Pt and back); a value that is not finite gives 0.
[[nodiscard]] float snap_f32_to_milli_points(float value);

}  // namespace qm::svg
