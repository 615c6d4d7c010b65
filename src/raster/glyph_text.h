#pragma once
// Text drawn from font outlines: the faces of one call (the registry's, else the host's system
// fonts), each glyph's outline read once, and glyph placements turned into one path per run.

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fonts/face_tables.h"
#include "fonts/outline.h"
#include "fonts/outline_cache.h"
#include "fonts/sfnt.h"
#include "raster/coverage.h"
#include "raster/raster_geometry.h"

namespace qm::fonts {
struct FontRegistry;
struct Standard14FaceWidths;
}

namespace qm::raster {

struct RasterFace {
    std::shared_ptr<const std::vector<std::uint8_t>> owned;  // system font data; registry faces live in the registry
    const fonts::FaceTables* shaping = nullptr;  // a registered face's, which the registry keeps
    fonts::Bytes data;
    fonts::SfntTableDirectory dir;
    fonts::FaceCmap cmap;
    std::shared_ptr<const fonts::FaceOutlineTables> tables;
    float units_per_em = 1000;
    // A host face drawing a standard 14 font places its glyphs at the standard widths, where the
    // PDF writer measured the text and PDF readers draw it.
    const fonts::Standard14FaceWidths* standard_widths = nullptr;
};

// Where a glyph's origin lies in user space, and its size in points.
struct GlyphPlacement {
    std::uint16_t glyph_id = 0;
    float x = 0, y = 0;
};

// The text's linear part (applied to glyph space scaled by the font size).
struct GlyphMatrix {
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
};

// A glyph's coverage with the offset of its corner from the pixel its origin snaps to.
struct GlyphMask {
    CoverageMask mask;
    std::int32_t dx = 0, dy = 0;
};

// Origins of glyphs drawn from cached masks snap to a quarter pixel across and a whole pixel
// down, as glyph caches commonly do.
inline constexpr int kGlyphSubpixelSteps = 4;
// Glyphs up to this many device pixels per em are drawn from cached masks.
inline constexpr float kMaxCachedGlyphPixels = 256;

class GlyphOutlineSource {
public:
    explicit GlyphOutlineSource(const fonts::FontRegistry* registry) : registry_(registry) {}

    // The face a font name draws with: the registered face of that name, else a system font of
    // that family, else the host's sans-serif; null when there is none at all.
    const RasterFace* face(std::string_view font_name);
    // The glyph's segments in font units; null for a glyph without an outline.
    const std::vector<fonts::GlyphOutlineSegment>* outline(const RasterFace& face, std::uint16_t glyph_id);
    // Glyphs of text from (x, y) in user space: shaped as the PDF writer shapes a registered
    // face's text when `shaping` is on, else by the face's cmap and advances.
    std::vector<GlyphPlacement> place_text(const RasterFace& face, std::string_view text, float size, float x, float y,
                                           bool shaping);

    // The glyphs as one user-space path.
    RasterPath glyph_path(const RasterFace& face, std::span<const GlyphPlacement> glyphs, float size,
                          const GlyphMatrix& matrix);

    // The coverage of the glyph under `linear` (font units to device pixels, axis-aligned) with
    // its origin `subpixel` quarter pixels right of a pixel corner; null without an outline.
    const GlyphMask* glyph_mask(const RasterFace& face, std::uint16_t glyph_id, const RasterTransform& linear,
                                int subpixel);

private:
    std::shared_ptr<const RasterFace> load_face(std::string_view font_name);

    const fonts::FontRegistry* registry_;
    std::unordered_map<std::string, std::shared_ptr<const RasterFace>> faces_;
    std::map<std::pair<const RasterFace*, std::uint16_t>, std::vector<fonts::GlyphOutlineSegment>> outlines_;
    using MaskKey = std::tuple<const RasterFace*, std::uint16_t, float, float, int>;
    std::map<MaskKey, std::optional<GlyphMask>> masks_;
};

}  // namespace qm::raster
