#pragma once
// SVG assets painted as CSS images (background and mask layers). The drawing is compiled at
// the size it is painted at, so that its viewBox fits the tile, once per text and size for the
// whole render; a layer defines it once as a form and draws that form in every tile.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "canvas/canvas.h"
#include "svg/compiled.h"
#include "svg/document.h"

namespace qm::svg {

// The compiled drawings of SVG image assets, shared by the painters of one render; safe to use
// from several threads.
class SvgImageDrawings {
public:
    // `options` apply to every compile (image resolution, fonts, limits, the loss log).
    explicit SvgImageDrawings(SvgCompileOptions options = {}) : options_(std::move(options)) {}

    // The drawing of `text` at width x height, compiled the first time it is asked for.
    [[nodiscard]] CompiledSvgRef drawing(std::string_view text, canvas::Pt width, canvas::Pt height);

private:
    struct Key {
        std::string text;
        std::int64_t width_milli;
        std::int64_t height_milli;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };

    SvgCompileOptions options_;
    std::mutex mutex_;
    std::unordered_map<Key, CompiledSvgRef, KeyHash> drawings_;
};

// Defines the drawing as a form on the canvas and returns the form's id, for canvas_draw_form
// at the drawing's size in each tile. `pixelated` is the image-rendering choice (pixelated or
// crisp-edges) for any raster inside.
[[nodiscard]] std::string define_svg_image_form(canvas::Canvas& canvas, const CompiledSvg& drawing, bool pixelated);

}  // namespace qm::svg
