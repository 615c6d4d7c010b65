#include "canvas/drawing_state.h"

namespace qm::canvas {

PagePoint map_point(const AffineMatrix& m, float x, float y) {
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

std::array<PagePoint, 4> DrawingState::string_corners(const CanvasCommand& text_command, float width) const {
    const float size = pt_to_f32(font_size_);
    std::array<PagePoint, 4> corners;
    if (const auto* plain = text_command.get_if<DrawString>()) {
        const float x = pt_to_f32(plain->x), y = pt_to_f32(plain->y);
        corners = {PagePoint{x, y}, PagePoint{x + width, y}, PagePoint{x + width, y + size}, PagePoint{x, y + size}};
    } else {
        const auto& s = text_command.get<DrawStringTransformed>();
        const float x = pt_to_f32(s.x), y = pt_to_f32(s.y), h = pt_to_f32(page_height_);
        const std::array<PagePoint, 4> along = {PagePoint{0.0f, 0.0f}, PagePoint{width, 0.0f},
                                                PagePoint{width, size}, PagePoint{0.0f, size}};
        for (std::size_t i = 0; i < 4; ++i) {
            const float u = along[i].x, v = along[i].y;
            corners[i] = {x + s.m00 * u + s.m10 * v, h - (y + s.m01 * u + s.m11 * v)};
        }
    }
    for (PagePoint& corner : corners) corner = map(corner.x, corner.y);
    return corners;
}

bool DrawingState::follow_path(const CanvasCommand& command, std::vector<PagePoint>& path) const {
    const auto point = [&](Pt x, Pt y) { path.push_back(map(pt_to_f32(x), pt_to_f32(y))); };
    using K = CommandKind;
    switch (command.kind()) {
        case K::MoveTo: point(command.get<MoveTo>().x, command.get<MoveTo>().y); return true;
        case K::LineTo: point(command.get<LineTo>().x, command.get<LineTo>().y); return true;
        case K::CurveTo: {
            const auto& c = command.get<CurveTo>();
            point(c.x1, c.y1);
            point(c.x2, c.y2);
            point(c.x, c.y);
            return true;
        }
        default: return false;
    }
}

bool DrawingState::follow(const CanvasCommand& command) {
    using K = CommandKind;
    switch (command.kind()) {
        case K::SaveState: saved_.push_back({font_name_, font_size_, transform_}); return true;
        case K::RestoreState:
            if (!saved_.empty()) {
                font_name_ = std::move(saved_.back().font_name);
                font_size_ = saved_.back().font_size;
                transform_ = saved_.back().transform;
                saved_.pop_back();
            } else if (unbalanced_ == UnbalancedRestore::Reset) {
                *this = DrawingState(page_height_, unbalanced_);
            }
            return true;
        case K::Translate: case K::CssTransformOrigin: case K::Scale: case K::Rotate: case K::ConcatMatrix:
            transform_ = matrix_then(*css_transform_to_matrix(command, page_height_), transform_);
            return true;
        case K::SetFontName: font_name_ = command.get<SetFontName>().name; return true;
        case K::SetFontSize: font_size_ = command.get<SetFontSize>().size; return true;
        default: return false;
    }
}

}  // namespace qm::canvas
