#pragma once
// Shadings of existing PDF pages (ISO 32000-1 §8.7.4.5): function-based (type 1), axial (2) and
// radial (3), the triangle meshes (4, 5) and the Coons and tensor-product patch meshes (6, 7),
// painted onto a pixmap for the `sh` operator and for shading patterns.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "canvas/display_list.h"
#include "pdfread/document.h"
#include "raster/coverage.h"
#include "raster/image_draw.h"
#include "raster/paint.h"
#include "pdfcontent/color_spaces.h"
#include "pdfcontent/functions.h"
#include "raster/raster_geometry.h"

namespace qm::pdfcontent {

// Vertices a triangle mesh may hold, and patches a patch mesh may hold.
inline constexpr std::uint64_t kMaxShadingVertices = 1048576;
inline constexpr std::uint64_t kMaxShadingPatches = 65536;
// Pixel tests one painting of a mesh may make (the sum of its triangles' boxes on the target);
// the triangles past it are not painted, so that no mesh holds a page for minutes.
inline constexpr std::uint64_t kMaxShadingPixelTests = 134217728;

// Triangles of a mesh, three vertices each. A vertex is x, y in shading space, then its colour
// components (or its one parametric value when the shading has a Function).
struct ShadingMesh {
    std::uint32_t values = 0;
    std::vector<float> data;

    std::size_t stride() const { return 2 + std::size_t{values}; }
    std::size_t vertex_count() const { return data.size() / stride(); }
    std::span<const float> vertex(std::size_t i) const { return {data.data() + i * stride(), stride()}; }
};

// A tensor-product patch: control point (i, j) at points[4 * i + j] (Coons patches get their
// four inner points computed), colours at (u, v) = (0, 0), (0, 1), (1, 1), (1, 0).
struct ShadingPatch {
    std::array<std::array<float, 2>, 16> points{};
    std::array<std::vector<float>, 4> colors;
};

struct PdfShading {
    std::uint32_t type = 2;
    PdfColorSpace space;
    std::optional<PdfFunctionSet> function;
    std::optional<canvas::Color> background;        // painted outside the shape by patterns only
    std::optional<std::array<float, 4>> bbox;       // x0 y0 x1 y1 in shading space
    // Axial: x0 y0 x1 y1; radial: x0 y0 r0 x1 y1 r1.
    std::array<float, 6> coords{};
    std::array<float, 2> domain{0, 1};              // t0 t1; a mesh's Decode range of t
    std::array<bool, 2> extend{false, false};
    // Function-based: x0 x1 y0 y1 and the domain-to-shading matrix.
    std::array<float, 4> domain_2d{0, 1, 0, 1};
    raster::RasterTransform matrix;
    ShadingMesh triangles;
    std::vector<ShadingPatch> patches;
};

// A shading dictionary or stream (types 4 to 7 are streams). With a scope, the streams decoded
// count against its budget.
[[nodiscard]] Result<PdfShading, std::string> parse_pdf_shading(const pdfread::PdfDocument& doc,
                                                                const pdfread::PdfObject& object,
                                                                pdfread::PdfReadScope* scope = nullptr);

// The colour at a point of shading space for types 1 to 3; none where the shading paints
// nothing (outside the domain without extension, or off both circles).
[[nodiscard]] std::optional<canvas::Color> pdf_shading_color_at(const PdfShading& shading, float x, float y);

// The rectangle x0 y0 x1 y1 of shading space outside which the shading paints nothing (its
// BBox, its mesh, its domain, or the circles of a radial shading without Extend); none where it
// reaches without end.
[[nodiscard]] std::optional<std::array<float, 4>> pdf_shading_extent(const PdfShading& shading);

// Stops for a display-list gradient along an axial or radial shading: its colours sampled at
// `count` (at least 2) evenly spaced points of the domain, and on either side of each bound of a
// stitching function. Display-list gradients always pad, so a shading without Extend needs a
// clip to its ends.
[[nodiscard]] std::vector<canvas::ShadingStop> pdf_shading_stops(const PdfShading& shading, std::uint32_t count);

struct ShadingPaintOptions {
    float opacity = 1;
    canvas::BlendMode blend = canvas::BlendMode::Normal;
    bool paint_background = false;  // patterns fill their area with the Background first
};

// Paints the shading, mapped by `shading_to_device`, onto the pixels of `area` (every pixel of
// the target when null) under the clip. A singular transform paints nothing.
void paint_pdf_shading(raster::Pixmap& target, const PdfShading& shading, const raster::RasterTransform& shading_to_device,
                       const raster::CoverageMask* area, const raster::ClipMask* clip, const ShadingPaintOptions& options);

// The shading as an image of width x height pixels, for callers that draw images but cannot
// carry a shading: premultiplied, transparent where the shading paints nothing. Empty for a
// size of 0 or past the raster pixel limit.
[[nodiscard]] raster::DecodedImage rasterize_pdf_shading(const PdfShading& shading, const raster::RasterTransform& shading_to_image,
                                                 std::uint32_t width, std::uint32_t height,
                                                 const ShadingPaintOptions& options);

}  // namespace qm::pdfcontent
