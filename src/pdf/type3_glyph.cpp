#include "pdf/type3_glyph.h"

#include <cmath>

#include "base/numeric.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

struct Box {
    bool empty = true;
    float left = 0, bottom = 0, right = 0, top = 0;
    void add(float x, float y) {
        if (empty) {
            if (std::isnan(x) || std::isnan(y)) return;
            empty = false;
            left = right = x;
            bottom = top = y;
            return;
        }
        left = nan_min(left, x);
        right = nan_max(right, x);
        bottom = nan_min(bottom, y);
        top = nan_max(top, y);
    }
};

std::string point(float x, float y) { return format_pdf_real_f32(x) + " " + format_pdf_real_f32(y); }

}  // namespace

Type3GlyphProcedure write_type3_glyph_procedure(const fonts::GlyphOutlineWithMetrics& outline,
                                                std::uint32_t stroke_width) {
    const float s = 1000.0f / static_cast<float>(outline.units_per_em == 0 ? 1 : outline.units_per_em);
    constexpr float kTwoThirds = 0.6666667f;
    std::string path;
    Box box;
    float cx = 0.0f, cy = 0.0f;
    for (const fonts::GlyphOutlineSegment& segment : outline.segments) {
        const auto& v = segment.v;
        switch (segment.kind) {
            case fonts::SegmentKind::MoveTo:
            case fonts::SegmentKind::LineTo: {
                const float x = v[0] * s, y = -v[1] * s;
                path += point(x, y) + (segment.kind == fonts::SegmentKind::MoveTo ? " m\n" : " l\n");
                box.add(x, y);
                cx = x;
                cy = y;
                break;
            }
            case fonts::SegmentKind::QuadTo: {
                const float qx = v[0] * s, qy = -v[1] * s, x = v[2] * s, y = -v[3] * s;
                const float c1x = cx + kTwoThirds * (qx - cx), c1y = cy + kTwoThirds * (qy - cy);
                const float c2x = x + kTwoThirds * (qx - x), c2y = y + kTwoThirds * (qy - y);
                path += point(c1x, c1y) + " " + point(c2x, c2y) + " " + point(x, y) + " c\n";
                box.add(qx, qy);
                box.add(x, y);
                cx = x;
                cy = y;
                break;
            }
            case fonts::SegmentKind::CurveTo: {
                const float x1 = v[0] * s, y1 = -v[1] * s, x2 = v[2] * s, y2 = -v[3] * s, x = v[4] * s, y = -v[5] * s;
                path += point(x1, y1) + " " + point(x2, y2) + " " + point(x, y) + " c\n";
                box.add(x1, y1);
                box.add(x2, y2);
                box.add(x, y);
                cx = x;
                cy = y;
                break;
            }
            case fonts::SegmentKind::Close:
                path += "h\n";
                break;
        }
    }
    if (box.empty || !std::isfinite(box.left)) box = Box{false, 0, 0, 0, 0};
    const float w = static_cast<float>(stroke_width) / 1000.0f;
    if (w > 0.0f) {
        box.left -= w / 2;
        box.bottom -= w / 2;
        box.right += w / 2;
        box.top += w / 2;
    }
    Type3GlyphProcedure out;
    out.advance = static_cast<float>(outline.advance) * s;
    out.box = {box.left, box.bottom, box.right, box.top};
    out.text = format_pdf_real_f32(out.advance) + " 0 " + point(box.left, box.bottom) + " " + point(box.right, box.top) +
               " d1\n";
    if (w > 0.0f) out.text += "0 J\n0 j\n4 M\n" + format_fixed_decimal(stroke_width, 3) + " w\n";
    out.text += path;
    out.text += w > 0.0f ? "B\n" : "f\n";
    return out;
}

}  // namespace qm::pdf
