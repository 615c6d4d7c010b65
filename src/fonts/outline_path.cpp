#include "fonts/outline_path.h"

#include "fonts/charstring.h"

namespace qm::fonts {
namespace {

struct Pen {
    std::vector<GlyphOutlineSegment>& out;
    ControlBox& box;
    void move(float x, float y) {
        box.add(x, y);
        out.push_back(GlyphOutlineSegment::move_to(x, y));
    }
    void line(float x, float y) {
        box.add(x, y);
        out.push_back(GlyphOutlineSegment::line_to(x, y));
    }
    void quad(float cx, float cy, float x, float y) {
        box.add(cx, cy);
        box.add(x, y);
        out.push_back(GlyphOutlineSegment::quad_to(cx, cy, x, y));
    }
};

float mid(float a, float b) { return (a + b) * 0.5f; }

}  // namespace

void append_contour_segments(const GlyphContour& contour, std::vector<GlyphOutlineSegment>& out, ControlBox& box) {
    if (contour.empty()) return;
    Pen pen{out, box};
    const GlyphContourPoint& p0 = contour[0];
    std::optional<GlyphContourPoint> pending;
    float start_x = p0.x, start_y = p0.y;
    std::size_t next = 1;
    if (p0.on_curve) {
        pen.move(p0.x, p0.y);
    } else if (contour.size() == 1) {
        out.push_back(GlyphOutlineSegment::close());
        return;
    } else if (contour[1].on_curve) {
        start_x = contour[1].x;
        start_y = contour[1].y;
        pen.move(start_x, start_y);
        next = 2;
    } else {
        start_x = mid(p0.x, contour[1].x);
        start_y = mid(p0.y, contour[1].y);
        pen.move(start_x, start_y);
        pending = contour[1];
        next = 2;
    }
    for (std::size_t i = next; i < contour.size(); ++i) {
        const GlyphContourPoint& p = contour[i];
        if (p.on_curve) {
            if (pending) {
                pen.quad(pending->x, pending->y, p.x, p.y);
                pending.reset();
            } else {
                pen.line(p.x, p.y);
            }
        } else {
            if (pending) pen.quad(pending->x, pending->y, mid(pending->x, p.x), mid(pending->y, p.y));
            pending = p;
        }
    }
    if (p0.on_curve) {
        if (pending) pen.quad(pending->x, pending->y, start_x, start_y);
        else pen.line(start_x, start_y);
    } else {
        if (pending) pen.quad(pending->x, pending->y, mid(pending->x, p0.x), mid(pending->y, p0.y));
        pen.quad(p0.x, p0.y, start_x, start_y);
    }
    out.push_back(GlyphOutlineSegment::close());
}

GlyphBounds glyph_outline_path(const SfntTableDirectory& dir, const FaceOutlineTables& tables, std::uint16_t glyph_id,
                               std::vector<GlyphOutlineSegment>& out) {
    if (find_sfnt_table(dir, make_tag("glyf")) && find_sfnt_table(dir, make_tag("loca"))) {
        std::vector<std::uint16_t> chain;
        auto contours = read_glyf_glyph(dir, glyph_id, 0, chain);
        if (!contours) return {};
        ControlBox box;
        for (const auto& contour : *contours) append_contour_segments(contour, out, box);
        return glyph_bounds_from_box(box);
    }
    if (tables.cff) return cff_glyph_outline(*tables.cff, glyph_id, out);
    if (tables.cff2) return cff2_glyph_outline(*tables.cff2, glyph_id, out);
    return {};
}

GlyphBounds glyph_outline_path(const SfntTableDirectory& dir, std::uint16_t glyph_id,
                               std::vector<GlyphOutlineSegment>& out) {
    return glyph_outline_path(dir, read_face_outline_tables(dir), glyph_id, out);
}

}  // namespace qm::fonts
