#pragma once
// The drawing an SVG document compiles to: an ordered list of nodes in painting order with
// every style resolved, every shape already in the drawing's space (points, origin top-left,
// y down) and every gradient already a canvas Shading. Drawing replays it; nothing in it refers
// to the document any more. Copies are deep; the records have one canonical text form, which
// the drawing fingerprint and the ids of filtered groups hash, so field order is behaviour.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/siphash.h"
#include "base/shared_string.h"
#include "canvas/display_list.h"
#include "css/font_types.h"
#include "css/path_data.h"
#include "svg/matrix.h"

namespace qm::svg {

using canvas::Color;
using canvas::PaintFilterSpec;
using canvas::Shading;
using css::FontStyle;

enum class TextAnchor : std::uint8_t { Start = 0, Middle = 1, End = 2 };
// The line of the font that a text's y places: its baseline, the middle of its lower case, the
// middle of its ascent and descent, its hanging line, its top or its bottom.
enum class DominantBaseline : std::uint8_t { Alphabetic = 0, Middle = 1, Central = 2, Hanging = 3, TextTop = 4, TextBottom = 5 };

// A fill or stroke: a plain colour, a url() reference to a gradient or pattern, or neither
// (none). A currentColor paint holds the colour of the element it was last resolved for, and
// inherits as currentColor, so that an element that sets another color paints with its own
// (CSS Color 4 §4.4).
struct Paint {
    std::optional<Color> color;
    std::optional<std::string> gradient_id;
    bool current_color = false;
    friend bool operator==(const Paint&, const Paint&) = default;
};

// The resolved style of one element. Lengths are user units while styles cascade; inside a
// Path node the stroke width and dashes are in the drawing's space.
struct SvgStyle {
    Paint fill{Color{0, 0, 0}, std::nullopt};
    Paint stroke;
    float stroke_width = 1.0f;
    std::uint8_t line_cap = 0;   // 0 butt, 1 round, 2 square
    std::uint8_t line_join = 0;  // 0 miter, 1 round, 2 bevel
    float miter_limit = 4.0f;
    std::vector<float> dash_pattern;  // empty: solid
    float dash_offset = 0.0f;
    bool fill_rule_evenodd = false;
    float fill_opacity = 1.0f;
    float stroke_opacity = 1.0f;
    std::optional<Shading> fill_shading;
    std::optional<Shading> stroke_shading;
    std::string font_family = "Helvetica";  // families joined by ", "
    std::optional<std::string> resolved_font_name;
    float font_size = 16.0f;
    std::uint16_t font_weight = 400;
    FontStyle font_style{FontStyle::Kind::Normal, 1400};
    bool font_synthesis_weight = true;
    bool font_face_satisfies_weight = false;
    bool font_face_satisfies_style = false;
    TextAnchor text_anchor = TextAnchor::Start;
    DominantBaseline dominant_baseline = DominantBaseline::Alphabetic;
    // False for visibility hidden or collapse: the element paints nothing of its own, while
    // descendants that are visible again still paint.
    bool visible = true;
    std::optional<std::string> marker_start;
    std::optional<std::string> marker_mid;
    std::optional<std::string> marker_end;
    // The color property, which currentColor paints take, and its alpha; the alpha reaches the
    // paint's opacity only when a node is made (painted_fill_opacity), so it counts once.
    Color color{0, 0, 0};
    float color_alpha = 1.0f;
    friend bool operator==(const SvgStyle&, const SvgStyle&) = default;
};

struct CompiledPath {
    SvgStyle style;
    std::vector<css::PathSeg> segs;
    // The clip path's segments and whether it uses the even-odd rule.
    std::optional<std::pair<std::vector<css::PathSeg>, bool>> clip;
    friend bool operator==(const CompiledPath&, const CompiledPath&) = default;
};

struct CompiledImage {
    // In the drawing's space without a transform, else in the space the transform maps from.
    float x = 0, y = 0, width = 0, height = 0;
    // The image reference the drawing records as the resource id.
    SharedString source;
    float opacity = 1.0f;
    std::optional<Matrix> transform;
    friend bool operator==(const CompiledImage&, const CompiledImage&) = default;
};

struct CompiledText {
    float x = 0, y = 0;  // the baseline start in user space, before anchoring
    std::string text;
    std::string font_name;
    float font_size = 0;
    float advance_width = 0;
    bool synthetic_bold = false;
    float italic_shear = 0;
    Color fill;
    float opacity = 1.0f;
    TextAnchor anchor = TextAnchor::Start;
    Matrix transform;  // user space to drawing space
    friend bool operator==(const CompiledText&, const CompiledText&) = default;
};

// A clip region for a group; a region known to cover nothing makes the group draw nothing.
struct CompiledMask {
    std::vector<css::PathSeg> segs;
    bool evenodd = true;
    bool paints_anything = true;
    friend bool operator==(const CompiledMask&, const CompiledMask&) = default;
};

struct SvgNode;

struct CompiledGroup {
    std::vector<SvgNode> items;
    std::optional<PaintFilterSpec> filter;
    std::optional<CompiledMask> mask;
    std::optional<std::string> source_id;  // the element's data-qm-id
    // Below 1, the items are composited as one and then blended at this opacity, so that
    // overlapping items do not darken each other (CSS Color 4 §3.2).
    float opacity = 1.0f;
    // The items show only where this path's stroke covers, at its stroke opacity: a stroke
    // painted with a pattern.
    std::optional<CompiledPath> stroke_mask = std::nullopt;
    friend bool operator==(const CompiledGroup&, const CompiledGroup&);
};

// Tags in this order: Path, Image, Text, Group.
struct SvgNode {
    std::variant<CompiledPath, CompiledImage, CompiledText, CompiledGroup> value;
    friend bool operator==(const SvgNode&, const SvgNode&) = default;
};

// --- Canonical text ----------------------------------------------------------------------------
// `Type { field: value, ... }`, variants as `Name(v, ...)` or a bare name, options as None or
// Some(v), lists as [a, b], strings quoted with `"` and `\` escaped, floats in the shortest form
// that reads back with ".0" on whole numbers. The Shading and filter records inside print in the
// display list's debug form. The form is frozen: fingerprints and form ids hash it.

// Where canonical text goes: kept whole in a string, or streamed into a hasher in slices so
// that hashing a large drawing never holds its whole text.
class CanonicalWriter {
public:
    CanonicalWriter() = default;
    explicit CanonicalWriter(SipHasher13& hasher) : hasher_(&hasher) {}
    CanonicalWriter(const CanonicalWriter&) = delete;
    CanonicalWriter& operator=(const CanonicalWriter&) = delete;

    // The buffer to append to; call settle() after each piece.
    std::string& buffer() { return buffer_; }
    void settle();
    // Hands the rest to the hasher, or returns the whole text.
    std::string finish();

private:
    std::string buffer_;
    SipHasher13* hasher_ = nullptr;
};

void write_canonical(CanonicalWriter& out, const SvgStyle& style);
void write_canonical(CanonicalWriter& out, const CompiledText& text);
void write_canonical(CanonicalWriter& out, const CompiledGroup& group);
void write_canonical(CanonicalWriter& out, const SvgNode& node);

// The canonical text as a string (tests and diagnostics).
template <typename T>
[[nodiscard]] std::string canonical_text(const T& value) {
    CanonicalWriter out;
    write_canonical(out, value);
    return out.finish();
}

}  // namespace qm::svg
