#pragma once
// The shared glyph outline types: path segments in font units (y up), glyph bounds from an f32
// box, and the scaled path sink of the rasteriser's glyph loader.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qm::fonts {

enum class SegmentKind : std::uint8_t { MoveTo = 0, LineTo = 1, QuadTo = 2, CurveTo = 3, Close = 4 };

struct GlyphOutlineSegment {
    SegmentKind kind = SegmentKind::Close;
    std::array<float, 6> v{};  // the used prefix: 2 (move, line), 4 (quad), 6 (curve), 0 (close)

    static GlyphOutlineSegment move_to(float x, float y) { return {SegmentKind::MoveTo, {x, y}}; }
    static GlyphOutlineSegment line_to(float x, float y) { return {SegmentKind::LineTo, {x, y}}; }
    static GlyphOutlineSegment quad_to(float x1, float y1, float x, float y) {
        return {SegmentKind::QuadTo, {x1, y1, x, y}};
    }
    static GlyphOutlineSegment curve_to(float x1, float y1, float x2, float y2, float x, float y) {
        return {SegmentKind::CurveTo, {x1, y1, x2, y2, x, y}};
    }
    static GlyphOutlineSegment close() { return {SegmentKind::Close, {}}; }
    friend bool operator==(const GlyphOutlineSegment&, const GlyphOutlineSegment&) = default;
};

struct GlyphBounds {
    bool present = false;
    std::int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    friend bool operator==(const GlyphBounds&, const GlyphBounds&) = default;
};

// The box of every point an outline defines, in font units.
struct ControlBox {
    bool has_box = false;
    float x_min = 0, y_min = 0, x_max = 0, y_max = 0;

    void add(float x, float y) {
        if (!has_box) {
            has_box = true;
            x_min = x_max = x;
            y_min = y_max = y;
            return;
        }
        x_min = x < x_min ? x : x_min;
        y_min = y < y_min ? y : y_min;
        x_max = x > x_max ? x : x_max;
        y_max = y > y_max ? y : y_max;
    }
};

// Absent when the box holds no point or a value is NaN or outside the i16 range; otherwise
// each value truncated toward zero.
[[nodiscard]] GlyphBounds glyph_bounds_from_box(const ControlBox& box);

// The rasteriser's path builder: font-unit points map to (scale * x + offset_x, scale * y + offset_y).
struct GlyphPathSink {
    bool has_current = false;
    float current_x = 0, current_y = 0;
    bool has_start = false;
    float start_x = 0, start_y = 0;
    std::vector<GlyphOutlineSegment> segments;
    float offset_x = 0, offset_y = 0;
    float scale = 1;
};

}  // namespace qm::fonts
