#include "raster/glyph_text.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "fonts/cmap.h"
#include "fonts/font_text.h"
#include "fonts/outline_path.h"
#include "fonts/registry.h"
#include "fonts/standard14_widths.h"
#include "fonts/system_face_cache.h"

namespace qm::raster {

namespace {

std::string_view trim_font_name(std::string_view name) {
    auto trim = [](std::string_view s, std::string_view chars) {
        while (!s.empty() && chars.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
        while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
        return s;
    };
    return trim(trim(name, " \t\r\n\f"), "\"'");
}

std::shared_ptr<RasterFace> face_from_bytes(fonts::Bytes data, std::shared_ptr<const std::vector<std::uint8_t>> owned,
                                                  std::shared_ptr<const fonts::FaceOutlineTables> tables,
                                                  const fonts::FaceTables* shaping) {
    auto face = std::make_shared<RasterFace>();
    // A registered face's directory and cmap index are read already, beside its shaping tables.
    if (shaping != nullptr) {
        face->dir = shaping->dir;
        face->cmap = shaping->cmap;
    } else if (auto dir = fonts::parse_sfnt_face_tables(data, 0)) {
        face->dir = std::move(dir).value();
        face->cmap = fonts::read_face_cmap(face->dir);
    } else {
        return nullptr;
    }
    face->owned = std::move(owned);
    face->shaping = shaping;
    face->data = data;
    face->tables = tables ? std::move(tables)
                          : std::make_shared<const fonts::FaceOutlineTables>(fonts::read_face_outline_tables(face->dir));
    face->units_per_em = static_cast<float>(std::max<std::uint16_t>(fonts::face_units_per_em(face->dir), 1));
    return face;
}

}  // namespace

std::shared_ptr<const RasterFace> GlyphOutlineSource::load_face(std::string_view font_name) {
    const std::string_view name = trim_font_name(font_name);
    if (registry_ != nullptr) {
        if (const fonts::FontFaceEntry* entry = fonts::font_registry_lookup(*registry_, name)) {
            if (const fonts::FaceTables* shaping = entry->tables())
                return face_from_bytes(entry->font_data(), nullptr, entry->outline_cache.tables(shaping->dir), shaping);
        }
    }
    // The system search takes family names only: it never opens a path a document names.
    for (const std::string_view family : {name, std::string_view("sans-serif")}) {
        if (auto data = fonts::resolve_system_font_face(family)) {
            const fonts::Bytes bytes(*data);
            auto face = face_from_bytes(bytes, std::move(data), nullptr, nullptr);
            if (face) face->standard_widths = fonts::standard14_face_widths(name);
            return face;
        }
    }
    return nullptr;
}

const RasterFace* GlyphOutlineSource::face(std::string_view font_name) {
    auto it = faces_.find(std::string(font_name));
    if (it == faces_.end()) it = faces_.emplace(std::string(font_name), load_face(font_name)).first;
    return it->second.get();
}

const std::vector<fonts::GlyphOutlineSegment>* GlyphOutlineSource::outline(const RasterFace& face,
                                                                          std::uint16_t glyph_id) {
    const auto key = std::make_pair(&face, glyph_id);
    auto it = outlines_.find(key);
    if (it == outlines_.end()) {
        std::vector<fonts::GlyphOutlineSegment> segments;
        const fonts::GlyphBounds bounds = fonts::glyph_outline_path(face.dir, *face.tables, glyph_id, segments);
        if (!bounds.present) segments.clear();
        it = outlines_.emplace(key, std::move(segments)).first;
    }
    return it->second.empty() ? nullptr : &it->second;
}

std::vector<GlyphPlacement> GlyphOutlineSource::place_text(const RasterFace& face, std::string_view text, float size,
                                                           float x, float y, bool shaping) {
    std::vector<GlyphPlacement> out;
    if (shaping && face.shaping != nullptr && registry_ != nullptr && registry_->shape_text_run != nullptr) {
        if (std::optional<fonts::ShapedRun> run = registry_->shape_text_run(*face.shaping, text)) {
            const float unit = size / static_cast<float>(run->units_per_em == 0 ? 1 : run->units_per_em);
            std::int64_t pen = 0;
            for (const fonts::ShapedGlyph& g : run->glyphs) {
                if (g.glyph_id != 0) {
                    out.push_back({g.glyph_id, x + static_cast<float>(pen + g.x_offset) * unit,
                                   y + static_cast<float>(g.y_offset) * unit});
                }
                pen += g.x_advance;
            }
            return out;
        }
    }
    float pen = 0;
    fonts::for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
        const std::uint16_t glyph = fonts::face_cmap_glyph(face.cmap, face.dir.font_data, c).value_or(0);
        if (glyph != 0) out.push_back({glyph, x + pen, y});
        if (const auto standard = face.standard_widths ? fonts::standard14_advance(*face.standard_widths, c) : std::nullopt) {
            pen += static_cast<float>(*standard) * size / 1000;
            return;
        }
        const float advance = static_cast<float>(fonts::hmtx_advance_width(face.dir, glyph).value_or(0));
        pen += advance * size / face.units_per_em;
    });
    return out;
}

namespace {

// Masks kept per call before the cache starts over.
constexpr std::size_t kMaxCachedGlyphMasks = 65536;

RasterPath outline_path(const std::vector<fonts::GlyphOutlineSegment>& segments) {
    RasterPath path;
    path.reserve(segments.size());
    for (const fonts::GlyphOutlineSegment& s : segments) {
        switch (s.kind) {
            case fonts::SegmentKind::MoveTo: path.push_back(move_seg(s.v[0], s.v[1])); break;
            case fonts::SegmentKind::LineTo: path.push_back(line_seg(s.v[0], s.v[1])); break;
            case fonts::SegmentKind::QuadTo:
                path.push_back(RasterSeg{RasterSegKind::QuadTo, {s.v[0], s.v[1], s.v[2], s.v[3], 0, 0}});
                break;
            case fonts::SegmentKind::CurveTo: path.push_back(cubic_seg(s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5])); break;
            case fonts::SegmentKind::Close: path.push_back(close_seg()); break;
        }
    }
    return path;
}

}  // namespace

const GlyphMask* GlyphOutlineSource::glyph_mask(const RasterFace& face, std::uint16_t glyph_id,
                                                const RasterTransform& linear, int subpixel) {
    const MaskKey key{&face, glyph_id, linear.m0, linear.m3, subpixel};
    auto it = masks_.find(key);
    if (it != masks_.end()) return it->second ? &*it->second : nullptr;
    if (masks_.size() >= kMaxCachedGlyphMasks) masks_.clear();
    std::optional<GlyphMask> made;
    if (const auto* segments = outline(face, glyph_id)) {
        const RasterTransform placed{linear.m0, 0, 0, linear.m3, static_cast<float>(subpixel) / kGlyphSubpixelSteps, 0};
        std::vector<Polyline> lines = flatten_raster_path(outline_path(*segments), placed);
        if (const std::optional<PolylineBounds> bounds = polyline_bounds(lines)) {
            const float left = std::floor(bounds->min_x) - 1, top = std::floor(bounds->min_y) - 1;
            for (Polyline& line : lines) {
                for (auto& p : line.points) {
                    p[0] -= left;
                    p[1] -= top;
                }
            }
            const auto w = saturating_cast<std::uint32_t>(std::ceil(bounds->max_x) - left + 2);
            const auto h = saturating_cast<std::uint32_t>(std::ceil(bounds->max_y) - top + 2);
            if (auto mask = rasterize_coverage(lines, FillRule::NonZero, w, h, true)) {
                const auto dx = saturating_cast<std::int32_t>(left) + static_cast<std::int32_t>(mask->x);
                const auto dy = saturating_cast<std::int32_t>(top) + static_cast<std::int32_t>(mask->y);
                made = GlyphMask{std::move(*mask), dx, dy};
            }
        }
    }
    it = masks_.emplace(key, std::move(made)).first;
    return it->second ? &*it->second : nullptr;
}

RasterPath GlyphOutlineSource::glyph_path(const RasterFace& face, std::span<const GlyphPlacement> glyphs, float size,
                                          const GlyphMatrix& m) {
    RasterPath path;
    const float scale = size / face.units_per_em;
    for (const GlyphPlacement& g : glyphs) {
        const std::vector<fonts::GlyphOutlineSegment>* segments = outline(face, g.glyph_id);
        if (segments == nullptr) continue;
        const RasterTransform to_user{m.m00 * scale, m.m10 * scale, m.m01 * scale, m.m11 * scale, g.x, g.y};
        for (RasterSeg seg : outline_path(*segments)) {
            const int points = seg.kind == RasterSegKind::CubicTo ? 3 : seg.kind == RasterSegKind::QuadTo ? 2
                               : seg.kind == RasterSegKind::Close ? 0 : 1;
            for (int i = 0; i < points; ++i) {
                const auto p = apply(to_user, seg.c[2 * i], seg.c[2 * i + 1]);
                seg.c[2 * i] = p[0];
                seg.c[2 * i + 1] = p[1];
            }
            path.push_back(seg);
        }
    }
    return path;
}

}  // namespace qm::raster
