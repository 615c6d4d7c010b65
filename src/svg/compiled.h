#pragma once
// A compiled SVG drawing, built once per text and size and shared by reference: its nodes, a
// fingerprint of its text content, the boxes of its groups that carry a data-qm-id, and, when
// asked for and available, a raster fallback. Around it: drawing it at a position, rendering it
// as the body of a reusable form with the form's id, and the test that decides whether SVG text
// needs a raster fallback. Nothing here reports an error.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/siphash.h"
#include "canvas/canvas.h"
#include "svg/document.h"
#include "svg/model.h"
#include "svg/shapes.h"

namespace qm::svg {

// The box of a group that carries a data-qm-id, in the drawing's space.
struct SvgElementBox {
    std::string source_id;
    canvas::Pt x, y, width, height;
    friend bool operator==(const SvgElementBox&, const SvgElementBox&) = default;
};

// The form bodies of one drawing (render_compiled_svg_ops and their digest), rendered once per
// interpolation flag on first use. A copied drawing starts with an empty cache.
class SvgFormBodyCache {
public:
    struct Body {
        std::vector<canvas::CanvasCommand> commands;
        std::uint64_t digest = 0;  // canvas::form_commands_digest of the commands
    };
    SvgFormBodyCache() = default;
    SvgFormBodyCache(const SvgFormBodyCache&) {}
    SvgFormBodyCache& operator=(const SvgFormBodyCache&) { return *this; }

    // The body for the flag, made by `render` under the cache's lock the first time.
    const Body& get(bool interpolation_off, const std::function<std::vector<canvas::CanvasCommand>()>& render) const;

private:
    mutable std::mutex mutex_;
    mutable std::optional<Body> bodies_[2];
};

struct CompiledSvg {
    std::vector<SvgNode> nodes;
    // Depth first, a group before its descendants.
    std::vector<SvgElementBox> element_boxes;
    // A "data:image/png;base64," URI of the whole drawing, when it was asked for and produced.
    SharedString raster_fallback;
    canvas::Pt width, height;  // the size compiled for
    // SipHash-1-3 of the canonical text of every Text node, each followed by 0xFF.
    std::uint64_t fingerprint = 0;
    // SipHash-1-3 having read the source text and its 0xFF terminator: fragment keys go on
    // from it, so the text is hashed once per compile instead of on every draw.
    SipHasher13 source_hash;
    SvgFormBodyCache form_bodies;
};

// Immutable once compiled; shared across threads.
using CompiledSvgRef = std::shared_ptr<const CompiledSvg>;

// Produces the PNG data URI of SVG text drawn at a size, or nothing. The raster renderer
// provides it; without one no raster fallback is made.
using SvgRasterizer =
    std::function<std::optional<std::string>(std::string_view text, canvas::Pt width, canvas::Pt height)>;

// Compiles `text` for a drawing of width x height points. With `raster_fallback` set and a
// rasterizer given, the drawing also carries its raster fallback (made from a second parse).
[[nodiscard]] CompiledSvgRef compile_svg_shared(std::string_view text, canvas::Pt width, canvas::Pt height,
                                                const SvgCompileOptions& options = {}, bool raster_fallback = false,
                                                const SvgRasterizer& rasterize = {});

// The box a node covers in the drawing's space (strokes, clips, masks and filter spread
// included); nothing for a node without points or with a coordinate that is not finite.
[[nodiscard]] std::optional<SvgBox> node_bounds(const SvgNode& node);

// Draws at (x, y): the raster fallback as one image of the compiled size when there is one,
// else the nodes. The caller brackets it with save/restore state.
void draw_compiled_svg(canvas::Canvas& canvas, const CompiledSvg& compiled, bool interpolation_off, canvas::Pt x,
                       canvas::Pt y);

// The drawing on a canvas of its own size, clipped to it, inside save/restore: a form body.
[[nodiscard]] std::vector<canvas::CanvasCommand> render_compiled_svg_ops(const CompiledSvg& compiled,
                                                                         bool interpolation_off);

// "svg:" or "svg-blend:" and the hexadecimal SipHash-1-3 of the source text, the size in
// milli-points, the fingerprint and, for a drawing with a raster fallback, the interpolation flag.
[[nodiscard]] std::string svg_fragment_key(bool interpolation_off, const CompiledSvg& compiled, bool blend);

// A reusable form of the drawing: its body (render_compiled_svg_ops) and its id, the fragment
// key followed by a digest of the body, so that one id always names one drawing.
struct SvgFormDefinition {
    std::string resource_id;
    std::vector<canvas::CanvasCommand> commands;
};
[[nodiscard]] SvgFormDefinition svg_form_definition(bool interpolation_off, const CompiledSvg& compiled, bool blend);

// True when well-formed SVG text has a pattern, filter, marker or mask element (exact local
// names) or an element with a mask or filter attribute.
[[nodiscard]] bool svg_requires_raster_fallback(std::string_view text);

}  // namespace qm::svg
